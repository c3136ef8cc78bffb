// links: folvary_app
// What the reader tab costs over the worker's own renders, on a 1,000-page file made at run time (a typeset
// manual repeated by qpdf), with a real `folvary --pdf-worker` behind one client:
//   OpenToFirstPixels: an open request until the first page's pixels are in the tab's bitmap, against a raw
//     `RemotePdfDocument` open and render of the same page at the same size ("of_raw" = raw ms / tab ms).
//   SteadyScroll: a viewport moving through the document at twice the pages per second the worker renders,
//     frame by frame as a virtualizing list realizes pages, measured once the bitmap cache is full: the renders
//     the tab delivers per second, against raw renders per second of the same pages and sizes back to back
//     ("delivered_of_raw"); the queued renders given up
//     because their page left the screen ("dropped"); the time from the scroll's stop until the visible pages
//     have their pixels, against raw renders of just those pages ("settle_of_raw"); and the most bitmap bytes the
//     tab held at once ("peak_bitmap_mb").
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
#include <optional>
#include <set>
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
constexpr double ViewportWidth = 1000;
constexpr double ViewportHeight = 800;
constexpr int FrameMs = 16;

struct Fixture {
    PrivateTempFolder folder{"reader-bench"};
    fs::path file = ManualPages(folder.Path(), Pages, "thousand.pdf");
    std::shared_ptr<PdfWorkerClient> client = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(Program().string()));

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
    tab->SetViewport(ViewportWidth, ViewportHeight);
    return tab;
}

// Runs the event loop until the condition holds, woken by the tab's page notifications.
void RunUntil(PdfTabViewModel& tab, const std::function<bool()>& done) {
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        for (int i = 0; i < tab.PageCount(); ++i) QObject::connect(tab.Page(i), &PdfPageViewModel::imageChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void OpenToFirstPixels(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    Clock::duration tabTime{};
    Clock::duration rawTime{};
    bool tabFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == tabFirst) {
                const auto start = Clock::now();
                auto tab = OpenTab(fixture);
                PdfPageViewModel* first = tab->Page(0);
                QEventLoop loop;
                QObject::connect(first, &PdfPageViewModel::imageChanged, &loop, &QEventLoop::quit);
                tab->PageRealized(first);
                if (!first->HasImage()) loop.exec();
                tabTime += Clock::now() - start;
                state.counters["pixels"] = first->Image().width() * first->Image().height();
                WaitFor(tab->DisposeAsync());
            } else {
                // The same size the tab renders at: fit width in the same viewport.
                const auto start = Clock::now();
                auto document = fixture.client->Open(fixture.file.string(), std::nullopt);
                const auto size = document->PageSizes()[0];
                const double zoom = (ViewportWidth - 50) / (size.Width * 96 / 72);
                const int width = static_cast<int>(std::nearbyint(std::nearbyint(size.Width * 96 / 72 * zoom)));
                const int height = static_cast<int>(std::nearbyint(std::nearbyint(size.Height * 96 / 72 * zoom)));
                benchmark::DoNotOptimize(document->Render(0, width, height, 0));
                rawTime += Clock::now() - start;
                document->Dispose();
            }
        }
        tabFirst = !tabFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tab_ms"] = Milliseconds(tabTime) / n;
    state.counters["raw_ms"] = Milliseconds(rawTime) / n;
    state.counters["of_raw"] = Milliseconds(rawTime) / Milliseconds(tabTime);
}

struct Render {
    int page, width, height;
};

// Raw renders of these pages at these sizes, back to back; the time they took.
Clock::duration RawRenders(Fixture& fixture, const std::vector<Render>& renders) {
    auto document = fixture.client->Open(fixture.file.string(), std::nullopt);
    const auto start = Clock::now();
    for (const Render& r : renders) benchmark::DoNotOptimize(document->Render(r.page, r.width, r.height, 0));
    const auto elapsed = Clock::now() - start;
    document->Dispose();
    return elapsed;
}

void SteadyScroll(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    double deliveredPerSecond = 0, rawPerSecond = 0, settleMs = 0, rawSettleMs = 0, dropped = 0, peakBytes = 0;
    for (auto _ : state) {
        auto tab = OpenTab(fixture);
        const int count = tab->PageCount();
        // The worker's pace on this file, to scroll twice as fast as it renders.
        std::vector<Render> probe;
        for (int i = 0; i < 8; ++i) probe.push_back({i, tab->TargetPixelWidth(*tab->Page(i)), tab->TargetPixelHeight(*tab->Page(i))});
        const double perRenderMs = Milliseconds(RawRenders(fixture, probe)) / static_cast<double>(probe.size());
        const double pageStride = tab->OffsetOf(1) - tab->OffsetOf(0);
        const double speed = 2 * pageStride / perRenderMs;  // DIP per millisecond

        std::vector<Render> delivered;
        for (int i = 0; i < count; ++i) {
            PdfPageViewModel* page = tab->Page(i);
            QObject::connect(page, &PdfPageViewModel::imageChanged, [page, &delivered] {
                if (page->HasImage()) delivered.push_back({page->Index(), page->Image().width(), page->Image().height()});
            });
        }
        // As a virtualizing list does: items for the pages within half a viewport of the visible part, the
        // departed ones released before the new ones are made.
        std::set<int> realized;
        const auto realize = [&](double offset) {
            tab->OnScrolled(offset);
            const double top = offset - ViewportHeight / 2;
            const double bottom = offset + ViewportHeight * 1.5;
            std::set<int> near;
            const int current = tab->CurrentPage() - 1;
            for (int i = std::max(0, current - 12); i < std::min(count, current + 13); ++i) {
                if (tab->OffsetOf(i) + tab->Page(i)->Height() >= top && tab->OffsetOf(i) <= bottom) near.insert(i);
            }
            for (int i : realized)
                if (!near.contains(i)) tab->PageUnrealized(tab->Page(i));
            for (int i : near)
                if (!realized.contains(i)) tab->PageRealized(tab->Page(i));
            realized = std::move(near);
        };
        const auto bitmapBytes = [&] {
            double bytes = 0;
            for (int i = 0; i < count; ++i) bytes += static_cast<double>(tab->Page(i)->Image().sizeInBytes());
            return bytes;
        };

        // Scroll through 400 pages' worth, one step per frame. The first 100 fill the cache (each new bitmap's
        // memory is touched for the first time there); the measure covers the 300 after them.
        const double warm = tab->OffsetOf(100);
        const double end = tab->OffsetOf(400);
        const auto start = Clock::now();
        std::optional<Clock::time_point> measured;
        std::size_t deliveredBefore = 0;
        double offset = 0;
        double peak = 0;
        while (offset < end) {
            offset = Milliseconds(Clock::now() - start) * speed;
            if (!measured && offset >= warm) {
                measured = Clock::now();
                deliveredBefore = delivered.size();
            }
            realize(std::min(offset, end));
            peak = std::max(peak, bitmapBytes());
            if (offset >= end) break;  // the scroll stops on this frame's pages
            QEventLoop frame;
            QTimer::singleShot(FrameMs, &frame, &QEventLoop::quit);
            frame.exec();
        }
        const auto scrolled = Clock::now() - *measured;
        delivered.erase(delivered.begin(), delivered.begin() + static_cast<std::ptrdiff_t>(deliveredBefore));
        const std::size_t duringScroll = delivered.size();
        int geometries = 0;
        for (int i = 0; i < count; ++i) geometries += tab->Page(i)->Geometry() ? 1 : 0;
        state.counters["geometries"] = geometries;
        state.counters["delivered"] = static_cast<double>(duringScroll);

        // The scroll stops: the visible pages still without current pixels.
        std::vector<Render> visible;
        for (int i = 0; i < count; ++i) {
            const PdfPageViewModel& page = *tab->Page(i);
            if (page.IsRealized() && tab->NeedsRender(page))
                visible.push_back({i, tab->TargetPixelWidth(page), tab->TargetPixelHeight(page)});
        }
        const auto stop = Clock::now();
        RunUntil(*tab, [&] {
            for (int i = 0; i < count; ++i)
                if (tab->Page(i)->IsRealized() && tab->NeedsRender(*tab->Page(i))) return false;
            return true;
        });
        const auto settled = Clock::now() - stop;
        peak = std::max(peak, bitmapBytes());

        dropped += static_cast<double>(tab->Counters().Dropped);
        // The raw renders block this thread on the worker: the tab must be done with it first.
        WaitFor(tab->DisposeAsync());

        const std::vector<Render> scrolledRenders(delivered.begin(), delivered.begin() + static_cast<std::ptrdiff_t>(duringScroll));
        const auto raw = RawRenders(fixture, scrolledRenders);
        const auto rawSettle = RawRenders(fixture, visible);

        deliveredPerSecond += static_cast<double>(duringScroll) / (Milliseconds(scrolled) / 1000);
        rawPerSecond += static_cast<double>(scrolledRenders.size()) / (Milliseconds(raw) / 1000);
        settleMs += Milliseconds(settled);
        rawSettleMs += Milliseconds(rawSettle);
        peakBytes = std::max(peakBytes, peak);
        state.counters["visible_at_stop"] = static_cast<double>(visible.size());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["delivered_per_s"] = deliveredPerSecond / n;
    state.counters["raw_per_s"] = rawPerSecond / n;
    state.counters["delivered_of_raw"] = deliveredPerSecond / rawPerSecond;
    state.counters["dropped"] = dropped / n;
    state.counters["settle_ms"] = settleMs / n;
    state.counters["raw_settle_ms"] = rawSettleMs / n;
    state.counters["settle_of_raw"] = settleMs > 0 ? rawSettleMs / settleMs : 0;
    state.counters["peak_bitmap_mb"] = peakBytes / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("OpenToFirstPixels", OpenToFirstPixels)->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SteadyScroll", SteadyScroll)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WaitFor(DisposeAsync(Fixture::Get().client));
    return 0;
}
