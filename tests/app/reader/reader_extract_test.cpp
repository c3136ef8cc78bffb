// Extracting pages and splitting a document into part files, against the real worker (a scripted one only
// for a part that fails), the files read back with pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/page_checks.h"
#include "engine/worker/pdf_worker_host.h"
#include "engine/worker/pdf_worker_wire.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfWireWriter;
using pdfengine::PdfWorkerHost;
using pdfengine::testing::PageText;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Asks pdfinfo for the page count and reads the number after the "Pages:" label. The six skipped
// characters are the label itself, and stoi passes over the blanks that follow and stops at the
// line end. Without the label the result is -1, which no expectation here accepts. A password goes
// in as the user password, and only when one is given.
int PageCount(const fs::path& file, const std::string& password = {}) {
    std::vector<std::string> arguments{"pdfinfo"};
    if (!password.empty()) arguments.insert(arguments.end(), {"-upw", password});
    arguments.push_back(file.string());
    const std::string info = RunToolChecked(arguments);
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Keeps the order of the paths but drops their folders, so expectations can be written without the
// temporary directory.
std::vector<std::string> Names(const QStringList& paths) {
    std::vector<std::string> names;
    for (const QString& path : paths) names.push_back(fs::path(path.toStdString()).filename().string());
    return names;
}

class ReaderExtractTest : public ReaderFixture {
protected:
    // The manual repeated to the page count, named report.pdf in a folder of its own.
    fs::path Report(int pages) {
        // The page count is part of the folder name, so that Report(25) and Report(12) in one test
        // do not both end up as the same report.pdf.
        const fs::path folder = dir_ / ("report" + std::to_string(pages));
        fs::create_directories(folder);
        const fs::path target = folder / "report.pdf";
        // The fixed name matters because the parts are named after the document: report.pdf gives
        // report-part1.pdf.
        fs::rename(ManualRepeated(folder, pages), target);
        return target;
    }
};

TEST_F(ReaderExtractTest, SplitWritesNumberedPartsAndNeverReplacesAFile) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Report(25));
    ASSERT_NE(tab, nullptr);
    const fs::path parts = dir_ / "parts";
    fs::create_directories(parts);

    reader->SetSplitSize(10);
    // 25 pages in tens make pages 1 to 10, 11 to 20 and 21 to 25, so three parts, the last with
    // five pages. With fewer than ten parts the numbers have one digit.
    QStringList written = WaitFor(reader->SplitToAsync(tab, Q(parts)));
    EXPECT_EQ(Names(written), (std::vector<std::string>{"report-part1.pdf", "report-part2.pdf", "report-part3.pdf"}));
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(PageCount(parts / "report-part1.pdf"), 10);
    EXPECT_EQ(PageCount(parts / "report-part2.pdf"), 10);
    EXPECT_EQ(PageCount(parts / "report-part3.pdf"), 5);
    // Two full parts cover 2 × 10 pages, so the third begins with page 21 of the source. Comparing
    // the text shows that the right pages were taken, which the counts alone cannot.
    EXPECT_EQ(PageText(parts / "report-part3.pdf", 1), PageText(tab->Path().toStdString(), 21));
    // One notice stands for the whole split, with the number of parts in its title, not one notice
    // for each part.
    ASSERT_EQ(Notifications(NotificationSeverity::Success).size(), 1u);
    EXPECT_EQ(Notifications(NotificationSeverity::Success).front()->Title(), Plural("pdf.org.splitDone", 3));
    EXPECT_FALSE(tab->IsModified());

    // An existing part keeps its bytes; the new one takes the next free name.
    const std::string before = ReadFile(parts / "report-part1.pdf");
    // The same folder and size are used again, so the names of the first run are all taken.
    written = WaitFor(reader->SplitToAsync(tab, Q(parts)));
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(Names(written).front(), "report-part1 (1).pdf");
    EXPECT_EQ(ReadFile(parts / "report-part1.pdf"), before);
    EXPECT_EQ(PageCount(parts / "report-part1 (1).pdf"), 10);

    // Each page as its own file, numbered with two digits.
    reader->SetSplitEachPage(true);
    PdfTabViewModel* twelve = Open(*reader, Report(12));
    const fs::path pages = dir_ / "pages";
    fs::create_directories(pages);
    // The setting for single pages wins over the size of 10 set earlier, which would have made two
    // files of these 12 pages. The highest number, 12, has two digits, so the first part is padded
    // to 01 and the names sort in page order.
    written = WaitFor(reader->SplitToAsync(twelve, Q(pages)));
    ASSERT_EQ(written.size(), 12);
    EXPECT_EQ(Names(written).front(), "report-part01.pdf");
    EXPECT_EQ(Names(written).back(), "report-part12.pdf");
    EXPECT_EQ(PageCount(pages / "report-part12.pdf"), 1);

    // A folder that is a file: the first part fails and is named.
    written = WaitFor(reader->SplitToAsync(twelve, Q(pages / "report-part01.pdf")));
    // No file can be created below a regular file, so the list of written parts comes back empty.
    EXPECT_TRUE(written.isEmpty());
    // A single error for twelve planned parts shows that the split stops at its first failure.
    ASSERT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
    EXPECT_EQ(Notifications(NotificationSeverity::Error).front()->Title(),
              Format("pdf.org.saveFailed", "report-part01.pdf"));
    // The busy state must end after a failure too, not just after a split that succeeds.
    EXPECT_FALSE(reader->IsBusy());
    EndReader(reader);
}

TEST_F(ReaderExtractTest, ExtractWritesTheTargetPagesWithTheDocumentsChanges) {
    auto reader = StartReader();
    const fs::path file = Manual("report.pdf");
    ASSERT_NE(Open(*reader, file), nullptr);

    // Nothing selected: the current page alone.
    reader->SelectedDocument()->GoToPage(4);
    const fs::path single = dir_ / "single.pdf";
    // The scripted dialog answers with this path, so it has to be set before the command runs.
    dialogs_->fileToSave = Q(single);
    WaitFor(reader->ExtractPages());
    EXPECT_EQ(dialogs_->lastSuggestedName, "report-extract.pdf");
    EXPECT_EQ(PageCount(single), 1);
    // GoToPage counts from one, as pdftotext does, while SetSelectedPages below counts from zero.
    EXPECT_EQ(PageText(single, 1), PageText(file, 4));
    ASSERT_EQ(Notifications(NotificationSeverity::Success).size(), 1u);
    EXPECT_EQ(Notifications(NotificationSeverity::Success).front()->Title(), Format("pdf.org.saved", "single.pdf"));
    EXPECT_EQ(Notifications(NotificationSeverity::Success).front()->Message(), Plural("pdf.org.pages", 1));

    // The selected pages of the changed document, in the tab's order; the tab is left alone.
    reader->SetSelectedPages({0, 1});
    // The target 15 is the place after the last of 15 pages. Taking two pages from the front and
    // putting them there leaves them at indexes 13 and 14, which are selected next.
    ASSERT_TRUE(WaitFor(reader->MovePagesToAsync(15)));
    reader->SetSelectedPages({13, 14});
    const fs::path two = dir_ / "two.pdf";
    dialogs_->fileToSave = Q(two);
    WaitFor(reader->ExtractPages());
    EXPECT_EQ(PageCount(two), 2);
    // The file on disk still has these pages in front. Had the extract read it instead of the
    // changed document, its pages 14 and 15 would have come out here.
    EXPECT_EQ(PageText(two, 1), PageText(file, 1));
    EXPECT_EQ(PageText(two, 2), PageText(file, 2));
    // The index counts the move alone; extracting adds no undo step.
    EXPECT_EQ(reader->SelectedDocument()->History()->Index(), 1);

    // The tab's own file is refused.
    dialogs_->fileToSave = Q(file);
    WaitFor(reader->ExtractPages());
    ASSERT_EQ(Notifications(NotificationSeverity::Warning).size(), 1u);
    EXPECT_EQ(Notifications(NotificationSeverity::Warning).front()->Title(), Text("pdf.org.sameFile.title"));
    // The source still has its 15 pages, so nothing was written over it before the refusal.
    EXPECT_EQ(PageCount(file), 15);
    EndReader(reader);
}

TEST_F(ReaderExtractTest, PagesOfAProtectedDocumentAreWrittenAndCheckedWithItsPassword) {
    auto reader = StartReader();
    dialogs_->passwords = {QStringLiteral("secret")};
    PdfTabViewModel* tab = Open(*reader, Protected("locked.pdf", "secret"));
    ASSERT_NE(tab, nullptr);
    const fs::path extract = dir_ / "extract.pdf";
    // The page indexes count from zero, so these are the first and third pages. On success the
    // result holds the path written.
    EXPECT_EQ(WaitFor(reader->WritePagesAsync(tab, {0, 2}, Q(extract), true)), std::optional<QString>(Q(extract)));
    EXPECT_EQ(PageCount(extract, "secret"), 2);
    const fs::path parts = dir_ / "parts";
    fs::create_directories(parts);
    reader->SetSplitSize(8);
    EXPECT_EQ(WaitFor(reader->SplitToAsync(tab, Q(parts))).size(), 2);
    // The parts hold 8 and 7 pages. pdfinfo gets the password of the source, since it could not
    // open an encrypted part without it.
    EXPECT_EQ(PageCount(parts / "locked-part2.pdf", "secret"), 7);
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());
    EndReader(reader);
}

TEST_F(ReaderExtractTest, APartThatFailsStopsTheSplitAndKeepsTheOnesBefore) {
    // A document of two pages: the first part is written and checked, then the worker stops.
    const std::string script = Script([](PdfWireWriter& w) {
        // The script is one run of bytes that the client reads in order. A value too many or too
        // few in this reply to opening the document would shift everything after it.
        w.WriteByte(PdfWorkerHost::StatusOk);
        w.WriteInt32(1);  // document id
        w.WriteInt32(2);  // pages
        // One width and height for each page, so the loop must run as often as the page count
        // written above.
        for (int i = 0; i < 2; ++i) {
            w.WriteFloat64(595);
            w.WriteFloat64(842);
        }
        for (int i = 0; i < 9; ++i) w.WriteText("");
        for (int i = 0; i < 4; ++i) w.WriteBool(true);
        w.WriteInt32(0);
        w.WriteBool(false);
        const std::string pdf = A4Pdf();
        w.WriteByte(PdfWorkerHost::StatusOk);  // the first part: one page
        w.WriteInt32(1);
        // The length goes before the raw bytes, so the reader knows where the PDF ends and the
        // next reply starts.
        w.WriteInt32(static_cast<std::int32_t>(pdf.size()));
        w.WriteRaw(pdf.data(), pdf.size());
        OpenReply(w);                          // its check
        // The script ends here, after the first part was opened for its check and closed again.
        // The request for the second part finds no reply, and that is the failure under test.
        w.WriteByte(PdfWorkerHost::StatusOk);  // closed
    });
    auto scripted = PdfWorkerClient::Create(ScriptedWorkers({script}));
    {
        // The reader uses the scripted client, so it lives in an inner block and is gone before
        // the client is disposed of below.
        ReaderPageViewModel reader(context_.get(), scripted, true);
        PdfTabViewModel* tab = WaitFor(reader.OpenPathAsync(QStringLiteral("/scripted/two.pdf"), std::nullopt, true));
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(tab->PageCount(), 2);
        reader.SetSplitEachPage(true);
        const fs::path parts = dir_ / "parts";
        fs::create_directories(parts);
        const QStringList written = WaitFor(reader.SplitToAsync(tab, Q(parts)));
        // The list returned after a failure still names the parts finished before it.
        EXPECT_EQ(Names(written), std::vector<std::string>{"two-part1.pdf"});
        EXPECT_TRUE(fs::exists(parts / "two-part1.pdf"));
        // The failed part leaves no file under its name, not even an incomplete one.
        EXPECT_FALSE(fs::exists(parts / "two-part2.pdf"));
        ASSERT_EQ(Notifications(NotificationSeverity::Error).size(), 1u);
        EXPECT_EQ(Notifications(NotificationSeverity::Error).front()->Title(),
                  Format("pdf.org.saveFailed", "two-part2.pdf"));
        // One part was written, yet no success is reported: a split that stops early counts as
        // failed.
        EXPECT_TRUE(Notifications(NotificationSeverity::Success).empty());
        EXPECT_FALSE(reader.IsBusy());
    }
    WaitFor(DisposeAsync(scripted));
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
