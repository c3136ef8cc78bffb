// Character boxes joined into line rectangles, for search hits and anything else that marks a run of text.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/native/pdfium_types.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

// Line rectangles of the characters start .. start + count - 1. The caller holds the engine lock.
std::vector<PdfRect> LineBoxes(native::TextPageHandle textPage, std::int32_t start, std::int32_t count);

}  // namespace vantle::pdfengine
