// The steps of redaction, run by the edit dispatcher with a loaded page while it holds the engine lock. None
// of these takes the lock. Buffers are BGRA, stride width * 4.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/native/pdfium_types.h"
#include "engine/pdf_rect.h"
#include "engine/writing/pdf_picture_replacement.h"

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

// Removes the page's redaction marks and redacts their areas; true when the page changed. The
// marked-content identifiers of the objects taken off or painted over are added to markedContent, and the
// pictures painted under an area to pictures (for the file's streams, PdfDocument::TakePictureReplacements).
bool ApplyRedactionMarks(native::DocumentHandle document, native::PageHandle page, std::int32_t pageIndex,
                         std::uint32_t fill, std::set<std::int32_t>& markedContent,
                         std::vector<PdfPictureReplacement>& pictures);
// Takes everything under the areas out of the page (in page space, also outside the visible box) and paints
// their visible parts with the fill's colour; the rest of the page renders as before. True when the page
// changed (false when no area has a size). An area outside the visible box that covers nothing fails.
bool Redact(native::DocumentHandle document, native::PageHandle page, std::int32_t pageIndex,
            std::span<const PdfRect> areas, std::uint32_t fill, std::set<std::int32_t>& markedContent,
            std::vector<PdfPictureReplacement>& pictures);
// Removes every annotation over an area, marked (PdfSanitizer::RedactedKey) so that the save can find what
// still refers to it.
void RemoveAnnotationsOver(native::PageHandle page, std::span<const PdfRect> areas);
// Paints the picture's samples under the areas (a stencil mask stops painting there) into a replacement of
// its stream, merged with one made before for the same stream; false when the picture cannot be read or is
// not stored as a stream of the file.
bool TryPaintImage(native::PageHandle page, native::PageObjectHandle image, std::span<const PdfRect> areas,
                   std::uint32_t fill, std::vector<PdfPictureReplacement>& pictures);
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
