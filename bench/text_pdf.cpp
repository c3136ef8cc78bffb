// links: folvary_engine
// Text to PDF: a long Markdown text (headings, lists, code, quotes, tables, Arabic and CJK inside Latin text)
// laid out, shaped and written with subset fonts. Reports pages per second.
#include <benchmark/benchmark.h>

#include <string>

#include "common/byte_stream.h"
#include "engine/creation/text_pdf_writer.h"

namespace {

using vantle::pdfengine::TextPdfRequest;
using vantle::pdfengine::TextPdfWriter;

// One section is about one and a half A4 pages at 11 points.
std::string Section(int n) {
    // The number goes into the heading, the first list item and the loop bound in the code block,
    // so no two sections of a document have identical text.
    const std::string number = std::to_string(n);
    std::string text = "## Section " + number + "\n\n";
    text +=
        "This paragraph mixes **bold**, *italic*, `code`, a [link](https://example.org) and "
        "<span style=\"color:#2563eb\">coloured text</span> with ordinary words that wrap over several lines "
        "of the page, the way a report or a set of notes would read in practice. 中文的词语 and 日本語の文 "
        "stand inside the Latin text, and so does \u0645\u0631\u062D\u0628\u0627 "
        "\u0628\u0627\u0644\u0639\u0627"
        "\u0644\u0645.\n\n";
    text += "- first item of section " + number + "\n  - a nested item\n1. numbered\n2. numbered again\n\n";
    text += "> A quoted remark that runs on a little, to take two lines on the page at the usual size.\n\n";
    text += "```\nfor (int i = 0; i < " + number + "; ++i) total += values[i];\n```\n\n";
    text +=
        "\u0647\u0630\u0627 \u0646\u0635 \u0639\u0631\u0628\u064A \u0642\u0635\u064A\u0631 \u0644\u0627 "
        "\u064A\u0632\u064A\u062F \u0639\u0646 \u0633\u0637\u0631.\n\n";
    text += "| Item | Quantity | Price | Note |\n|:---|---:|---:|:---:|\n";
    // Every third row has a bold note and the others a plain one. Row 4 becomes "| Article 4 | 12
    // | 28.50 | kept |", while row 3 ends in "**new**".
    for (int row = 0; row < 12; ++row)
        text += "| Article " + std::to_string(row) + " | " + std::to_string(row * 3) + " | " +
                std::to_string(row * 7) + ".50 | " + (row % 3 == 0 ? "**new**" : "kept") + " |\n";
    text += "\n";
    return text;
}

// The text and the request are built before the timed loop, so the measured time covers the writer
// and its output stream but not the building of the Markdown.
void BM_MarkdownToPdf(benchmark::State& state) {
    std::string text = "# A long document\n\n";
    for (int n = 0; n < state.range(0); ++n) text += Section(n);
    // The page is A4 in points, with text at 11 points, which is what the size estimate above
    // Section rests on.
    const TextPdfRequest request{text, true, 595.28, 841.89, 56.7, 11, std::string("Benchmark")};
    int pages = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh stream for each iteration keeps the byte count to one document instead of a
        // running sum.
        vantle::StringOutputStream out;
        pages = TextPdfWriter::Write(request, out);
        bytes = out.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pages"] = pages;
    // kIsRate divides by the measured time, so the value passed in must be the total over all
    // iterations: 30 pages in 100 iterations taking 2 seconds give 1500 pages/s.
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(bytes);
}
// The arguments are section counts; comparing 20 with 200 shows whether the cost grows in step
// with length.
BENCHMARK(BM_MarkdownToPdf)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_RenderBox(benchmark::State& state) {
    for (auto _ : state) {
        auto box = TextPdfWriter::RenderBox("Approved\nby the review board", "Sans", 14, 0xFFDC2626, true,
                                            false, false, 4, 0, 0, 0x00000000, 0xFFDC2626);
        benchmark::DoNotOptimize(box.Pdf.data());
    }
}
BENCHMARK(BM_RenderBox)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
