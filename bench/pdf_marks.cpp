// links: folvary_engine
// Reading every mark of a page with 1000 annotations (the program's own, each with its stored JSON), and
// writing 100 marks of mixed kinds in one Apply.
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
using Edits = std::vector<std::shared_ptr<const PdfPageEdit>>;

// Composes from no source documents: the plan's single entry is a blank page of 612 by 792 points,
// US Letter size.
std::unique_ptr<PdfDocument> BlankPage() {
    const PdfPagePlan plan[] = {PdfPagePlan::BlankPage(612, 792)};
    return PdfDocument::Compose({}, plan);
}

// Places mark i on a grid of 25 columns, 22 points apart, and 40 rows, 18 apart; i % 4 picks the
// kind. Mark 27 lands in column 2, row 1, at x = 64, y = 38, and is a Note. The last place, 999,
// is at 548, 722, still inside the page; 1000 would wrap to the first one.
std::shared_ptr<PdfMark> MarkNumber(int i) {
    auto mark = std::make_shared<PdfMark>();
    const double x = 20 + (i % 25) * 22, y = 20 + (i / 25 % 40) * 18;
    mark->Id = "m" + std::to_string(i);
    mark->Text = "Comment " + std::to_string(i);
    switch (i % 4) {
        case 0:
            mark->Kind = PdfMarkKind::Highlight;
            // Corners go top left, top right, bottom left, bottom right, not around the outline.
            mark->Quads = {x, y + 10, x + 20, y + 10, x, y, x + 20, y};
            break;
        case 1:
            mark->Kind = PdfMarkKind::Ink;
            mark->Strokes = {{x, y, x + 10, y + 10, x + 20, y}};
            break;
        case 2:
            mark->Kind = PdfMarkKind::Rectangle;
            mark->Left = x, mark->Bottom = y, mark->Right = x + 20, mark->Top = y + 12;
            break;
        default:
            mark->Kind = PdfMarkKind::Note;
            mark->Left = x, mark->Top = y + 12;
            break;
    }
    return mark;
}

// The kinds come in equal shares when count is a multiple of 4: 100 edits hold 25 of each.
Edits WriteEdits(int count) {
    Edits edits;
    for (int i = 0; i < count; ++i) edits.push_back(std::make_shared<PdfMarkEdit>(MarkNumber(i)));
    return edits;
}

// The page is written directly (direct annotation dictionaries, the library rebuilds the missing
// cross-reference table): writing 1000 marks through Apply would rebuild the page's appearances 1000 times.
std::string Escaped(const std::string& text) {
    // Parentheses delimit a PDF literal string and the backslash escapes within it, so each gets a
    // backslash in front. Without this, a parenthesis or a JSON escape in the stored text could
    // end or alter the string.
    std::string out;
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void BM_GetMarks1000(benchmark::State& state) {
    std::string annots;
    for (int i = 0; i < 1000; ++i) {
        auto mark = MarkNumber(i);
        // All marks become rectangles to match the Square annotation, and the four edges are set
        // again because the highlight and ink cases leave them unset.
        mark->Kind = PdfMarkKind::Rectangle;
        mark->Left = 20 + (i % 25) * 22, mark->Bottom = 20 + (i / 25 % 40) * 18;
        mark->Right = mark->Left + 20, mark->Top = mark->Bottom + 12;
        annots += "<< /Type /Annot /Subtype /Square /Rect [" + std::to_string(mark->Left) + " " +
                  std::to_string(mark->Bottom) + " " + std::to_string(mark->Right) + " " +
                  std::to_string(mark->Top) + "] /NM (" + mark->Id + ") /PDFVantleMark (" +
                  Escaped(mark->ToJson()) + ") >>\n";
    }
    const std::string pdf =
        "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" +
        annots + "] >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    const auto path = std::filesystem::temp_directory_path() /
                      ("folvary-bench-marks-" + std::to_string(::getpid()) + ".pdf");
    {
        // The inner block closes the stream, so all bytes are on disk before Open reads the path.
        std::ofstream out(path, std::ios::binary);
        out << pdf;
    }
    auto opened = PdfDocument::Open(path);
    std::filesystem::remove(path);
    for (auto _ : state) {
        auto marks = opened->GetMarks(0);
        // A wrong count is reported as an error, so a reader that drops marks cannot pass as a
        // faster one.
        if (marks.size() != 1000) state.SkipWithError("expected 1000 marks");
        benchmark::DoNotOptimize(marks);
    }
}
BENCHMARK(BM_GetMarks1000)->Unit(benchmark::kMillisecond);

// Each iteration needs its own blank page, otherwise the second would start with 100 marks already
// there. Composing it is kept out of the timing, but the document is destroyed at the end of the
// loop body, after timing has resumed, so that is counted. The edits are built once and reused.
void BM_Write100Marks(benchmark::State& state) {
    const Edits edits = WriteEdits(100);
    for (auto _ : state) {
        state.PauseTiming();
        auto document = BlankPage();
        state.ResumeTiming();
        document->Apply(edits);
    }
}
BENCHMARK(BM_Write100Marks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
