// A batch rig for the handler's tests and the benchmark: the real job queue and job store on a database in a
// temporary folder, the batch handler over the real worker program, and small text PDFs.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/batch/pdf_batch_job.h"
#include "jobs/job_queue.h"
#include "storage/sqlite_job_store.h"
#include "storage/vantle_database.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle::testing {

class BatchRig {
public:
    // The worker program unless another starter is given.
    explicit BatchRig(int concurrency = 2, pdfengine::PdfWorkerStarter starter = {});
    ~BatchRig();

    const std::filesystem::path& Folder() const { return dir_.Path(); }
    std::filesystem::path DatabasePath() const { return dir_ / "data" / "vantle.db"; }
    PdfBatchJob& Handler() { return *handler_; }
    JobQueue& Queue() { return *queue_; }

    Guid Start(const PdfBatchPayload& payload);
    // Waits for the job to finish (at most timeout) and returns its last snapshot.
    JobSnapshot Wait(const Guid& id, std::chrono::seconds timeout = std::chrono::seconds(180));
    JobSnapshot Run(const PdfBatchPayload& payload) { return Wait(Start(payload)); }
    // The job's log lines as stored, without their time stamps.
    std::vector<std::string> Log(const Guid& id);

private:
    vantle::testing::TempDir dir_;
    std::unique_ptr<VantleDatabase> database_;
    std::shared_ptr<SqliteJobStore> store_;
    std::shared_ptr<PdfBatchJob> handler_;
    std::unique_ptr<JobQueue> queue_;
};

// A payload of one action over the inputs, into the folder, with the suffix.
PdfBatchPayload Batch(PdfBatchAction action, std::vector<std::string> inputs,
                      const std::filesystem::path& output, std::string suffix,
                      PdfBatchExisting existing = PdfBatchExisting::Skip);

// A text PDF of the given pages, one line each ("Page 1", "Page 2", ...), written at path.
std::filesystem::path WriteTextPdf(const std::filesystem::path& path, int pages = 3);

}  // namespace vantle::pdfvantle::testing
