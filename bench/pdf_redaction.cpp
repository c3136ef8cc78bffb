// links: folvary_engine
// Redacting a text-heavy page of a typeset manual through the worker's whole compose request (tagging the
// page's drawing operations, PDFium's decisions, the rewrite of the page's content, the check render), beside
// what the same request costs without edits and what PDFium's bare save of the document costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/pdf_document.h"
#include "engine/worker/pdf_composer.h"

namespace {

using namespace vantle::pdfengine;
using Edits = std::vector<std::shared_ptr<const PdfPageEdit>>;

// Page 3 of the fontconfig manual: one text object of some fifty lines of body text, a table in a fixed-width
// font and two headings. Boxes are in page space (origin bottom left, the page is 838.744 points high), taken
// from pdftotext -bbox; each area spans whole line heights.
constexpr std::int32_t kPage = 2;

// "matched" in "The canonical font pattern is finally matched against all available fonts."
const std::vector<PdfRect> kOneWord = {{303.2, 726.35, 341.31, 736.28}};

const std::vector<PdfRect> kFiveAreas = {
    {221.5, 633.69, 312.3, 665.54},  // "Strong family names" and below it, three lines
    {304.9, 573.92, 425.3, 594.81},  // "data through the matching" and below it, two lines
    {143.4, 514.14, 247.2, 545.99},  // "including the file name," and below it, three lines
    {273.6, 379.05, 390.4, 410.90},  // "representation for patterns" and below it, three lines
    {326.4, 238.87, 434.0, 275.38},  // "12 point Times Roman" of the table and below it, four rows
};

struct Manual {
    std::unique_ptr<PdfDocument> Document = PdfDocument::Open(
        std::filesystem::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian/fontconfig-user.pdf");
    // Every page in its place, as a save of the open document asks for.
    std::vector<PdfPagePlan> Plan;

    Manual() {
        for (std::int32_t page = 0; page < Document->PageCount(); ++page) Plan.push_back({0, page});
    }
};

Manual& TheManual() {
    static Manual manual;
    return manual;
}

PdfComposed Compose(const Edits& edits) {
    Manual& manual = TheManual();
    PdfDocument* const sources[] = {manual.Document.get()};
    return PdfComposer::Compose(sources, manual.Plan, edits);
}

Edits Redaction(const std::vector<PdfRect>& areas) {
    return {std::make_shared<PdfRedactEdit>(kPage, areas, 0xFF000000u)};
}

// A timing of a redaction that did not take the words out, or took the page with them, would measure the
// wrong work: the redacted page's text, read by pdftotext, must have lost every word wholly under an area
// and kept the lines around them. pdfTeX draws each line with one operation, so the rest of a line an area
// touches comes back as a picture and is no longer text.
void ExpectRedacted(const Edits& edits, const std::vector<std::string>& gone,
                    const std::vector<std::string>& kept) {
    const PdfComposed composed = Compose(edits);
    const auto path = std::filesystem::temp_directory_path() /
                      ("folvary-bench-redacted-" + std::to_string(::getpid()) + ".pdf");
    {
        std::ofstream out(path, std::ios::binary);
        out << composed.Bytes;
    }
    const std::string page = std::to_string(kPage + 1);
    const std::string text =
        vantle::bench::ToolOutput({"pdftotext", "-f", page, "-l", page, path.string(), "-"});
    std::filesystem::remove(path);
    for (const std::string& word : gone)
        if (text.find(word) != std::string::npos)
            throw std::runtime_error("\"" + word + "\" was not redacted");
    for (const std::string& word : kept)
        if (text.find(word) == std::string::npos) throw std::runtime_error("\"" + word + "\" was lost");
}

// The reference: the same request without edits, which saves the document as it is.
void BM_ComposePlain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Compose({}).Bytes.size());
}
BENCHMARK(BM_ComposePlain)->Unit(benchmark::kMillisecond);

void BM_SaveBare(benchmark::State& state) {
    PdfDocument& document = *TheManual().Document;
    for (auto _ : state) {
        std::ostringstream out(std::ios::binary);
        document.Save(out, false, false);
        benchmark::DoNotOptimize(out.tellp());
    }
}
BENCHMARK(BM_SaveBare)->Unit(benchmark::kMillisecond);

void BM_RedactOneWord(benchmark::State& state) {
    const Edits edits = Redaction(kOneWord);
    ExpectRedacted(edits, {"matched"}, {"during rendering.", "tance from the pattern"});
    for (auto _ : state) benchmark::DoNotOptimize(Compose(edits).Bytes.size());
}
BENCHMARK(BM_RedactOneWord)->Unit(benchmark::kMillisecond);

void BM_RedactFiveAreas(benchmark::State& state) {
    const Edits edits = Redaction(kFiveAreas);
    ExpectRedacted(
        edits, {"Strong", "through", "including", "patterns", "Roman"},
        {"bindings;", "unavailable.", "plied to the pattern.", "sufficient", "match/edit", "obliquing"});
    for (auto _ : state) benchmark::DoNotOptimize(Compose(edits).Bytes.size());
}
BENCHMARK(BM_RedactFiveAreas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
