// links: folvary_app
// What the batch job costs over the worker's own work: 100 copies of a typeset manual (15 pages each) go
// through one job on the real job queue (its store on a database in a temporary folder) and the batch
// handler, with a real `folvary --pdf-worker` behind the handler's client, against the same operations in a
// plain loop on one `PdfWorkerClient` in the same run:
//   Compress: each file compressed at the balanced level.
//   RotateWatermark: a two-step workflow, every page turned right, then a stamped text on every page.
// "batch_ms" and "loop_ms" are the times of the 100 files; "ratio" = batch ms / loop ms (aim: under 1.1).
// Each iteration runs both ways on the same warm worker program, alternating which goes first.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "app/batch/pdf_batch_job.h"
#include "common/byte_stream.h"
#include "common/guid.h"
#include "common/private_temp_folder.h"
#include "core/diagnostics/logging.h"
#include "engine/pdf_page_edit.h"
#include "engine/worker/remote_pdf_document.h"
#include "jobs/job_queue.h"
#include "storage/sqlite_job_store.h"
#include "storage/vantle_database.h"

namespace {

using vantle::bench::Milliseconds;
using vantle::bench::Program;

using namespace vantle;
using namespace vantle::pdfvantle;
using pdfengine::PdfWorkerClient;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Files = 100;

struct Fixture {
    PrivateTempFolder folder{"batch-bench"};
    std::vector<std::string> inputs = Copies();
    VantleDatabase database{folder.Path() / "data" / "vantle.db"};
    std::shared_ptr<SqliteJobStore> store;
    std::shared_ptr<PdfBatchJob> handler =
        std::make_shared<PdfBatchJob>(PdfWorkerClient::ProcessStarter(Program().string()));
    std::unique_ptr<JobQueue> queue;
    // The plain loop's own client, so that both ways have a worker of their own.
    std::shared_ptr<PdfWorkerClient> client =
        PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(Program().string()));
    int round = 0;

    Fixture() {
        database.Initialize(folder.Path() / "backups");
        store = std::make_shared<SqliteJobStore>(database);
        queue = std::make_unique<JobQueue>(std::vector<std::shared_ptr<IJobHandler>>{handler}, store,
                                           Logger(), 2);
    }

    std::vector<std::string> Copies() {
        const fs::path manual =
            fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian/fontconfig-user.pdf";
        std::vector<std::string> paths;
        fs::create_directories(folder.Path() / "in");
        for (int i = 0; i < Files; ++i) {
            const fs::path copy = folder.Path() / "in" / ("manual-" + std::to_string(i) + ".pdf");
            fs::copy_file(manual, copy);
            paths.push_back(copy.string());
        }
        return paths;
    }

    fs::path NewOutputFolder(const char* way) {
        const fs::path out = folder.Path() / (std::string(way) + "-" + std::to_string(round++));
        fs::create_directories(out);
        return out;
    }

    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }
};

PdfBatchPayload Payload(PdfBatchAction action, const std::vector<std::string>& inputs, const fs::path& out) {
    PdfBatchPayload p;
    p.Action = action;
    p.Inputs = inputs;
    p.OutputFolder = out.string();
    p.Suffix = "-out";
    p.Text = "CONFIDENTIAL {n}";
    return p;
}

Clock::duration RunBatch(Fixture& f, const PdfBatchPayload& payload) {
    const auto start = Clock::now();
    const Guid id = f.queue->Enqueue(PdfBatchJob::Define(payload, "bench"));
    for (;;) {
        const auto snapshot = f.queue->Get(id);
        if (snapshot && snapshot->IsFinished()) {
            if (snapshot->State != JobState::Completed) throw std::runtime_error("the batch failed");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Clock::now() - start;
}

std::vector<pdfengine::PdfPagePlan> Identity(const pdfengine::RemotePdfDocument& doc, int turns) {
    std::vector<pdfengine::PdfPagePlan> plan;
    for (int page = 0; page < doc.PageCount(); ++page) plan.push_back({0, page, turns, 0, 0});
    return plan;
}

void ComposeTo(PdfWorkerClient& client, const std::shared_ptr<pdfengine::RemotePdfDocument>& doc,
               const std::vector<pdfengine::PdfPagePlan>& plan, const pdfengine::PdfEditList& edits,
               const fs::path& path) {
    FileOutputStream out = FileOutputStream::CreateNew(path);
    client.Compose(std::span(&doc, 1), plan, edits, &out);
    out.Close();
}

// The same work as the handler, without the queue and the handler: open, one request per step, close, move.
Clock::duration RunLoop(Fixture& f, PdfBatchAction action, const fs::path& out) {
    const auto start = Clock::now();
    for (const std::string& input : f.inputs) {
        const fs::path target = out / (fs::path(input).stem().string() + "-out.pdf");
        const fs::path first = out / ("." + Guid::NewGuid().ToStringN() + ".partial");
        auto doc = f.client->Open(input, std::nullopt);
        if (action == PdfBatchAction::Compress) {
            f.client->Compress(doc.get(), first.string(), pdfengine::PdfCompression::Balanced, false);
            doc->Dispose();
            fs::rename(first, target);
            continue;
        }
        ComposeTo(*f.client, doc, Identity(*doc, 1), {}, first);
        doc->Dispose();
        const fs::path second = out / ("." + Guid::NewGuid().ToStringN() + ".partial");
        auto turned = f.client->Open(first.string(), std::nullopt);
        std::vector<std::int32_t> pages;
        for (int page = 0; page < turned->PageCount(); ++page) pages.push_back(page);
        auto stamp = std::make_shared<pdfengine::PdfTextStampEdit>(pages);
        stamp->Template = "CONFIDENTIAL {n}";
        stamp->FontSize = 10;
        stamp->Color = 0xFF444444u;
        stamp->Margin = 36;
        stamp->FileName = fs::path(input).filename().string();
        ComposeTo(*f.client, turned, Identity(*turned, 0), {stamp}, second);
        turned->Dispose();
        fs::remove(first);
        fs::rename(second, target);
    }
    return Clock::now() - start;
}

void Measure(benchmark::State& state, PdfBatchAction action, bool workflow) {
    Fixture& f = Fixture::Get();
    Clock::duration batchTime{}, loopTime{};
    int iterations = 0;
    for (auto _ : state) {
        PdfBatchPayload payload = Payload(action, f.inputs, f.NewOutputFolder("batch"));
        if (workflow) {
            payload.Steps = std::vector<PdfBatchPayload>{Payload(PdfBatchAction::RotateRight, {}, ""),
                                                         Payload(PdfBatchAction::Watermark, {}, "")};
        }
        const fs::path loopOut = f.NewOutputFolder("loop");
        if (iterations % 2 == 0) {
            batchTime += RunBatch(f, payload);
            loopTime += RunLoop(f, action, loopOut);
        } else {
            loopTime += RunLoop(f, action, loopOut);
            batchTime += RunBatch(f, payload);
        }
        ++iterations;
    }
    state.counters["batch_ms"] = Milliseconds(batchTime) / iterations;
    state.counters["loop_ms"] = Milliseconds(loopTime) / iterations;
    state.counters["ratio"] = Milliseconds(batchTime) / Milliseconds(loopTime);
}

void Compress(benchmark::State& state) {
    Measure(state, PdfBatchAction::Compress, false);
}

void RotateWatermark(benchmark::State& state) {
    Measure(state, PdfBatchAction::Watermark, true);
}

BENCHMARK(Compress)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(RotateWatermark)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
