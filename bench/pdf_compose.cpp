// links: folvary_engine
// Composing a document from two 500-page sources, taking each source whole (one import per source) and in
// reverse page order, and the automatic crop, which renders and scans each page it handles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf_document.h"

namespace {

using namespace vantle::pdfengine;

constexpr int kSourcePages = 500;

std::filesystem::path Fixture(const char* name) {
    return std::filesystem::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian" / name;
}

// A 500-page source made of a typeset manual's pages over and over, written once to a temporary file.
std::unique_ptr<PdfDocument> MakeSource(const char* manual, const char* fileName) {
    auto document = PdfDocument::Open(Fixture(manual));
    const int pages = document->PageCount();
    std::vector<PdfPagePlan> plan;
    for (int i = 0; i < kSourcePages; ++i) plan.push_back({0, i % pages});
    PdfDocument* sources[] = {document.get()};
    auto composed = PdfDocument::Compose(sources, plan);
    const auto path = std::filesystem::temp_directory_path() /
                      ("folvary-bench-" + std::to_string(::getpid()) + "-" + fileName);
    {
        std::ofstream out(path, std::ios::binary);
        composed->Save(out, false, false);
    }
    auto opened = PdfDocument::Open(path);
    std::filesystem::remove(path);  // the open descriptor keeps the bytes readable
    return opened;
}

struct Sources {
    std::unique_ptr<PdfDocument> First = MakeSource("fontconfig-user.pdf", "first.pdf");
    std::unique_ptr<PdfDocument> Second = MakeSource("shared-mime-info-spec.pdf", "second.pdf");
};

Sources& TheSources() {
    static Sources sources;
    return sources;
}

void Compose(benchmark::State& state, bool reversed) {
    Sources& sources = TheSources();
    PdfDocument* list[] = {sources.First.get(), sources.Second.get()};
    std::vector<PdfPagePlan> plan;
    for (int source = 0; source < 2; ++source) {
        for (int page = 0; page < kSourcePages; ++page) {
            plan.push_back({source, reversed ? kSourcePages - 1 - page : page});
        }
    }
    for (auto _ : state) {
        auto composed = PdfDocument::Compose(list, plan);
        benchmark::DoNotOptimize(composed->PageCount());
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(plan.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ComposeWholeRuns(benchmark::State& state) {
    Compose(state, false);
}
BENCHMARK(BM_ComposeWholeRuns)->Unit(benchmark::kMillisecond);

void BM_ComposeReversed(benchmark::State& state) {
    Compose(state, true);
}
BENCHMARK(BM_ComposeReversed)->Unit(benchmark::kMillisecond);

// One automatic crop per iteration, on the pages of a working copy in turn.
void BM_AutoCropPerPage(benchmark::State& state) {
    PdfDocument* list[] = {TheSources().First.get()};
    std::vector<PdfPagePlan> plan;
    for (int page = 0; page < 15; ++page) plan.push_back({0, page});
    auto copy = PdfDocument::Compose(list, plan);
    int page = 0;
    for (auto _ : state) {
        auto crop = std::make_shared<PdfCropEdit>(std::vector<std::int32_t>{page});
        crop->Auto = true;
        crop->Padding = 6;
        const std::vector<std::shared_ptr<const PdfPageEdit>> edits{crop};
        copy->Apply(edits);
        page = (page + 1) % 15;
    }
    state.counters["pages/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AutoCropPerPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
