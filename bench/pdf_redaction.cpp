// links: folvary_engine
// Redacting a text-heavy page: 60 lines of small text (one text object a line), five areas over parts of
// lines, so that most of the page's text is walked and a dozen objects come back as pictures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf_document.h"
#include "engine/worker/pdf_composer.h"

namespace {

using namespace vantle::pdfengine;

std::string TextHeavyPdf() {
    std::string content;
    for (int line = 0; line < 60; ++line) {
        content +=
            "BT /F1 9 Tf 40 " + std::to_string(760 - line * 12) + " Td (Line " + std::to_string(line) +
            ": the quick brown fox jumps over the lazy dog, again and again, 0123456789 times) Tj ET\n";
    }
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void BM_RedactTextHeavyPage(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("folvary-bench-redact-" + std::to_string(::getpid()) + ".pdf");
    {
        std::ofstream out(path, std::ios::binary);
        out << TextHeavyPdf();
    }
    const std::vector<PdfRect> areas = {{100, 700, 300, 730},
                                        {50, 500, 250, 560},
                                        {300, 400, 560, 430},
                                        {40, 200, 140, 300},
                                        {400, 60, 600, 100}};
    const std::shared_ptr<const PdfPageEdit> edits[] = {
        std::make_shared<PdfRedactEdit>(0, areas, 0xFF000000u)};
    for (auto _ : state) {
        state.PauseTiming();
        auto document = PdfDocument::Open(path);
        state.ResumeTiming();
        document->Apply(edits);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_RedactTextHeavyPage)->Unit(benchmark::kMillisecond);

// One word of the text-heavy page through the worker's whole compose request (save, clean-up, checks).
void BM_RedactOneWordComposed(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("folvary-bench-redact-word-" + std::to_string(::getpid()) + ".pdf");
    {
        std::ofstream out(path, std::ios::binary);
        out << TextHeavyPdf();
    }
    // "quick" on line 10.
    const std::vector<std::shared_ptr<const PdfPageEdit>> edits = {
        std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{{88, 638, 112, 650}}, 0xFF000000u)};
    const std::vector<PdfPagePlan> plan = {{0, 0}};
    for (auto _ : state) {
        state.PauseTiming();
        auto document = PdfDocument::Open(path);
        PdfDocument* const sources[] = {document.get()};
        state.ResumeTiming();
        benchmark::DoNotOptimize(PdfComposer::Compose(sources, plan, edits).Bytes.size());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_RedactOneWordComposed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
