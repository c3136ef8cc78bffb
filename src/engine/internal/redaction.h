// The steps of redaction, run by the edit dispatcher with a loaded page while it holds the engine lock. None
// of these takes the lock. Buffers are BGRA, stride width * 4.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/native/pdfium_types.h"
#include "engine/pdf_rect.h"
#include "engine/writing/pdf_page_redaction.h"

namespace vantle::pdfengine {

// Columns X0 .. X1 - 1 and rows Y0 .. Y1 - 1 of a buffer.
struct PixelBox {
    std::int32_t X0 = 0;
    std::int32_t Y0 = 0;
    std::int32_t X1 = 0;
    std::int32_t Y1 = 0;
    bool operator==(const PixelBox&) const = default;
};

// Pixels per point across and down a page render: a render of a whole number of pixels is not exactly the
// nominal scale in either direction.
struct PixelScale {
    double X = 1;
    double Y = 1;
};

// What a page rendered (annotations and fields left out) at a scale, and how its pixels map to page space.
struct PageRender {
    std::vector<std::uint8_t> Pixels;  // BGRA, stride Width * 4
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    PixelScale Scale;
    double DisplayHeight = 0;
    native::Matrix ToPage{};
    native::Matrix ToDisplay{};
};

// The page rendered as redaction and the check of written content see it, at RedactScale pixels per point
// (less for a page beyond the pixel budget).
PageRender RenderForCheck(native::PageHandle page);
// Writes the page's content anew and makes sure it renders as expected outside the rectangles (page space)
// that were meant to change: the page is read back from what was written and rendered again. Objects where it
// differs first get their colours as PDFium renders them, in RGB (its content writer writes no other colour
// space and would paint such colours black); objects that still differ become pictures of the expected
// render. A page that still differs fails with the message rather than be written damaged; one PDFium cannot
// write or read back fails with notWritten.
void WriteContentAsRendered(native::DocumentHandle document, native::PageHandle page, std::int32_t pageIndex,
                            const PageRender& expected, std::span<const PdfRect> changing,
                            const std::string& failure, const std::string& notWritten);

// A page's redaction until its file is written: every area as given (page space) with its fill, what they
// decided, and where the page changes by design beyond the fills: a painted picture changes whole pixels of
// its own, which may reach past an area, and a picture that brings back what an object showed outside the
// areas is resampled when drawn.
struct RedactionPlan {
    std::vector<std::pair<PdfRect, std::uint32_t>> Areas;
    PdfPageRedaction Decisions;
    std::vector<PdfRect> Changing;
    // Decisions not yet handed over for the file: a save now would write the page with all it had.
    bool Waiting = false;
};

// Removes the page's redaction marks and redacts their areas; true when the page changed. The
// marked-content identifiers of the objects taken off or painted over are added to markedContent.
bool ApplyRedactionMarks(native::PageHandle page, std::int32_t pageIndex, std::uint32_t fill,
                         std::set<std::int32_t>& markedContent, RedactionPlan& plan);
// Decides what the areas take from the page (in page space, also outside the visible box) and how their
// visible parts are painted with the fill's colour, together with the areas the plan already holds; the page
// itself is left as it is, for the file's content to be written from its own bytes. The page's operations
// must be tagged (PdfPageRedaction::OperationTag). True when the plan changed (false when no area has a
// size). An area outside the visible box that covers nothing fails.
bool Redact(native::PageHandle page, std::int32_t pageIndex, std::span<const PdfRect> areas,
            std::uint32_t fill, std::set<std::int32_t>& markedContent, RedactionPlan& plan);
// Removes every annotation over an area, marked (PdfSanitizer::RedactedKey) so that the save can find what
// still refers to it.
void RemoveAnnotationsOver(native::PageHandle page, std::span<const PdfRect> areas);
// The picture's samples painted under the areas (a stencil mask stops painting there) with the page-space
// rectangles its painted pixels cover added to changing; none when the picture cannot be decoded or is larger
// than the pixel budget.
std::optional<PdfPaintedPicture> PaintPicture(native::PageHandle page, native::PageObjectHandle image,
                                              std::span<const std::pair<PdfRect, std::uint32_t>> areas,
                                              std::vector<PdfRect>& changing);
// Renders the written page of each plan and compares it with the page as it rendered before, with the fills
// painted: a page that differs outside its fills and painted pictures fails with a message naming it.
void CompareRedactedPages(native::DocumentHandle document, native::DocumentHandle written,
                          const std::map<std::int32_t, RedactionPlan>& plans);
void InsertPicture(native::DocumentHandle document, native::PageHandle page,
                   std::span<const std::uint8_t> buffer, std::int32_t width, const PixelBox& box,
                   PixelScale scale, double displayHeight, const native::Matrix& toPage);
PixelBox PixelRect(std::int32_t width, std::int32_t height, std::int32_t margin, PixelScale scale,
                   double displayHeight, const native::Matrix& toDisplay, const PdfRect& rect);
inline PixelBox PixelRect(std::int32_t width, std::int32_t height, std::int32_t margin, double scale,
                          double displayHeight, const native::Matrix& toDisplay, const PdfRect& rect) {
    return PixelRect(width, height, margin, PixelScale{scale, scale}, displayHeight, toDisplay, rect);
}
void Paint(std::span<std::uint8_t> buffer, std::int32_t width, const PixelBox& box, std::uint32_t colour);
// Strict: rectangles that only share an edge do not intersect.
bool Intersects(const PdfRect& a, const PdfRect& b);
// Inclusive: a holds b.
bool Contains(const PdfRect& a, const PdfRect& b);
// PdfException InvalidFormat "A page object cannot be measured." for a matrix that cannot be inverted.
native::Matrix Invert(const native::Matrix& m);

}  // namespace vantle::pdfengine
