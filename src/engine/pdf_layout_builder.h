// Groups the characters of a page into words, lines, tables and blocks. Pure: no library calls, so it runs
// outside the engine lock. Every threshold is relative to font sizes.
#pragma once

#include <cstdint>
#include <span>

#include "engine/pdf_page_layout.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

// One character as the library gives it, in content order. It has a box when Box.Width() > 0.
struct PdfLayoutCharacter {
    char32_t Code = 0;
    PdfRect Box;
    double FontSize = 0;
};

class PdfLayoutBuilder {
public:
    // rotation: the page's clockwise quarter turns; the characters are grouped as the turned page shows them,
    // and the boxes handed out are in page space.
    static PdfPageLayout Build(std::int32_t pageIndex, std::span<const PdfLayoutCharacter> characters,
                               double width, double height, std::int32_t rotation = 0);
};

}  // namespace vantle::pdfengine
