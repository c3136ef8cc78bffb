// The reader's versions of PDFs over the platform's file-history store: which reason is recorded, which files
// are too large to keep, and snapshots taken one after another on pool threads, never on the UI thread. All
// versions of a document share the key of the path the user opened, never that of a working copy.
#pragma once

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics/logging.h"
#include "core/filesystem/file_history_store.h"

namespace vantle::pdfvantle {

enum class PdfHistoryReason { Opened = 0, Change = 1, Saved = 2, BeforeRestore = 3 };

class PdfVersionHistory {
public:
    // Content files above this are not kept; a file of exactly this length is.
    static constexpr std::int64_t MaxSnapshotBytes = FileHistoryStore::LargestDocumentBytes;

    // ArgumentNullException for a null store.
    PdfVersionHistory(std::shared_ptr<FileHistoryStore> store, Logger logger);
    // Waits for the snapshots still queued, so that none is lost when the reader goes.
    ~PdfVersionHistory();
    PdfVersionHistory(const PdfVersionHistory&) = delete;
    PdfVersionHistory& operator=(const PdfVersionHistory&) = delete;

    const std::shared_ptr<FileHistoryStore>& Store() const { return store_; }

    // The last snapshot queued (a finished one at first). Any number of callers may wait for it.
    QFuture<void> Pending() const { return pending_; }

    // Queues a snapshot of content's bytes as a version of userFile and returns it, which is also the new
    // Pending. It runs after every snapshot queued before it; a missing or too large content file is passed
    // over silently, and a failure to read or store it is logged and ends it normally, so that the snapshots
    // after it still run. Called on the UI thread.
    QFuture<void> SnapshotAsync(const std::filesystem::path& userFile, const std::filesystem::path& content,
                                PdfHistoryReason reason);
    QFuture<void> Snapshot(const std::filesystem::path& userFile, const std::filesystem::path& content,
                           PdfHistoryReason reason) {
        return SnapshotAsync(userFile, content, reason);
    }

    // The document's versions, newest first, once the snapshots queued so far have run. A store that cannot
    // be listed fails the task.
    QCoro::Task<std::vector<HistoryEntry>> ListAsync(std::filesystem::path userFile);

    static std::string KeyFor(const std::filesystem::path& path);
    // "opened", "change", "saved", and "before-restore" for anything else.
    static std::string_view ReasonId(PdfHistoryReason reason);

private:
    // One snapshot, on a pool thread.
    static void Take(FileHistoryStore& store, const Logger& logger, const std::filesystem::path& userFile,
                     const std::filesystem::path& content, PdfHistoryReason reason);

    std::shared_ptr<FileHistoryStore> store_;
    Logger logger_;
    QFuture<void> pending_;
};

}  // namespace vantle::pdfvantle
