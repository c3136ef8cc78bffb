// links: folvary_app
// What the reader's comments panel costs to fill on a 300-page file with ten marks on every page, made at run
// time (a typeset manual repeated by qpdf, the marks composed in by the worker), with a real `folvary
// --pdf-worker` behind one client:
//   Load: `LoadCommentsAsync` (one worker read per page on the UI thread's awaits, then the rows put in place),
//   against a plain loop of `RemotePdfDocument::GetMarks` over the same pages on the same warm worker
//   ("of_raw" = raw ms / load ms). Each iteration runs both ways, alternating which goes first.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/pdf_module.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "bench_support.h"
#include "common/byte_stream.h"
#include "common/private_temp_folder.h"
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

constexpr int Pages = 300;
constexpr int MarksPerPage = 10;

pdfengine::PdfEditList TenMarksOnEveryPage() {
    pdfengine::PdfEditList edits;
    for (int page = 0; page < Pages; ++page) {
        for (int i = 0; i < MarksPerPage; ++i) {
            auto mark = std::make_shared<pdfengine::PdfMark>();
            mark->Id = "p" + std::to_string(page) + "m" + std::to_string(i);
            mark->Page = page;
            mark->Kind = i % 2 == 0 ? pdfengine::PdfMarkKind::Rectangle : pdfengine::PdfMarkKind::Ink;
            mark->Left = 40 + 50 * i;
            mark->Bottom = 100;
            mark->Right = 80 + 50 * i;
            mark->Top = 140;
            if (mark->Kind == pdfengine::PdfMarkKind::Ink) mark->Strokes = {{mark->Left, 100, mark->Right, 140}};
            mark->Text = "Comment " + std::to_string(i);
            edits.push_back(std::make_shared<pdfengine::PdfMarkEdit>(mark));
        }
    }
    return edits;
}

void Load(benchmark::State& state) {
    PrivateTempFolder folder("reader-comments-bench");
    const fs::path plain = ManualPages(folder.Path(), Pages, "plain.pdf");
    auto context = VantleContext::Create(std::make_shared<PdfModule>(), (folder.Path() / "data").string());
    auto client = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(Program().string()));
    {
        ReaderPageViewModel reader(context.get(), client, true);
        PdfTabViewModel* tab =
            WaitFor(reader.OpenPathAsync(QString::fromStdString(plain.string()), std::nullopt, false));
        if (tab == nullptr) throw std::runtime_error("the file did not open");
        // The worker takes at most 1000 edits a request: the marks go in a hundred pages at a time.
        const pdfengine::PdfEditList all = TenMarksOnEveryPage();
        const std::size_t batch = 100 * MarksPerPage;
        for (std::size_t first = 0; first < all.size(); first += batch) {
            const fs::path marked = folder.Path() / ("marked" + std::to_string(first / batch) + ".pdf");
            {
                FileOutputStream stream = FileOutputStream::Create(marked);
                const std::vector<std::shared_ptr<RemotePdfDocument>> sources{tab->Document()};
                const pdfengine::PdfEditList edits(all.begin() + static_cast<std::ptrdiff_t>(first),
                                                   all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), first + batch)));
                client->Compose(sources, ReaderPageViewModel::Identity(*tab), edits, &stream);
            }
            tab = WaitFor(reader.OpenPathAsync(QString::fromStdString(marked.string()), std::nullopt, false));
            if (tab == nullptr) throw std::runtime_error("the marked file did not open");
        }
        reader.VersionHistory().Pending().waitForFinished();

        double loadMs = 0, rawMs = 0;
        bool loadFirst = true;
        for (auto _ : state) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == loadFirst) {
                    const auto start = Clock::now();
                    WaitFor(reader.LoadCommentsAsync());
                    loadMs += Milliseconds(Clock::now() - start);
                    if (reader.Comments()->Count() != Pages * MarksPerPage)
                        throw std::runtime_error("the comments are not all there");
                } else {
                    const auto start = Clock::now();
                    std::size_t marks = 0;
                    for (int page = 0; page < Pages; ++page) marks += tab->Document()->GetMarks(page).size();
                    rawMs += Milliseconds(Clock::now() - start);
                    benchmark::DoNotOptimize(marks);
                }
            }
            loadFirst = !loadFirst;
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["load_ms"] = loadMs / n;
        state.counters["raw_ms"] = rawMs / n;
        state.counters["of_raw"] = rawMs / loadMs;
        WaitFor(reader.CloseWindowAsync());
    }
    WaitFor(DisposeAsync(client));
    context->Dispose();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("Load", Load)->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
