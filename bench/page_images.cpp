// links: folvary_engine
// Page images of a typeset manual (the Debian fontconfig user manual kept among the test files) at 150 dpi,
// per format: pages rendered, encoded and written per second. The TIFF keeps each page's compressed strip.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/conversion/pdf_image_export.h"
#include "engine/pdf_document.h"

namespace {

using namespace vantle::pdfengine;
namespace fs = std::filesystem;

void Export(benchmark::State& state, PdfImageFormat format) {
    const fs::path source =
        fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian/fontconfig-user.pdf";
    auto document = PdfDocument::Open(source);
    const int pages = std::min(document->PageCount(), 8);
    PdfImageExportRequest request{{}, format, 150, 85};
    for (int i = 0; i < pages; ++i) request.Pages.push_back(i);
    const fs::path folder =
        fs::temp_directory_path() / ("folvary-bench-images-" + std::to_string(::getpid()));
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const auto paths = PdfImageExport::Export(*document, request, folder, "page");
        bytes = 0;
        for (const auto& path : paths) bytes += fs::file_size(path);
    }
    fs::remove_all(folder);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = static_cast<double>(bytes) / pages;
}

void BM_Png(benchmark::State& state) {
    Export(state, PdfImageFormat::Png);
}
void BM_Jpeg(benchmark::State& state) {
    Export(state, PdfImageFormat::Jpeg);
}
void BM_WebP(benchmark::State& state) {
    Export(state, PdfImageFormat::WebP);
}
void BM_Tiff(benchmark::State& state) {
    Export(state, PdfImageFormat::Tiff);
}
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tiff)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
