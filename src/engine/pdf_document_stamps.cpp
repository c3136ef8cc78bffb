// Crop, resize, text stamps and added text: the handlers Apply calls with a loaded page while it holds the
// engine lock. Positions are given in display space and mapped to page space here.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "common/utf.h"
#include "engine/creation/text_pdf_writer.h"
#include "engine/internal/page_edits.h"
#include "engine/internal/page_space.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// A page's rotation, visible box and displayed size.
struct Shown {
    int Turns = 0;
    PdfRect Box;
    double Width = 0;
    double Height = 0;
    Matrix ToPage{};
};

Shown ShownPage(PageHandle page) {
    Shown shown;
    shown.Turns = ((Pdfium::FPDFPage_GetRotation(page) % 4) + 4) % 4;
    shown.Box = VisibleBox(page);
    const bool sideways = shown.Turns % 2 == 1;
    shown.Width = sideways ? shown.Box.Height() : shown.Box.Width();
    shown.Height = sideways ? shown.Box.Width() : shown.Box.Height();
    shown.ToPage = DisplayToPage(shown.Turns, shown.Box);
    return shown;
}

void Transform(PageObjectHandle object, const Matrix& m) {
    Pdfium::FPDFPageObj_Transform(object, m.A, m.B, m.C, m.D, m.E, m.F);
}

// Opacity 0..1 as an alpha byte; halves round to the even neighbour.
unsigned int AlphaOf(double opacity) {
    if (std::isnan(opacity)) return 0;
    return static_cast<unsigned int>(std::clamp(std::nearbyint(opacity * 255), 0.0, 255.0));
}

unsigned int Red(std::uint32_t argb) {
    return (argb >> 16) & 0xFF;
}
unsigned int Green(std::uint32_t argb) {
    return (argb >> 8) & 0xFF;
}
unsigned int Blue(std::uint32_t argb) {
    return argb & 0xFF;
}

bool IsSimple(char32_t c) {
    // The printable characters that the Windows-1252 code page puts at 0x80..0x9F.
    static constexpr std::u32string_view upper = U"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";
    return (c >= 32 && c <= 126) || (c >= 160 && c <= 255) || upper.find(c) != std::u32string_view::npos;
}

// Centres a stamp of size tw x th (after `toCentre` moved its box's centre to the origin) at its position,
// turns it, maps it to page space and makes it part of the page content.
void PlaceStamp(PageHandle page, ScopedPageObject& object, const PdfTextStampEdit& edit, double tw, double th,
                double shiftX, double shiftY) {
    const Shown shown = ShownPage(page);
    const double w = shown.Width, h = shown.Height, m = edit.Margin;
    double cx = w / 2, cy = m + th / 2;
    switch (edit.Position) {
        case StampPosition::TopLeft:
            cx = tw / 2 + m, cy = h - m - th / 2;
            break;
        case StampPosition::TopCenter:
            cx = w / 2, cy = h - m - th / 2;
            break;
        case StampPosition::TopRight:
            cx = w - m - tw / 2, cy = h - m - th / 2;
            break;
        case StampPosition::Center:
            cx = w / 2, cy = h / 2;
            break;
        case StampPosition::BottomLeft:
            cx = tw / 2 + m, cy = m + th / 2;
            break;
        case StampPosition::BottomRight:
            cx = w - m - tw / 2, cy = m + th / 2;
            break;
        default:  // BottomCenter, and any value outside the enumeration
            break;
    }
    const double theta = edit.Rotation * std::numbers::pi / 180;
    Pdfium::FPDFPageObj_Transform(object.Get(), 1, 0, 0, 1, shiftX, shiftY);
    Pdfium::FPDFPageObj_Transform(object.Get(), std::cos(theta), std::sin(theta), -std::sin(theta),
                                  std::cos(theta), cx, cy);
    Transform(object.Get(), shown.ToPage);
    Pdfium::FPDFPage_InsertObject(page, object.Get());
    object.Release();
    if (!Pdfium::FPDFPage_GenerateContent(page))
        throw PdfException(PdfError::Unknown, "The stamp could not be added.");
}

}  // namespace

bool IsStampable(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // An invalid byte decodes as U+FFFD, which is outside the set.
        if (!IsSimple(NextCodePoint(text, at))) return false;
    }
    return true;
}

std::optional<PdfRect> ContentBounds(PageHandle page, double width, double height) {
    // One pixel per point, lowered for a page so large (or a box so hostile) that the render would pass the
    // engine's pixel limit; the bounds are mapped back from whatever size was rendered.
    const double limit = static_cast<double>(PdfDocument::MaxRenderPixels);
    // A side that is not a number counts as one pixel, an endless one as the limit.
    const auto pixels = [&](double points) { return points >= 1 ? std::min(std::ceil(points), limit) : 1.0; };
    double columns = pixels(width);
    double rows = pixels(height);
    if (columns * rows > limit) {
        const double scale = std::sqrt(limit / (columns * rows));
        columns = std::clamp(std::floor(columns * scale), 1.0, limit);
        rows = std::clamp(std::floor(rows * scale), 1.0, limit);
        columns = std::min(columns, std::floor(limit / rows));
    }
    const int W = static_cast<int>(columns);
    const int H = static_cast<int>(rows);
    const std::size_t stride = static_cast<std::size_t>(W) * 4;
    std::vector<std::uint8_t> buffer(stride * static_cast<std::size_t>(H));
    {
        ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(W, H, BitmapBgra, buffer.data(), W * 4));
        if (!bitmap) throw PdfException(PdfError::Unknown, "Could not create the page bitmap.");
        Pdfium::FPDFBitmap_FillRect(bitmap.Get(), 0, 0, W, H, 0xFFFFFFFFul);
        Pdfium::FPDF_RenderPageBitmap(bitmap.Get(), page, 0, 0, W, H, 0, RenderAnnotations);
    }
    const auto isContent = [](const std::uint8_t* pixel) {
        return pixel[0] < 245 || pixel[1] < 245 || pixel[2] < 245;
    };
    int minColumn = W, maxColumn = -1, minRow = H, maxRow = -1;
    for (int row = 0; row < H; ++row) {
        const std::uint8_t* line = buffer.data() + stride * static_cast<std::size_t>(row);
        int first = 0;
        while (first < W && !isContent(line + static_cast<std::size_t>(first) * 4)) ++first;
        if (first == W) continue;
        int last = W - 1;
        while (last > first && !isContent(line + static_cast<std::size_t>(last) * 4)) --last;
        minColumn = std::min(minColumn, first);
        maxColumn = std::max(maxColumn, last);
        minRow = std::min(minRow, row);
        maxRow = row;
    }
    if (maxRow < 0) return std::nullopt;
    const double xScale = width / W, yScale = height / H;
    return PdfRect{minColumn * xScale, height - (maxRow + 1) * yScale, (maxColumn + 1) * xScale,
                   height - minRow * yScale};
}

void Crop(PageHandle page, std::int32_t pageIndex, const PdfCropEdit& edit) {
    const Shown shown = ShownPage(page);
    const double w = shown.Width, h = shown.Height;
    double x0 = edit.Left, y0 = edit.Bottom, x1 = w - edit.Right, y1 = h - edit.Top;
    if (edit.Auto) {
        const std::optional<PdfRect> bounds = ContentBounds(page, w, h);
        if (!bounds) return;  // a blank page stays as it is
        x0 = bounds->Left - edit.Padding;
        y0 = bounds->Bottom - edit.Padding;
        x1 = bounds->Right + edit.Padding;
        y1 = bounds->Top + edit.Padding;
    }
    x0 = std::clamp(x0, 0.0, w);
    x1 = std::clamp(x1, 0.0, w);
    y0 = std::clamp(y0, 0.0, h);
    y1 = std::clamp(y1, 0.0, h);
    // Written so that a margin that is not a number is refused too, rather than set as the crop box.
    if (!(x1 - x0 >= 18) || !(y1 - y0 >= 18)) {
        throw PdfException(PdfError::Unknown, "The crop would leave almost nothing of page " +
                                                  std::to_string(static_cast<std::int64_t>(pageIndex) + 1) +
                                                  ".");
    }
    const PdfRect box = MapRect({x0, y0, x1, y1}, shown.ToPage);
    Pdfium::FPDFPage_SetCropBox(page, static_cast<float>(box.Left), static_cast<float>(box.Bottom),
                                static_cast<float>(box.Right), static_cast<float>(box.Top));
}

void Resize(PageHandle page, const PdfResizeEdit& edit) {
    const PdfRect box = VisibleBox(page);
    const int turns = ((Pdfium::FPDFPage_GetRotation(page) % 4) + 4) % 4;
    const double targetWidth = turns % 2 == 1 ? edit.Height : edit.Width;
    const double targetHeight = turns % 2 == 1 ? edit.Width : edit.Height;
    const double scale = std::min(targetWidth / box.Width(), targetHeight / box.Height());
    // An empty visible box or a size that is no size has no scale to keep the content by.
    if (!(scale > 0) || !std::isfinite(scale))
        throw PdfException(PdfError::Unknown, "The page could not be resized.");
    const Matrix matrix{static_cast<float>(scale),
                        0,
                        0,
                        static_cast<float>(scale),
                        static_cast<float>((targetWidth - box.Width() * scale) * 0.5 - box.Left * scale),
                        static_cast<float>((targetHeight - box.Height() * scale) * 0.5 - box.Bottom * scale)};
    // The library writes the clip ahead of the matrix, so the clip is in the new page's space: the old
    // visible box mapped by the same matrix hides what lay outside it and nothing of the scaled content.
    const PdfRect clipBox = MapRect(box, matrix);
    const RectF clip{static_cast<float>(clipBox.Left), static_cast<float>(clipBox.Top),
                     static_cast<float>(clipBox.Right), static_cast<float>(clipBox.Bottom)};
    // The library refuses a page without content; such a page has nothing to move, only its boxes change.
    if (!Pdfium::FPDFPage_TransFormWithClip(page, &matrix, &clip) && Pdfium::FPDFPage_CountObjects(page) != 0)
        throw PdfException(PdfError::Unknown, "The page could not be resized.");

    const auto mapPoint = [&](float& x, float& y) {
        const auto [mx, my] = Map(x, y, matrix);
        x = static_cast<float>(mx);
        y = static_cast<float>(my);
    };
    const int count = Pdfium::FPDFPage_GetAnnotCount(page);
    for (int index = 0; index < count; ++index) {
        ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page, index));
        RectF rect{};
        if (!annotation || !Pdfium::FPDFAnnot_GetRect(annotation.Get(), &rect)) continue;
        const PdfRect mapped = MapRect({rect.Left, rect.Bottom, rect.Right, rect.Top}, matrix);
        const RectF moved{static_cast<float>(mapped.Left), static_cast<float>(mapped.Top),
                          static_cast<float>(mapped.Right), static_cast<float>(mapped.Bottom)};
        Pdfium::FPDFAnnot_SetRect(annotation.Get(), &moved);
        // Highlights and ink are read (and rewritten) from their own points, not the rectangle: they move
        // too.
        const std::size_t quads = Pdfium::FPDFAnnot_CountAttachmentPoints(annotation.Get());
        for (std::size_t quad = 0; quad < quads; ++quad) {
            QuadPointsF points{};
            if (!Pdfium::FPDFAnnot_GetAttachmentPoints(annotation.Get(), quad, &points)) continue;
            mapPoint(points.X1, points.Y1);
            mapPoint(points.X2, points.Y2);
            mapPoint(points.X3, points.Y3);
            mapPoint(points.X4, points.Y4);
            Pdfium::FPDFAnnot_SetAttachmentPoints(annotation.Get(), quad, &points);
        }
        const unsigned long strokes = Pdfium::FPDFAnnot_GetInkListCount(annotation.Get());
        if (strokes == 0) continue;
        std::vector<std::vector<PointF>> paths;
        for (unsigned long stroke = 0; stroke < strokes; ++stroke) {
            std::vector<PointF> path(Pdfium::FPDFAnnot_GetInkListPath(annotation.Get(), stroke, nullptr, 0));
            if (!path.empty()) {
                const unsigned long got = Pdfium::FPDFAnnot_GetInkListPath(
                    annotation.Get(), stroke, path.data(), static_cast<unsigned long>(path.size()));
                path.resize(std::min<std::size_t>(got, path.size()));
            }
            for (PointF& point : path) mapPoint(point.X, point.Y);
            paths.push_back(std::move(path));
        }
        Pdfium::FPDFAnnot_RemoveInkList(annotation.Get());
        for (const std::vector<PointF>& path : paths) {
            if (!path.empty()) Pdfium::FPDFAnnot_AddInkStroke(annotation.Get(), path.data(), path.size());
        }
    }
    const auto w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
    Pdfium::FPDFPage_SetMediaBox(page, 0, 0, w, h);
    Pdfium::FPDFPage_SetCropBox(page, 0, 0, w, h);
}

void Stamp(DocumentHandle document, PageHandle page, const PdfTextStampEdit& edit, const std::string& text) {
    if (text.empty()) return;
    if (!IsStampable(text)) {
        StampShaped(document, page, edit, text);
        return;
    }
    ScopedPageObject object(
        Pdfium::FPDFPageObj_NewTextObj(document, "Helvetica", static_cast<float>(edit.FontSize)));
    if (!object) throw PdfException(PdfError::Unknown, "The stamp could not be added.");
    const std::u16string units = Utf8ToUtf16(text);
    Pdfium::FPDFText_SetText(object.Get(), units.c_str());
    Pdfium::FPDFPageObj_SetFillColor(object.Get(), Red(edit.Color), Green(edit.Color), Blue(edit.Color),
                                     AlphaOf(edit.Opacity));
    float left = 0, bottom = 0, right = 0, top = 0;
    Pdfium::FPDFPageObj_GetBounds(object.Get(), &left, &bottom, &right, &top);
    const double tw = right - left, th = top - bottom;
    PlaceStamp(page, object, edit, tw, th, -(tw / 2 + left), -(th / 2 + bottom));
}

void StampShaped(DocumentHandle document, PageHandle page, const PdfTextStampEdit& edit,
                 const std::string& text) {
    const std::uint32_t color = (AlphaOf(edit.Opacity) << 24) | (edit.Color & 0xFFFFFFu);
    TextPdfWriter::Box box =
        TextPdfWriter::RenderBox(text, "Sans", edit.FontSize, color, false, false, false, 0, 0, 0, 0, 0);
    const double bw = box.Width, bh = box.Height;
    ScopedMemoryDocument laidOut(std::move(box.Pdf));
    if (!laidOut) throw PdfException(PdfError::Unknown, "The stamp text could not be laid out.");
    PageObjectHandle form = nullptr;
    {
        ScopedXObject xobject(Pdfium::FPDF_NewXObjectFromPage(document, laidOut.Get(), 0));
        if (xobject) form = Pdfium::FPDF_NewFormObjectFromXObject(xobject.Get());
    }
    ScopedPageObject object(form);
    if (!object) throw PdfException(PdfError::Unknown, "The stamp could not be added.");
    PlaceStamp(page, object, edit, bw, bh, -bw / 2, -bh / 2);
}

void AddText(DocumentHandle document, PageHandle page, const PdfAddTextEdit& edit) {
    std::vector<std::string_view> lines = SplitLines(edit.Text);
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // line feeds at the end add no line
    std::string flat;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) flat += ' ';
        flat += lines[i];
    }
    if (IsBlank(flat)) return;
    if (!IsStampable(flat))
        throw PdfException(PdfError::Unknown, "Added text supports Latin text only for now.");
    if (!(edit.FontSize > 0) || edit.FontSize > 500)
        throw ArgumentOutOfRangeException("The font size must be between 0 and 500 points.", "add");

    const Shown shown = ShownPage(page);
    const std::string font(edit.FontName());
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::string_view content = lines[line];
        if (content.empty()) continue;  // keeps its place
        ScopedPageObject object(
            Pdfium::FPDFPageObj_NewTextObj(document, font.c_str(), static_cast<float>(edit.FontSize)));
        if (!object) throw PdfException(PdfError::Unknown, "The text could not be added.");
        const std::u16string units = Utf8ToUtf16(content);
        Pdfium::FPDFText_SetText(object.Get(), units.c_str());
        Pdfium::FPDFPageObj_SetFillColor(object.Get(), Red(edit.Color), Green(edit.Color), Blue(edit.Color),
                                         255);
        const double baseline =
            shown.Height -
            (edit.Y + (static_cast<double>(line) * PdfAddTextEdit::LineHeight + PdfAddTextEdit::Ascent) *
                          edit.FontSize);
        Pdfium::FPDFPageObj_Transform(object.Get(), 1, 0, 0, 1, edit.X, baseline);
        Transform(object.Get(), shown.ToPage);
        Pdfium::FPDFPage_InsertObject(page, object.Get());
        object.Release();
    }
    if (!Pdfium::FPDFPage_GenerateContent(page))
        throw PdfException(PdfError::Unknown, "The text could not be added.");
}

}  // namespace vantle::pdfengine
