// Redaction: whatever lies under an area is taken out of the page content, not covered. The decision is
// made here on PDFium's reading of the page, whose objects know the operation that drew them by its tag; the
// file's content is then written from its own bytes without those operations (writing/redacted_content.h).
// Objects that reach outside the areas come back as pictures of their visible parts, cut from one render of
// the page in which the areas were already painted; pictures under an area get painted pixels of their own.
// Content edits share the render and the check of what a rewritten page shows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "engine/internal/marks.h"
#include "engine/internal/page_objects.h"
#include "engine/internal/page_space.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/internal/redaction.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"
#include "engine/writing/pdf_sanitizer.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// Redact ignores areas with a side no longer than this, and a visible part that thin gets no fill.
constexpr double MinAreaSide = 0.01;

[[noreturn]] void NotApplied() {
    throw PdfException(PdfError::Unknown, "The redaction could not be applied.");
}

// Conversions that saturate at the 32-bit limits; not-a-number gives 0.
std::int32_t Saturate(double value) {
    // Converting a double outside the integer's range is undefined, so the limits are tested
    // first. Not-a-number needs its own line because both comparisons below are false for it.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t FloorInt(double value) {
    return Saturate(std::floor(value));
}

std::int32_t CeilInt(double value) {
    return Saturate(std::ceil(value));
}

// Adds or subtracts a margin without wrapping past the 32-bit limits.
std::int32_t Shift(std::int32_t value, std::int64_t by) {
    // The sum is formed in 64 bits, so the largest 32-bit number plus 1 stays where it is instead
    // of turning negative.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(value) + by,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Without an overlap the result is inside out: 0 to 10 clipped to 20 to 50 gives Left 20 and Right
// 10, a width of -10. The users of the result test for positive sides.
PdfRect Clip(const PdfRect& area, const PdfRect& box) {
    return {std::max(area.Left, box.Left), std::max(area.Bottom, box.Bottom), std::min(area.Right, box.Right),
            std::min(area.Top, box.Top)};
}

PdfRect Normalised(const RectF& rect) {
    return {std::min(rect.Left, rect.Right), std::min(rect.Bottom, rect.Top), std::max(rect.Left, rect.Right),
            std::max(rect.Bottom, rect.Top)};
}

bool Finite(const PdfRect& r) {
    return std::isfinite(r.Left) && std::isfinite(r.Bottom) && std::isfinite(r.Right) && std::isfinite(r.Top);
}

bool HitsAny(const PdfRect& rect, std::span<const PdfRect> areas) {
    return std::any_of(areas.begin(), areas.end(), [&](const PdfRect& a) { return Intersects(a, rect); });
}

// What still refers to an annotation once it has left its page (the form's field list, a reply, the structure
// tree) would keep it, and its text, in the saved file: the mark lets the save find those references.
void MarkRemoved(AnnotationHandle annotation) {
    static const char16_t yes[] = u"yes";
    Pdfium::FPDFAnnot_SetStringValue(annotation, PdfSanitizer::RedactedKey.data(), yes);
}

// Collects the marked-content numbers of the objects that an area touches, for the caller of
// Redact; an object without one reports a negative number.
void AddMarkedContent(PageObjectHandle object, std::set<std::int32_t>& markedContent) {
    const int id = Pdfium::FPDFPageObj_GetMarkedContentID(object);
    if (id >= 0) markedContent.insert(id);
}

// 8-bit RGB samples of tightly packed BGRA pixels.
std::vector<std::uint8_t> RgbSamples(std::span<const std::uint8_t> bgra) {
    std::vector<std::uint8_t> rgb(bgra.size() / 4 * 3);
    for (std::size_t i = 0, o = 0; i + 3 < bgra.size(); i += 4, o += 3) {
        rgb[o] = bgra[i + 2];
        rgb[o + 1] = bgra[i + 1];
        rgb[o + 2] = bgra[i];
    }
    return rgb;
}

// Rows of a one-bit image begin on a whole byte: ten pixels take two bytes, with six bits unused.
std::size_t MaskRowBytes(std::int32_t width) {
    return (static_cast<std::size_t>(width) + 7) / 8;
}

// A stencil mask as PDFium decodes it (a grey bitmap, light where it paints) in the stored form without a
// Decode array: bit 0 paints, bit 1 leaves the page as it is.
std::vector<std::uint8_t> MaskBits(std::span<const std::uint8_t> bgra, std::int32_t width,
                                   std::int32_t height) {
    const std::size_t rowBytes = MaskRowBytes(width);
    std::vector<std::uint8_t> bits(rowBytes * static_cast<std::size_t>(height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
            // One channel is enough, as those of a grey pixel are equal. Bits count from the left:
            // x = 10 lies in byte 1 at 0x80 >> 2 = 0x20.
            if (bgra[at] < 128) bits[static_cast<std::size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8);
        }
    }
    return bits;
}

// The part of a mask under a redaction no longer paints.
void ClearMask(std::vector<std::uint8_t>& bits, std::int32_t width, const PixelBox& box) {
    // Sets the bits to 1, the value that leaves the page alone. Neither this nor PaintRgb tests
    // the box, so PaintPicture clamps it to the picture first.
    const std::size_t rowBytes = MaskRowBytes(width);
    for (std::int32_t y = box.Y0; y < box.Y1; ++y)
        for (std::int32_t x = box.X0; x < box.X1; ++x)
            bits[static_cast<std::size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8);
}

void PaintRgb(std::vector<std::uint8_t>& rgb, std::int32_t width, const PixelBox& box, std::uint32_t colour) {
    const auto red = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    const auto green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    const auto blue = static_cast<std::uint8_t>(colour & 0xFF);
    for (std::int32_t y = box.Y0; y < box.Y1; ++y) {
        for (std::int32_t x = box.X0; x < box.X1; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
            rgb[at] = red, rgb[at + 1] = green, rgb[at + 2] = blue;
        }
    }
}

// Renders onto opaque white and without annotations, so that two renders compare page content
// alone. They must be made with the same width and height. A page too large for memory ends as a
// failed redaction and not as bad_alloc.
void RenderPage(PageHandle page, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& pixels) {
    try {
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        NotApplied();
    }
    ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(width, height, BitmapBgra, pixels.data(), width * 4));
    if (!bitmap) NotApplied();
    Pdfium::FPDFBitmap_FillRect(bitmap.Get(), 0, 0, width, height, 0xFFFFFFFFul);
    Pdfium::FPDF_RenderPageBitmap(bitmap.Get(), page, 0, 0, width, height, 0, 0);
}

// A picture of what the render shows in a page-space rectangle (one pixel wider on every side), drawn above
// everything on the page.
void InsertPictureOf(DocumentHandle document, PageHandle page, const PageRender& render,
                     const PdfRect& rect) {
    // Written as a negation, so that a size that is not a number is refused as well.
    if (!(rect.Width() > 0) || !(rect.Height() > 0)) return;
    const PixelBox p =
        PixelRect(render.Width, render.Height, 1, render.Scale, render.DisplayHeight, render.ToDisplay, rect);
    if (p.X0 < p.X1 && p.Y0 < p.Y1)
        InsertPicture(document, page, render.Pixels, render.Width, p, render.Scale, render.DisplayHeight,
                      render.ToPage);
}

bool Bounds(PageObjectHandle object, PdfRect& bounds) {
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!Pdfium::FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top)) return false;
    bounds = {left, bottom, right, top};
    return true;
}

// An area wholly outside the visible box paints nothing: it must at least take something away, or the
// redaction would report success for content that stays.
void RequireSomethingUnder(PageHandle page, std::int32_t pageIndex, std::span<const PdfRect> areas,
                           const PdfRect& box) {
    // An area with a visible part passes at once, since its fill will show. The others must touch
    // a page object or an annotation.
    for (const PdfRect& area : areas) {
        const PdfRect shown = Clip(area, box);
        if (shown.Width() > MinAreaSide && shown.Height() > MinAreaSide) continue;
        bool found = false;
        for (int i = Pdfium::FPDFPage_CountObjects(page) - 1; i >= 0 && !found; --i) {
            PageObjectHandle object = Pdfium::FPDFPage_GetObject(page, i);
            PdfRect bounds;
            found = object != nullptr && Bounds(object, bounds) && Intersects(area, bounds);
        }
        for (int i = Pdfium::FPDFPage_GetAnnotCount(page) - 1; i >= 0 && !found; --i) {
            ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page, i));
            RectF rect{};
            found = annotation && Pdfium::FPDFAnnot_GetRect(annotation.Get(), &rect) &&
                    Intersects(area, Normalised(rect));
        }
        if (!found)
            throw PdfException(PdfError::Unknown,
                               "An area to redact on page " + std::to_string(pageIndex + 1) +
                                   " lies outside the visible page and covers nothing there.");
    }
}

// The pixels where two renders differ by more than antialiasing and resampling do: a pixel counts when, in
// some channel, it lies outside the range its 3 x 3 neighbourhood in the other render spans (either way
// round) by more than the tolerance. An edge drawn a pixel off or a picture smoothed when drawn does not
// count; a colour that changed, or something that went missing, does.
constexpr int ChangeTolerance = 40;

// A cheap first test on the three colour channels, without alpha. Pixels that pass it are spared
// the search of their neighbourhood.
bool Close(const std::uint8_t* a, const std::uint8_t* b) {
    return std::abs(a[0] - b[0]) <= ChangeTolerance && std::abs(a[1] - b[1]) <= ChangeTolerance &&
           std::abs(a[2] - b[2]) <= ChangeTolerance;
}

// With 100 to 120 around the place in the other render, values from 60 to 160 are accepted. At the
// edges of the picture the neighbourhood is cut off and has fewer than nine pixels.
bool OutsideAround(const std::vector<std::uint8_t>& pixel, const std::vector<std::uint8_t>& other,
                   std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = pixel.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    for (int c = 0; c < 3; ++c) {
        int low = 255, high = 0;
        for (std::int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
            for (std::int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                const int v = other[(static_cast<std::size_t>(ny) * width + nx) * 4 + c];
                low = std::min(low, v), high = std::max(high, v);
            }
        }
        if (p[c] < low - ChangeTolerance || p[c] > high + ChangeTolerance) return true;
    }
    return false;
}

// Counts of changed pixels over every rectangle, as a summed-area table; empty when nothing changed.
std::vector<std::int32_t> ChangedPixels(const PageRender& expected, const std::vector<std::uint8_t>& written,
                                        std::span<const PixelBox> skipped) {
    const std::int32_t w = expected.Width, h = expected.Height;
    std::vector<std::uint8_t> changed;
    bool any = false;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    for (std::int32_t y = 0; y < h; ++y) {
        // Most rows come out the same to the byte.
        if (std::memcmp(&expected.Pixels[static_cast<std::size_t>(y) * rowBytes],
                        &written[static_cast<std::size_t>(y) * rowBytes], rowBytes) == 0)
            continue;
        for (std::int32_t x = 0; x < w; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
            if (Close(&expected.Pixels[at], &written[at])) continue;
            if (std::any_of(skipped.begin(), skipped.end(), [&](const PixelBox& b) {
                    return x >= b.X0 && x < b.X1 && y >= b.Y0 && y < b.Y1;
                }))
                continue;
            // Both directions are needed: a line that went missing stands out in the expected
            // render against the written one, and a new line in the written render against the
            // expected one.
            if (!OutsideAround(expected.Pixels, written, w, h, x, y) &&
                !OutsideAround(written, expected.Pixels, w, h, x, y))
                continue;
            if (changed.empty()) changed.assign(static_cast<std::size_t>(w) * h, 0);
            changed[static_cast<std::size_t>(y) * w + x] = 1;
            any = true;
        }
    }
    if (!any) return {};
    // One row and one column more than the picture, filled with 0, so that ChangedIn can read the
    // entries above and to the left of a box that starts at 0.
    std::vector<std::int32_t> sums(static_cast<std::size_t>(w + 1) * (h + 1), 0);
    for (std::int32_t y = 0; y < h; ++y) {
        std::int32_t row = 0;
        for (std::int32_t x = 0; x < w; ++x) {
            row += changed[static_cast<std::size_t>(y) * w + x];
            sums[static_cast<std::size_t>(y + 1) * (w + 1) + x + 1] =
                sums[static_cast<std::size_t>(y) * (w + 1) + x + 1] + row;
        }
    }
    return sums;
}

// Counts the changed pixels of a box with four reads, whatever its size: the sum up to the lower
// right corner, less the parts to the left and above, plus the corner taken off twice. If (1, 1)
// is the one changed pixel, the box from 1 to 2 gives 1 - 0 - 0 + 0 = 1. The box must lie within
// the picture and the table must not be empty.
std::int32_t ChangedIn(const std::vector<std::int32_t>& sums, std::int32_t width, const PixelBox& b) {
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return sums[static_cast<std::size_t>(y) * (width + 1) + x];
    };
    return at(b.X1, b.Y1) - at(b.X0, b.Y1) - at(b.X1, b.Y0) + at(b.X0, b.Y0);
}

// The colours as PDFium renders them, in RGB, which its content writer keeps (it writes no other colour
// space and would paint such colours black).
void KeepColoursAsRendered(PageObjectHandle object) {
    // Reading a colour and setting it again looks idle, but the setter stores it as plain RGB.
    // When the read fails, the colour is left alone.
    unsigned r = 0, g = 0, b = 0, a = 0;
    if (Pdfium::FPDFPageObj_GetFillColor(object, &r, &g, &b, &a))
        Pdfium::FPDFPageObj_SetFillColor(object, r, g, b, a);
    if (Pdfium::FPDFPageObj_GetStrokeColor(object, &r, &g, &b, &a))
        Pdfium::FPDFPageObj_SetStrokeColor(object, r, g, b, a);
}

}  // namespace

// Compares exact types, so a class derived from one of these three would not count as a redaction.
bool PdfDocument::IsRedaction(const PdfPageEdit* edit) {
    if (edit == nullptr) return false;
    const std::type_info& type = typeid(*edit);
    return type == typeid(PdfRedactEdit) || type == typeid(PdfApplyRedactionsEdit) ||
           type == typeid(PdfRemoveHiddenEdit);
}

// Moves the decisions out to the caller and marks the plans as no longer waiting. The fills are
// copied back into each plan, because CompareRedactedPages still needs them once the file is
// written.
std::map<std::int32_t, PdfPageRedaction> PdfDocument::TakePageRedactions() {
    std::map<std::int32_t, PdfPageRedaction> taken;
    for (auto& [index, plan] : state_->Redactions) {
        PdfPageRedaction& decisions = taken[index] = std::move(plan.Decisions);
        plan.Decisions = {};
        plan.Decisions.Fills = decisions.Fills;
        plan.Waiting = false;
    }
    return taken;
}

// Opens the written bytes as a second document and compares its redacted pages with the document
// in memory. The plans are cleared after the comparison has passed; a failure throws and leaves
// them in place. PDFium reads the copy from the caller's bytes, which must stay valid during the
// call.
void PdfDocument::CheckRedactedPages(std::span<const std::uint8_t> written) {
    const DocumentHandle document = state_->Handle();
    if (state_->Redactions.empty()) return;
    SyncLock lock(Pdfium::Sync());
    const std::optional<std::string>& password = state_->Password;
    ScopedDocument copy(Pdfium::FPDF_LoadMemDocument64(written.data(), written.size(),
                                                       password ? password->c_str() : nullptr));
    if (!copy) NotApplied();
    CompareRedactedPages(document, copy.Get(), state_->Redactions);
    state_->Redactions.clear();
}

// Rectangles that merely share an edge do not intersect: 0 to 10 and 10 to 20 are apart. An object
// that ends exactly where an area begins is thus not touched.
bool Intersects(const PdfRect& a, const PdfRect& b) {
    return a.Left < b.Right && a.Right > b.Left && a.Bottom < b.Top && a.Top > b.Bottom;
}

// Here equal edges do count, so an object exactly as large as an area is taken as wholly covered.
bool Contains(const PdfRect& a, const PdfRect& b) {
    return a.Left <= b.Left && a.Right >= b.Right && a.Bottom <= b.Bottom && a.Top >= b.Top;
}

// Inverts x' = A x + C y + E and y' = B x + D y + F: a matrix that doubles and shifts by 10 gives
// one that halves and shifts by -5. The test is a negation, so a determinant that is not a number
// fails too. An object flattened to a line cannot be inverted and throws.
Matrix Invert(const Matrix& m) {
    const double a = m.A, b = m.B, c = m.C, d = m.D, e = m.E, f = m.F;
    const double det = a * d - b * c;
    if (!(std::fabs(det) >= 1e-12))
        throw PdfException(PdfError::InvalidFormat, "A page object cannot be measured.");
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    const double ie = -(ia * e + ic * f), iff = -(id * f + ib * e);
    return {static_cast<float>(ia), static_cast<float>(ib), static_cast<float>(ic),
            static_cast<float>(id), static_cast<float>(ie), static_cast<float>(iff)};
}

// Unlike PaintRgb, this cuts the box to the buffer itself. Pixels are visited in rising order, so
// the first one past the end finishes the work.
void Paint(std::span<std::uint8_t> buffer, std::int32_t width, const PixelBox& box, std::uint32_t colour) {
    const auto blue = static_cast<std::uint8_t>(colour & 0xFF);
    const auto green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    const auto red = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    const auto w = static_cast<std::size_t>(width);
    for (std::int32_t y = std::max(box.Y0, 0); y < box.Y1; ++y) {
        for (std::int32_t x = std::max(box.X0, 0); x < std::min(box.X1, width); ++x) {
            const std::size_t at = (static_cast<std::size_t>(x) + w * static_cast<std::size_t>(y)) * 4;
            if (at + 4 > buffer.size()) return;
            buffer[at] = blue;
            buffer[at + 1] = green;
            buffer[at + 2] = red;
            buffer[at + 3] = 255;
        }
    }
}

// Maps a page-space rectangle to the pixels it touches, widened by the margin. Display heights run
// upwards and pixel rows downwards: on an unrotated page with a display height of 800 and a scale
// of 2, heights 700 to 750 become rows 100 to 200, or 99 to 201 with a margin of 1. A rectangle
// beside the page gives an empty box, which has to be ruled out before anything is cut from it.
PixelBox PixelRect(std::int32_t width, std::int32_t height, std::int32_t margin, PixelScale scale,
                   double displayHeight, const Matrix& toDisplay, const PdfRect& rect) {
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    for (const auto& [px, py] : {std::pair{rect.Left, rect.Bottom}, std::pair{rect.Left, rect.Top},
                                 std::pair{rect.Right, rect.Bottom}, std::pair{rect.Right, rect.Top}}) {
        const auto [x, y] = Map(px, py, toDisplay);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Starting edges round down and ending edges up, so a pixel touched in part belongs to the
    // box.
    PixelBox box{
        Shift(FloorInt(minX * scale.X), -margin), Shift(FloorInt((displayHeight - maxY) * scale.Y), -margin),
        Shift(CeilInt(maxX * scale.X), margin), Shift(CeilInt((displayHeight - minY) * scale.Y), margin)};
    box.X0 = std::clamp(box.X0, 0, width), box.X1 = std::clamp(box.X1, 0, width);
    box.Y0 = std::clamp(box.Y0, 0, height), box.Y1 = std::clamp(box.Y1, 0, height);
    return box;
}

// Copies the box out of the render row by row and places it where it came from. The box must hold
// at least one pixel and lie within the buffer, because the copy has no tests of its own.
void InsertPicture(DocumentHandle document, PageHandle page, std::span<const std::uint8_t> buffer,
                   std::int32_t width, const PixelBox& box, PixelScale scale, double displayHeight,
                   const Matrix& toPage) {
    const auto cols = static_cast<std::size_t>(box.X1 - box.X0);
    const auto rows = static_cast<std::size_t>(box.Y1 - box.Y0);
    std::vector<std::uint8_t> part(cols * rows * 4);
    for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t from =
            ((static_cast<std::size_t>(box.Y0) + row) * static_cast<std::size_t>(width) + box.X0) * 4;
        std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(from), cols * 4,
                    part.begin() + static_cast<std::ptrdiff_t>(row * cols * 4));
    }
    ScopedPageObject image(Pdfium::FPDFPageObj_NewImageObj(document));
    if (!image) NotApplied();
    {
        ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(static_cast<int>(cols), static_cast<int>(rows),
                                                        BitmapBgra, part.data(), static_cast<int>(cols * 4)));
        if (!bitmap || !Pdfium::FPDFImageObj_SetBitmap(nullptr, 0, image.Get(), bitmap.Get())) NotApplied();
    }
    // Undoes the scale and the flip of PixelRect: with a scale of 2, a display height of 800 and a
    // box ending at row 200, the picture's lower edge is at 800 - 100 = 700.
    Pdfium::FPDFImageObj_SetMatrix(image.Get(), cols / scale.X, 0, 0, rows / scale.Y, box.X0 / scale.X,
                                   displayHeight - box.Y1 / scale.Y);
    Pdfium::FPDFPageObj_Transform(image.Get(), toPage.A, toPage.B, toPage.C, toPage.D, toPage.E, toPage.F);
    // The page takes ownership of the object, so the scoped handle gives it up in the same step.
    Pdfium::FPDFPage_InsertObject(page, image.Release());
}

namespace {

// Where a render for the check would put the page's pixels, without rendering it.
PageRender CheckGeometry(PageHandle page) {
    const PdfRect box = VisibleBox(page);
    const int turns = ((Pdfium::FPDFPage_GetRotation(page) % 4) + 4) % 4;
    PageRender render;
    render.ToPage = DisplayToPage(turns, box);
    render.ToDisplay = Invert(render.ToPage);
    const double wd = turns % 2 == 1 ? box.Height() : box.Width();
    render.DisplayHeight = turns % 2 == 1 ? box.Width() : box.Height();
    const double hd = render.DisplayHeight;
    double scale = PdfDocument::RedactScale;
    const auto budget = static_cast<double>(PdfDocument::MaxRenderPixels);
    // A page over the pixel budget gets the scale at which width times height comes to about the
    // budget. With a budget of 1,000,000 pixels, a page of 2000 by 500 would be drawn at scale 1.
    if ((scale * wd) * hd * scale > budget) scale = std::sqrt(budget / (wd * hd));
    // Rounded up to whole pixels, and at least 1. A width of 100.3 at scale 2 gives 201 pixels, so
    // the real scale across is 201 / 100.3, slightly over 2.
    render.Width = std::max(1, CeilInt(wd * scale));
    render.Height = std::max(1, CeilInt(hd * scale));
    // The library stretches the page over the whole bitmap: pictures cut from it go back at its own scale.
    render.Scale = {wd > 0 ? render.Width / wd : scale, hd > 0 ? render.Height / hd : scale};
    return render;
}

}  // namespace

PageRender RenderForCheck(PageHandle page) {
    PageRender render = CheckGeometry(page);
    RenderPage(page, render.Width, render.Height, render.Pixels);
    return render;
}

// Writes the page's objects as content and checks the outcome in up to three rounds. After the
// first comparison, objects in changed places get RGB colours; after the second, those still
// affected are replaced by pictures from the expected render; the third must match, or the edit
// fails. A comparison without differences returns at once.
void WriteContentAsRendered(DocumentHandle document, PageHandle page, std::int32_t pageIndex,
                            const PageRender& expected, std::span<const PdfRect> skipped,
                            const std::string& failure, const std::string& notWritten) {
    std::vector<PixelBox> skip;
    for (const PdfRect& area : skipped)
        skip.push_back(PixelRect(expected.Width, expected.Height, 2, expected.Scale, expected.DisplayHeight,
                                 expected.ToDisplay, area));
    const PdfRect box = VisibleBox(page);
    for (int round = 0;; ++round) {
        if (!Pdfium::FPDFPage_GenerateContent(page)) throw PdfException(PdfError::Unknown, notWritten);
        std::vector<std::uint8_t> written;
        {
            // The page is loaded afresh, so the render shows what the written content says and not
            // what the objects in memory hold.
            ScopedPage reread(Pdfium::FPDF_LoadPage(document, pageIndex));
            if (!reread) throw PdfException(PdfError::Unknown, notWritten);
            RenderPage(reread.Get(), expected.Width, expected.Height, written);
        }
        const std::vector<std::int32_t> changed = ChangedPixels(expected, written, skip);
        if (changed.empty()) return;
        // Gathered first and changed afterwards, since removing and inserting objects would
        // disturb the indexes of the loop. Position alone decides: an object whose box holds a
        // changed pixel counts, even if its neighbour caused the change.
        std::vector<PageObjectHandle> culprits;
        std::vector<PdfRect> culpritBounds;
        for (int i = Pdfium::FPDFPage_CountObjects(page) - 1; i >= 0; --i) {
            PageObjectHandle object = Pdfium::FPDFPage_GetObject(page, i);
            PdfRect bounds;
            if (object == nullptr || !Bounds(object, bounds)) continue;
            const PixelBox p = PixelRect(expected.Width, expected.Height, 1, expected.Scale,
                                         expected.DisplayHeight, expected.ToDisplay, bounds);
            if (p.X0 < p.X1 && p.Y0 < p.Y1 && ChangedIn(changed, expected.Width, p) > 0) {
                culprits.push_back(object);
                culpritBounds.push_back(bounds);
            }
        }
        if (round == 2 || culprits.empty()) throw PdfException(PdfError::Unknown, failure);
        for (std::size_t k = 0; k < culprits.size(); ++k) {
            if (round == 0) {
                KeepColoursAsRendered(culprits[k]);
                continue;
            }
            // Removing an object hands it back to the caller, who must destroy it. The picture
            // that replaces it goes on top of the page, so the stacking order can change; the next
            // round's comparison catches that where it shows.
            if (!Pdfium::FPDFPage_RemoveObject(page, culprits[k])) NotApplied();
            Pdfium::FPDFPageObj_Destroy(culprits[k]);
            InsertPictureOf(document, page, expected, Clip(culpritBounds[k], box));
        }
    }
}

// Decodes the picture, paints over the pixels under the areas and returns the new samples; the
// page itself is not changed here. No value means that the picture cannot be handled this way, and
// Decide then removes it like other objects. The page rectangles of the painted pixels are added
// to changing.
std::optional<PdfPaintedPicture> PaintPicture(PageHandle page, PageObjectHandle image,
                                              std::span<const std::pair<PdfRect, std::uint32_t>> areas,
                                              std::vector<PdfRect>& changing) {
    Matrix matrix{};
    if (!Pdfium::FPDFPageObj_GetMatrix(image, &matrix)) return std::nullopt;
    // The size is read before anything is decoded, so a huge picture never is.
    unsigned int pixelWidth = 0, pixelHeight = 0;
    if (!Pdfium::FPDFImageObj_GetImagePixelSize(image, &pixelWidth, &pixelHeight) || pixelWidth == 0 ||
        pixelHeight == 0 ||
        static_cast<std::int64_t>(pixelWidth) * pixelHeight > PdfDocument::MaxRenderPixels)
        return std::nullopt;
    ImageMetadata metadata{};
    // A one-bit image without a known colour space is taken for a stencil mask, which has no
    // colours of its own and just says where paint goes.
    const bool mask = Pdfium::FPDFImageObj_GetImageMetadata(image, page, &metadata) &&
                      metadata.Colorspace == ColorspaceUnknown && metadata.BitsPerPixel == 1;
    const auto w = static_cast<std::int32_t>(pixelWidth), h = static_cast<std::int32_t>(pixelHeight);
    std::vector<std::uint8_t> pixels;
    {
        ScopedBitmap bitmap(Pdfium::FPDFImageObj_GetBitmap(image));
        if (!bitmap || Pdfium::FPDFBitmap_GetWidth(bitmap.Get()) != w ||
            Pdfium::FPDFBitmap_GetHeight(bitmap.Get()) != h)
            return std::nullopt;
        pixels = ToBgra(bitmap.Get(), w, h);
    }
    if (pixels.empty()) return std::nullopt;
    PdfPaintedPicture painted;
    painted.Width = w;
    painted.Height = h;
    painted.Stencil = mask;
    painted.Samples = mask ? MaskBits(pixels, w, h) : RgbSamples(pixels);
    if (!mask) {
        bool transparent = false;
        // One pixel that is not fully opaque is enough to keep an opacity channel; otherwise it
        // stays empty.
        for (std::size_t at = 3; at < pixels.size() && !transparent; at += 4) transparent = pixels[at] != 255;
        if (transparent) {
            painted.Opacity.resize(pixels.size() / 4);
            for (std::size_t i = 0; i < painted.Opacity.size(); ++i) painted.Opacity[i] = pixels[i * 4 + 3];
        }
    }
    // The inverse leads from the page to the unit square that an image fills, where v runs
    // upwards.
    const Matrix inverse = Invert(matrix);
    for (const auto& [area, fill] : areas) {
        double minU = std::numeric_limits<double>::infinity(), maxU = -minU, minV = minU, maxV = -minU;
        for (const auto& [px, py] : {std::pair{area.Left, area.Bottom}, std::pair{area.Left, area.Top},
                                     std::pair{area.Right, area.Bottom}, std::pair{area.Right, area.Top}}) {
            const auto [u, v] = Map(px, py, inverse);
            minU = std::min(minU, u), maxU = std::max(maxU, u);
            minV = std::min(minV, v), maxV = std::max(maxV, v);
        }
        // Rows count from the top, hence 1 - maxV for the first. For 100 by 50 pixels drawn 200 by
        // 100 units at the origin, an area from x 50 to 100 and y 0 to 50 gives columns 25 to 50
        // and rows 25 to 50. The margin makes that 24 to 51, and the clamp ends the rows at 50.
        PixelBox box{Shift(FloorInt(minU * w), -1), Shift(FloorInt(h * (1 - maxV)), -1),
                     Shift(CeilInt(maxU * w), 1), Shift(CeilInt((1 - minV) * h), 1)};
        box.X0 = std::clamp(box.X0, 0, w), box.X1 = std::clamp(box.X1, 0, w);
        box.Y0 = std::clamp(box.Y0, 0, h), box.Y1 = std::clamp(box.Y1, 0, h);
        // The area does not reach the picture itself, though it may have met the bounding box, as
        // can happen when the picture is rotated.
        if (box.X0 >= box.X1 || box.Y0 >= box.Y1) continue;
        if (mask) {
            ClearMask(painted.Samples, w, box);
        } else {
            PaintRgb(painted.Samples, w, box, fill);
            // Painted pixels become opaque, or the page would show through the fill.
            if (!painted.Opacity.empty())
                for (std::int32_t y = box.Y0; y < box.Y1; ++y)
                    std::fill_n(painted.Opacity.begin() + static_cast<std::ptrdiff_t>(y) * w + box.X0,
                                box.X1 - box.X0, std::uint8_t{255});
        }
        const PdfPictureRegion region{static_cast<double>(box.X0) / w, static_cast<double>(box.Y0) / h,
                                      static_cast<double>(box.X1) / w, static_cast<double>(box.Y1) / h};
        painted.Painted.push_back(region);
        // Leads back to the unit square, with v upwards, and from there to the page. The box was
        // rounded outwards, so the painted part reaches a little beyond the area, and
        // CompareRedactedPages must not take that rim for damage.
        const PdfRect unit{region.X0, 1 - region.Y1, region.X1, 1 - region.Y0};
        PdfRect covered{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        for (const auto& [u, v] : {std::pair{unit.Left, unit.Bottom}, std::pair{unit.Left, unit.Top},
                                   std::pair{unit.Right, unit.Bottom}, std::pair{unit.Right, unit.Top}}) {
            const auto [x, y] = Map(u, v, matrix);
            covered = {std::min(covered.Left, x), std::min(covered.Bottom, y), std::max(covered.Right, x),
                       std::max(covered.Top, y)};
        }
        changing.push_back(covered);
    }
    return painted;
}

// Runs from the last annotation to the first, so a removal does not shift those still to come. An
// annotation that is hit gets its mark while its handle is open, and the handle is closed before
// RemoveAnnot.
void RemoveAnnotationsOver(PageHandle page, std::span<const PdfRect> areas) {
    for (int i = Pdfium::FPDFPage_GetAnnotCount(page) - 1; i >= 0; --i) {
        // Removing an annotation takes its popup along, which may have stood at a higher index.
        if (i >= Pdfium::FPDFPage_GetAnnotCount(page)) continue;
        bool hit = false;
        {
            ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page, i));
            if (!annotation) continue;
            RectF rect{};
            if (!Pdfium::FPDFAnnot_GetRect(annotation.Get(), &rect)) continue;
            hit = HitsAny(Normalised(rect), areas);
            if (hit) MarkRemoved(annotation.Get());
        }
        if (hit) RemoveAnnot(page, i);
    }
}

namespace {

// The number the page's tagging gave the operation that drew the object; none for an object drawn by
// content that was not tagged.
std::optional<std::int32_t> OperationNumber(PageObjectHandle object) {
    static const std::u16string tag(PdfPageRedaction::OperationTag.begin(),
                                    PdfPageRedaction::OperationTag.end());
    const int count = Pdfium::FPDFPageObj_CountMarks(object);
    for (int i = count - 1; i >= 0; --i) {
        ObjectMarkHandle mark = Pdfium::FPDFPageObj_GetMark(object, static_cast<unsigned long>(i));
        if (mark == nullptr) continue;
        char16_t name[64] = {};
        unsigned long needed = 0;
        // The size is in bytes, 128 for these 64 units; a name that does not fit is passed over.
        if (!Pdfium::FPDFPageObjMark_GetName(mark, name, sizeof name, &needed) || needed > sizeof name ||
            std::u16string(name) != tag)
            continue;
        int number = -1;
        if (Pdfium::FPDFPageObjMark_GetParamIntValue(mark, "N", &number) && number >= 0) return number;
    }
    return std::nullopt;
}

// The object alone as the page shows it, over a transparent ground, in a page-space rectangle (one pixel
// wider on every side) at the check's scale, with nothing under the areas: the picture that brings back what
// it showed outside them. The other objects must be inactive. None for a rectangle that covers no pixel.
std::optional<PdfPlacedPicture> Alone(PageHandle page, const PageRender& geometry, const PdfRect& rect,
                                      std::span<const PdfRedactionFill> fills) {
    if (!(rect.Width() > 0) || !(rect.Height() > 0)) return std::nullopt;
    const auto pixels = [&](const PdfRect& r, std::int32_t margin) {
        return PixelRect(geometry.Width, geometry.Height, margin, geometry.Scale, geometry.DisplayHeight,
                         geometry.ToDisplay, r);
    };
    const PixelBox p = pixels(rect, 1);
    if (p.X0 >= p.X1 || p.Y0 >= p.Y1) return std::nullopt;
    const std::int32_t cols = p.X1 - p.X0, rows = p.Y1 - p.Y0;
    std::vector<std::uint8_t> bgra;
    try {
        bgra.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows) * 4, 0);
    } catch (const std::bad_alloc&) {
        NotApplied();
    }
    {
        // The buffer starts as zeros, which is transparent, and is not filled with white as in
        // RenderPage. The alpha that the render leaves becomes the picture's opacity.
        ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(cols, rows, BitmapBgra, bgra.data(), cols * 4));
        if (!bitmap) NotApplied();
        // The whole page is laid out at the check's size and moved by the box's corner, so the
        // cut-out falls on the same pixel grid as the render used for the comparison.
        Pdfium::FPDF_RenderPageBitmap(bitmap.Get(), page, -p.X0, -p.Y0, geometry.Width, geometry.Height, 0,
                                      0);
    }
    // Clears the overlap of fill and box, with coordinates counted from the box's corner. The
    // margin of 1 also takes the pixels along the edge, where covered content may show through
    // antialiasing.
    for (const PdfRedactionFill& fill : fills) {
        const PixelBox f = pixels(fill.Area, 1);
        for (std::int32_t y = std::max(f.Y0, p.Y0); y < std::min(f.Y1, p.Y1); ++y)
            for (std::int32_t x = std::max(f.X0, p.X0); x < std::min(f.X1, p.X1); ++x)
                std::fill_n(bgra.begin() + ((static_cast<std::ptrdiff_t>(y - p.Y0) * cols + (x - p.X0)) * 4),
                            4, std::uint8_t{0});
    }
    PdfPlacedPicture picture;
    picture.Width = cols;
    picture.Height = rows;
    picture.Rgb = RgbSamples(bgra);
    picture.Opacity.resize(bgra.size() / 4);
    bool opaque = true;
    for (std::size_t i = 0; i < picture.Opacity.size(); ++i) {
        picture.Opacity[i] = bgra[i * 4 + 3];
        opaque = opaque && picture.Opacity[i] == 255;
    }
    if (opaque) picture.Opacity.clear();
    // Its place in display space, then on the page.
    const Matrix& m = geometry.ToPage;
    const double a = cols / geometry.Scale.X, d = rows / geometry.Scale.Y;
    const double e = p.X0 / geometry.Scale.X, f = geometry.DisplayHeight - p.Y1 / geometry.Scale.Y;
    picture.Matrix[0] = a * m.A;
    picture.Matrix[1] = a * m.B;
    picture.Matrix[2] = d * m.C;
    picture.Matrix[3] = d * m.D;
    picture.Matrix[4] = e * m.A + f * m.C + m.E;
    picture.Matrix[5] = e * m.B + f * m.D + m.F;
    return picture;
}

// The rectangles a filled path of axis-aligned rectangles is made of, in page space; none for any other
// path, for one that is also stroked, and for several rectangles filled by the even-odd rule (whose overlaps
// are holes that rectangles cut apart would fill).
std::optional<std::vector<PdfRect>> FilledRectangles(PageObjectHandle path) {
    int fillMode = 0, stroke = 0;
    if (!Pdfium::FPDFPath_GetDrawMode(path, &fillMode, &stroke) || stroke != 0 || fillMode == 0)
        return std::nullopt;
    Matrix matrix{};
    if (!Pdfium::FPDFPageObj_GetMatrix(path, &matrix)) return std::nullopt;
    const int count = Pdfium::FPDFPath_CountSegments(path);
    std::vector<PdfRect> rectangles;
    std::vector<std::pair<double, double>> corners;
    // Ends one subpath. A fifth corner equal to the first is the explicit way back to the start
    // and is dropped. Four corners must then remain, with sides level or upright in page space to
    // within 0.001: a rectangle turned by 45 degrees is refused, one turned by 90 passes.
    const auto finish = [&]() {
        if (corners.size() == 5 && std::fabs(corners[4].first - corners[0].first) < 1e-3 &&
            std::fabs(corners[4].second - corners[0].second) < 1e-3)
            corners.pop_back();
        if (corners.size() != 4) return false;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& [x0, y0] = corners[i];
            const auto& [x1, y1] = corners[(i + 1) % 4];
            if (std::fabs(x0 - x1) > 1e-3 && std::fabs(y0 - y1) > 1e-3) return false;
        }
        PdfRect r{corners[0].first, corners[0].second, corners[0].first, corners[0].second};
        for (const auto& [x, y] : corners)
            r = {std::min(r.Left, x), std::min(r.Bottom, y), std::max(r.Right, x), std::max(r.Top, y)};
        rectangles.push_back(r);
        corners.clear();
        return true;
    };
    for (int i = 0; i < count; ++i) {
        PathSegmentHandle segment = Pdfium::FPDFPath_GetPathSegment(path, i);
        float x = 0, y = 0;
        if (segment == nullptr || !Pdfium::FPDFPathSegment_GetPoint(segment, &x, &y)) return std::nullopt;
        const int type = Pdfium::FPDFPathSegment_GetType(segment);
        // A new subpath ends the one before it, which a fill closes by itself even when the path
        // does not.
        if (type == SegmentMoveTo) {
            if (!corners.empty() && !finish()) return std::nullopt;
        } else if (type != SegmentLineTo || corners.empty()) {
            // Curves end up here, and so do lines without a starting point, such as one that
            // directly follows a closed subpath.
            return std::nullopt;
        }
        corners.push_back(Map(x, y, matrix));
        if (Pdfium::FPDFPathSegment_GetClose(segment) && !finish()) return std::nullopt;
    }
    if (!corners.empty() && !finish()) return std::nullopt;
    // Fill mode 1 is PDFium's number for the even-odd rule.
    if (rectangles.empty() || (fillMode == 1 && rectangles.size() > 1)) return std::nullopt;
    return rectangles;
}

// What is left of the rectangles outside the areas, as rectangles.
std::vector<PdfRect> Outside(std::vector<PdfRect> rectangles, std::span<const PdfRect> areas) {
    for (const PdfRect& area : areas) {
        std::vector<PdfRect> left;
        for (const PdfRect& r : rectangles) {
            if (!Intersects(r, area)) {
                left.push_back(r);
                continue;
            }
            const double bottom = std::max(r.Bottom, area.Bottom), top = std::min(r.Top, area.Top);
            // Up to four strips remain: below and above the area over the full width, and left and
            // right of it in between. A square from 0 to 100 with an area from 40 to 60 both ways
            // leaves two strips of 100 by 40 and two pieces of 40 by 20. Strips without a positive
            // size, from an area that reaches past the rectangle, are dropped.
            for (const PdfRect& part :
                 {PdfRect{r.Left, r.Bottom, r.Right, area.Bottom}, PdfRect{r.Left, area.Top, r.Right, r.Top},
                  PdfRect{r.Left, bottom, area.Left, top}, PdfRect{area.Right, bottom, r.Right, top}})
                if (part.Width() > 1e-6 && part.Height() > 1e-6) left.push_back(part);
        }
        rectangles = std::move(left);
    }
    return rectangles;
}

// An object without an operation number cannot be named in the decisions, so the redaction stops
// here and does not leave it behind in silence.
[[noreturn]] void Untold(std::int32_t pageIndex) {
    throw PdfException(PdfError::Unknown, "Page " + std::to_string(pageIndex + 1) +
                                              " could not be redacted: part of what the areas cover could "
                                              "not be found in the page's content.");
}

// What every area of the plan takes from the page, decided anew over all of them, so that a picture brought
// back for one area never shows what another covers.
void Decide(PageHandle page, std::int32_t pageIndex, RedactionPlan& plan,
            std::set<std::int32_t>& markedContent) {
    const PdfRect box = VisibleBox(page);
    std::vector<PdfRect> taken;
    PdfPageRedaction decisions;
    for (const auto& [area, fill] : plan.Areas) {
        taken.push_back(area);
        const PdfRect shown = Clip(area, box);
        // The area is taken whole but painted just where it is visible. The mask drops the alpha
        // byte from the colour.
        if (shown.Width() > MinAreaSide && shown.Height() > MinAreaSide)
            decisions.Fills.push_back({shown, fill & 0xFFFFFFu});
    }
    std::vector<PdfRect> changing;
    // Objects only partly under the areas, each to be drawn again alone.
    std::vector<std::pair<PageObjectHandle, std::int32_t>> partly;
    std::vector<PageObjectHandle> all;
    const int count = Pdfium::FPDFPage_CountObjects(page);
    for (int i = 0; i < count; ++i) {
        PageObjectHandle object = Pdfium::FPDFPage_GetObject(page, i);
        if (object != nullptr) all.push_back(object);
        PdfRect bounds;
        if (object == nullptr || !Bounds(object, bounds)) continue;
        const int type = Pdfium::FPDFPageObj_GetType(object);
        const std::optional<std::int32_t> number = OperationNumber(object);
        // Recorded before the test for a hit, so the origins of text that stays are known too.
        if (type == ObjText && number) {
            Matrix m{};
            if (Pdfium::FPDFPageObj_GetMatrix(object, &m)) decisions.TextOrigins[*number] = {m.E, m.F};
        }
        if (!HitsAny(bounds, taken)) continue;
        AddMarkedContent(object, markedContent);
        if (!number) Untold(pageIndex);
        // A picture that can be painted is kept with new samples. Otherwise it falls through and
        // is removed like the rest.
        if (type == ObjImage) {
            if (auto painted = PaintPicture(page, object, plan.Areas, changing)) {
                decisions.Painted.emplace(*number, std::move(*painted));
                continue;
            }
        }
        decisions.Removed.insert(*number);
        // An object inside one area leaves nothing to bring back. One that two areas cover
        // together goes on to the steps below, where the rectangles are cut or the fills are
        // cleared out of its picture.
        if (std::any_of(taken.begin(), taken.end(), [&](const PdfRect& a) { return Contains(a, bounds); }))
            continue;
        if (type == ObjPath) {
            // Rectangles can be cut exactly, so what remains of them is kept as rectangles and
            // needs no picture.
            if (auto rectangles = FilledRectangles(object)) {
                decisions.Trimmed.emplace(*number, Outside(std::move(*rectangles), taken));
                continue;
            }
        }
        partly.emplace_back(object, *number);
    }
    if (!partly.empty()) {
        const PageRender geometry = CheckGeometry(page);
        // The objects are switched off together and then switched on one at a time, so the render
        // in Alone shows one without its neighbours.
        for (PageObjectHandle object : all) Pdfium::FPDFPageObj_SetIsActive(object, 0);
        try {
            for (const auto& [object, number] : partly) {
                PdfRect bounds;
                Bounds(object, bounds);
                const PdfRect shown = Clip(bounds, box);
                Pdfium::FPDFPageObj_SetIsActive(object, 1);
                std::optional<PdfPlacedPicture> picture = Alone(page, geometry, shown, decisions.Fills);
                Pdfium::FPDFPageObj_SetIsActive(object, 0);
                if (!picture) continue;
                decisions.Replaced.emplace(number, std::move(*picture));
                // The picture shows what the object showed there, resampled when drawn.
                changing.push_back(shown);
            }
        } catch (...) {
            // The objects must be active again on this way out too, or the page would render blank
            // from then on.
            for (PageObjectHandle object : all) Pdfium::FPDFPageObj_SetIsActive(object, 1);
            throw;
        }
        for (PageObjectHandle object : all) Pdfium::FPDFPageObj_SetIsActive(object, 1);
    }
    // Stored as the last step, so an exception above leaves the plan's earlier decisions as they
    // were. TakePageRedactions clears Waiting again.
    plan.Decisions = std::move(decisions);
    plan.Changing = std::move(changing);
    plan.Waiting = true;
}

}  // namespace

// Returns false when no area is large enough to use, and throws when the redaction cannot be
// carried out. Annotations are removed from the page at once, while the decisions on page objects
// go into the plan for later. Areas add up over several calls, and Decide works through the whole
// list again.
bool Redact(PageHandle page, std::int32_t pageIndex, std::span<const PdfRect> areas, std::uint32_t fill,
            std::set<std::int32_t>& markedContent, RedactionPlan& plan) {
    const PdfRect box = VisibleBox(page);
    // What an area covers is redacted in page space, also outside the visible box (where search finds text
    // too); only the part inside the box is painted.
    std::vector<PdfRect> taken;
    for (const PdfRect& area : areas) {
        if (!Finite(area) || !(area.Width() > MinAreaSide) || !(area.Height() > MinAreaSide)) continue;
        taken.push_back(area);
    }
    if (taken.empty()) return false;
    // Must come first: annotations under an area count as something found, and the next step
    // removes them.
    RequireSomethingUnder(page, pageIndex, taken, box);
    RemoveAnnotationsOver(page, taken);
    for (const PdfRect& area : taken) plan.Areas.emplace_back(area, fill);
    Decide(page, pageIndex, plan, markedContent);
    return true;
}

// Collects the boxes of the program's redaction marks, removes the marks and redacts the boxes
// together. Returns false when there were no such marks or no usable area.
bool ApplyRedactionMarks(PageHandle page, std::int32_t pageIndex, std::uint32_t fill,
                         std::set<std::int32_t>& markedContent, RedactionPlan& plan) {
    std::vector<PdfRect> areas;
    std::vector<int> indexes;
    const int count = Pdfium::FPDFPage_GetAnnotCount(page);
    for (int i = 0; i < count; ++i) {
        ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page, i));
        if (!annotation) continue;
        const std::string stored = StoredMark(annotation.Get());
        if (stored.empty()) continue;
        const std::optional<PdfMark> mark = PdfMark::FromJson(stored);
        if (!mark || mark->Kind != PdfMarkKind::Redact) continue;
        RectF rect{};
        PdfRect area;
        // A rectangle the library cannot read comes back as nothing or as an empty box.
        if (Pdfium::FPDFAnnot_GetRect(annotation.Get(), &rect) && Finite(Normalised(rect)) &&
            Normalised(rect).Width() > 0 && Normalised(rect).Height() > 0) {
            area = Normalised(rect);
        } else {
            // The mark's own JSON keeps its box: removing the mark without redacting would report success
            // while the content stays.
            area = {std::min(mark->Left, mark->Right), std::min(mark->Bottom, mark->Top),
                    std::max(mark->Left, mark->Right), std::max(mark->Bottom, mark->Top)};
            if (!Finite(area)) NotApplied();
        }
        areas.push_back(area);
        indexes.push_back(i);
    }
    // Runs from the highest index down, such as 7, 5, 2, because removing a mark does not shift
    // those before it. The marks go before Redact runs, since a mark left in place would itself
    // count as something under its area in RequireSomethingUnder.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) RemoveAnnot(page, *it);
    return !areas.empty() && Redact(page, pageIndex, areas, fill, markedContent, plan);
}

namespace {

// The written page, as PDFium reads it, holds no text, drawing, form or shading under an area but the fills:
// whatever the content's bytes and PDFium's reading of them might disagree about, covered content never stays
// behind a fill. Pictures may lie there, painted.
void RequireNothingUnder(PageHandle page, std::int32_t index, const RedactionPlan& plan) {
    // What is written in decimals may overlap an area's edge by a little.
    std::vector<PdfRect> inner;
    for (const auto& [area, fill] : plan.Areas)
        inner.push_back({area.Left + 0.05, area.Bottom + 0.05, area.Right - 0.05, area.Top - 0.05});
    const auto isFill = [&](const PdfRect& bounds) {
        return std::any_of(plan.Decisions.Fills.begin(), plan.Decisions.Fills.end(),
                           [&](const PdfRedactionFill& f) {
                               return std::fabs(bounds.Left - f.Area.Left) < 0.01 &&
                                      std::fabs(bounds.Bottom - f.Area.Bottom) < 0.01 &&
                                      std::fabs(bounds.Right - f.Area.Right) < 0.01 &&
                                      std::fabs(bounds.Top - f.Area.Top) < 0.01;
                           });
    };
    const int count = Pdfium::FPDFPage_CountObjects(page);
    for (int i = 0; i < count; ++i) {
        PageObjectHandle object = Pdfium::FPDFPage_GetObject(page, i);
        PdfRect bounds;
        if (object == nullptr || !Bounds(object, bounds) || !HitsAny(bounds, inner)) continue;
        const int type = Pdfium::FPDFPageObj_GetType(object);
        if (type == ObjImage || (type == ObjPath && isFill(bounds))) continue;
        // Rectangles left by a fill that reached under an area lie around it, not under it.
        if (type == ObjPath) {
            // Tests the path's rectangles one by one, since the bounding box of several pieces
            // around an area covers the area too.
            const auto rectangles = FilledRectangles(object);
            if (rectangles && std::none_of(rectangles->begin(), rectangles->end(),
                                           [&](const PdfRect& r) { return HitsAny(r, inner); }))
                continue;
        }
        throw PdfException(PdfError::Unknown,
                           "Page " + std::to_string(index + 1) +
                               " could not be redacted: part of what an area covers would stay "
                               "in the file.");
    }
}

}  // namespace

// For each plan, renders the page of the document in memory, paints the fills over it and holds
// the written page against that. Content left under an area throws, and so do differences beyond
// the tolerance outside the skipped boxes.
void CompareRedactedPages(DocumentHandle document, DocumentHandle written,
                          const std::map<std::int32_t, RedactionPlan>& plans) {
    for (const auto& [index, plan] : plans) {
        const std::string failure = "Page " + std::to_string(index + 1) +
                                    " could not be redacted without changing the rest of the page.";
        PageRender expected;
        {
            ScopedPage page(Pdfium::FPDF_LoadPage(document, index));
            if (!page) NotApplied();
            expected = RenderForCheck(page.Get());
        }
        std::vector<PixelBox> skip;
        const auto pixels = [&](const PdfRect& rect, std::int32_t margin) {
            return PixelRect(expected.Width, expected.Height, margin, expected.Scale, expected.DisplayHeight,
                             expected.ToDisplay, rect);
        };
        // Painted 1 pixel wider and skipped 2 pixels wider, because the edges of a fill are
        // antialiased and may fall a pixel apart in the two renders.
        for (const PdfRedactionFill& fill : plan.Decisions.Fills) {
            Paint(expected.Pixels, expected.Width, pixels(fill.Area, 1), fill.Colour);
            skip.push_back(pixels(fill.Area, 2));
        }
        // These are the places of painted pictures and of objects brought back as pictures, where
        // resampling may change pixels.
        for (const PdfRect& rect : plan.Changing) skip.push_back(pixels(rect, 2));
        std::vector<std::uint8_t> result;
        {
            ScopedPage page(Pdfium::FPDF_LoadPage(written, index));
            if (!page) throw PdfException(PdfError::Unknown, failure);
            // Pixels cannot settle this: the fills hide what lies beneath them and their boxes are
            // skipped below, so the objects themselves are examined.
            RequireNothingUnder(page.Get(), index, plan);
            RenderPage(page.Get(), expected.Width, expected.Height, result);
        }
        if (!ChangedPixels(expected, result, skip).empty()) throw PdfException(PdfError::Unknown, failure);
    }
}

}  // namespace vantle::pdfengine
