// The document report from the reader, through the real worker and the report dialog's model answered by the
// scripted dialog service: pictures saved into new folders (counted against pdfimages), nothing to save, and
// the structure check and repair of a damaged and of a protected file, checked with qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/conversion/inspect_view_model.h"
#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::PdfBuilder;
using pdfengine::testing::TextPage;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::WriteFile;

// Builds small PDFs in memory, writes them under the test folder, opens them in a started reader
// and judges the results by the folders, notifications and temp files left behind, and by outside
// tools. The scripted dialog service holds the answers, so a test sets its folder, file name,
// password or script before the call that asks for it. Calls into the reader are asynchronous, and
// WaitFor runs them to their end before anything is checked. Each test that starts a reader hands
// it to EndReader as its last step.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// One page showing two small RGB pictures and a line of text.
std::string PicturesPdf() {
    PdfBuilder pdf;
    const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    // Numbers are reserved first because the objects refer to each other in a circle: the page
    // names its parent and the parent lists the page. The bodies follow with Set once every number
    // is known.
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page = pdf.Reserve();
    const auto picture = [&](char r, char g, char b) {
        std::string pixels;
        // The stream is raw and has no filter, so its length must match the dictionary: 24 × 16 =
        // 384 pixels of 3 bytes, 1152 in all. The braces build the string from three characters,
        // which keeps the zero bytes that a C string would end at.
        for (int i = 0; i < 24 * 16; ++i) pixels += std::string{r, g, b};
        return pdf.AddStream(
            "/Type /XObject /Subtype /Image /Width 24 /Height 16 /ColorSpace /DeviceRGB "
            "/BitsPerComponent 8",
            pixels);
    };
    // Different colours give the two streams different bytes, so neither picture is a duplicate of
    // the other.
    const int red = picture('\xC8', 0, 0);
    const int blue = picture(0, 0, '\xC8');
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Each picture is drawn as 96 by 64 points, the 3:2 shape of its 24 by 16 pixels. The q and Q
    // around each one restore the matrix; without them the second cm would be applied on top of
    // the first.
    const int content = pdf.AddStream("",
                                      "q 96 0 0 64 72 600 cm /Red Do Q q 96 0 0 64 300 600 cm /Blue Do Q "
                                      "BT /F1 12 Tf 72 500 Td (Two pictures) Tj ET");
    // The resource names must match those used in the content stream: /Red, /Blue and /F1.
    pdf.Set(page, "<< /Type /Page /Parent " + ref(pages) +
                      " /MediaBox [0 0 612 792] /Resources << /XObject << /Red " + ref(red) + " /Blue " +
                      ref(blue) + " >> /Font << /F1 " + ref(font) + " >> >> /Contents " + ref(content) +
                      " >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    return pdf.Build(catalog);
}

// The number of pictures pdfimages lists (the lines after its two header lines).
int ListedPictures(const fs::path& pdf) {
    const std::string list = RunToolChecked({"pdfimages", "-list", pdf.string()});
    int lines = 0;
    // Counts line ends, so two pictures under the two header lines give 4 - 2 = 2.
    for (char c : list) lines += c == '\n';
    return lines - 2;
}

int FilesIn(const fs::path& folder) {
    int count = 0;
    // Looks at the folder itself and not below it, and a subfolder adds nothing to the count. A
    // folder that does not exist makes the iterator throw, so callers assert that it is there
    // first.
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file();
    return count;
}

// Adds helpers for input files, the latest notification and the state of the temp folder to the
// shared reader fixture.
class ReaderReportTest : public ReaderFixture {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        // Inputs get a folder of their own, apart from "saved" and "out", so they never count as
        // something the reader wrote.
        const fs::path path = dir_ / "files" / name;
        fs::create_directories(path.parent_path());
        WriteFile(path, bytes);
        return path;
    }
    NotificationItem* Last(NotificationSeverity severity) {
        const auto items = Notifications(severity);
        // Null when there is no notification of that severity.
        return items.empty() ? nullptr : items.back();
    }
    std::set<std::string> TempFiles() {
        // A directory is listed in no fixed order; a set makes two snapshots comparable whatever
        // that order was.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(context_->Temp().Root()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(ReaderReportTest, PicturesSavedTwiceGoIntoTwoNewFolders) {
    const fs::path file = Write("album.pdf", PicturesPdf());
    const int listed = ListedPictures(file);
    // Fixes the expected number, so the later comparisons cannot pass with a listing of zero.
    ASSERT_EQ(listed, 2);
    const fs::path parent = dir_ / "saved";
    fs::create_directories(parent);
    // The same answer serves both presses, so the second run meets the folder made by the first
    // and has to choose another name.
    dialogs_->folderToChoose = Q(parent);

    auto reader = StartReader();
    PdfTabViewModel* album = Open(*reader, file);
    ASSERT_NE(album, nullptr);
    PdfTabViewModel* other =
        Open(*reader, Write("other.pdf", pdfengine::testing::MakeTextPdf({TextPage{{"Another file"}}})));
    ASSERT_NE(other, nullptr);
    reader->SetSelectedDocument(album);
    int shown = 0;
    // The report's own button, pressed twice while its dialog is open; the second time another tab is
    // selected, and the report's tab is still the one saved from.
    dialogs_->dialogScript = [&shown, &reader, other](QObject* object) -> QCoro::Task<> {
        auto* model = qobject_cast<InspectViewModel*>(object);
        // Any other dialog is left without being counted.
        if (model == nullptr) co_return;
        ++shown;
        EXPECT_TRUE(model->HasImages());
        // Awaited to the end before the selection changes, so the two runs follow one another and
        // the numbered folder name is predictable.
        co_await model->ExtractImagesCommand()->ExecuteAsync();
        reader->SetSelectedDocument(other);
        co_await model->ExtractImagesCommand()->ExecuteAsync();
    };
    WaitFor(static_cast<AsyncCommand*>(reader->InspectCommand())->ExecuteAsync());
    // The expectations inside the script count only if it ran; without this check a report that
    // never opened would go unnoticed there.
    ASSERT_EQ(shown, 1);
    EXPECT_FALSE(reader->IsBusy());
    const fs::path first = parent / "album pictures";
    const fs::path second = parent / "album pictures (2)";
    ASSERT_TRUE(fs::is_directory(first));
    ASSERT_TRUE(fs::is_directory(second));
    EXPECT_EQ(FilesIn(first), listed);
    EXPECT_EQ(FilesIn(second), listed);
    const auto saved = Notifications(NotificationSeverity::Success);
    // One notification for each press; the assertion also guards the index below.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]->Title(), QStringLiteral("Saved 2 pictures"));
    EndReader(reader);
}

TEST_F(ReaderReportTest, NoPicturesLeavesNoFolder) {
    const fs::path file =
        Write("words.pdf", pdfengine::testing::MakeTextPdf({TextPage{{"Only words here"}}}));
    const fs::path parent = dir_ / "saved";
    fs::create_directories(parent);
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, file);
    ASSERT_NE(tab, nullptr);
    // The destination is passed in, so this test sets no folder answer for the dialog service.
    const QStringList written =
        WaitFor(reader->ExtractAsync(tab, QStringLiteral("extract-images"), "pdf.inspect.imagesFolder",
                                     "pdf.inspect.imagesDone", Q(parent)));
    EXPECT_TRUE(written.isEmpty());
    // The parent itself must stay empty: a folder created before the pictures were counted would
    // show here.
    EXPECT_TRUE(fs::is_empty(parent));
    NotificationItem* info = Last(NotificationSeverity::Info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Title(), QStringLiteral("Nothing to save"));
    EndReader(reader);
}

// One page of text with one attached file in the document's name tree.
std::string AttachmentPdf() {
    PdfBuilder pdf;
    const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    // Reserved ahead for the same reason as in PicturesPdf: page and page tree name each other.
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = pdf.AddStream("", "BT /F1 12 Tf 72 700 Td (With an attachment) Tj ET");
    pdf.Set(page, "<< /Type /Page /Parent " + ref(pages) +
                      " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(font) +
                      " >> >> /Contents " + ref(content) + " >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    // These exact bytes are what the test expects to read back from the saved file.
    const int attached = pdf.AddStream("/Type /EmbeddedFile", "Attached notes");
    const int spec =
        pdf.Add("<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /EF << /F " + ref(attached) + " >> >>");
    // The attachment is reached from the catalog in steps: the EmbeddedFiles name tree, the file
    // specification, then its /EF entry, which points to the stream.
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(pages) +
                         " /Names << /EmbeddedFiles << /Names [(notes.txt) " + ref(spec) + "] >> >> >>");
    return pdf.Build(catalog);
}

TEST_F(ReaderReportTest, AttachmentsAreSavedIntoTheirOwnFolder) {
    const fs::path parent = dir_ / "saved";
    fs::create_directories(parent);
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Write("letter.pdf", AttachmentPdf()));
    ASSERT_NE(tab, nullptr);
    const QStringList written = WaitFor(reader->ExtractAsync(tab, QStringLiteral("extract-attachments"),
                                                             "pdf.inspect.attachmentsFolder",
                                                             "pdf.inspect.attachmentsDone", Q(parent)));
    // Stops here unless exactly one path came back, since the lines below read the first entry.
    ASSERT_EQ(written.size(), 1);
    const fs::path folder = parent / "letter attachments";
    EXPECT_EQ(fs::path(written[0].toStdString()).parent_path(), folder);
    EXPECT_EQ(ReadFile(written[0].toStdString()), "Attached notes");
    EXPECT_EQ(Last(NotificationSeverity::Success)->Title(), QStringLiteral("Saved 1 attachment"));
    EndReader(reader);
}

TEST_F(ReaderReportTest, DamagedAndProtectedFilesAreCheckedAndRepaired) {
    // A cross-reference table whose offsets all point to the wrong places.
    std::string damaged = pdfengine::testing::MakeTextPdf({TextPage{{"Damaged but readable"}}});
    // The trailing "startxref" line contains the same text but comes later, so the first match is
    // the table.
    const std::size_t table = damaged.find("xref\n");
    ASSERT_NE(table, std::string::npos);
    for (std::size_t at = damaged.find(" 00000 n", table); at != std::string::npos;
         at = damaged.find(" 00000 n", at + 1))
        damaged[at - 1] = damaged[at - 1] == '9' ? '1' : '9';
    const fs::path broken = Write("broken.pdf", damaged);
    // Proves that qpdf notices the damage, without which its clean check of the repaired copy
    // would show nothing.
    ASSERT_NE(RunTool({"qpdf", "--check", broken.string()}).exitCode, 0);

    dialogs_->passwords = {QStringLiteral("user")};
    auto reader = StartReader();
    struct Case {
        const char* name;
        fs::path file;
        std::string password;
    };
    const std::vector<Case> cases = {{"damaged", broken, ""},
                                     {"protected", Protected("locked.pdf", "user"), "user"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Open, which is where a protected file asks for its password.
        dialogs_->passwords = {QString::fromStdString(c.password)};
        PdfTabViewModel* tab = Open(*reader, c.file);
        ASSERT_NE(tab, nullptr);
        const auto check = WaitFor(reader->CheckStructureAsync(tab));
        ASSERT_TRUE(check.has_value());

        // Over an existing file, which is replaced only by the complete copy.
        const fs::path target = dir_ / "out" / (std::string(c.name) + "-repaired.pdf");
        fs::create_directories(target.parent_path());
        WriteFile(target, "earlier content");
        // Taken after the file is opened, so temp files that belong to the open tab are in both
        // snapshots.
        const std::set<std::string> tempBefore = TempFiles();
        dialogs_->fileToSave = Q(target);
        // With no destination given, the repair asks for one through the save dialog; the title
        // and suggested name recorded by the dialog service are checked next.
        EXPECT_TRUE(WaitFor(reader->RepairAsync(tab, std::nullopt)));
        EXPECT_EQ(dialogs_->lastTitle, QStringLiteral("Save a repaired copy…"));
        EXPECT_EQ(dialogs_->lastSuggestedName,
                  QString::fromStdString(c.file.stem().string() + "-repaired.pdf"));
        EXPECT_EQ(Last(NotificationSeverity::Success)->Title(),
                  QString::fromStdString("Saved a repaired copy: " + target.filename().string()));
        std::vector<std::string> arguments{"qpdf", "--check"};
        // The password lets qpdf open a copy that is still encrypted.
        if (!c.password.empty()) arguments.push_back("--password=" + c.password);
        arguments.push_back(target.string());
        RunToolChecked(arguments);
        EXPECT_EQ(TempFiles(), tempBefore);

        // A destination under a file, which no folder can be made for: the notice, no temp file, the existing
        // copy untouched.
        const std::string kept = ReadFile(target);
        // An explicit destination takes the place of the dialog. For the first case it is
        // "broken.pdf/x.pdf", whose parent is a regular file.
        EXPECT_FALSE(WaitFor(reader->RepairAsync(tab, Q(c.file / "x.pdf"))));
        NotificationItem* error = Last(NotificationSeverity::Error);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->Title(), QStringLiteral("The tool could not finish"));
        EXPECT_EQ(TempFiles(), tempBefore);
        EXPECT_EQ(ReadFile(target), kept);
    }
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
