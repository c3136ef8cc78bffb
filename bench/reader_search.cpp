// links: folvary_app
// What the reader tab's search and text selection cost over the worker's own calls, on a 1,000-page file made at
// run time (a typeset manual repeated by qpdf), with a real `folvary --pdf-worker` behind one client:
//   Search: a query with about 3,000 hits until the first hit is shown with every highlight on its page, against
//     a raw `RemotePdfDocument::Search` of the same query ("of_raw" = raw ms / tab ms); the longest the UI
//     thread went without serving a 1 ms timer meanwhile ("ui_gap_ms"); then, on the UI thread alone, one
//     NextHit ("next_hit_ms") and one zoom step with every highlight mapped again ("zoom_ms").
//   Selection: after a press on page 1, one drag extension to page 100 with no further page text cached yet,
//     until the selection and its text are shown, against raw `GetPageCharacters` of the same 99 pages back to
//     back ("of_raw"); then a further extension over the same 100 cached pages, on the UI thread alone
//     ("extend_cached_ms"), as every pointer move of such a drag costs.
// Each iteration runs both ways on the same warm worker, alternating which goes first.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/private_temp_folder.h"
#include "common/process.h"
#include "core/async.h"

namespace {

using vantle::bench::ManualPages;
using vantle::bench::Milliseconds;
using vantle::bench::Program;

using namespace vantle;
using namespace vantle::pdfvantle;
using pdfengine::PdfWorkerClient;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Pages = 1000;
constexpr int SelectedPages = 100;
const char* const Query = "pattern";

struct Fixture {
    PrivateTempFolder folder{"reader-search-bench"};
    fs::path file = ManualPages(folder.Path(), Pages, "thousand.pdf");
    std::shared_ptr<PdfWorkerClient> client =
        PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(Program().string()));

    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }
};

std::unique_ptr<PdfTabViewModel> OpenTab(Fixture& fixture) {
    auto document = WaitFor(OpenAsync(fixture.client, fixture.file.string(), std::nullopt));
    auto tab = std::make_unique<PdfTabViewModel>(document, [](const QString& title, const QString& message) {
        std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), message.toUtf8().constData());
    });
    tab->SetViewport(1000, 800);
    return tab;
}

// Runs the task to its end with a 1 ms timer beside it; the longest gap between the timer's calls.
template <typename T>
double LongestGap(QCoro::Task<T> task) {
    QTimer ticks;
    ticks.setInterval(1);
    auto last = Clock::now();
    double longest = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, Milliseconds(now - last));
        last = now;
    });
    ticks.start();
    WaitFor(std::move(task));
    longest = std::max(longest, Milliseconds(Clock::now() - last));
    return longest;
}

void Search(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    double tabMs = 0, rawMs = 0, gapMs = 0, nextMs = 0, zoomMs = 0, hits = 0;
    bool tabFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == tabFirst) {
                auto tab = OpenTab(fixture);
                const auto start = Clock::now();
                gapMs = std::max(gapMs, LongestGap(tab->SearchAsync(QString::fromUtf8(Query), false)));
                tabMs += Milliseconds(Clock::now() - start);
                hits = static_cast<double>(tab->SearchHits().size());
                const auto next = Clock::now();
                tab->NextHit();
                nextMs += Milliseconds(Clock::now() - next);
                const auto zoom = Clock::now();
                tab->ZoomIn();
                zoomMs += Milliseconds(Clock::now() - zoom);
                WaitFor(tab->DisposeAsync());
            } else {
                auto document = fixture.client->Open(fixture.file.string(), std::nullopt);
                const auto start = Clock::now();
                benchmark::DoNotOptimize(document->Search(Query, false));
                rawMs += Milliseconds(Clock::now() - start);
                document->Dispose();
            }
        }
        tabFirst = !tabFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hits"] = hits;
    state.counters["tab_ms"] = tabMs / n;
    state.counters["raw_ms"] = rawMs / n;
    state.counters["of_raw"] = rawMs / tabMs;
    state.counters["ui_gap_ms"] = gapMs;
    state.counters["next_hit_ms"] = nextMs / n;
    state.counters["zoom_ms"] = zoomMs / n;
}

void Selection(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    double tabMs = 0, rawMs = 0, gapMs = 0, cachedMs = 0, selected = 0;
    bool tabFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == tabFirst) {
                auto tab = OpenTab(fixture);
                PdfPageViewModel* first = tab->Page(0);
                PdfPageViewModel* last = tab->Page(SelectedPages - 1);
                const QPointF end = tab->ToView(*last, 10000, -10000);
                // A press on the first character; the pages after it are what the drag waits for.
                const pdfengine::PdfRect box = WaitFor(tab->TextOfAsync(0))->Boxes.at(0);
                const QPointF press = tab->ToView(*first, box.Left + 0.5, (box.Bottom + box.Top) / 2);
                WaitFor(tab->BeginSelectionAsync(first, 1, press.x(), press.y()));
                const auto start = Clock::now();
                gapMs = std::max(gapMs, LongestGap(tab->ExtendSelectionAsync(last, end.x(), end.y())));
                tabMs += Milliseconds(Clock::now() - start);
                selected = static_cast<double>(tab->SelectedText().size());
                const QPointF again = tab->ToView(*last, 0, 0);
                const auto cached = Clock::now();
                WaitFor(tab->ExtendSelectionAsync(last, again.x(), again.y()));
                cachedMs += Milliseconds(Clock::now() - cached);
                WaitFor(tab->DisposeAsync());
            } else {
                auto document = fixture.client->Open(fixture.file.string(), std::nullopt);
                const auto start = Clock::now();
                for (int page = 1; page < SelectedPages; ++page) {
                    benchmark::DoNotOptimize(document->GetPageCharacters(page));
                }
                rawMs += Milliseconds(Clock::now() - start);
                document->Dispose();
            }
        }
        tabFirst = !tabFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["selected_chars"] = selected;
    state.counters["tab_ms"] = tabMs / n;
    state.counters["raw_ms"] = rawMs / n;
    state.counters["of_raw"] = rawMs / tabMs;
    state.counters["ui_gap_ms"] = gapMs;
    state.counters["extend_cached_ms"] = cachedMs / n;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("Search", Search)->Iterations(6)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Selection", Selection)->Iterations(6)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WaitFor(DisposeAsync(Fixture::Get().client));
    return 0;
}
