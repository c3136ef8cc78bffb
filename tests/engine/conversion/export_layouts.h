// Page layouts built by hand for the export tests.
#pragma once

#include <string>
#include <vector>

#include "engine/pdf_page_layout.h"

namespace vantle::pdfengine::testing {

// A layout of Letter size whose blocks are given in order; lines are made from the blocks' texts.
class LayoutBuilder {
public:
    explicit LayoutBuilder(std::int32_t page, double bodySize = 10) {
        layout_.Page = page;
        layout_.Width = 612;
        layout_.Height = 792;
        layout_.BodySize = bodySize;
    }
    LayoutBuilder& Heading(const std::string& text, double fontSize) {
        return Block(PdfBlockKind::Heading, text, fontSize);
    }
    LayoutBuilder& Paragraph(const std::string& text) {
        return Block(PdfBlockKind::Paragraph, text, layout_.BodySize);
    }
    // Adds a table block, its table and one line per row, the cells joined by spaces. The box is
    // the same for each table, whatever its place among the blocks.
    LayoutBuilder& Table(std::vector<std::vector<std::string>> rows) {
        PdfTable table;
        table.Box = {72, 500, 400, 560};
        table.Rows = std::move(rows);
        std::string text;
        for (const auto& row : table.Rows) {
            std::string line;
            for (const auto& cell : row) line += (line.empty() ? "" : " ") + cell;
            AddLine(line, layout_.BodySize);
        }
        // The last field is the index the table gets in Tables, 0 for the first, so the block has
        // to be added before the table is.
        layout_.Blocks.push_back(PdfTextBlock{PdfBlockKind::Table, "", table.Box, layout_.BodySize,
                                              static_cast<std::int32_t>(layout_.Tables.size())});
        layout_.Tables.push_back(std::move(table));
        return *this;
    }
    // Returns a copy, so the result of a chain on a temporary builder stays valid after that
    // builder is gone.
    PdfPageLayout Build() const { return layout_; }

private:
    // Heading and Paragraph end here; the -1 stands where a table block has its table index.
    LayoutBuilder& Block(PdfBlockKind kind, const std::string& text, double fontSize) {
        // Tops go down 20 points for each block already there, tables included: the first is at
        // 720, the third at 680.
        const double top = 720 - 20 * static_cast<double>(layout_.Blocks.size());
        layout_.Blocks.push_back(
            PdfTextBlock{kind, text, PdfRect{72, top - fontSize, 300.125, top}, fontSize, -1});
        AddLine(text, fontSize);
        return *this;
    }
    void AddLine(const std::string& text, double fontSize) {
        PdfTextLine line;
        line.Text = text;
        line.FontSize = fontSize;
        layout_.Lines.push_back(std::move(line));
    }

    PdfPageLayout layout_;
};

}  // namespace vantle::pdfengine::testing
