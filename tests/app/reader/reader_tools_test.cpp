// The document tools' frame against the real worker: a tool's output reaches its destination only complete,
// failures leave no temp file and no destination, the suggested names, and the hand-off to the compare page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/reader/reader_test_fixture.h"
#include "common/errors.h"
#include "core/async.h"
#include "engine/pdf_exception.h"
#include "core/filesystem/atomic_file_writer.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfError;
using pdfengine::PdfException;
using pdfengine::PdfWorkerException;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::WriteFile;

// The path's bytes are read as UTF-8, which is what fromStdString expects.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Tells a replaced file from one written over: writing into a file keeps its inode, while a rename
// puts another inode under the name. A path that cannot be read gives 0.
ino_t Inode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The files in the folder, hidden ones too.
std::vector<std::string> Files(const fs::path& folder) {
    // Directory order is not defined, so the names are sorted to compare as a list.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The whole document written by the worker at the path: what a real tool does.
QCoro::Task<> ComposeAll(std::shared_ptr<PdfWorkerClient> worker, std::shared_ptr<RemotePdfDocument> document,
                         int pages, fs::path temp) {
    // The plan takes pages 0 to pages - 1 in order, all from source 0, the only document in the
    // list. For 15 pages that is 0 to 14. The parameters are taken by value because they have to
    // outlive the points where the coroutine is suspended.
    std::vector<pdfengine::PdfPagePlan> plan;
    for (int page = 0; page < pages; ++page) plan.push_back(pdfengine::PdfPagePlan{0, page, 0, 0, 0});
    std::vector<std::shared_ptr<RemotePdfDocument>> sources;
    sources.push_back(std::move(document));
    co_await ComposeAsync(std::move(worker), std::move(sources), std::move(plan), pdfengine::PdfEditList{},
                          std::move(temp));
}

class ReaderToolsTest : public ReaderFixture {
protected:
    // Captures the client, the document and the page count, but not the tab, so the tool does not
    // depend on the tab's life. The returned lambda is no coroutine itself: it copies its captures
    // into the parameters of ComposeAll, so the running task does not need the lambda object
    // either.
    ReaderPageViewModel::ToolRun Compose(PdfTabViewModel* tab) {
        std::shared_ptr<PdfWorkerClient> worker = worker_;
        std::shared_ptr<RemotePdfDocument> document = tab->Document();
        const int pages = tab->PageCount();
        return [worker, document, pages](fs::path temp) { return ComposeAll(worker, document, pages, temp); };
    }
};

// The tool writes to a temp file and the destination changes only after it has finished. The test
// looks from inside the tool, where the old content must still be there, and again afterwards,
// when the file under the name must be a different one.
TEST_F(ReaderToolsTest, AFinishedToolReplacesTheDestinationInOneRename) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("source.pdf"));
    ASSERT_NE(tab, nullptr);
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    const fs::path target = out / "result.pdf";
    WriteFile(target, "the old file");
    const ino_t before = Inode(target);

    fs::path seenTemp;
    bool busyWhileRunning = false;
    std::string destinationWhileRunning;
    auto compose = Compose(tab);
    // The lambda captures locals by reference, which holds because WaitFor does not return before
    // the task has ended.
    WaitFor(reader->RunToolAsync(
        QStringLiteral("Working"),
        [&](fs::path temp) -> QCoro::Task<> {
            seenTemp = temp;
            busyWhileRunning = reader->IsBusy();
            co_await compose(temp);
            // Read after the whole output has been composed: even a complete temp file has not
            // reached the destination while the tool is still running.
            destinationWhileRunning = ReadFile(target);
        },
        Q(target), QStringLiteral("Done it")));

    EXPECT_TRUE(busyWhileRunning);
    EXPECT_EQ(destinationWhileRunning, "the old file");
    EXPECT_EQ(seenTemp.parent_path(), context_->Temp().Root());
    EXPECT_EQ(seenTemp.extension(), ".pdf");
    EXPECT_FALSE(fs::exists(seenTemp));
    // A different inode shows that the old file was replaced and not written into, so a reader
    // that had it open keeps its old content.
    EXPECT_NE(Inode(target), before);
    // The folder holds the result alone, with no helper file left beside it, hidden or not.
    EXPECT_EQ(Files(out), std::vector<std::string>{"result.pdf"});
    EXPECT_EQ(RunTool({"qpdf", "--check", target.string()}).exitCode, 0);
    // pdfinfo lines its values up in a column, so the spaces are part of the text searched for.
    EXPECT_NE(RunTool({"pdfinfo", target.string()}).output.find("Pages:           15"), std::string::npos);
    EXPECT_FALSE(reader->IsBusy());
    // The text is not cleared at the end; whether something runs is told by IsBusy() alone.
    EXPECT_EQ(reader->BusyText(), QStringLiteral("Working"));
    const auto saved = Notifications(NotificationSeverity::Success);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front()->Title(), QStringLiteral("Done it"));
    EXPECT_EQ(saved.front()->Message(), QStringLiteral("result.pdf"));
    EndReader(reader);
}

// Each case lets the tool write real output first and then throws, so there is a temp file to
// clean up. These four exception types are reported with their own message and do not leave
// RunToolAsync; a type outside them does, as the last part shows.
TEST_F(ReaderToolsTest, AFailedToolLeavesNoTempFileAndTheDestinationAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string message;
        bool existing;
    };
    // The last field says whether a destination exists beforehand. With one, the old file must
    // stay; without one, none may appear.
    const std::vector<Case> cases = {
        {"engine", [] { throw PdfException(PdfError::InvalidFormat, "The file is damaged."); }, "The file is damaged.",
         true},
        {"worker", [] { throw PdfWorkerException("The PDF worker stopped."); }, "The PDF worker stopped.", false},
        {"access", [] { throw UnauthorizedAccessException("Access is denied."); }, "Access is denied.", true},
        {"input/output", [] { throw IOException("The disk is full."); }, "The disk is full.", false},
    };
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("source.pdf"));
    ASSERT_NE(tab, nullptr);
    auto compose = Compose(tab);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the errors of earlier cases would add up and the count of one would fail
        // from the second case on.
        shell_->ClearNotifications();
        // Each case has its own folder, so the listing shows only its own files. The slash in
        // "input/output" makes two levels, "failed-input" and "output" in it, which
        // create_directories allows.
        const fs::path out = dir_ / (std::string("failed-") + c.name);
        fs::create_directories(out);
        const fs::path target = out / "result.pdf";
        if (c.existing) WriteFile(target, "the old file");
        fs::path seenTemp;
        // The tool has written part of its output when it fails.
        WaitFor(reader->RunToolAsync(
            QStringLiteral("Working"),
            [&](fs::path temp) -> QCoro::Task<> {
                seenTemp = temp;
                co_await compose(temp);
                c.fail();
            },
            Q(target), QStringLiteral("Done it")));
        EXPECT_FALSE(fs::exists(seenTemp));
        EXPECT_FALSE(reader->IsBusy());
        if (c.existing) {
            EXPECT_EQ(ReadFile(target), "the old file");
            EXPECT_EQ(Files(out), std::vector<std::string>{"result.pdf"});
        } else {
            EXPECT_TRUE(Files(out).empty());
        }
        const auto errors = Notifications(NotificationSeverity::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front()->Title(), QStringLiteral("That did not work"));
        EXPECT_EQ(errors.front()->Message().toStdString(), c.message);
        EXPECT_TRUE(Notifications(NotificationSeverity::Success).empty());
    }

    // Another kind of failure reaches the command that started the tool; the busy state ends all the same.
    fs::path seenTemp;
    // A logic_error stands for a fault in the program, not for a failed tool: it is passed on
    // through the task, and only the end of the busy state and the missing destination are
    // checked.
    EXPECT_THROW(WaitFor(reader->RunToolAsync(
                     QStringLiteral("Working"),
                     [&](fs::path temp) -> QCoro::Task<> {
                         seenTemp = temp;
                         co_await compose(temp);
                         throw std::logic_error("a fault");
                     },
                     Q(dir_ / "never.pdf"), QStringLiteral("Done it"))),
                 std::logic_error);
    EXPECT_FALSE(reader->IsBusy());
    EXPECT_FALSE(fs::exists(dir_ / "never.pdf"));
    AtomicFileWriter::TryDelete(seenTemp);
    EndReader(reader);
}

// PlaceAsync owns the source it is given: the file is gone afterwards even if nothing was written,
// so a caller must not count on using it for a second try.
TEST_F(ReaderToolsTest, PlaceDeletesItsSourceAlsoWhenTheWriteFails) {
    // A destination whose folder is a file cannot be written.
    const fs::path source = Manual("finished.pdf");
    WriteFile(dir_ / "a file", "not a folder");
    const fs::path unwritable = dir_ / "a file" / "result.pdf";
    // The two failures come as different types: a filesystem_error when the folder cannot be used,
    // an IOException when the source is missing. A caller that reports both has to catch both.
    EXPECT_THROW(WaitFor(ReaderPageViewModel::PlaceAsync(source, unwritable)), std::filesystem::filesystem_error);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(ReadFile(dir_ / "a file"), "not a folder");

    // A source that is gone is a failure of the write too, and the destination stays.
    const fs::path target = dir_ / "kept.pdf";
    WriteFile(target, "kept");
    EXPECT_THROW(WaitFor(ReaderPageViewModel::PlaceAsync(dir_ / "gone.pdf", target)), IOException);
    EXPECT_EQ(ReadFile(target), "kept");
    // Looks for a half-written helper file beside "kept.pdf", which a failed write must take away
    // again.
    for (const std::string& name : Files(dir_.Path())) EXPECT_FALSE(name.ends_with(".partial")) << name;
}

// Only the last extension is cut off: "Report.final.pdf" has the stem "Report.final", the suffix
// adds "-compressed" and ".pdf" closes the name. "scan.PDF" ends in lower case for the same
// reason: the ending is put on anew. The suffixes come from the string tables, so the expected
// names hold for English.
TEST_F(ReaderToolsTest, SuggestedNamesKeepTheStemAndEndInLowerCasePdf) {
    struct Case {
        const char* file;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Report.final.pdf", "pdf.compress.suffix", "Report.final-compressed.pdf"},
        {"scan.PDF", "pdf.protect.suffix", "scan-protected.pdf"},
        {"Plan A.pdf", "pdf.unprotect.suffix", "Plan A-unprotected.pdf"},
        {"broken.pdf", "pdf.inspect.repairedSuffix", "broken-repaired.pdf"},
    };
    auto reader = StartReader();
    for (const Case& c : cases) {
        PdfTabViewModel* tab = Open(*reader, Manual(c.file));
        ASSERT_NE(tab, nullptr) << c.file;
        EXPECT_EQ(ReaderPageViewModel::Suggest(*tab, c.key).toStdString(), c.expected);
    }
    EndReader(reader);
}

// The path handed over must be that of the working copy, as the file the user opened does not
// contain changes that are not saved yet.
TEST_F(ReaderToolsTest, CompareHandsOverTheWorkingCopyToASubscriber) {
    auto reader = StartReader();
    QStringList handed;
    QObject::connect(reader.get(), &ReaderPageViewModel::compareRequested,
                     [&](const QString& path) { handed.append(path); });
    // Nothing without a tab.
    reader->CompareWith();
    EXPECT_TRUE(handed.isEmpty());

    PdfTabViewModel* tab = Open(*reader, Manual("compare me.pdf"));
    ASSERT_NE(tab, nullptr);
    // The change makes the document modified, so that handing over the wrong path would mean
    // comparing without the rotation. It also replaces the tab, which is therefore fetched again.
    ASSERT_TRUE(WaitFor(reader->RotatePagesAsync(1)));
    tab = reader->SelectedDocument();
    ASSERT_TRUE(tab->IsModified());

    reader->CommandNamed("CompareWithCommand")->Execute(QVariant());
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.front(), tab->WorkingPath());
    EXPECT_NE(handed.front(), tab->Path());
    EXPECT_TRUE(fs::exists(handed.front().toStdString()));
    // The tab is still modified, so the answer for a dialog has to be in place before EndReader
    // closes the reader.
    dialogs_->choices = {DialogChoice::Secondary};
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
