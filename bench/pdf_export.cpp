// links: folvary_engine
// Export and comparison throughput in pages per second on a long real document: the two pdfTeX manuals kept
// in tests/fixtures/third_party, concatenated four times by qpdf (128 pages). Every text format is timed from
// the page layouts to the written file; the comparison runs the document against itself (every page pair
// rendered and diffed, nothing found) and against a copy with each manual's pages reversed (same page sizes,
// words and pixels differ on nearly every page).
#include "engine/conversion/pdf_export.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/process.h"
#include "engine/conversion/pdf_compare.h"
#include "engine/pdf_document.h"

namespace {

using namespace vantle::pdfengine;
namespace fs = std::filesystem;

void Run(std::vector<std::string> arguments) {
    vantle::ProcessOptions options;
    options.arguments = std::move(arguments);
    auto result = vantle::RunProcess(options);
    if (!result.Succeeded())
        throw std::runtime_error(options.arguments[0] + " failed: " + result.standardError);
}

fs::path WorkFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "folvary-bench-export";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// The long document and the copy with each manual's pages reversed, made once per folder.
std::pair<fs::path, fs::path> Documents() {
    const fs::path fixtures = fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian";
    const std::string a = (fixtures / "fontconfig-user.pdf").string();
    const std::string b = (fixtures / "shared-mime-info-spec.pdf").string();
    const fs::path longer = WorkFolder() / "long.pdf";
    const fs::path other = WorkFolder() / "long-reversed.pdf";
    if (!fs::exists(longer))
        Run({"qpdf", "--empty", "--pages", a, b, a, b, a, b, a, b, "--", longer.string()});
    if (!fs::exists(other))
        Run({"qpdf", "--empty", "--pages", a, "z-1", b, "z-1", a,    "z-1",         b, "z-1", a,
             "z-1",  b,         "z-1",     a, "z-1", b, "z-1", "--", other.string()});
    return {longer, other};
}

void BM_Export(benchmark::State& state, PdfExportFormat format, const char* extension) {
    auto document = PdfDocument::Open(Documents().first);
    PdfExportRequest request;
    request.Format = format;
    request.Output = (WorkFolder() / (std::string("out.") + extension)).string();
    std::int64_t pages = 0;
    for (auto _ : state) pages += PdfExport::Export(document.get(), &request).Pages;
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}

void BM_Compare(benchmark::State& state, bool reversed) {
    const auto [first, second] = Documents();
    auto a = PdfDocument::Open(first);
    auto b = PdfDocument::Open(reversed ? second : first);
    std::int64_t pages = 0;
    for (auto _ : state) {
        const PdfComparison result = PdfCompare::Compare(a.get(), b.get());
        benchmark::DoNotOptimize(result.ChangedPages());
        pages += static_cast<std::int64_t>(result.Pages.size());
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Export, Text, PdfExportFormat::Text, "txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Markdown, PdfExportFormat::Markdown, "md")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Html, PdfExportFormat::Html, "html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Json, PdfExportFormat::Json, "json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, WordText, PdfExportFormat::WordText, "docx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Excel, PdfExportFormat::Excel, "xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compare, Same, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compare, Reversed, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
