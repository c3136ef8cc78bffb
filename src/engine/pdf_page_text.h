// Text, search and outline records of a document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

// A page's text with one box per character. Text is UTF-8; "character" means one Unicode code point, so Boxes
// has as many entries as Text has code points. A character without a usable box has an all-zero box.
struct PdfPageText {
    std::string Text;
    std::vector<PdfRect> Boxes;

    bool operator==(const PdfPageText&) const = default;
    static const PdfPageText& Empty();
};

// One match: one rectangle per line it covers, page space.
struct PdfSearchHit {
    std::int32_t Page = 0;
    std::vector<PdfRect> Rects;

    bool operator==(const PdfSearchHit&) const = default;
};

struct PdfSearchResult {
    std::vector<PdfSearchHit> Hits;  // in page order, then in the library's order within a page
    bool Truncated = false;          // the search stopped at PdfDocument::MaxSearchHits

    bool operator==(const PdfSearchResult&) const = default;
};

struct PdfOutlineItem {
    std::string Title;
    std::int32_t PageIndex = -1;  // zero-based; -1 when the bookmark leads to no page of this document
    std::vector<PdfOutlineItem> Children;

    bool operator==(const PdfOutlineItem&) const = default;
};

}  // namespace vantle::pdfengine
