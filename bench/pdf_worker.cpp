// links: folvary_engine
// What the worker process costs: every page of a typeset manual rendered at 150 dpi, and its text with
// character boxes, once through a real `folvary --pdf-worker` over its pipes and once by the engine in this
// process. Each page is done both ways back to back, alternating which goes first, so a busy machine slows
// both alike. Counters: the per-page time each way (ms) and the worker's throughput as a share of the direct
// calls ("of_direct"); the render replies are 2 MB blobs, so the render figure is mostly the pipe's copy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/process.h"
#include "engine/pdf_document.h"
#include "engine/worker/pdf_pipe_streams.h"
#include "engine/worker/pdf_worker_host.h"
#include "engine/worker/pdf_worker_wire.h"

namespace {

using vantle::bench::Milliseconds;
using vantle::bench::Program;

using namespace vantle;
using namespace vantle::pdfengine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// PDF page sizes are in points, 72 to the inch, so a length in pixels is points * kDpi / 72.
constexpr double kDpi = 150;

fs::path Manual() {
    return fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian/fontconfig-user.pdf";
}

// Speaks the worker's wire protocol directly. Each method writes an operation byte and its
// arguments, flushes, then reads the reply to its last field, because replies share one pipe and
// anything left unread would be taken for the start of the next one.
class Worker {
public:
    Worker()
        : process_(ChildProcess::Start(
              ProcessOptions{{Program().string(), std::string(PdfWorkerHost::Argument)}})),
          toWorker_(process_.InputDescriptor()),
          fromWorker_(process_.OutputDescriptor()),
          writer_(toWorker_),
          reader_(fromWorker_) {}
    // Runs before the members are destroyed, so the worker's input is closed while process_ still
    // exists.
    ~Worker() { process_.CloseInput(); }

    std::int32_t Open(const fs::path& path) {
        writer_.WriteByte(PdfWorkerHost::OpOpen);
        writer_.WriteText(path.string());
        writer_.WriteBool(false);
        writer_.Flush();
        reader_.ReadStatus();
        const std::int32_t id = reader_.ReadInt32();
        const std::int32_t pages = reader_.ReadInt32();
        // Two doubles per page, then a fixed run of fields. The benchmark needs none of these
        // values, but the reads must match the reply's order and types exactly; only the id is
        // kept, for later requests.
        for (std::int32_t i = 0; i < pages * 2; ++i) reader_.ReadFloat64();
        for (int i = 0; i < 9; ++i) reader_.ReadText();
        for (int i = 0; i < 4; ++i) reader_.ReadBool();
        reader_.ReadInt32();
        reader_.ReadBool();
        return id;
    }
    void Render(std::int32_t id, std::int32_t page, std::int32_t width, std::int32_t height,
                std::vector<std::uint8_t>& into) {
        writer_.WriteByte(PdfWorkerHost::OpRender);
        // The trailing 0 matches the 0 the direct way passes to RenderBgra, so both ask for the
        // same rendering.
        for (std::int32_t value : {id, page, width, height, 0}) writer_.WriteInt32(value);
        writer_.Flush();
        reader_.ReadStatus();
        // The reply gives its byte count before the pixels. Shrinking a vector keeps its capacity,
        // so a reused buffer stops allocating once it has held the largest page.
        into.resize(static_cast<std::size_t>(reader_.ReadInt32()));
        reader_.ReadRaw(into.data(), into.size());
    }
    std::size_t PageText(std::int32_t id, std::int32_t page) {
        writer_.WriteByte(PdfWorkerHost::OpPageText);
        writer_.WriteInt32(id);
        writer_.WriteInt32(page);
        writer_.Flush();
        reader_.ReadStatus();
        const std::string text = reader_.ReadText();
        const std::int32_t boxes = reader_.ReadInt32();
        // Four floats per box, so 10 boxes take 40 reads. Reading them one by one is part of the
        // measured cost.
        for (std::int32_t i = 0; i < boxes * 4; ++i) reader_.ReadFloat32();
        return text.size();
    }

private:
    // Declaration order matters: the streams take their descriptors from process_, and the writer
    // and reader are built on the streams. Destruction runs the other way, with process_ last.
    ChildProcess process_;
    PdfPipeOutputStream toWorker_;
    PdfPipeInputStream fromWorker_;
    PdfWireWriter writer_;
    PdfWireReader reader_;
};

// Calls direct(document, page) and remote(worker, id, page) once each per page. Opening the
// document and starting the worker happen before the state loop, so neither is timed.
template <typename Direct, typename Remote>
void Compare(benchmark::State& state, Direct&& direct, Remote&& remote) {
    auto document = PdfDocument::Open(Manual());
    const std::int32_t pages = document->PageCount();
    Worker worker;
    const std::int32_t id = worker.Open(Manual());
    Clock::duration directTime{};
    Clock::duration workerTime{};
    std::int64_t done = 0;
    bool directFirst = true;
    for (auto _ : state) {
        for (std::int32_t page = 0; page < pages; ++page) {
            for (int turn = 0; turn < 2; ++turn) {
                const auto start = Clock::now();
                // With directFirst true, turn 0 goes direct and turn 1 to the worker; with it
                // false, the comparison swaps them. Either way each page is done once by both.
                if ((turn == 0) == directFirst) {
                    direct(*document, page);
                    directTime += Clock::now() - start;
                } else {
                    remote(worker, id, page);
                    workerTime += Clock::now() - start;
                }
            }
            // Flipped per page and not reset between iterations.
            directFirst = !directFirst;
            ++done;
        }
    }
    // The benchmark's own time covers both ways over the whole manual, so the per-page figures
    // come from these sums; done counts pages across all iterations.
    state.counters["direct_ms"] = Milliseconds(directTime) / static_cast<double>(done);
    state.counters["worker_ms"] = Milliseconds(workerTime) / static_cast<double>(done);
    // 40 ms direct against 50 ms through the worker gives 0.8; higher is better for the worker.
    state.counters["of_direct"] = Milliseconds(directTime) / Milliseconds(workerTime);
}

void BM_RenderPage(benchmark::State& state) {
    std::vector<std::uint8_t> pixels;
    const auto size = [](PdfDocument& document, std::int32_t page) {
        const PdfPageSize points = document.GetPageSize(page);
        // The cast drops the fraction: 595 points * 150 / 72 = 1239.58 becomes 1239 pixels.
        return std::pair{static_cast<std::int32_t>(points.Width * kDpi / 72),
                         static_cast<std::int32_t>(points.Height * kDpi / 72)};
    };
    // The worker's callback is handed no local document, so it looks up page sizes in this one.
    // Both ways thus pay for a size lookup inside their timed span.
    auto sizer = PdfDocument::Open(Manual());
    Compare(
        state,
        [&](PdfDocument& document, std::int32_t page) {
            const auto [width, height] = size(document, page);
            // Four bytes per pixel, sized before the call because RenderBgra fills the caller's
            // buffer.
            pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
            document.RenderBgra(page, width, height, 0, pixels);
            benchmark::DoNotOptimize(pixels.data());
        },
        [&](Worker& worker, std::int32_t id, std::int32_t page) {
            const auto [width, height] = size(*sizer, page);
            worker.Render(id, page, width, height, pixels);
            benchmark::DoNotOptimize(pixels.data());
        });
}
// An iteration is a pass over the whole manual, so the count is fixed at a few.
BENCHMARK(BM_RenderPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PageCharacters(benchmark::State& state) {
    Compare(
        state,
        [](PdfDocument& document, std::int32_t page) {
            benchmark::DoNotOptimize(document.GetPageCharacters(page).Text.size());
        },
        [](Worker& worker, std::int32_t id, std::int32_t page) {
            benchmark::DoNotOptimize(worker.PageText(id, page));
        });
}
BENCHMARK(BM_PageCharacters)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
