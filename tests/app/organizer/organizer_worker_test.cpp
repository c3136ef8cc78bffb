// The organizer over the real worker and real PDFs: adding files with passwords, bad input, the written files
// checked with qpdf and poppler, extract, split, refused targets, the reader's working copies and thumbnails.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "engine/signing/signing_test_support.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {
namespace {

using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A page's text without its white space, so that layout differences of the tool do not count.
std::string PageText(const std::filesystem::path& file, int page, const std::string& password = {}) {
    // Passing the same number as first and last page limits pdftotext to that one page, and the
    // closing "-" sends the text to standard output, where the runner picks it up. The password
    // option has to come before the file name, so it is inserted between the two groups.
    std::vector<std::string> arguments{"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page)};
    if (!password.empty()) arguments.insert(arguments.end(), {"-upw", password});
    arguments.insert(arguments.end(), {file.string(), "-"});
    std::string text = RunToolChecked(arguments);
    // The lambda takes an unsigned char because std::isspace is undefined for negative values,
    // which the bytes of non-ASCII UTF-8 text would be where char is signed.
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }),
               text.end());
    return text;
}

// The same characters in any order: a turned page's text comes out of pdftotext in another order.
std::string Sorted(std::string text) {
    // Sorting works on bytes, not on characters. That is enough for comparing two strings that
    // were both passed through here, but the result is no longer readable text.
    std::sort(text.begin(), text.end());
    return text;
}

// Reads the count from pdfinfo's "Pages:" line. The label is six characters long and std::stoi
// skips the padding after it. Without such a line the result is -1, which no expected count
// equals, so the comparison in the test fails instead of an exception ending it.
int PageCountOf(const std::filesystem::path& file, const std::string& password = {}) {
    std::vector<std::string> arguments{"pdfinfo"};
    if (!password.empty()) arguments.insert(arguments.end(), {"-upw", password});
    arguments.push_back(file.string());
    const std::string info = RunToolChecked(arguments);
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// "size rot" of each page as pdfinfo reports them ("612 x 396 0").
std::vector<std::string> PageShapes(const std::filesystem::path& file, int pages,
                                    const std::string& password = {}) {
    std::vector<std::string> arguments{"pdfinfo", "-f", "1", "-l", std::to_string(pages)};
    if (!password.empty()) arguments.insert(arguments.end(), {"-upw", password});
    arguments.push_back(file.string());
    const std::string info = RunToolChecked(arguments);
    // One slot per requested page, empty from the start. A page that pdfinfo does not report
    // leaves an empty string, so indexing stays valid and the comparison shows the gap.
    std::vector<std::string> shapes(static_cast<std::size_t>(pages));
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        int page = 0;
        char rest[128] = {};
        // A blank in the format matches a run of blanks, so pdfinfo's column padding does not
        // matter. The limit of 127 leaves room for the terminating zero in the buffer of 128, and
        // the check on the page number keeps the index inside the vector.
        if (std::sscanf(line.c_str(), "Page %d size: %127[^\n]", &page, rest) == 2 && page >= 1 &&
            page <= pages) {
            std::string size(rest);
            // Cuts the unit and a paper name if there is one: "612 x 792 pts (letter)" becomes
            // "612 x 792".
            size = size.substr(0, size.find(" pts"));
            shapes[static_cast<std::size_t>(page - 1)] = size;
        } else if (std::sscanf(line.c_str(), "Page %d rot: %127s", &page, rest) == 2 && page >= 1 &&
                   page <= pages) {
            // Appends, while the size branch assigns. This relies on pdfinfo printing a page's
            // size line before its rot line; in the other order the size would overwrite the
            // rotation.
            shapes[static_cast<std::size_t>(page - 1)] += " " + std::string(rest);
        }
    }
    return shapes;
}

// Finds unfinished output at any depth below the folder; tests expect an empty list once a save
// has ended or been refused. The iterator does not follow directory links by default, so a linked
// folder inside the tree is neither walked twice nor able to cause a loop.
std::vector<std::filesystem::path> PartialFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().ends_with(".partial")) found.push_back(entry.path());
    return found;
}

// Gives each test an organizer on the context and worker of the reader fixture, with no reader
// attached. The helpers wait for the asynchronous calls, so a test body reads as a plain sequence
// of user actions.
class OrganizerWorkerTest : public ReaderFixture {
protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        organizer_ = std::make_unique<OrganizerPageViewModel>(context_.get(), worker_, nullptr);
    }
    void TearDown() override {
        // Clearing is awaited while context and worker still exist, then the organizer goes, and
        // the base class tears down last. The organizer was built on objects of the base, so the
        // reverse order would leave it using destroyed ones. The check covers a setup that stopped
        // before the organizer was made.
        if (organizer_) WaitFor(organizer_->Clear());
        organizer_.reset();
        ReaderFixture::TearDown();
    }

    // The result is true as soon as something was added, even if other files of the same call
    // failed; a cancelled password prompt for a lone file gives false.
    bool Add(const std::vector<std::filesystem::path>& files) {
        QStringList paths;
        for (const auto& file : files) paths.append(Q(file));
        return WaitFor(organizer_->AddFilesAsync(paths, false));
    }
    // Selects the cards at the one-based positions first..last.
    void SelectRange(int first, int last) {
        // The first click starts a new selection, the second one, with its last argument true,
        // extends it up to that card. Positions count from one and PageAt from zero, so
        // SelectRange(4, 17) covers indexes 3 to 16.
        organizer_->Click(organizer_->PageAt(first - 1), false, false);
        organizer_->Click(organizer_->PageAt(last - 1), false, true);
    }
    void WaitForThumbnails() {
        // A failed ASSERT in a helper leaves only the helper. After a timeout the test goes on,
        // and its later thumbnail counts may fail as well.
        ASSERT_TRUE(WaitUntil([&] { return !organizer_->ThumbnailsRunning(); }, 120000));
    }
    int WithThumbnails() const {
        int count = 0;
        for (int i = 0; i < organizer_->PageCount(); ++i)
            count += organizer_->PageAt(i)->Thumbnail().isNull() ? 0 : 1;
        return count;
    }
    std::filesystem::path Fixture(const std::string& relative, const std::string& name) {
        return Copy(relative, name);
    }

    std::unique_ptr<OrganizerPageViewModel> organizer_;
};

// Builds one sequence out of three sources with nearly every edit, then compares the written file
// page by page with the originals. The comments inside track the order of the cards, and the later
// indexes depend on it, so a changed step shifts those after it.
TEST_F(OrganizerWorkerTest, RearrangedPagesAreWrittenInOrderWithTheirTurnsAndBlanks) {
    const auto mime = Fixture("debian/shared-mime-info-spec.pdf", "mime.pdf");
    const auto fonts = Fixture("debian/fontconfig-user.pdf", "fonts.pdf");
    const auto simple = Fixture("pdf20/Simple PDF 2.0 file.pdf", "simple.pdf");
    ASSERT_TRUE(Add({mime}));
    ASSERT_EQ(organizer_->PageCount(), 17);
    // Keep the first three pages of the shared MIME info document: M1 M2 M3.
    SelectRange(4, 17);
    // Cards 4 to 17 go, which leaves the three named above.
    organizer_->Delete();
    organizer_->SelectNone();
    // M1 S M2 M3, then the manual's first two pages at the end.
    WaitFor(organizer_->InterleaveWithAsync(Q(simple)));
    ASSERT_TRUE(Add({fonts}));
    // Four cards plus the fifteen of fonts make nineteen. F1 and F2 are at positions 5 and 6, so 7
    // to 19 are the thirteen pages not wanted.
    SelectRange(7, 19);
    organizer_->Delete();
    ASSERT_EQ(organizer_->PageCount(), 6);  // M1 S M2 M3 F1 F2
    // Reverse M2 M3 F1 among their places: M1 S F1 M3 M2 F2.
    SelectRange(3, 5);
    organizer_->Reverse();
    // Turn M3, then a blank after it, which takes its turned (landscape) shape.
    organizer_->Click(organizer_->PageAt(3), false, false);
    organizer_->RotateRight();
    organizer_->InsertBlank();
    // Duplicate S, delete M2: M1 S S' F1 M3↻ _ F2.
    organizer_->Click(organizer_->PageAt(1), false, false);
    organizer_->Duplicate();
    organizer_->Click(organizer_->PageAt(6), false, false);
    // Guards the index arithmetic before the delete. With S duplicated and the blank inserted, M2
    // has moved to index 6, and a slip here would remove another page and make the later failures
    // hard to read.
    ASSERT_EQ(organizer_->PageAt(6)->Label(), QString("Page 2 · mime.pdf"));
    organizer_->Delete();
    ASSERT_EQ(organizer_->PageCount(), 7);

    const auto out = dir_ / "out" / "organized.pdf";
    // The folder has to exist before the save dialog's answer points into it.
    std::filesystem::create_directories(out.parent_path());
    dialogs_->fileToSave = Q(out);
    WaitFor(organizer_->SaveAs());
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(dialogs_->lastSuggestedName, QString("merged.pdf"));
    EXPECT_EQ(RunTool({"qpdf", "--check", out.string()}).exitCode, 0);
    ASSERT_EQ(PageCountOf(out), 7);
    const auto shapes = PageShapes(out, 7);
    EXPECT_EQ(shapes[0], PageShapes(mime, 1)[0]);
    EXPECT_EQ(shapes[1], "612 x 396 0");
    EXPECT_EQ(shapes[2], "612 x 396 0");
    EXPECT_EQ(shapes[3], PageShapes(fonts, 1)[0]);
    // M3 turned once; the blank after it has the turned shape written upright.
    const std::string m3 = PageShapes(mime, 3)[2];
    // Drops the rotation, the part after the last blank, and keeps "width x height".
    const std::string m3Size = m3.substr(0, m3.rfind(' '));
    // A turn is written as the page's rotation, so the reported size stays that of the original
    // and just the last number changes. The blank is different: its width and height themselves
    // are swapped and its rotation is 0.
    EXPECT_EQ(shapes[4], m3Size + " 90");
    const std::string width = m3Size.substr(0, m3Size.find(" x ")),
                      height = m3Size.substr(m3Size.find(" x ") + 3);
    EXPECT_EQ(shapes[5], height + " x " + width + " 0");
    // Where each output page came from, as file and one-based page. The empty path stands for the
    // blank, whose expected text is the empty string.
    const std::vector<std::pair<std::filesystem::path, int>> origins = {
        {mime, 1}, {simple, 1}, {simple, 1}, {fonts, 1}, {mime, 3}, {{}, 0}, {fonts, 2}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i + 1);
        const auto& [file, page] = origins[static_cast<std::size_t>(i)];
        const std::string expected = file.empty() ? std::string() : PageText(file, page);
        // Index 4 is the turned M3, so its characters are compared without regard to order. The
        // other pages must match in order too.
        if (i == 4) {
            EXPECT_EQ(Sorted(PageText(out, i + 1)), Sorted(expected));
        } else {
            EXPECT_EQ(PageText(out, i + 1), expected);
        }
    }
    EXPECT_EQ(Notifications(NotificationSeverity::Success).size(), 1u);
    EXPECT_TRUE(PartialFiles(dir_.Path()).empty());
}

// The one case with a reader attached: the fixture's organizer is replaced by one that knows the
// reader, and the saved file must then appear there as its single open document. Adding the same
// path twice is allowed and gives two cards, hence two pages.
TEST_F(OrganizerWorkerTest, SaveAsOpensTheResultInTheReader) {
    auto reader = StartReader();
    organizer_ = std::make_unique<OrganizerPageViewModel>(context_.get(), worker_, reader.get());
    const auto simple = Fixture("pdf20/Simple PDF 2.0 file.pdf", "simple.pdf");
    ASSERT_TRUE(Add({simple, simple}));
    const auto out = dir_ / "twice.pdf";
    dialogs_->fileToSave = Q(out);
    WaitFor(organizer_->SaveAs());
    EXPECT_EQ(PageCountOf(out), 2);
    ASSERT_EQ(reader->Documents()->Count(), 1);
    EXPECT_EQ(Paths(*reader), (std::vector<QString>{Q(out)}));
    WaitFor(organizer_->Clear());
    EndReader(reader);
}

// Covers the password prompts first and then what saving does to protection. The source is the
// only one, so both the saved file and the extract must still open with its password.
TEST_F(OrganizerWorkerTest, ProtectedFilesTakeThreePromptsAndStayProtectedWhenAlone) {
    const auto locked = Protected("locked.pdf", "secret");
    // A cancelled prompt adds nothing and says nothing.
    dialogs_->passwords = {std::nullopt};
    EXPECT_FALSE(Add({locked}));
    EXPECT_TRUE(organizer_->Sources().empty());
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());
    // Two wrong answers, then the right one.
    dialogs_->passwordMessages.clear();
    dialogs_->passwords = {QString("one"), QString("two"), QString("secret")};
    ASSERT_TRUE(Add({locked}));
    ASSERT_EQ(dialogs_->passwordMessages.size(), 3);
    EXPECT_EQ(dialogs_->passwordMessages[0],
              QString("\"locked.pdf\" is protected. Enter its password to open it."));
    EXPECT_EQ(dialogs_->passwordMessages[2],
              QString("The password for \"locked.pdf\" is not correct. Try again."));
    ASSERT_EQ(organizer_->PageCount(), 15);

    // Pages only kept, moved and turned: the worker keeps the lone source's protection, and the check opens
    // the result with its password.
    SelectRange(4, 15);
    organizer_->Delete();
    organizer_->Click(organizer_->PageAt(2), false, false);
    organizer_->MoveSelectedTo(0);
    organizer_->RotateLeft();
    const auto out = dir_ / "still-locked.pdf";
    dialogs_->fileToSave = Q(out);
    WaitFor(organizer_->SaveAs());
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());
    ASSERT_EQ(Notifications(NotificationSeverity::Success).size(), 1u);
    // Opening without a password has to fail. The checks with the password alone would also pass
    // for a file that had lost its protection.
    EXPECT_NE(RunTool({"pdfinfo", out.string()}).exitCode, 0);
    EXPECT_EQ(RunTool({"qpdf", "--check", "--password=secret", out.string()}).exitCode, 0);
    EXPECT_EQ(PageCountOf(out, "secret"), 3);
    EXPECT_EQ(Sorted(PageText(out, 1, "secret")), Sorted(PageText(locked, 3, "secret")));
    const std::string third = PageShapes(locked, 3, "secret")[2];
    // A turn to the left is stored as 270 degrees clockwise, with the size unchanged.
    EXPECT_EQ(PageShapes(out, 1, "secret")[0], third.substr(0, third.rfind(' ')) + " 270");
    EXPECT_EQ(PageText(out, 2, "secret"), PageText(locked, 1, "secret"));

    // Extract from it too.
    organizer_->Click(organizer_->PageAt(1), false, false);
    const auto extract = dir_ / "extract.pdf";
    dialogs_->fileToSave = Q(extract);
    WaitFor(organizer_->ExtractSelected());
    EXPECT_EQ(dialogs_->lastSuggestedName, QString("locked-extract.pdf"));
    EXPECT_EQ(PageCountOf(extract, "secret"), 1);
    EXPECT_EQ(PageText(extract, 1, "secret"), PageText(locked, 1, "secret"));
}

// Five inputs, of which one can be opened. The call still succeeds, and the four errors come in
// the order of the input, so the notices are compared by index.
TEST_F(OrganizerWorkerTest, BadFilesGiveOneNoticeEachAndTheRestAreAdded) {
    const auto fonts = Fixture("debian/fontconfig-user.pdf", "fonts.pdf");
    const auto text = dir_ / "notes.pdf";
    std::ofstream(text) << "just some text\n";
    const auto broken = dir_ / "broken.pdf";
    {
        std::ifstream in(fonts, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Keeps the first 2000 bytes, so the file begins like a PDF but lacks its end, where a
        // reader looks for the cross-reference data. The block closes both streams, which flushes
        // the output before the organizer opens it.
        std::ofstream(broken, std::ios::binary) << bytes.substr(0, 2000);
    }
    const auto locked = Protected("locked.pdf", "secret");
    const auto missing = dir_ / "missing.pdf";
    // Three wrong answers use up the three tries, after which the file counts as failed, with an
    // error notice rather than the silence of a cancel.
    dialogs_->passwords = {QString("a"), QString("b"), QString("c")};
    ASSERT_TRUE(Add({text, fonts, broken, locked, missing}));
    EXPECT_EQ(organizer_->PageCount(), 15);
    EXPECT_EQ(organizer_->Sources().size(), 1u);
    const auto errors = Notifications(NotificationSeverity::Error);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0]->Title(), QString("Could not open \"notes.pdf\""));
    EXPECT_EQ(errors[1]->Title(), QString("Could not open \"broken.pdf\""));
    EXPECT_EQ(errors[2]->Title(), QString("Could not open \"locked.pdf\""));
    EXPECT_EQ(errors[3]->Title(), QString("Could not open \"missing.pdf\""));
    EXPECT_EQ(dialogs_->passwordMessages.size(), 3);
    // Drops take PDF names only, in order.
    EXPECT_FALSE(WaitFor(organizer_->HandleFilesDroppedAsync({Q(dir_ / "a.txt")})));
    EXPECT_TRUE(WaitFor(organizer_->HandleFilesDroppedAsync({Q(dir_ / "a.txt"), Q(fonts)})));
    EXPECT_EQ(organizer_->PageCount(), 30);
}

// A source must not be overwritten by the result, under whatever path it is named. The checksum,
// the page count and the search for partial files show that a refusal leaves the disk as it was.
TEST_F(OrganizerWorkerTest, TargetsOverAnySourceAreRefusedAlsoThroughALinkedFolder) {
    const auto fonts = Fixture("debian/fontconfig-user.pdf", "fonts.pdf");
    const auto simple = Fixture("pdf20/Simple PDF 2.0 file.pdf", "simple.pdf");
    ASSERT_TRUE(Add({fonts, simple}));
    // Even a source whose cards are all gone.
    organizer_->Click(organizer_->PageAt(15), false, false);
    organizer_->Delete();
    const std::string before = RunToolChecked({"sha256sum", simple.string()});
    std::filesystem::create_directory_symlink(simple.parent_path(), dir_ / "linked");
    // The last two targets reach the same files through the link, so comparing path text would not
    // recognise them; the paths have to be resolved first.
    for (const auto& target : {simple, dir_ / "linked" / "fonts.pdf", dir_ / "linked" / "simple.pdf"}) {
        SCOPED_TRACE(target.string());
        dialogs_->fileToSave = Q(target);
        WaitFor(organizer_->SaveAs());
        // A refusal has to release the busy state as well, or the next round could not start its
        // save.
        EXPECT_FALSE(organizer_->IsBusy());
    }
    const auto warnings = Notifications(NotificationSeverity::Warning);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0]->Title(), QString("Choose another name"));
    EXPECT_EQ(RunToolChecked({"sha256sum", simple.string()}), before);
    EXPECT_EQ(PageCountOf(fonts), 15);
    EXPECT_TRUE(Notifications(NotificationSeverity::Success).empty());
    EXPECT_TRUE(PartialFiles(dir_.Path()).empty());
}

// First a split by size over two sources, then a split at the selected cards of one source. With
// two sources the names start with "split", with one they take that file's name.
TEST_F(OrganizerWorkerTest, SplitNumbersItsPartsAndKeepsExistingFiles) {
    const auto fonts = Fixture("debian/fontconfig-user.pdf", "fonts.pdf");
    const auto mime = Fixture("debian/shared-mime-info-spec.pdf", "mime.pdf");
    ASSERT_TRUE(Add({fonts, mime}));
    const auto folder = dir_ / "parts";
    std::filesystem::create_directories(folder);
    // Takes the first name the split would use. The part must go to a name with " (1)" added, and
    // the content "mine" must survive.
    std::ofstream(folder / "split-part01.pdf") << "mine";
    organizer_->SetSplitSize(3.0);
    dialogs_->folderToChoose = Q(folder);
    WaitFor(organizer_->Split());
    // 32 pages in parts of 3: eleven parts, numbered with two digits; the existing name is left alone.
    EXPECT_EQ(RunToolChecked({"cat", (folder / "split-part01.pdf").string()}), "mine");
    EXPECT_EQ(PageCountOf(folder / "split-part01 (1).pdf"), 3);
    EXPECT_EQ(PageText(folder / "split-part01 (1).pdf", 1), PageText(fonts, 1));
    for (int part = 2; part <= 11; ++part) {
        // Pads the number to two digits with zeros, as in "split-part02.pdf", matching the width
        // needed for eleven parts.
        const auto file = folder / QString("split-part%1.pdf").arg(part, 2, 10, QChar('0')).toStdString();
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        // Ten parts of three hold 30 of the 32 pages, so the eleventh has two.
        EXPECT_EQ(PageCountOf(file), part == 11 ? 2 : 3);
    }
    // Part 6 starts at page 5 * 3 + 1 = 16, the first one after the fifteen of fonts. A part
    // boundary falls exactly between the two sources here.
    EXPECT_EQ(PageText(folder / "split-part06.pdf", 1), PageText(mime, 1));
    const auto success = Notifications(NotificationSeverity::Success);
    ASSERT_EQ(success.size(), 1u);
    EXPECT_EQ(success[0]->Title(), QString("Saved 11 files"));

    // Before the selected cards, one input: its name is the stem.
    WaitFor(organizer_->Clear());
    ASSERT_TRUE(Add({fonts}));
    // The second click adds to the selection through its second argument. A cut before indexes 4
    // and 8 gives pages 1-4, 5-8 and 9-15, so parts of 4, 4 and 7, and three parts need one digit.
    organizer_->Click(organizer_->PageAt(4), false, false);
    organizer_->Click(organizer_->PageAt(8), true, false);
    organizer_->SetSplitBeforeSelected(true);
    const auto second = dir_ / "parts2";
    std::filesystem::create_directories(second);
    dialogs_->folderToChoose = Q(second);
    WaitFor(organizer_->Split());
    EXPECT_EQ(PageCountOf(second / "fonts-part1.pdf"), 4);
    EXPECT_EQ(PageCountOf(second / "fonts-part2.pdf"), 4);
    EXPECT_EQ(PageCountOf(second / "fonts-part3.pdf"), 7);
    EXPECT_EQ(PageText(second / "fonts-part3.pdf", 1), PageText(fonts, 9));
    EXPECT_TRUE(PartialFiles(dir_.Path()).empty());
}

// The organizer must not depend on a temporary file that another page may delete, so it takes its
// own copy and owns it until it is cleared.
TEST_F(OrganizerWorkerTest, AWorkingCopyOfTheReaderIsCopiedAndClearDeletesTheCopy) {
    // A file in the application's temp folder, as the reader's organize request hands over its working copy.
    const auto working = context_->Temp().CreateTempFilePath(".pdf");
    std::filesystem::copy_file(pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"), working);
    // The last argument gives the name to show. It replaces the temporary file's name in the
    // labels and in the suggested name for saving.
    ASSERT_TRUE(WaitFor(organizer_->AddFilesAsync({Q(working)}, false, QStringList{"report.pdf"})));
    EXPECT_EQ(organizer_->PageAt(2)->Label(), QString("Page 3 · report.pdf"));
    // Held as a path of its own, not as a reference, because it is still needed after Clear has
    // emptied the sources.
    const std::filesystem::path copy = organizer_->Sources().front().Document->Path();
    EXPECT_NE(copy, working);
    // The reader lets its copy go (the tab closed); the organizer still writes from its own.
    std::filesystem::remove(working);
    // Moves page 2 to the front, so the output's first page shows that the edited order was
    // written and not just the copied file.
    organizer_->Click(organizer_->PageAt(1), false, false);
    organizer_->MoveSelectedTo(0);
    const auto out = dir_ / "kept.pdf";
    dialogs_->fileToSave = Q(out);
    WaitFor(organizer_->SaveAs());
    EXPECT_EQ(dialogs_->lastSuggestedName, QString("report-organized.pdf"));
    ASSERT_EQ(PageCountOf(out), 15);
    EXPECT_EQ(PageText(out, 1),
              PageText(pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"), 2));
    ASSERT_TRUE(std::filesystem::exists(copy));
    WaitFor(organizer_->Clear());
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(organizer_->CanUndo());
    EXPECT_TRUE(organizer_->Sources().empty());
}

// The number of cards is chosen for the last window: cards 400 to 419 with a screen of twenty on
// either side reach 380 to 439, the end of the document.
TEST_F(OrganizerWorkerTest, ThumbnailsFollowTheViewAndOnlyTwoHundredOthersStay) {
    const auto many = ManualRepeated(dir_.Path(), 440);
    ASSERT_TRUE(Add({many}));
    WaitForThumbnails();
    // Until the view reports, the first sixty.
    EXPECT_EQ(WithThumbnails(), 60);
    EXPECT_FALSE(organizer_->PageAt(59)->Thumbnail().isNull());
    EXPECT_TRUE(organizer_->PageAt(60)->Thumbnail().isNull());
    const QImage first = organizer_->PageAt(0)->Thumbnail();
    EXPECT_EQ(first.width(), 132);
    EXPECT_LE(first.height(), 212);
    // Each range brings the cards shown and a screen on either side.
    for (int start : {100, 200, 300}) {
        organizer_->SetVisibleRange(start, start + 19);
        // Waiting after each step lets a window be drawn completely before the view moves on;
        // otherwise the counts would depend on timing.
        WaitForThumbnails();
    }
    // The windows are 80-139, 180-239 and 280-339, sixty cards each. With the first sixty that
    // makes 240, of which 180 are out of view, below the limit, so nothing has been dropped yet.
    EXPECT_EQ(WithThumbnails(), 240);
    EXPECT_FALSE(organizer_->PageAt(80)->Thumbnail().isNull());
    EXPECT_TRUE(organizer_->PageAt(79)->Thumbnail().isNull());
    // A fourth window: 240 others would stay, so the forty seen longest ago go.
    organizer_->SetVisibleRange(400, 419);
    WaitForThumbnails();
    // Sixty in view plus the two hundred others allowed. Those dropped are cards 0 to 39, from the
    // set drawn first, which is why 39 is empty and 40 still has its picture.
    EXPECT_EQ(WithThumbnails(), 260);
    EXPECT_TRUE(organizer_->PageAt(39)->Thumbnail().isNull());
    EXPECT_FALSE(organizer_->PageAt(40)->Thumbnail().isNull());
    // A turned card in view is drawn again with its turns.
    organizer_->Click(organizer_->PageAt(400), false, false);
    organizer_->RotateRight();
    WaitForThumbnails();
    EXPECT_EQ(organizer_->PageAt(400)->ThumbnailTurns(), 1);
    // The page is upright, so after a quarter turn its picture must be wider than high. This
    // checks the drawn image and not just the recorded turn.
    EXPECT_GT(organizer_->PageAt(400)->Thumbnail().width(), organizer_->PageAt(400)->Thumbnail().height());
}

// Checks the texts around the cards as files come and go, and the card heights that follow from
// page shape and turns.
TEST_F(OrganizerWorkerTest, TextsFollowTheSourcesAndCardsOfDifferentShapes) {
    EXPECT_EQ(organizer_->Summary(), QString());
    EXPECT_EQ(organizer_->EditScope(), QString("Applies to all pages (0)"));
    const auto simple = Fixture("pdf20/Simple PDF 2.0 file.pdf", "simple.pdf");
    ASSERT_TRUE(Add({simple}));
    EXPECT_EQ(organizer_->Summary(), QString("1 page from 1 file · 0 selected"));
    EXPECT_EQ(organizer_->PageAt(0)->Label(), QString("Page 1 · simple.pdf"));

    // A signed source is named, and stays named after its cards are gone, until the page starts over.
    const auto& pki = pdfengine::testing::EnginePki();
    const auto signedBytes = pdfengine::testing::SignSample("plain", pki.RsaSigner);
    const auto signedFile = dir_ / "signed.pdf";
    std::ofstream(signedFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(signedBytes.data()),
               static_cast<std::streamsize>(signedBytes.size()));
    ASSERT_TRUE(Add({signedFile}));
    EXPECT_EQ(
        organizer_->SignatureWarning(),
        QString("Digitally signed: signed.pdf. The new file is a copy, so those signatures will not be valid "
                "in it."));
    // The signed file has two pages, at positions 2 and 3 after the single page of simple.
    SelectRange(2, 3);
    EXPECT_EQ(organizer_->EditScope(), QString("Applies to the selected pages (2)"));
    organizer_->Delete();
    EXPECT_TRUE(organizer_->HasSignatureWarning());
    // The page count follows the cards, but the file count follows the sources, so a source
    // without cards still counts.
    EXPECT_EQ(organizer_->Summary(), QString("1 page from 2 files · 0 selected"));

    // Pages of other shapes: the card's height follows the page, capped; a turned landscape page is tall.
    const auto shapes = dir_ / "shapes.pdf";
    std::ofstream(shapes, std::ios::binary) << GeometryFixturePdf();
    ASSERT_TRUE(Add({shapes}));
    ASSERT_EQ(organizer_->PageCount(), 5);
    OrganizerPage* portrait = organizer_->PageAt(1);
    OrganizerPage* landscape = organizer_->PageAt(2);
    // The card is 132 wide, so an upright page of 595.28 by 841.89 gets a height of about 186.7
    // and the same page lying on its side about 93.3. The tolerance allows for rounding to whole
    // pixels.
    EXPECT_NEAR(portrait->ThumbnailHeight(), 132.0 * 841.89 / 595.28, 0.5);
    EXPECT_NEAR(landscape->ThumbnailHeight(), 132.0 * 595.28 / 841.89, 0.5);
    landscape->SetTurns(1);
    EXPECT_NEAR(landscape->ThumbnailHeight(), 132.0 * 841.89 / 595.28, 0.5);
    EXPECT_TRUE(landscape->IsTurned());

    WaitFor(organizer_->Clear());
    EXPECT_FALSE(organizer_->HasSignatureWarning());
    EXPECT_EQ(organizer_->Summary(), QString());
    EXPECT_FALSE(organizer_->UndoCommand()->CanExecute());
    EXPECT_FALSE(organizer_->RedoCommand()->CanExecute());
}

// Clearing while drawing is under way must neither hang nor let late pictures bring cards back,
// and the organizer must be usable afterwards.
TEST_F(OrganizerWorkerTest, StartingOverWhileThumbnailsAreDrawn) {
    const auto many = ManualRepeated(dir_.Path(), 60);
    ASSERT_TRUE(Add({many}));
    // Makes sure the case is really met: if drawing had already ended, the Clear below would
    // interrupt nothing.
    ASSERT_TRUE(organizer_->ThumbnailsRunning());
    WaitFor(organizer_->Clear());
    WaitForThumbnails();
    EXPECT_EQ(organizer_->PageCount(), 0);
    // The page works on as before.
    ASSERT_TRUE(Add({many}));
    WaitForThumbnails();
    EXPECT_EQ(WithThumbnails(), 60);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
