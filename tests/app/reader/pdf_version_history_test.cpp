// The reader's version snapshots over a real history store in a test folder.
#include "app/reader/pdf_version_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/async.h"
#include "support/temp_dir.h"
#include "ui/shell/capturing_logger.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;

// Members are built in declaration order, and the store's initialiser uses dir_, so the folder
// must stay declared above the store. Each test makes its own PdfVersionHistory over this store
// and log.
class PdfVersionHistoryTest : public ::testing::Test {
protected:
    std::shared_ptr<vantle::testing::CapturingLogger> log_ =
        std::make_shared<vantle::testing::CapturingLogger>();
    vantle::testing::TempDir dir_;
    std::shared_ptr<FileHistoryStore> store_ = std::make_shared<FileHistoryStore>(
        dir_ / "history", FileHistoryStore::ProductMaxPerDocument, FileHistoryStore::ProductMaxTotalBytes);

    // A file of that many zero bytes, but for its last byte.
    fs::path Sized(const std::string& name, std::uintmax_t length, char last) {
        // The length must be at least 1, because length - 1 on an unsigned zero would wrap to a
        // huge size. The empty file is made first since resize_file needs an existing one.
        const fs::path path = dir_ / name;
        { std::ofstream out(path, std::ios::binary); }
        fs::resize_file(path, length - 1);
        std::ofstream(path, std::ios::binary | std::ios::app).put(last);
        return path;
    }
};

TEST_F(PdfVersionHistoryTest, KeepsFilesUpToSixtyFourMebibytesAndPassesOverLargerOrMissingOnesQuietly) {
    PdfVersionHistory history(store_, Logger(log_));
    const fs::path user = dir_ / "user.pdf";
    const fs::path exact = Sized("exact.bin", 67108864, 'a');
    // 67108864 is 64 * 1024 * 1024, so the first file sits exactly on the limit and this one is a
    // single byte over it.
    const fs::path larger = Sized("larger.bin", 67108865, 'b');

    history.SnapshotAsync(user, exact, PdfHistoryReason::Opened);
    history.SnapshotAsync(user, larger, PdfHistoryReason::Change);
    history.SnapshotAsync(user, dir_ / "gone.pdf", PdfHistoryReason::Change);
    // The list is asked for straight after the three calls without waiting on Pending, so it has
    // to include what was queued before it.
    const std::vector<HistoryEntry> versions = WaitFor(history.ListAsync(user));
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].Reason, "opened");
    EXPECT_EQ(versions[0].Size, 67108864);
    EXPECT_EQ(versions[0].DocumentKey, PdfVersionHistory::KeyFor(user));
    EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(PdfVersionHistoryTest, SnapshotsRunInOrderAndPendingServesEveryWaiter) {
    PdfVersionHistory history(store_, Logger(log_));
    const fs::path user = dir_ / "user.pdf";
    const struct {
        PdfHistoryReason reason;
        const char* id;
    } reasons[] = {{PdfHistoryReason::Opened, "opened"},
                   {PdfHistoryReason::Change, "change"},
                   {PdfHistoryReason::Saved, "saved"},
                   {PdfHistoryReason::BeforeRestore, "before-restore"},
                   {static_cast<PdfHistoryReason>(9), "before-restore"}};
    // Each round writes different bytes, so a version loaded back shows which call it came from.
    // The last row casts 9 to the enum and expects the same id as BeforeRestore.
    for (std::size_t i = 0; i < std::size(reasons); ++i) {
        const fs::path content = dir_ / ("v" + std::to_string(i));
        vantle::testing::WriteFile(content, "version " + std::to_string(i));
        EXPECT_EQ(PdfVersionHistory::ReasonId(reasons[i].reason), reasons[i].id);
        history.SnapshotAsync(user, content, reasons[i].reason);
    }
    // Two waiters on the same pending snapshot, then the list.
    const QFuture<void> pending = history.Pending();
    // The future is a parameter, not a capture, so the coroutine frame holds its own copy while it
    // is suspended.
    auto wait = [](QFuture<void> future) -> QCoro::Task<> { co_await future; };
    WaitFor(wait(pending));
    WaitFor(wait(pending));
    EXPECT_TRUE(pending.isFinished());
    const std::vector<HistoryEntry> versions = WaitFor(history.ListAsync(user));
    ASSERT_EQ(versions.size(), std::size(reasons));
    for (std::size_t i = 0; i < versions.size(); ++i) {
        // The list is newest first: with five snapshots, entry 0 must match row 4 and "version 4",
        // and entry 4 must match row 0.
        EXPECT_EQ(versions[i].Reason, reasons[std::size(reasons) - 1 - i].id) << i;
        EXPECT_EQ(store_->LoadBytes(versions[i]), "version " + std::to_string(std::size(reasons) - 1 - i));
    }
}

TEST_F(PdfVersionHistoryTest, AStoreThatCannotBeWrittenIsLoggedAndLaterSnapshotsStillRun) {
    // A plain file at the history path keeps the store from using that path as its folder, which
    // makes the first snapshot fail.
    vantle::testing::WriteFile(dir_ / "history", "a file where the folder should be");
    PdfVersionHistory history(store_, Logger(log_));
    const fs::path content = dir_ / "content.pdf";
    vantle::testing::WriteFile(content, "bytes");
    history.SnapshotAsync(dir_ / "user.pdf", content, PdfHistoryReason::Opened);
    history.Pending().waitForFinished();
    ASSERT_EQ(log_->Lines().size(), 1u);
    EXPECT_EQ(log_->Lines()[0].first, LogLevel::Warning);
    EXPECT_EQ(log_->Lines()[0].second, "Could not store a PDF history snapshot");

    // With the file gone the same history object must store again, so one failure does not end its
    // chain of snapshots. The log still holds just the earlier warning.
    fs::remove(dir_ / "history");
    history.SnapshotAsync(dir_ / "user.pdf", content, PdfHistoryReason::Change);
    EXPECT_EQ(WaitFor(history.ListAsync(dir_ / "user.pdf")).size(), 1u);
    EXPECT_EQ(log_->Lines().size(), 1u);
}

}  // namespace
}  // namespace vantle::pdfvantle
