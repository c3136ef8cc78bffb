// links: folvary_engine
// What the worker client costs the reader: every page of a typeset manual rendered at 150 dpi with the pixels
// delivered into this process, and its text with character boxes, once through `PdfWorkerClient` and a
// `RemotePdfDocument` on a real `folvary --pdf-worker`, and once by the engine in this process. Each page is
// done both ways back to back, alternating which goes first, so a busy machine slows both alike. Counters:
// the per-page time each way (ms) and the client's throughput as a share of the direct calls ("of_direct";
// the aim is at least 0.8 for rendering and 0.9 for text).
#include "bench_support.h"
#include "engine/worker/pdf_worker_client.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf_document.h"
#include "engine/worker/remote_pdf_document.h"

namespace {

using vantle::bench::Milliseconds;
using vantle::bench::Program;

using namespace vantle;
using namespace vantle::pdfengine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kDpi = 150;

fs::path Manual() {
    return fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian/fontconfig-user.pdf";
}

template <typename Direct, typename Remote>
void Compare(benchmark::State& state, Direct&& direct, Remote&& remote) {
    auto document = PdfDocument::Open(Manual());
    const std::int32_t pages = document->PageCount();
    auto client = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(Program().string()));
    auto remoteDocument = client->Open(Manual().string(), std::nullopt);
    Clock::duration directTime{};
    Clock::duration clientTime{};
    std::int64_t done = 0;
    bool directFirst = true;
    for (auto _ : state) {
        for (std::int32_t page = 0; page < pages; ++page) {
            for (int turn = 0; turn < 2; ++turn) {
                const auto start = Clock::now();
                if ((turn == 0) == directFirst) {
                    direct(*document, page);
                    directTime += Clock::now() - start;
                } else {
                    remote(*remoteDocument, page);
                    clientTime += Clock::now() - start;
                }
            }
            directFirst = !directFirst;
            ++done;
        }
    }
    state.counters["direct_ms"] = Milliseconds(directTime) / static_cast<double>(done);
    state.counters["client_ms"] = Milliseconds(clientTime) / static_cast<double>(done);
    state.counters["of_direct"] = Milliseconds(directTime) / Milliseconds(clientTime);
    remoteDocument->Dispose();
    client->Dispose();
}

std::pair<std::int32_t, std::int32_t> PixelSize(const PdfPageSize& points) {
    return {static_cast<std::int32_t>(points.Width * kDpi / 72),
            static_cast<std::int32_t>(points.Height * kDpi / 72)};
}

void BM_ClientRenderPage(benchmark::State& state) {
    std::vector<std::uint8_t> pixels;
    Compare(
        state,
        [&](PdfDocument& document, std::int32_t page) {
            const auto [width, height] = PixelSize(document.GetPageSize(page));
            pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
            document.RenderBgra(page, width, height, 0, pixels);
            benchmark::DoNotOptimize(pixels.data());
        },
        [&](RemotePdfDocument& document, std::int32_t page) {
            // The size comes from the handle's cache, as the reader's does.
            const auto [width, height] = PixelSize(document.PageSizes()[static_cast<std::size_t>(page)]);
            const std::vector<std::uint8_t> delivered = document.Render(page, width, height, 0);
            benchmark::DoNotOptimize(delivered.data());
        });
}
BENCHMARK(BM_ClientRenderPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ClientPageCharacters(benchmark::State& state) {
    Compare(
        state,
        [](PdfDocument& document, std::int32_t page) {
            benchmark::DoNotOptimize(document.GetPageCharacters(page).Boxes.size());
        },
        [](RemotePdfDocument& document, std::int32_t page) {
            benchmark::DoNotOptimize(document.GetPageCharacters(page).Boxes.size());
        });
}
BENCHMARK(BM_ClientPageCharacters)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
