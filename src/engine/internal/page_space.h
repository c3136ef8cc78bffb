// Mappings between the spaces of a page: display space (points, origin at the bottom-left of the visible box
// as shown after rotation) and page space.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/native/pdfium_types.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

// The crop box, else the media box, else the page's size from the origin. The caller holds the engine lock.
PdfRect VisibleBox(native::PageHandle page);
// The matrix from display space to page space for a page turned `turns` quarter turns clockwise.
native::Matrix DisplayToPage(std::int32_t turns, const PdfRect& box);
std::pair<double, double> Map(double x, double y, const native::Matrix& m);
// The normalised rectangle spanned by the two mapped corners.
PdfRect MapRect(const PdfRect& rect, const native::Matrix& m);

}  // namespace vantle::pdfengine
