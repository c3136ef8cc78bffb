// The reading structure of one page: words, lines, paragraphs, headings and simple tables, with the font size
// of the body text. Boxes are in page space as the library's character boxes give them (the page's rotation
// is not applied); texts are UTF-8.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

struct PdfWord {
    std::string Text;
    PdfRect Box;

    bool operator==(const PdfWord&) const = default;
};

struct PdfTextLine {
    std::string Text;  // trimmed, words separated by single spaces
    PdfRect Box;       // the union of the word boxes; all zero without words
    double FontSize = 10;
    std::vector<PdfWord> Words;

    bool operator==(const PdfTextLine&) const = default;
};

enum class PdfBlockKind : std::int32_t { Paragraph = 0, Heading = 1, Table = 2 };

struct PdfTextBlock {
    PdfBlockKind Kind = PdfBlockKind::Paragraph;
    std::string Text;  // a table's rows joined with "\n", cells with "\t"
    PdfRect Box;
    double FontSize = 10;
    std::int32_t TableIndex = -1;  // into PdfPageLayout::Tables for a table block

    bool operator==(const PdfTextBlock&) const = default;
};

struct PdfTable {
    PdfRect Box;
    std::vector<std::vector<std::string>> Rows;  // cell texts

    std::int32_t ColumnCount() const {
        std::size_t count = 0;
        for (const auto& row : Rows) count = std::max(count, row.size());
        return static_cast<std::int32_t>(count);
    }
    bool operator==(const PdfTable&) const = default;
};

struct PdfPageLayout {
    std::int32_t Page = 0;
    double Width = 0;
    double Height = 0;
    std::vector<PdfTextLine> Lines;
    std::vector<PdfTextBlock> Blocks;
    std::vector<PdfTable> Tables;
    double BodySize = 10;

    bool HasText() const { return !Lines.empty(); }
    bool operator==(const PdfPageLayout&) const = default;
};

}  // namespace vantle::pdfengine
