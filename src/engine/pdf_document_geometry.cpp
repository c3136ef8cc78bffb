// Page geometry: rotation, visible box and the mappings between display and page space.
#include <algorithm>

#include "common/json.h"
#include "engine/internal/page_space.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

// Moves points and rectangles between page space, where the page's own rotation is ignored, and
// display space, which starts at the lower left corner of the page as turned. GetPageGeometry
// reads the rotation and visible box from the library; the mappings are plain arithmetic on them.
// ToPage and ToDisplay undo each other, and DisplayToPage is ToPage in matrix form, so a change to
// one case must be made in all three.
std::string PdfPageGeometry::ToString() const {
    return "PdfPageGeometry { Turns = " + std::to_string(Turns) + ", Left = " + FormatJsonNumber(Left) +
           ", Bottom = " + FormatJsonNumber(Bottom) + ", Width = " + FormatJsonNumber(Width) +
           ", Height = " + FormatJsonNumber(Height) + " }";
}

// With Turns 1 and a 600 by 800 box at the origin, display (10, 20) becomes page (580, 10), and
// ToDisplay leads back to (10, 20).
std::pair<double, double> PdfPageGeometry::ToPage(double x, double y) const {
    switch (Turns) {
        case 1:
            return {Left + Width - y, Bottom + x};
        case 2:
            return {Left + Width - x, Bottom + Height - y};
        case 3:
            return {Left + y, Bottom + Height - x};
        default:
            return {Left + x, Bottom + y};
    }
}

std::pair<double, double> PdfPageGeometry::ToDisplay(double x, double y) const {
    switch (Turns) {
        case 1:
            return {y - Bottom, Left + Width - x};
        case 2:
            return {Left + Width - x, Bottom + Height - y};
        case 3:
            return {Bottom + Height - y, x - Left};
        default:
            return {x - Left, y - Bottom};
    }
}

PdfRect VisibleBox(PageHandle page) {
    float left = 0, bottom = 0, right = 0, top = 0;
    if (Pdfium::FPDFPage_GetCropBox(page, &left, &bottom, &right, &top) ||
        Pdfium::FPDFPage_GetMediaBox(page, &left, &bottom, &right, &top)) {
        // A box may name any two opposite corners, so they are sorted to keep width and height
        // from turning negative.
        return {std::min<double>(left, right), std::min<double>(bottom, top), std::max<double>(left, right),
                std::max<double>(bottom, top)};
    }
    return {0, 0, Pdfium::FPDF_GetPageWidthF(page), Pdfium::FPDF_GetPageHeightF(page)};
}

PdfPageGeometry PdfDocument::GetPageGeometry(std::int32_t pageIndex) {
    state_->Handle();
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state_->LoadPage(pageIndex));
    const PdfRect box = VisibleBox(page.Get());
    const int rotation = Pdfium::FPDFPage_GetRotation(page.Get());
    // The remainder keeps its sign in C++, so 4 is added before the second one: -1 becomes 3.
    return {((rotation % 4) + 4) % 4, box.Left, box.Bottom, box.Right - box.Left, box.Top - box.Bottom};
}

Matrix DisplayToPage(std::int32_t turns, const PdfRect& box) {
    const float left = static_cast<float>(box.Left);
    const float bottom = static_cast<float>(box.Bottom);
    const float right = left + static_cast<float>(box.Width());
    const float top = bottom + static_cast<float>(box.Height());
    switch (turns % 4) {
        case 1:
            return {0, 1, -1, 0, right, bottom};
        case 2:
            return {-1, 0, 0, -1, right, top};
        case 3:
            return {0, -1, 1, 0, left, top};
        default:
            return {1, 0, 0, 1, left, bottom};
    }
}

std::pair<double, double> Map(double x, double y, const Matrix& m) {
    const double a = m.A, b = m.B, c = m.C, d = m.D, e = m.E, f = m.F;
    return {a * x + c * y + e, b * x + d * y + f};
}

// Two opposite corners are enough because quarter turns keep the sides parallel to the axes. A
// turn may swap which corner is lower, hence the sorting.
PdfRect MapRect(const PdfRect& rect, const Matrix& m) {
    const auto [x1, y1] = Map(rect.Left, rect.Bottom, m);
    const auto [x2, y2] = Map(rect.Right, rect.Top, m);
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

}  // namespace vantle::pdfengine
