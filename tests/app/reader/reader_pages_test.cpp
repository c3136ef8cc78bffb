// The reader's page operations and the pages brought in from other files, against the real worker on real
// PDFs, each result read back per page with poppler's pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/command.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::PageText;
using pdfengine::testing::PdfinfoBoxes;
using vantle::testing::RunToolChecked;

// Paths cross between std::filesystem and Qt as strings: this way for everything handed to the
// reader or its dialogs, and through P below for what the reader hands back.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path P(const QString& path) {
    return fs::path(path.toStdString());
}

// Every page's words as pdftotext reads them, sorted, so a turned page still matches its upright self.
std::vector<std::string> Texts(const fs::path& file) {
    std::vector<std::string> texts;
    // qpdf supplies the page count and pdftotext the words, so a page without text still gets an
    // entry, an empty key, and the result always has one entry per page.
    const int pages = pdfengine::testing::QpdfView(file).PageCount();
    for (int page = 1; page <= pages; ++page) {
        // poppler counts pages from 1 while the returned vector counts from 0, so page 3 of the
        // file is texts[2].
        std::vector<std::string> words = pdfengine::testing::Words(PageText(file, page));
        // Sorting drops the reading order, which pdftotext may report differently once a page is
        // turned. The price is that two pages with the same words in a different order get the
        // same key.
        std::sort(words.begin(), words.end());
        std::string key;
        for (const std::string& word : words) key += word + " ";
        texts.push_back(key);
    }
    return texts;
}

// Each page of the file as the 0-based index of the page of `original` with the same text (-1 for none).
std::vector<int> Order(const fs::path& file, const std::vector<std::string>& original) {
    std::vector<int> order;
    for (const std::string& text : Texts(file)) {
        // The first match wins, so the pages of `original` need distinct texts for the indexes to
        // mean anything. A duplicated page gives the same index twice, and an inserted blank page
        // gives -1 unless the original has a page without words.
        const auto found = std::find(original.begin(), original.end(), text);
        order.push_back(found == original.end() ? -1 : static_cast<int>(found - original.begin()));
    }
    return order;
}

// Two ways of counting meet in these tests: SetSelectedPages and SelectedPages take 0-based
// indexes, while GoToPage, CurrentPage and the poppler helpers count from 1. A selection of {1} is
// therefore checked as page 2. The answers of pickers and prompts are set on dialogs_ before the
// call that asks for them.
class ReaderPagesTest : public ReaderFixture {
protected:
    // The first pages of the pdfTeX manual, each with its own text.
    fs::path Pages(const std::string& name, int count) {
        // The full manual gets a prefixed name so that qpdf's input and output are different files
        // even though both derive from `name`.
        const fs::path manual = Manual("whole-" + name);
        const fs::path target = dir_ / "files" / name;
        // qpdf starts from an empty document and takes pages 1 to `count`, so the manual must have
        // at least that many pages.
        RunToolChecked({"qpdf", "--empty", "--pages", manual.string(), "1-" + std::to_string(count), "--",
                        target.string()});
        return target;
    }
    std::vector<QString> Titles(NotificationSeverity severity) {
        std::vector<QString> titles;
        for (NotificationItem* item : Notifications(severity)) titles.push_back(item->Title());
        return titles;
    }
    // The path is asked of the document at every call instead of being kept, so each check reads
    // the file the document names at that moment.
    fs::path Working(ReaderPageViewModel& reader) { return P(reader.SelectedDocument()->WorkingPath()); }
};

TEST_F(ReaderPagesTest, PageOperationsChangeTheOrderAndTurnOfThePages) {
    auto reader = StartReader();
    const fs::path file = Pages("five.pdf", 5);
    const std::vector<std::string> original = Texts(file);
    ASSERT_EQ(original.size(), 5u);
    ASSERT_NE(Open(*reader, file), nullptr);

    // Turned right, then the current page deleted: the page after it takes its place.
    reader->SetSelectedPages({1});
    // One quarter turn clockwise, so the selected index 1 shows as Rotate 90 on page 2 while page
    // 1 stays at 0. The selection has to survive the operation.
    ASSERT_TRUE(WaitFor(reader->RotatePagesAsync(1)));
    EXPECT_EQ(reader->SelectedPages(), QList<int>({1}));
    EXPECT_EQ(PdfinfoBoxes(Working(*reader), 2).Rotate, 90);
    EXPECT_EQ(PdfinfoBoxes(Working(*reader), 1).Rotate, 0);
    // With nothing selected the operation falls back to the current page. Page 3 is index 2, which
    // is the one absent from {0, 1, 3, 4}; the current page number stays 3 and now shows original
    // index 3.
    reader->SetSelectedPages({});
    reader->SelectedDocument()->GoToPage(3);
    ASSERT_TRUE(WaitFor(reader->DeletePagesAsync()));
    EXPECT_EQ(Order(Working(*reader), original), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 3);
    // The earlier turn must still be on page 2 after the delete, since the second operation builds
    // on the result of the first.
    EXPECT_EQ(PdfinfoBoxes(Working(*reader), 2).Rotate, 90);
    // qpdf exits with 0 only when it finds neither errors nor warnings, so this also checks the
    // structure of the written file, which the text comparison can't see.
    EXPECT_EQ(vantle::testing::RunTool({"qpdf", "--check", Working(*reader).string()}).exitCode, 0);

    // Pages 1 and 3 moved later are gathered after page 2; duplicated after the last of them; reversed.
    reader->SetSelectedPages({0, 2});
    // The order is {0, 1, 3, 4}, so positions 0 and 2 hold pages 0 and 3. They close up into one
    // block behind page 1, giving {1, 0, 3, 4}; the selection follows the block to {1, 2}, and the
    // current page is its first, page 2.
    ASSERT_TRUE(WaitFor(reader->MovePagesAsync(1)));
    EXPECT_EQ(Order(Working(*reader), original), (std::vector<int>{1, 0, 3, 4}));
    EXPECT_EQ(reader->SelectedPages(), QList<int>({1, 2}));
    EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 2);
    ASSERT_TRUE(WaitFor(reader->DuplicatePagesAsync()));
    EXPECT_EQ(Order(Working(*reader), original), (std::vector<int>{1, 0, 3, 0, 3, 4}));
    // Only the selected positions trade places: 1, 2 and 5 hold 0, 3 and 4 and get 4, 3 and 0,
    // while positions 0, 3 and 4 keep their pages.
    reader->SetSelectedPages({1, 2, 5});
    ASSERT_TRUE(WaitFor(reader->ReversePagesAsync()));
    EXPECT_EQ(Order(Working(*reader), original), (std::vector<int>{1, 4, 3, 0, 3, 0}));

    // A drop at the end, then the refusals and no-ops change nothing.
    reader->SetSelectedPages({0, 1});
    // The target is a gap counted in the order before the move, so 6 means behind the last of six
    // pages. Pages 1 and 4 leave the front and arrive there in their own order.
    ASSERT_TRUE(WaitFor(reader->MovePagesToAsync(6)));
    EXPECT_EQ(Order(Working(*reader), original), (std::vector<int>{3, 0, 3, 0, 1, 4}));
    // The history index is taken before the refused calls. Comparing it afterwards shows that none
    // of them added an undo step, which an unchanged page order alone would not prove.
    const int steps = reader->SelectedDocument()->History()->Index();
    reader->SetSelectedPages({0, 1, 2, 3, 4, 5});
    EXPECT_FALSE(WaitFor(reader->DeletePagesAsync()));
    EXPECT_EQ(Titles(NotificationSeverity::Warning), std::vector<QString>{Text("pdf.pages.deleteAll.title")});
    // The first page has no place above it, so a move by -1 has nothing to do and returns false.
    reader->SetSelectedPages({0});
    EXPECT_FALSE(WaitFor(reader->MovePagesAsync(-1)));
    // Gap 5 lies between the two selected pages 4 and 5, so the drop would leave the order as it
    // is.
    reader->SetSelectedPages({4, 5});
    EXPECT_FALSE(WaitFor(reader->MovePagesToAsync(5)));
    EXPECT_EQ(reader->SelectedDocument()->History()->Index(), steps);

    // Undo brings the previous order back.
    WaitFor(reader->StepAsync(true));
    EXPECT_EQ(Order(Working(*reader), original), (std::vector<int>{1, 4, 3, 0, 3, 0}));
    EndReader(reader);
}

TEST_F(ReaderPagesTest, BlankPagesAndPicturesTakeTheSizeOfThePageTheyFollow) {
    auto reader = StartReader();
    const fs::path file = dir_ / "geometry.pdf";
    vantle::testing::WriteFile(file, GeometryFixturePdf());
    ASSERT_NE(Open(*reader, file), nullptr);

    // After the landscape A4 page.
    reader->SetSelectedPages({1});
    ASSERT_TRUE(WaitFor(reader->InsertBlankPageAsync()));
    EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 3);
    EXPECT_EQ(reader->SelectedPages(), QList<int>({2}));
    // The sizes are in points: landscape A4 is about 842 by 595. The tolerance of 1 absorbs the
    // fractions of the exact size.
    const auto blank = PdfinfoBoxes(Working(*reader), 3).Media;
    EXPECT_NEAR(blank.Width(), 842, 1);
    EXPECT_NEAR(blank.Height(), 595, 1);
    EXPECT_EQ(PageText(Working(*reader), 3), "");

    // A portrait and a landscape picture after the portrait first page: A4 turned to each.
    QImage portrait(300, 500, QImage::Format_RGB32);
    portrait.fill(Qt::red);
    QImage landscape(500, 300, QImage::Format_RGB32);
    landscape.fill(Qt::blue);
    const fs::path tall = dir_ / "tall.png";
    const fs::path wide = dir_ / "wide.jpg";
    ASSERT_TRUE(portrait.save(Q(tall)));
    ASSERT_TRUE(landscape.save(Q(wide)));
    reader->SetSelectedPages({0});
    // Both pictures follow page 1 in the order given, landing on pages 2 and 3. The count of 7 is
    // the fixture's four pages, the blank one and these two.
    ASSERT_TRUE(WaitFor(reader->InsertImagesAsync({Q(tall), Q(wide)})));
    EXPECT_EQ(reader->SelectedDocument()->PageCount(), 7);
    EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 2);
    EXPECT_EQ(reader->SelectedPages(), QList<int>({1, 2}));
    const auto first = PdfinfoBoxes(Working(*reader), 2).Media;
    const auto second = PdfinfoBoxes(Working(*reader), 3).Media;
    EXPECT_NEAR(first.Width(), 595, 1);
    EXPECT_NEAR(first.Height(), 842, 1);
    EXPECT_NEAR(second.Width(), 842, 1);
    EXPECT_NEAR(second.Height(), 595, 1);
    // pdfimages lists a picture on each of the two pages.
    std::istringstream list(RunToolChecked({"pdfimages", "-list", Working(*reader).string()}));
    std::vector<std::string> picturePages;
    for (std::string line; std::getline(list, line);) {
        const auto words = pdfengine::testing::Words(line);
        // pdfimages prints a heading and a dashed rule before its rows. The length test skips the
        // rule, the third column skips the heading and any row of another type, and the first
        // column is the page number.
        if (words.size() > 2 && words[2] == "image") picturePages.push_back(words[0]);
    }
    EXPECT_EQ(picturePages, (std::vector<std::string>{"2", "3"}));

    // A file that is no picture.
    const fs::path text = dir_ / "notes.png";
    // The name ends in .png but the content is plain text, so the failure has to come from reading
    // the file and not from its extension.
    vantle::testing::WriteFile(text, "not a picture");
    EXPECT_FALSE(WaitFor(reader->InsertImagesAsync({Q(text)})));
    ASSERT_EQ(Titles(NotificationSeverity::Error), std::vector<QString>{Text("pdf.pages.insertImage.failed")});
    EXPECT_FALSE(Notifications(NotificationSeverity::Error).front()->Message().isEmpty());
    EXPECT_EQ(reader->SelectedDocument()->PageCount(), 7);
    EndReader(reader);
}

TEST_F(ReaderPagesTest, OtherFilesAreInsertedCombinedReplacedAndInterleaved) {
    auto reader = StartReader();
    const fs::path mine = Pages("mine.pdf", 6);
    const fs::path other = Copy("debian/shared-mime-info-spec.pdf", "other.pdf");
    const std::vector<std::string> own = Texts(mine);
    const std::vector<std::string> theirs = Texts(other);
    ASSERT_EQ(theirs.size(), 17u);
    ASSERT_NE(Open(*reader, mine), nullptr);

    // Pages 3 and 4 replaced by page 2 of the other file, asked for with the prompt.
    reader->SetSelectedPages({2, 3});
    dialogs_->pageAnswer = QStringLiteral("2");
    // Passing std::nullopt instead of a range makes the reader ask for one. The prompt names the
    // other file, its 17 pages and the 2 pages to be replaced; two pages go and one comes, so 6
    // become 5.
    ASSERT_TRUE(WaitFor(reader->ReplacePagesWithAsync(Q(other), std::nullopt)));
    EXPECT_EQ(dialogs_->lastMessage, Format("pdf.pages.replace.which", QStringLiteral("other.pdf"),
                                            Plural("pdf.org.pages", 17), Plural("pdf.org.pages", 2)));
    EXPECT_EQ(Texts(Working(*reader)), (std::vector<std::string>{own[0], own[1], theirs[1], own[4], own[5]}));
    EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 3);

    // A range outside the other file: the warning names its page count and nothing changes.
    dialogs_->pageAnswer = QStringLiteral("18");
    EXPECT_FALSE(WaitFor(reader->ReplacePagesWithAsync(Q(other), std::nullopt)));
    ASSERT_EQ(Notifications(NotificationSeverity::Warning).size(), 1u);
    EXPECT_EQ(Notifications(NotificationSeverity::Warning).front()->Message(), Format("pdf.edit.rangeInvalid", 17));
    EXPECT_EQ(reader->SelectedDocument()->PageCount(), 5);

    // Combined at the end in the picker's order.
    const fs::path two = Pages("two.pdf", 2);
    dialogs_->filesToOpen = {Q(other), Q(two)};
    WaitFor(reader->CombineFiles());
    std::vector<std::string> combined{own[0], own[1], theirs[1], own[4], own[5]};
    // The texts of two.pdf equal own[0] and own[1] because both files are cut from the start of
    // the same manual. The 5 pages are followed by 17 and then 2, and the current page becomes 6,
    // the first one added.
    combined.insert(combined.end(), theirs.begin(), theirs.end());
    combined.insert(combined.end(), own.begin(), own.begin() + 2);
    EXPECT_EQ(Texts(Working(*reader)), combined);
    EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 6);

    // A file that is no PDF: the open failure, nothing changed.
    const fs::path junk = dir_ / "junk.pdf";
    vantle::testing::WriteFile(junk, "not a PDF at all");
    const int steps = reader->SelectedDocument()->History()->Index();
    // The good file comes first and the bad one second, so an unchanged history index shows that
    // the insertion is all or nothing: the pages of two.pdf are not left behind.
    EXPECT_FALSE(WaitFor(reader->InsertFilesAsync({Q(two), Q(junk)}, false)));
    ASSERT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    EXPECT_EQ(Notifications(NotificationSeverity::Error).front()->Title(), Format("pdf.error.open", "junk.pdf"));
    EXPECT_EQ(Notifications(NotificationSeverity::Error).front()->Message(), Text("pdf.error.invalid"));
    EXPECT_EQ(reader->SelectedDocument()->History()->Index(), steps);
    EndReader(reader);
}

TEST_F(ReaderPagesTest, InterleavingTheTwoManualsAlternatesTheirPages) {
    auto reader = StartReader();
    const fs::path manual = Manual("manual.pdf");
    const fs::path spec = Copy("debian/shared-mime-info-spec.pdf", "spec.pdf");
    const std::vector<std::string> a = Texts(manual);
    const std::vector<std::string> b = Texts(spec);
    ASSERT_NE(Open(*reader, manual), nullptr);
    for (const bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        // The second round first undoes the interleaving of the first, so both start from the
        // manual alone.
        if (reverse) WaitFor(reader->StepAsync(true));
        reader->SetInterleaveReverse(reverse);
        ASSERT_TRUE(WaitFor(reader->InterleaveWithAsync(Q(spec))));
        std::vector<std::string> expected;
        // The loop runs over the 17 pages of the other file, and the manual's page goes first in
        // each pair while it has any left. Reversed, the result starts a[0], b[16], a[1], b[15];
        // the opened document keeps its own order either way.
        for (std::size_t i = 0; i < 17; ++i) {
            if (i < a.size()) expected.push_back(a[i]);
            expected.push_back(b[reverse ? 16 - i : i]);
        }
        EXPECT_EQ(Texts(Working(*reader)), expected);
        EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 1);
    }
    EndReader(reader);
}

TEST_F(ReaderPagesTest, AProtectedFileIsOpenedWithPromptsOrNotAtAll) {
    auto reader = StartReader();
    const fs::path mine = Pages("mine.pdf", 2);
    const fs::path locked = Protected("locked.pdf", "secret");
    ASSERT_NE(Open(*reader, mine), nullptr);

    // Three wrong passwords: the open failure names the protection.
    dialogs_->passwords = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Each prompt uses up one queued password. The first message only says that the file is
    // protected, the later ones that the last attempt was wrong, and after the third the reader
    // gives up with an error.
    EXPECT_FALSE(WaitFor(reader->InsertFilesAsync({Q(locked)}, false)));
    ASSERT_EQ(dialogs_->passwordMessages.size(), 3);
    EXPECT_TRUE(dialogs_->passwordMessages[0].contains(QStringLiteral("is protected")));
    EXPECT_TRUE(dialogs_->passwordMessages[1].contains(QStringLiteral("not correct")));
    EXPECT_TRUE(dialogs_->passwordMessages[2].contains(QStringLiteral("not correct")));
    ASSERT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    EXPECT_EQ(Notifications(NotificationSeverity::Error).front()->Message(),
              QStringLiteral("The document is password protected."));

    // A cancelled prompt ends silently; the right password inserts its pages.
    dialogs_->passwords = {};
    EXPECT_FALSE(WaitFor(reader->InsertFilesAsync({Q(locked)}, false)));
    EXPECT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    dialogs_->passwords = {QStringLiteral("secret")};
    ASSERT_TRUE(WaitFor(reader->InsertFilesAsync({Q(locked)}, true)));
    EXPECT_EQ(reader->SelectedDocument()->PageCount(), 17);
    EndReader(reader);
}

TEST_F(ReaderPagesTest, EachPageCommandRunsItsOperation) {
    auto reader = StartReader();
    const fs::path file = Pages("five.pdf", 5);
    const std::vector<std::string> original = Texts(file);
    ASSERT_NE(Open(*reader, file), nullptr);
    // Waiting for an asynchronous command matters because the next check reads the file it
    // changes. ASSERT_NE inside the lambda leaves only the lambda, so after a null command the
    // test records the failure and goes on.
    const auto run = [&](Command* command) {
        ASSERT_NE(command, nullptr);
        if (auto* async = qobject_cast<AsyncCommand*>(command)) {
            WaitFor(async->ExecuteAsync({}));
        } else {
            command->Execute({});
        }
    };
    const auto pages = [&] { return reader->SelectedDocument()->PageCount(); };

    // The selection is set once here and then carried from command to command: page 0 goes down
    // two places and up one, is duplicated, and the blank page that is inserted is also the one
    // deleted.
    reader->SetSelectedPages({0});
    run(reader->RotatePagesRightCommand());
    EXPECT_EQ(PdfinfoBoxes(Working(*reader), 1).Rotate, 90);
    run(reader->RotatePagesLeftCommand());
    EXPECT_EQ(PdfinfoBoxes(Working(*reader), 1).Rotate, 0);
    run(reader->MovePagesDownCommand());
    run(reader->MovePagesDownCommand());
    EXPECT_EQ(Order(Working(*reader), original), (std::vector<int>{1, 2, 0, 3, 4}));
    run(reader->MovePagesUpCommand());
    EXPECT_EQ(Order(Working(*reader), original), (std::vector<int>{1, 0, 2, 3, 4}));
    run(reader->DuplicatePagesCommand());
    EXPECT_EQ(pages(), 6);
    run(reader->InsertBlankPageCommand());
    EXPECT_EQ(pages(), 7);
    run(reader->DeletePagesCommand());
    EXPECT_EQ(pages(), 6);
    // Selecting all six makes the reverse cover the whole document, turning {1, 0, 0, 2, 3, 4}
    // into {4, 3, 2, 0, 0, 1}.
    run(reader->SelectAllPagesCommand());
    EXPECT_EQ(reader->SelectedPages().size(), 6);
    run(reader->ReversePagesCommand());
    EXPECT_EQ(Order(Working(*reader), original), (std::vector<int>{4, 3, 2, 0, 0, 1}));

    // The pickers' commands.
    dialogs_->filesToOpen = {Q(Pages("two.pdf", 2))};
    run(reader->InsertFromFileCommand());
    EXPECT_EQ(pages(), 8);
    run(reader->CombineFilesCommand());
    EXPECT_EQ(pages(), 10);
    reader->SetInterleaveReverse(false);
    run(reader->InterleaveCommand());
    EXPECT_EQ(pages(), 12);
    // One selected page is replaced by pages 1 and 2 of the picked file, so 12 becomes 12 - 1 + 2
    // = 13.
    dialogs_->pageAnswer = QStringLiteral("1-2");
    reader->SetSelectedPages({0});
    run(reader->ReplacePagesCommand());
    EXPECT_EQ(pages(), 13);
    // An empty list stands for a cancelled picker. The page count must not move, and the dialog
    // title proves that the command did reach the picture picker.
    dialogs_->filesToOpen = {};
    run(reader->InsertImagesCommand());
    EXPECT_EQ(pages(), 13);
    EXPECT_EQ(dialogs_->lastTitle, Text("pdf.pages.insertImage.title"));
    const fs::path parts = dir_ / "parts";
    fs::create_directories(parts);
    dialogs_->folderToChoose = Q(parts);
    // Parts of 10 pages cut the 13 pages into 1-10 and 11-13, so a second part exists, named after
    // the opened five.pdf.
    reader->SetSplitSize(10);
    run(reader->SplitCommand());
    EXPECT_TRUE(fs::exists(parts / "five-part2.pdf"));
    dialogs_->fileToSave = Q(dir_ / "extract.pdf");
    run(reader->ExtractPagesCommand());
    EXPECT_TRUE(fs::exists(dir_ / "extract.pdf"));
    dialogs_->choices = {DialogChoice::Secondary};
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
