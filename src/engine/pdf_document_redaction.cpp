// Redaction: whatever lies under an area is taken out of the page content, not covered. Objects that reach
// outside the areas come back as pictures of their visible parts, cut from one render of the page in which
// the areas were already painted; pictures under an area keep their object and get painted pixels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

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

constexpr double MinAreaSide = 0.01;

[[noreturn]] void NotApplied() {
    throw PdfException(PdfError::Unknown, "The redaction could not be applied.");
}

// Conversions that saturate at the 32-bit limits; not-a-number gives 0.
std::int32_t Saturate(double value) {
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
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(value) + by,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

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

void AddMarkedContent(PageObjectHandle object, std::set<std::int32_t>& markedContent) {
    const int id = Pdfium::FPDFPageObj_GetMarkedContentID(object);
    if (id >= 0) markedContent.insert(id);
}

}  // namespace

bool PdfDocument::IsRedaction(const PdfPageEdit* edit) {
    if (edit == nullptr) return false;
    const std::type_info& type = typeid(*edit);
    return type == typeid(PdfRedactEdit) || type == typeid(PdfApplyRedactionsEdit) ||
           type == typeid(PdfRemoveHiddenEdit);
}

bool Intersects(const PdfRect& a, const PdfRect& b) {
    return a.Left < b.Right && a.Right > b.Left && a.Bottom < b.Top && a.Top > b.Bottom;
}

bool Contains(const PdfRect& a, const PdfRect& b) {
    return a.Left <= b.Left && a.Right >= b.Right && a.Bottom <= b.Bottom && a.Top >= b.Top;
}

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

PixelBox PixelRect(std::int32_t width, std::int32_t height, std::int32_t margin, double scale,
                   double displayHeight, const Matrix& toDisplay, const PdfRect& rect) {
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    for (const auto& [px, py] : {std::pair{rect.Left, rect.Bottom}, std::pair{rect.Left, rect.Top},
                                 std::pair{rect.Right, rect.Bottom}, std::pair{rect.Right, rect.Top}}) {
        const auto [x, y] = Map(px, py, toDisplay);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    PixelBox box{
        Shift(FloorInt(minX * scale), -margin), Shift(FloorInt((displayHeight - maxY) * scale), -margin),
        Shift(CeilInt(maxX * scale), margin), Shift(CeilInt((displayHeight - minY) * scale), margin)};
    box.X0 = std::clamp(box.X0, 0, width), box.X1 = std::clamp(box.X1, 0, width);
    box.Y0 = std::clamp(box.Y0, 0, height), box.Y1 = std::clamp(box.Y1, 0, height);
    return box;
}

void InsertPicture(DocumentHandle document, PageHandle page, std::span<const std::uint8_t> buffer,
                   std::int32_t width, const PixelBox& box, double scale, double displayHeight,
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
    Pdfium::FPDFImageObj_SetMatrix(image.Get(), cols / scale, 0, 0, rows / scale, box.X0 / scale,
                                   displayHeight - box.Y1 / scale);
    Pdfium::FPDFPageObj_Transform(image.Get(), toPage.A, toPage.B, toPage.C, toPage.D, toPage.E, toPage.F);
    Pdfium::FPDFPage_InsertObject(page, image.Release());
}

bool TryPaintImage(PageObjectHandle image, std::span<const PdfRect> areas, std::uint32_t fill) {
    Matrix matrix{};
    if (!Pdfium::FPDFPageObj_GetMatrix(image, &matrix)) return false;
    // The size is read before anything is decoded, so a huge picture never is.
    unsigned int pixelWidth = 0, pixelHeight = 0;
    if (!Pdfium::FPDFImageObj_GetImagePixelSize(image, &pixelWidth, &pixelHeight) ||
        static_cast<std::int64_t>(pixelWidth) * pixelHeight > PdfDocument::MaxRenderPixels)
        return false;
    std::vector<std::uint8_t> pixels;
    std::int32_t w = 0, h = 0;
    {
        ScopedBitmap bitmap(Pdfium::FPDFImageObj_GetBitmap(image));
        if (!bitmap) return false;
        w = Pdfium::FPDFBitmap_GetWidth(bitmap.Get());
        h = Pdfium::FPDFBitmap_GetHeight(bitmap.Get());
        if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > PdfDocument::MaxRenderPixels) return false;
        pixels = ToBgra(bitmap.Get(), w, h);
    }
    if (pixels.empty()) return false;
    const Matrix inverse = Invert(matrix);
    for (const PdfRect& area : areas) {
        double minU = std::numeric_limits<double>::infinity(), maxU = -minU, minV = minU, maxV = -minU;
        for (const auto& [px, py] : {std::pair{area.Left, area.Bottom}, std::pair{area.Left, area.Top},
                                     std::pair{area.Right, area.Bottom}, std::pair{area.Right, area.Top}}) {
            const auto [u, v] = Map(px, py, inverse);
            minU = std::min(minU, u), maxU = std::max(maxU, u);
            minV = std::min(minV, v), maxV = std::max(maxV, v);
        }
        PixelBox box{Shift(FloorInt(minU * w), -1), Shift(FloorInt(h * (1 - maxV)), -1),
                     Shift(CeilInt(maxU * w), 1), Shift(CeilInt((1 - minV) * h), 1)};
        box.X0 = std::clamp(box.X0, 0, w), box.X1 = std::clamp(box.X1, 0, w);
        box.Y0 = std::clamp(box.Y0, 0, h), box.Y1 = std::clamp(box.Y1, 0, h);
        Paint(pixels, w, box, fill);
    }
    ScopedBitmap painted(Pdfium::FPDFBitmap_CreateEx(w, h, BitmapBgra, pixels.data(), w * 4));
    return painted && Pdfium::FPDFImageObj_SetBitmap(nullptr, 0, image, painted.Get());
}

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

bool Redact(DocumentHandle document, PageHandle page, std::span<const PdfRect> areas, std::uint32_t fill,
            std::set<std::int32_t>& markedContent) {
    const PdfRect box = VisibleBox(page);
    std::vector<PdfRect> clipped;
    for (const PdfRect& area : areas) {
        const PdfRect c = Clip(area, box);
        if (c.Width() > MinAreaSide && c.Height() > MinAreaSide) clipped.push_back(c);
    }
    if (clipped.empty()) return false;

    RemoveAnnotationsOver(page, clipped);
    const int turns = ((Pdfium::FPDFPage_GetRotation(page) % 4) + 4) % 4;
    const Matrix toPage = DisplayToPage(turns, box);
    const Matrix toDisplay = Invert(toPage);
    const double wd = turns % 2 == 1 ? box.Height() : box.Width();
    const double hd = turns % 2 == 1 ? box.Width() : box.Height();
    double scale = PdfDocument::RedactScale;
    const auto budget = static_cast<double>(PdfDocument::MaxRenderPixels);
    if ((scale * wd) * hd * scale > budget) scale = std::sqrt(budget / (wd * hd));
    const std::int32_t width = std::max(1, CeilInt(wd * scale));
    const std::int32_t height = std::max(1, CeilInt(hd * scale));

    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    } catch (const std::bad_alloc&) {
        NotApplied();
    }
    {
        ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(width, height, BitmapBgra, buffer.data(), width * 4));
        if (!bitmap) NotApplied();
        Pdfium::FPDFBitmap_FillRect(bitmap.Get(), 0, 0, width, height, 0xFFFFFFFFul);
        Pdfium::FPDF_RenderPageBitmap(bitmap.Get(), page, 0, 0, width, height, 0, 0);
    }
    for (const PdfRect& area : clipped)
        Paint(buffer, width, PixelRect(width, height, 1, scale, hd, toDisplay, area), fill);

    std::vector<PdfRect> recreate;
    for (int i = Pdfium::FPDFPage_CountObjects(page) - 1; i >= 0; --i) {
        PageObjectHandle object = Pdfium::FPDFPage_GetObject(page, i);
        float left = 0, bottom = 0, right = 0, top = 0;
        if (object == nullptr || !Pdfium::FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top))
            continue;
        const PdfRect bounds{left, bottom, right, top};
        const int type = Pdfium::FPDFPageObj_GetType(object);
        if (!HitsAny(bounds, clipped) && type != ObjShading) continue;
        AddMarkedContent(object, markedContent);
        if (type == ObjImage && TryPaintImage(object, clipped, fill)) continue;
        if (!Pdfium::FPDFPage_RemoveObject(page, object)) NotApplied();
        Pdfium::FPDFPageObj_Destroy(object);
        const bool covered = std::any_of(clipped.begin(), clipped.end(),
                                         [&](const PdfRect& a) { return Contains(a, bounds); });
        if (!covered) recreate.push_back(Clip(bounds, box));
    }
    for (const PdfRect& rect : recreate) {
        if (!(rect.Width() > 0) || !(rect.Height() > 0)) continue;
        const PixelBox p = PixelRect(width, height, 1, scale, hd, toDisplay, rect);
        if (p.X0 < p.X1 && p.Y0 < p.Y1) InsertPicture(document, page, buffer, width, p, scale, hd, toPage);
    }
    for (int i = Pdfium::FPDFPage_CountObjects(page) - 1; i >= 0; --i) {
        if (PageObjectHandle object = Pdfium::FPDFPage_GetObject(page, i))
            Pdfium::FPDFPageObj_Transform(object, 1, 0, 0, 1, 0, 0);
    }
    const unsigned red = (fill >> 16) & 0xFF, green = (fill >> 8) & 0xFF, blue = fill & 0xFF;
    for (const PdfRect& area : clipped) {
        ScopedPageObject rect(Pdfium::FPDFPageObj_CreateNewRect(
            static_cast<float>(area.Left), static_cast<float>(area.Bottom), static_cast<float>(area.Width()),
            static_cast<float>(area.Height())));
        if (!rect) NotApplied();
        Pdfium::FPDFPageObj_SetFillColor(rect.Get(), red, green, blue, 255);
        Pdfium::FPDFPath_SetDrawMode(rect.Get(), 1, false);
        Pdfium::FPDFPage_InsertObject(page, rect.Release());
    }
    if (!Pdfium::FPDFPage_GenerateContent(page)) NotApplied();
    return true;
}

bool ApplyRedactionMarks(DocumentHandle document, PageHandle page, std::uint32_t fill,
                         std::set<std::int32_t>& markedContent) {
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
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) RemoveAnnot(page, *it);
    return !areas.empty() && Redact(document, page, areas, fill, markedContent);
}

}  // namespace vantle::pdfengine
