// links: folvary_engine
// The document report of a 2000-page document (a pdfTeX manual repeated by qpdf: text, fonts, links and
// outline on every page), and page layout analysis in pages per second on the manuals kept in
// tests/fixtures/third_party, next to reading the same pages' characters alone (the lower bound the layout
// builds on).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/process.h"
#include "engine/pdf_document.h"

namespace {

using namespace vantle::pdfengine;
namespace fs = std::filesystem;

// A failed qpdf call throws with its error text, so LongDocument never goes on to cut pages from a
// join that failed.
void Run(std::vector<std::string> arguments) {
    vantle::ProcessOptions options;
    options.arguments = std::move(arguments);
    auto result = vantle::RunProcess(options);
    if (!result.Succeeded())
        throw std::runtime_error(options.arguments[0] + " failed: " + result.standardError);
}

// The path starts from the source folder fixed at compile time, so the benchmark can be started
// from any working directory.
fs::path Manual(const std::string& name) {
    return fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian" / name;
}

// Made once per folder (delete it to make it again).
fs::path LongDocument() {
    // The name has no process id, unlike a per-run folder, so the document outlives the run and
    // the next one skips both qpdf calls.
    const fs::path work = fs::temp_directory_path() / "folvary-bench-inspection";
    fs::create_directories(work);
    const fs::path document = work / "long.pdf";
    if (!fs::exists(document)) {
        const fs::path repeated = work / "repeated.pdf";
        std::vector<std::string> join{"qpdf", "--empty", "--pages"};
        // 134 copies of 15 pages make 2010, the smallest repeat that reaches 2000; 133 would stop
        // at 1995.
        for (int i = 0; i < 134; ++i)
            join.push_back(Manual("fontconfig-user.pdf").string());  // 15 pages each
        join.push_back("--");
        join.push_back(repeated.string());
        Run(join);
        // Cuts the 2010 pages to exactly 2000, the number in the benchmark's name.
        Run({"qpdf", "--empty", "--pages", repeated.string(), "1-2000", "--", document.string()});
    }
    return document;
}

// Opening happens once, outside the timed loop, so only Inspect is measured. Pages add up over the
// iterations: three reports of 2000 pages count as 6000 before the division by time.
void BM_Inspect2000Pages(benchmark::State& state) {
    const fs::path path = LongDocument();
    auto document = PdfDocument::Open(path);
    std::int64_t pages = 0;
    for (auto _ : state) {
        const PdfInspection report = document->Inspect(path);
        benchmark::DoNotOptimize(report.Words);
        pages += report.Pages;
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
// Asks for at least three seconds of measuring, so that a slow iteration is still repeated where
// time allows.
BENCHMARK(BM_Inspect2000Pages)->Unit(benchmark::kMillisecond)->MinTime(3);

// Shared loop of the two page benchmarks, which differ only in the read callable. One iteration is
// a full pass over both manuals, so the reported milliseconds cover all their pages together,
// while the counter gives the rate per page. The documents stay open between passes, so later
// passes do not pay for opening again.
template <typename Read>
void PagesPerSecond(benchmark::State& state, Read read) {
    std::vector<std::unique_ptr<PdfDocument>> documents;
    for (const char* name : {"fontconfig-user.pdf", "shared-mime-info-spec.pdf"})
        documents.push_back(PdfDocument::Open(Manual(name)));
    std::int64_t pages = 0;
    for (auto _ : state) {
        for (auto& document : documents) {
            const std::int32_t count = document->PageCount();
            for (std::int32_t page = 0; page < count; ++page) read(*document, page);
            pages += count;
        }
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}

// One PdfPageText lives outside the loop and is handed to each read, so the benchmark does not
// construct a new one per page.
void BM_PageCharacters(benchmark::State& state) {
    PdfPageText text;
    PagesPerSecond(state, [&](PdfDocument& document, std::int32_t page) {
        document.GetPageCharacters(page, text);
        benchmark::DoNotOptimize(text.Text.data());
    });
}
BENCHMARK(BM_PageCharacters)->Unit(benchmark::kMillisecond)->MinTime(3);

// Each page's layout is returned as a new object, so building and destroying it both fall within
// the measured time.
void BM_GetPageLayout(benchmark::State& state) {
    PagesPerSecond(state, [](PdfDocument& document, std::int32_t page) {
        const PdfPageLayout layout = document.GetPageLayout(page);
        benchmark::DoNotOptimize(layout.Blocks.data());
    });
}
BENCHMARK(BM_GetPageLayout)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
