// The handler of background jobs of kind "pdf.batch": each input file goes through the payload's plan in the
// batch's own PDF worker, every step writing a hidden ".partial" file in the output folder that the next step
// reads, the last one moved into place under the output name. One log line per file; the job fails only when
// no file could be done or skipped. Inputs are only ever read.
#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "app/batch/pdf_batch_payload.h"
#include "app/batch/pdf_batch_secrets.h"
#include "engine/worker/pdf_worker_client.h"
#include "jobs/job_context.h"

namespace vantle::pdfvantle {

class PdfBatchJob final : public IJobHandler {
public:
    static constexpr const char* JobKind = "pdf.batch";

    // Messages of whole jobs.
    static constexpr const char* InvalidBatch = "Invalid batch.";
    static constexpr const char* PasswordsLost =
        "The passwords of this batch are not kept after the app closes. Start the batch again.";
    // Messages of single files.
    static constexpr const char* FileGone = "The file no longer exists.";
    static constexpr const char* WouldReplaceSource =
        "The output would replace the source: choose another folder or name.";
    static constexpr const char* FinalStepNotLast =
        "Saving pictures and adding a password must be the last step.";
    static constexpr const char* TesseractMissing =
        "Tesseract was not found: choose its folder on the Batch page.";

    // Keeps the starter; the worker client is made by the first job.
    explicit PdfBatchJob(pdfengine::PdfWorkerStarter startWorker);

    std::string Kind() const override { return JobKind; }
    bool SupportsPause() const override { return true; }
    // Runs on the queue's job thread and blocks: pauses hold it between files, a cancellation ends it before
    // the next file or step, and reaches a worker request already sent (given up after the client's grace).
    void Execute(JobContext& context) override;

    // The job for a payload: kind "pdf.batch", normal priority, the payload as one JSON line.
    static JobDefinition Define(const PdfBatchPayload& payload, std::string displayName);

    // The client every job of this handler shares; made on first use.
    std::shared_ptr<pdfengine::PdfWorkerClient> Worker();

private:
    struct FileRun;
    // True when the file was done, false when skipped; throws when it failed.
    bool RunOne(const PdfBatchPayload& p, const std::string& input,
                const std::optional<PdfBatchPasswords>& secrets, std::stop_token stop);

    pdfengine::PdfWorkerStarter startWorker_;
    std::once_flag workerOnce_;
    std::shared_ptr<pdfengine::PdfWorkerClient> worker_;
};

}  // namespace vantle::pdfvantle
