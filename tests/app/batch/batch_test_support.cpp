/*
 * Runs batch jobs through a real queue, store and handler, without any user interface. A payload
 * from Batch goes to Start, which queues it and returns the id that Wait and Log take.
 * WriteTextPdf supplies the input files.
 */
#include "app/batch/batch_test_support.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/diagnostics/logging.h"
#include "engine/engine_fixtures.h"

namespace vantle::pdfvantle::testing {

namespace fs = std::filesystem;

// Built in order of dependency: the store needs the initialized database, and the queue needs both
// store and handler.
BatchRig::BatchRig(int concurrency, pdfengine::PdfWorkerStarter starter) {
    database_ = std::make_unique<VantleDatabase>(DatabasePath());
    database_->Initialize(dir_ / "backups");
    store_ = std::make_shared<SqliteJobStore>(*database_);
    handler_ = std::make_shared<PdfBatchJob>(
        starter ? std::move(starter) : pdfengine::PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
    queue_ = std::make_unique<JobQueue>(std::vector<std::shared_ptr<IJobHandler>>{handler_}, store_, Logger(),
                                        concurrency);
}

// The queue goes first, so no job is still using the worker when it is disposed. The handler may
// have no worker.
BatchRig::~BatchRig() {
    queue_->Dispose();
    queue_.reset();
    if (auto worker = handler_->Worker()) worker->Dispose();
}

Guid BatchRig::Start(const PdfBatchPayload& payload) {
    return queue_->Enqueue(PdfBatchJob::Define(payload, "batch"));
}

JobSnapshot BatchRig::Wait(const Guid& id, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Polls every 10 ms. The flush lets the store catch up before a test reads it; on timeout the
    // test fails and gets the latest snapshot, or a default one.
    for (;;) {
        const auto snapshot = queue_->Get(id);
        if (snapshot && snapshot->IsFinished()) {
            queue_->Flush(std::chrono::seconds(10));
            return *snapshot;
        }
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "the job did not finish in time";
            return snapshot.value_or(JobSnapshot{});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> BatchRig::Log(const Guid& id) {
    queue_->Flush(std::chrono::seconds(10));
    std::vector<std::string> lines;
    for (const std::string& line : store_->GetLog(id))
        lines.push_back(line.size() > 9 ? line.substr(9) : line);
    return lines;
}

PdfBatchPayload Batch(PdfBatchAction action, std::vector<std::string> inputs, const fs::path& output,
                      std::string suffix, PdfBatchExisting existing) {
    PdfBatchPayload p;
    p.Action = action;
    p.Inputs = std::move(inputs);
    p.OutputFolder = output.string();
    p.Suffix = std::move(suffix);
    p.Existing = existing;
    return p;
}

fs::path WriteTextPdf(const fs::path& path, int pages) {
    std::vector<pdfengine::testing::TextPage> content;
    // Pages count from 1, matching the numbers in their text.
    for (int i = 1; i <= pages; ++i)
        content.push_back({{"Page " + std::to_string(i) + " of the batch test"}});
    vantle::testing::WriteFile(path, pdfengine::testing::MakeTextPdf(content));
    return path;
}

}  // namespace vantle::pdfvantle::testing
