#include "app/reader/pdf_version_history.h"

#include <qcoro/qcorofuture.h>

#include <QtConcurrent/QtConcurrentRun>
#include <system_error>
#include <utility>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "core/async.h"

namespace fs = std::filesystem;

namespace vantle::pdfvantle {

PdfVersionHistory::PdfVersionHistory(std::shared_ptr<FileHistoryStore> store, Logger logger)
    : store_(std::move(store)), logger_(std::move(logger)), pending_(QtFuture::makeReadyFuture()) {
    if (!store_) throw ArgumentNullException("store");
}

PdfVersionHistory::~PdfVersionHistory() {
    pending_.waitForFinished();
}

std::string PdfVersionHistory::KeyFor(const fs::path& path) {
    return FileHistoryStore::KeyFor(path.string());
}

std::string_view PdfVersionHistory::ReasonId(PdfHistoryReason reason) {
    switch (reason) {
        case PdfHistoryReason::Opened:
            return "opened";
        case PdfHistoryReason::Change:
            return "change";
        case PdfHistoryReason::Saved:
            return "saved";
        default:
            return "before-restore";
    }
}

QFuture<void> PdfVersionHistory::SnapshotAsync(const fs::path& userFile, const fs::path& content,
                                               PdfHistoryReason reason) {
    // Each snapshot is a continuation of the one before: they run in call order, one at a time, and no pool
    // thread sits waiting for its predecessor.
    pending_ =
        pending_.then(QtFuture::Launch::Async, [store = store_, logger = logger_, userFile, content, reason] {
            Take(*store, logger, userFile, content, reason);
        });
    return pending_;
}

void PdfVersionHistory::Take(FileHistoryStore& store, const Logger& logger, const fs::path& userFile,
                             const fs::path& content, PdfHistoryReason reason) {
    try {
        // A content file that is gone (a working copy deleted meanwhile) or too large is not kept, silently.
        std::error_code error;
        if (!fs::is_regular_file(content, error)) return;
        const std::uintmax_t length = fs::file_size(content, error);
        if (error || length > static_cast<std::uintmax_t>(MaxSnapshotBytes)) return;
        std::string bytes;
        try {
            bytes = ReadAllBytes(content, static_cast<std::uint64_t>(MaxSnapshotBytes));
        } catch (const IOException&) {
            if (!fs::exists(content, error)) return;
            throw;
        }
        store.SaveBytes(KeyFor(userFile), userFile.filename().string(), userFile.string(), bytes,
                        ReasonId(reason));
    } catch (const std::exception& failure) {
        // Whatever the kind, the snapshots queued after this one still run.
        logger.LogWarning(failure, "Could not store a PDF history snapshot");
    }
}

QCoro::Task<std::vector<HistoryEntry>> PdfVersionHistory::ListAsync(fs::path userFile) {
    QFuture<void> pending = pending_;
    co_await pending;
    auto list = [store = store_, key = KeyFor(userFile)] { return store->List(key); };
    co_return co_await RunOnPool(std::move(list));
}

}  // namespace vantle::pdfvantle
