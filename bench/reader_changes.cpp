// links: folvary_app
// What the reader's change pipeline costs over the worker's own compose, on a 200-page file made at run time
// (a typeset manual repeated by qpdf), with a real `folvary --pdf-worker` behind one client and a real
// history store under a private data root:
//   Mark: one rectangle mark through `ChangeAsync`, timed from the call until the tab shows the working copy
//     (compose into the atomic writer's file, reopen, verify, swap, undo list), against a bare
//     `PdfWorkerClient::Compose` of the same plan and edits from the same document into a plain file
//     ("of_raw" = raw ms / change ms); then the version snapshot the change queued, until `Pending` has
//     finished ("snapshot_ms", on the pool, not on the UI thread).
// Each iteration runs both ways on the same warm worker, alternating which goes first.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "app/pdf_module.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "common/private_temp_folder.h"
#include "common/process.h"
#include "core/async.h"
#include "engine/pdf_mark.h"
#include "ui/shell/vantle_context.h"

namespace {

using vantle::bench::ManualPages;
using vantle::bench::Milliseconds;
using vantle::bench::Program;

using namespace vantle;
using namespace vantle::pdfvantle;
using pdfengine::PdfWorkerClient;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Pages = 200;

pdfengine::PdfEditList Mark(int page) {
    auto mark = std::make_shared<pdfengine::PdfMark>();
    mark->Page = page;
    mark->Kind = pdfengine::PdfMarkKind::Rectangle;
    mark->Left = 100;
    mark->Bottom = 100;
    mark->Right = 220;
    mark->Top = 180;
    return {std::make_shared<pdfengine::PdfMarkEdit>(mark)};
}

void Change(benchmark::State& state) {
    PrivateTempFolder folder("reader-changes-bench");
    const fs::path file = ManualPages(folder.Path(), Pages, "pages.pdf");
    auto context = VantleContext::Create(std::make_shared<PdfModule>(), (folder.Path() / "data").string());
    auto client = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(Program().string()));
    {
        ReaderPageViewModel reader(context.get(), client, true);
        PdfTabViewModel* opened =
            WaitFor(reader.OpenPathAsync(QString::fromStdString(file.string()), std::nullopt, false));
        if (opened == nullptr) throw std::runtime_error("the file did not open");
        reader.VersionHistory().Pending().waitForFinished();

        double changeMs = 0, rawMs = 0, snapshotMs = 0;
        bool changeFirst = true;
        int page = 0;
        for (auto _ : state) {
            for (int turn = 0; turn < 2; ++turn) {
                PdfTabViewModel* tab = reader.SelectedDocument();
                const auto plan = ReaderPageViewModel::Identity(*tab);
                const auto edits = Mark(page % Pages);
                if ((turn == 0) == changeFirst) {
                    const auto start = Clock::now();
                    const bool changed =
                        WaitFor(reader.ChangeAsync(tab, plan, edits, {}, std::nullopt, std::nullopt, true));
                    changeMs += Milliseconds(Clock::now() - start);
                    if (!changed) throw std::runtime_error("the change failed");
                    const auto queued = Clock::now();
                    reader.VersionHistory().Pending().waitForFinished();
                    snapshotMs += Milliseconds(Clock::now() - queued);
                } else {
                    const fs::path output = folder.Path() / "raw.pdf";
                    const std::vector<std::shared_ptr<RemotePdfDocument>> sources{tab->Document()};
                    const auto start = Clock::now();
                    {
                        FileOutputStream stream = FileOutputStream::Create(output);
                        benchmark::DoNotOptimize(client->Compose(sources, plan, edits, &stream));
                    }
                    rawMs += Milliseconds(Clock::now() - start);
                    fs::remove(output);
                }
            }
            ++page;
            changeFirst = !changeFirst;
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["change_ms"] = changeMs / n;
        state.counters["raw_ms"] = rawMs / n;
        state.counters["of_raw"] = rawMs / changeMs;
        state.counters["snapshot_ms"] = snapshotMs / n;
        WaitFor(reader.CloseWindowAsync());
    }
    WaitFor(DisposeAsync(client));
    context->Dispose();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("Mark", Change)->Iterations(8)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
