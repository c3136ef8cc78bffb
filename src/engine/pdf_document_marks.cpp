// Marks in annotations: reading every mark of a page, and writing, deleting and moving marks for the edit
// dispatcher. The program's own annotations carry the whole mark as JSON under "PDFVantleMark"; everything
// else on a page is listed as a foreign mark.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "common/guid.h"
#include "common/text.h"
#include "common/utf.h"
#include "engine/creation/text_pdf_writer.h"
#include "engine/internal/marks.h"
#include "engine/internal/page_space.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"
#include "engine/pdf_page_geometry.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// UpsertMark writes this key last. An annotation without it, or with a value that does not parse,
// is read as a foreign mark that can be moved or deleted but not edited.
constexpr const char* kMarkKey = "PDFVantleMark";

[[noreturn]] void Fail(const std::string& message) {
    throw PdfException(PdfError::Unknown, message);
}

// PDFium is asked twice, first for the length in bytes and then for the text. The length counts
// the two-byte terminator, so less than 3 means no text. "AB" comes as 6 bytes, three units, and
// the loop takes the terminator off.
std::string AnnotString(AnnotationHandle annotation, const char* key) {
    const unsigned long length = Pdfium::FPDFAnnot_GetStringValue(annotation, key, nullptr, 0);
    if (length < 3) return {};
    std::u16string buffer(length / 2, u'\0');
    Pdfium::FPDFAnnot_GetStringValue(annotation, key, buffer.data(), length);
    while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
    return Utf16ToUtf8(buffer);
}

void SetAnnotString(AnnotationHandle annotation, const char* key, const std::string& value) {
    const std::u16string units = Utf8ToUtf16(value);
    Pdfium::FPDFAnnot_SetStringValue(annotation, key, units.c_str());
}

bool Finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Quadrilaterals and ink paths as the annotation holds them; points that are no numbers (a hostile file) are
// left out with their quadrilateral or path.
std::vector<double> QuadPoints(AnnotationHandle annotation) {
    std::vector<double> quads;
    const std::size_t count = Pdfium::FPDFAnnot_CountAttachmentPoints(annotation);
    for (std::size_t i = 0; i < count; ++i) {
        QuadPointsF q{};
        if (!Pdfium::FPDFAnnot_GetAttachmentPoints(annotation, i, &q)) continue;
        if (!Finite({q.X1, q.Y1, q.X2, q.Y2, q.X3, q.Y3, q.X4, q.Y4})) continue;
        quads.insert(quads.end(), {q.X1, q.Y1, q.X2, q.Y2, q.X3, q.Y3, q.X4, q.Y4});
    }
    return quads;
}

// Gives one flat list of x, y, x, y per path, the shape that PdfMark::Strokes has. Paths without
// points are left out.
std::vector<std::vector<double>> InkStrokes(AnnotationHandle annotation) {
    std::vector<std::vector<double>> strokes;
    const unsigned long count = Pdfium::FPDFAnnot_GetInkListCount(annotation);
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned long points = Pdfium::FPDFAnnot_GetInkListPath(annotation, i, nullptr, 0);
        if (points == 0) continue;
        std::vector<PointF> path(points);
        const unsigned long got = Pdfium::FPDFAnnot_GetInkListPath(annotation, i, path.data(), points);
        path.resize(std::min(got, points));
        std::vector<double> flat;
        flat.reserve(path.size() * 2);
        bool finite = true;
        for (const PointF& p : path) {
            finite = finite && Finite({p.X, p.Y});
            flat.push_back(p.X);
            flat.push_back(p.Y);
        }
        if (finite && !flat.empty()) strokes.push_back(std::move(flat));
    }
    return strokes;
}

// A squiggly line is listed as a plain underline. The simplification stays in the listing, because
// UpsertMark refuses foreign marks.
PdfMarkKind ForeignKind(int subtype) {
    switch (subtype) {
        case AnnotText:
            return PdfMarkKind::Note;
        case AnnotLine:
            return PdfMarkKind::Line;
        case AnnotSquare:
            return PdfMarkKind::Rectangle;
        case AnnotCircle:
            return PdfMarkKind::Ellipse;
        case AnnotHighlight:
            return PdfMarkKind::Highlight;
        case AnnotUnderline:
        case AnnotSquiggly:
            return PdfMarkKind::Underline;
        case AnnotStrikeOut:
            return PdfMarkKind::StrikeOut;
        case AnnotInk:
            return PdfMarkKind::Ink;
        default:
            return PdfMarkKind::Other;
    }
}

// The mapping cannot be reversed: a text box and a picture are both stamps, lines and arrows are
// both ink, and a redaction mark is a square like a rectangle. The real kind travels in the JSON.
// PDFium lets page objects be appended to stamps, which the text and picture appearances need.
std::optional<int> SubtypeOf(PdfMarkKind kind) {
    switch (kind) {
        case PdfMarkKind::TextBox:
        case PdfMarkKind::Image:
            return AnnotStamp;
        case PdfMarkKind::Note:
            return AnnotText;
        case PdfMarkKind::Highlight:
            return AnnotHighlight;
        case PdfMarkKind::Underline:
            return AnnotUnderline;
        case PdfMarkKind::StrikeOut:
            return AnnotStrikeOut;
        case PdfMarkKind::Ink:
        case PdfMarkKind::Line:
        case PdfMarkKind::Arrow:
            return AnnotInk;
        case PdfMarkKind::Rectangle:
        case PdfMarkKind::Redact:
            return AnnotSquare;
        case PdfMarkKind::Ellipse:
            return AnnotCircle;
        default:
            return std::nullopt;
    }
}

// The colour is packed with alpha in the high byte, while PDFium takes alpha last: 0x80FF0000 goes
// in as 255, 0, 0, 128.
void SetColor(AnnotationHandle annotation, int type, std::uint32_t argb) {
    Pdfium::FPDFAnnot_SetColor(annotation, type, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                               argb >> 24);
}

// Puts the corners in order, then makes the box at least 1 unit wide and high, growing it to the
// right and upwards: 30 and 10 become 10 and 30, and 10 and 10 become 10 and 11.
void Normalize(PdfMark& mark) {
    if (mark.Left > mark.Right) std::swap(mark.Left, mark.Right);
    if (mark.Bottom > mark.Top) std::swap(mark.Bottom, mark.Top);
    if (mark.Right - mark.Left < 1) mark.Right = mark.Left + 1;
    if (mark.Top - mark.Bottom < 1) mark.Top = mark.Bottom + 1;
}

// Starts inside out, so that the first Add sets the four sides to its point. The users here make
// sure that at least one point is added.
struct Bounds {
    double Left = std::numeric_limits<double>::max();
    double Bottom = std::numeric_limits<double>::max();
    double Right = std::numeric_limits<double>::lowest();
    double Top = std::numeric_limits<double>::lowest();
    void Add(double x, double y) {
        Left = std::min(Left, x), Right = std::max(Right, x);
        Bottom = std::min(Bottom, y), Top = std::max(Top, y);
    }
};

// Replaces whatever box the caller gave with the bounds of the quadrilaterals. Points are appended
// to those already there, so the annotation must be a new one.
void Markup(AnnotationHandle annotation, PdfMark& mark) {
    if (mark.Quads.size() < 8) Fail("Select some text first.");
    Bounds bounds;
    // A tail of fewer than eight numbers is passed over: 20 numbers give two quadrilaterals.
    for (std::size_t i = 0; i + 8 <= mark.Quads.size(); i += 8) {
        const double* q = mark.Quads.data() + i;
        const QuadPointsF points{static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                                 static_cast<float>(q[3]), static_cast<float>(q[4]), static_cast<float>(q[5]),
                                 static_cast<float>(q[6]), static_cast<float>(q[7])};
        Pdfium::FPDFAnnot_AppendAttachmentPoints(annotation, &points);
        for (int k = 0; k < 8; k += 2) bounds.Add(q[k], q[k + 1]);
    }
    mark.Left = bounds.Left, mark.Bottom = bounds.Bottom, mark.Right = bounds.Right, mark.Top = bounds.Top;
    SetRect(annotation, mark);
}

void Strokes(AnnotationHandle annotation, PdfMark& mark) {
    const double w = std::clamp(mark.Width, 0.25, 72.0);
    Pdfium::FPDFAnnot_SetBorder(annotation, 0, 0, static_cast<float>(w));
    std::vector<std::vector<double>> paths;
    for (const auto& stroke : mark.Strokes) {
        if (stroke.size() > 3) paths.push_back(stroke);
    }
    if (paths.empty()) Fail("There is nothing to draw.");
    if (mark.Kind == PdfMarkKind::Line || mark.Kind == PdfMarkKind::Arrow) {
        const std::vector<double>& first = paths.front();
        // Index of the last point's x. Seven numbers hold three whole points, so this is (3 - 1) *
        // 2 = 4, and the odd number at 6 is ignored.
        const std::size_t last = (first.size() / 2 - 1) * 2;
        const double x0 = first[0], y0 = first[1], x1 = first[last], y1 = first[last + 1];
        paths = {{x0, y0, x1, y1}};
        // Stored before the head is added, so the mark keeps the shaft alone. ReadMark follows the
        // same rule and takes just the first path of a line or an arrow; the head is built anew
        // when the arrow is written.
        mark.Strokes = paths;
        if (mark.Kind == PdfMarkKind::Arrow) {
            // The head has two barbs, 0.5 radians to either side of the shaft. An arrow from (0,
            // 0) to (100, 0) with width 1 gets barbs of length 8 that end near (93, 3.8) and (93,
            // -3.8); from width 2 on, the length grows with the width.
            const double theta = std::atan2(y1 - y0, x1 - x0);
            const double length = std::max(8.0, 4 * w);
            paths.push_back({x1 - std::cos(theta - 0.5) * length, y1 - std::sin(theta - 0.5) * length, x1, y1,
                             x1 - std::cos(theta + 0.5) * length, y1 - std::sin(theta + 0.5) * length});
        }
    }
    Bounds bounds;
    for (const auto& path : paths) {
        std::vector<PointF> points;
        for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
            points.push_back({static_cast<float>(path[i]), static_cast<float>(path[i + 1])});
            bounds.Add(path[i], path[i + 1]);
        }
        if (Pdfium::FPDFAnnot_AddInkStroke(annotation, points.data(), points.size()) < 0)
            Fail("The drawing could not be added.");
    }
    // A stroke is centred on its path, so half its width lies outside the points; one more unit
    // leaves room at ends and corners. With width 4 the box grows by 3 on every side.
    const double grow = w / 2 + 1;
    mark.Left = bounds.Left - grow, mark.Bottom = bounds.Bottom - grow;
    mark.Right = bounds.Right + grow, mark.Top = bounds.Top + grow;
    SetRect(annotation, mark);
}

// The mark's box as the reader sees it, with the page's rotation applied, and the matrix back to
// page space. Text and pictures are laid out in the first and carried over by the second, which
// keeps them upright on a rotated page.
struct Placement {
    PdfRect Display;
    Matrix ToPage{};
};

Placement DisplayPlacement(PageHandle page, const PdfMark& mark) {
    // In C++ the remainder of a negative number is negative, so 4 is added to reach 0 to 3: -1
    // becomes 3.
    const int turns = ((Pdfium::FPDFPage_GetRotation(page) % 4) + 4) % 4;
    const PdfRect box = VisibleBox(page);
    const PdfPageGeometry geometry{turns, box.Left, box.Bottom, box.Width(), box.Height()};
    Bounds bounds;
    for (const auto& [x, y] : {std::pair{mark.Left, mark.Bottom}, std::pair{mark.Left, mark.Top},
                               std::pair{mark.Right, mark.Bottom}, std::pair{mark.Right, mark.Top}}) {
        const auto [dx, dy] = geometry.ToDisplay(x, y);
        bounds.Add(dx, dy);
    }
    return {{bounds.Left, bounds.Bottom, bounds.Right, bounds.Top}, DisplayToPage(turns, box)};
}

void SetDisplayedRect(PdfMark& mark, const PdfRect& display, const Matrix& toPage) {
    const PdfRect rect = MapRect(display, toPage);
    mark.Left = rect.Left, mark.Bottom = rect.Bottom, mark.Right = rect.Right, mark.Top = rect.Top;
}

// The layout decides the size. The upper left corner of the box, as displayed, stays where it is,
// and the right and bottom edges follow from the width and height of the rendered text.
void TextAppearance(DocumentHandle document, PageHandle page, AnnotationHandle annotation, PdfMark& mark) {
    if (IsBlank(mark.Text)) Fail("Type some text first.");
    const double padding = (mark.Border >> 24) != 0 ? 4 : 2;
    TextPdfWriter::Box box = TextPdfWriter::RenderBox(mark.Text, mark.Font, mark.FontSize, mark.Color,
                                                      mark.Bold, mark.Italic, mark.Underline, padding,
                                                      mark.WrapWidth, mark.MinHeight, mark.Fill, mark.Border);
    // A box given inside out shrinks to its left top corner; its bounds would otherwise start from
    // the wrong edge.
    if (mark.Right < mark.Left || mark.Bottom > mark.Top) {
        mark.Right = mark.Left;
        mark.Bottom = mark.Top;
    }
    const Placement placement = DisplayPlacement(page, mark);
    const double x = placement.Display.Left, y = placement.Display.Top;
    // Display heights run upwards, so the text goes in by its lower left corner: with the top at
    // 700 and a height of 30 it is placed at y 670. The mark's box is set first because
    // AppendPdfPage takes the annotation's rectangle from it.
    SetDisplayedRect(mark, {x, y - box.Height, x + box.Width, y}, placement.ToPage);
    AppendPdfPage(document, annotation, std::move(box.Pdf), mark, x, y - box.Height, placement.ToPage);
}

void ImageAppearance(DocumentHandle document, PageHandle page, AnnotationHandle annotation, PdfMark& mark) {
    if (!mark.ImageData || mark.ImageData->empty()) Fail("Choose a picture first.");
    // The size is checked from the header before any pixel is decoded.
    Picture picture = PictureCodec::Decode(*mark.ImageData, MaxMarkPicturePixels);
    Normalize(mark);
    const Placement placement = DisplayPlacement(page, mark);
    ScopedPageObject image(Pdfium::FPDFPageObj_NewImageObj(document));
    if (!image) Fail("The picture could not be added.");
    {
        // The bitmap uses the picture's own buffer and not a copy, so the inner scope must destroy
        // it before the pixels are released.
        ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(picture.Width, picture.Height, BitmapBgra,
                                                        picture.Bgra.get(),
                                                        static_cast<int>(picture.Stride())));
        if (!bitmap || !Pdfium::FPDFImageObj_SetBitmap(nullptr, 0, image.Get(), bitmap.Get()))
            Fail("The picture could not be added.");
    }
    picture.Bgra.reset();
    const PdfRect& d = placement.Display;
    // A PDF image fills the unit square. This matrix stretches it to the displayed size and moves
    // it to the lower left corner; the transform after it carries the result into page space.
    Pdfium::FPDFImageObj_SetMatrix(image.Get(), d.Width(), 0, 0, d.Height(), d.Left, d.Bottom);
    const Matrix& m = placement.ToPage;
    Pdfium::FPDFPageObj_Transform(image.Get(), m.A, m.B, m.C, m.D, m.E, m.F);
    SetDisplayedRect(mark, d, m);
    SetRect(annotation, mark);
    if (!Pdfium::FPDFAnnot_AppendObject(annotation, image.Get())) Fail("The picture could not be added.");
    // Once appended, the object belongs to the annotation; the scoped handle must let go, or it
    // would be destroyed twice.
    image.Release();
}

// "D:" and the local time as fourteen digits.
std::string ModifiedNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%S", &local);
    return text;
}

}  // namespace

// RectF is filled in the order left, top, right, bottom, whereas PdfRect has the bottom second.
void SetRect(AnnotationHandle annotation, const PdfMark& mark) {
    const RectF rect{static_cast<float>(mark.Left), static_cast<float>(mark.Top),
                     static_cast<float>(mark.Right), static_cast<float>(mark.Bottom)};
    Pdfium::FPDFAnnot_SetRect(annotation, &rect);
}

// Places the first page of a separate PDF in the annotation as one form object, with its lower
// left corner at x, y in the space that the matrix maps to the page. The bytes are moved into the
// scoped document, since PDFium reads from them while that document is open.
void AppendPdfPage(DocumentHandle document, AnnotationHandle annotation, std::string pdf, const PdfMark& mark,
                   double x, double y, const Matrix& matrix) {
    SetRect(annotation, mark);
    ScopedMemoryDocument laidOut(std::move(pdf));
    if (!laidOut) Fail("The text could not be laid out.");
    PageObjectHandle form = nullptr;
    {
        ScopedXObject xobject(Pdfium::FPDF_NewXObjectFromPage(document, laidOut.Get(), 0));
        if (xobject) form = Pdfium::FPDF_NewFormObjectFromXObject(xobject.Get());
    }
    ScopedPageObject object(form);
    if (!object) Fail("The text could not be added.");
    // The order matters. The shift is meant in display space; applied after the matrix, it would
    // go along the wrong axes on a rotated page.
    Pdfium::FPDFPageObj_Transform(object.Get(), 1, 0, 0, 1, x, y);
    Pdfium::FPDFPageObj_Transform(object.Get(), matrix.A, matrix.B, matrix.C, matrix.D, matrix.E, matrix.F);
    if (!Pdfium::FPDFAnnot_AppendObject(annotation, object.Get())) Fail("The text could not be added.");
    object.Release();
}

std::string StoredMark(AnnotationHandle annotation) {
    return AnnotString(annotation, kMarkKey);
}

// Links, popups, form fields and annotations that cannot be measured give no value. The program's
// own marks start from the JSON and are then corrected by what the annotation holds, because
// PlaceMark or another program may have changed it since.
std::optional<PdfMark> ReadMark(AnnotationHandle annotation, std::int32_t index, std::int32_t pageIndex) {
    const int subtype = Pdfium::FPDFAnnot_GetSubtype(annotation);
    if (subtype <= 0 || subtype == AnnotLink || subtype == AnnotPopup || subtype == AnnotWidget)
        return std::nullopt;
    RectF rect{};
    if (!Pdfium::FPDFAnnot_GetRect(annotation, &rect)) return std::nullopt;
    // A rectangle that is no number cannot be measured (or carried in JSON).
    if (!Finite({rect.Left, rect.Right, rect.Bottom, rect.Top})) return std::nullopt;
    const double left = std::min(rect.Left, rect.Right), right = std::max(rect.Left, rect.Right);
    const double bottom = std::min(rect.Bottom, rect.Top), top = std::max(rect.Bottom, rect.Top);
    const std::string name = AnnotString(annotation, "NM");
    const std::string stored = AnnotString(annotation, kMarkKey);

    std::optional<PdfMark> own = stored.empty() ? std::nullopt : PdfMark::FromJson(stored);
    if (own) {
        PdfMark& mark = *own;
        // The page and the name found in the file win over those in the JSON; FindMark searches by
        // the same name.
        mark.Page = pageIndex;
        if (!name.empty()) mark.Id = name;
        mark.Foreign = false;
        const auto takeBox = [&] {
            mark.Left = left, mark.Bottom = bottom, mark.Right = right, mark.Top = top;
        };
        // For text markup and strokes the annotation's points win, and the JSON's remain when none
        // could be read.
        switch (mark.Kind) {
            case PdfMarkKind::Highlight:
            case PdfMarkKind::Underline:
            case PdfMarkKind::StrikeOut: {
                std::vector<double> quads = QuadPoints(annotation);
                if (!quads.empty()) mark.Quads = std::move(quads);
                takeBox();
                break;
            }
            case PdfMarkKind::Ink:
            case PdfMarkKind::Line:
            case PdfMarkKind::Arrow: {
                std::vector<std::vector<double>> strokes = InkStrokes(annotation);
                if (!strokes.empty()) {
                    if (mark.Kind == PdfMarkKind::Ink)
                        mark.Strokes = std::move(strokes);
                    else
                        mark.Strokes = {std::move(strokes.front())};
                }
                takeBox();
                break;
            }
            default:
                // Half a unit of difference is put down to rounding and ignored. With Left 100 in
                // the JSON and 130 in the annotation, the mark is offset by 30. Its width and
                // height stay as the JSON has them.
                if (std::abs(left - mark.Left) > 0.5 || std::abs(top - mark.Top) > 0.5)
                    mark.Offset(left - mark.Left, top - mark.Top);
                break;
        }
        return own;
    }

    PdfMark mark;
    // A nameless annotation is known by its place, which FindMark turns back into the index. Such
    // an id changes when an annotation before it is removed: after "@2" is deleted, the former
    // "@4" is "@3".
    mark.Id = name.empty() ? "@" + std::to_string(index) : name;
    mark.Page = pageIndex;
    mark.Kind = ForeignKind(subtype);
    mark.Left = left, mark.Bottom = bottom, mark.Right = right, mark.Top = top;
    unsigned int r = 0, g = 0, b = 0, a = 255;
    mark.Color = Pdfium::FPDFAnnot_GetColor(annotation, ColorStroke, &r, &g, &b, &a)
                     ? ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu)
                     : 0xFF808080u;
    mark.Text = AnnotString(annotation, "Contents");
    mark.Author = AnnotString(annotation, "T");
    mark.Foreign = true;
    return mark;
}

std::vector<PdfMark> PdfDocument::GetMarks(std::int32_t pageIndex) {
    state_->Handle();
    // Declared before the page and the annotations, so the lock is released after their handles
    // are closed.
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(state_->LoadPage(pageIndex));
    std::vector<PdfMark> marks;
    const int count = Pdfium::FPDFPage_GetAnnotCount(page.Get());
    for (int i = 0; i < count; ++i) {
        ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page.Get(), i));
        if (!annotation) continue;
        // The index counts skipped annotations too, so "@" ids follow positions on the page and
        // not in the returned list.
        if (auto mark = ReadMark(annotation.Get(), i, pageIndex)) marks.push_back(std::move(*mark));
    }
    return marks;
}

// Gives a negative number when nothing matches. Ids beginning with "@" are positions; others are
// compared with the "NM" names, where the first match wins.
std::int32_t FindMark(PageHandle page, const std::string& id) {
    const int count = Pdfium::FPDFPage_GetAnnotCount(page);
    if (!id.empty() && id[0] == '@') {
        std::string rest = TrimWhiteSpace(std::string_view(id).substr(1));
        std::string_view digits = rest;
        if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The number must fill the rest of the id: "@12" and "@+12" give 12, while "@", "@12x" and
        // a number beyond 32 bits give -1.
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
            digits[0] == '+')
            return -1;
        return value < count ? value : -1;
    }
    for (int i = 0; i < count; ++i) {
        ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page, i));
        if (annotation && AnnotString(annotation.Get(), "NM") == id) return i;
    }
    return -1;
}

// The popup goes with its annotation, as it would otherwise stay without an owner. Both handles
// are closed before anything is removed.
void RemoveAnnot(PageHandle page, std::int32_t index) {
    int popup = -1;
    {
        ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page, index));
        if (annotation) {
            ScopedAnnotation linked(Pdfium::FPDFAnnot_GetLinkedAnnot(annotation.Get(), "Popup"));
            if (linked) popup = Pdfium::FPDFPage_GetAnnotIndex(page, linked.Get());
        }
    }
    // The higher index goes first, because a removal shifts the entries after it: with a mark at 3
    // and its popup at 5, removing 3 first would put the popup at 4. Without a popup, second is -1
    // and is skipped.
    const int first = std::max(index, popup), second = std::min(index, popup);
    if (first >= 0) Pdfium::FPDFPage_RemoveAnnot(page, first);
    if (second >= 0 && second != first) Pdfium::FPDFPage_RemoveAnnot(page, second);
}

void DeleteMark(PageHandle page, const PdfMarkDeleteEdit& edit) {
    const std::int32_t index = FindMark(page, edit.Id);
    if (index < 0) Fail("The item to delete was not found on the page.");
    RemoveAnnot(page, index);
}

// Changes the annotation's rectangle and leaves the JSON alone. For text boxes, pictures, notes
// and shapes, ReadMark later finds the move by comparing the two.
void PlaceMark(PageHandle page, const PdfMarkPlaceEdit& edit) {
    const std::int32_t index = FindMark(page, edit.Id);
    if (index < 0) Fail("The item to move was not found on the page.");
    ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page, index));
    if (!annotation) Fail("The item to move was not found on the page.");
    const RectF rect{static_cast<float>(edit.Left), static_cast<float>(edit.Top),
                     static_cast<float>(edit.Right), static_cast<float>(edit.Bottom)};
    Pdfium::FPDFAnnot_SetRect(annotation.Get(), &rect);
}

// Adds a mark or replaces the one with the same id. Replacing means removing the old annotation
// and creating a new one, so its appearance is built from nothing and it ends up last on the page.
void UpsertMark(DocumentHandle document, PageHandle page, const PdfMark& source) {
    // A copy, because the steps below write the id, the box and the strokes into it.
    PdfMark mark = source.Clone();
    // Must come before FindMark, since an empty id would match the first annotation that has no
    // name.
    if (mark.Id.empty()) mark.Id = Guid::NewGuid().ToStringN();
    if (mark.Foreign) Fail("Items made by other programs can only be moved or deleted.");
    const std::int32_t existing = FindMark(page, mark.Id);
    if (existing >= 0) RemoveAnnot(page, existing);
    const std::optional<int> subtype = SubtypeOf(mark.Kind);
    if (!subtype) Fail(PdfMarkKindName(mark.Kind) + " items cannot be added.");
    ScopedAnnotation annotation(Pdfium::FPDFPage_CreateAnnot(page, *subtype));
    if (!annotation) Fail("The item could not be added to the page.");
    const AnnotationHandle a = annotation.Get();
    switch (mark.Kind) {
        case PdfMarkKind::TextBox:
            TextAppearance(document, page, a, mark);
            break;
        case PdfMarkKind::Note:
            mark.Right = mark.Left + 20;
            mark.Bottom = mark.Top - 20;
            SetRect(a, mark);
            SetColor(a, ColorStroke, mark.Color);
            break;
        case PdfMarkKind::Highlight:
        case PdfMarkKind::Underline:
        case PdfMarkKind::StrikeOut:
            Markup(a, mark);
            SetColor(a, ColorStroke, mark.Color);
            break;
        case PdfMarkKind::Rectangle:
        case PdfMarkKind::Ellipse:
            Normalize(mark);
            SetRect(a, mark);
            Pdfium::FPDFAnnot_SetBorder(a, 0, 0, static_cast<float>(std::clamp(mark.Width, 0.25, 72.0)));
            SetColor(a, ColorStroke, mark.Color);
            // Above 0xFFFFFF means that the alpha byte is not 0; a fully transparent fill sets no
            // interior colour.
            if (mark.Fill > 0xFFFFFFu) SetColor(a, ColorInterior, mark.Fill);
            break;
        case PdfMarkKind::Ink:
        case PdfMarkKind::Line:
        case PdfMarkKind::Arrow:
            Strokes(a, mark);
            SetColor(a, ColorStroke, mark.Color);
            break;
        case PdfMarkKind::Image:
            ImageAppearance(document, page, a, mark);
            break;
        case PdfMarkKind::Redact:
            Normalize(mark);
            SetRect(a, mark);
            // A redaction mark has a fixed look and ignores its own colour and width. It lies on
            // top of the page; the content beneath is dealt with when ApplyRedactionMarks runs.
            Pdfium::FPDFAnnot_SetBorder(a, 0, 0, 1.5f);
            Pdfium::FPDFAnnot_SetColor(a, ColorStroke, 211, 47, 47, 255);
            Pdfium::FPDFAnnot_SetColor(a, ColorInterior, 211, 47, 47, 60);
            break;
        default:
            break;
    }
    SetAnnotString(a, "NM", mark.Id);
    const std::string contents = mark.ContentsText();
    if (!contents.empty()) SetAnnotString(a, "Contents", contents);
    if (!mark.Author.empty()) SetAnnotString(a, "T", mark.Author);
    SetAnnotString(a, "M", ModifiedNow());
    Pdfium::FPDFAnnot_SetFlags(a, mark.Kind == PdfMarkKind::Redact ? 0 : AnnotFlagPrint);
    // Comes last, since the cases above may have changed the box and the strokes. Written earlier,
    // the JSON could disagree with the annotation, and ReadMark would take the difference for a
    // move.
    SetAnnotString(a, kMarkKey, mark.ToJson());
}

// Rendering a page with its annotations makes PDFium generate appearances for those that have
// none. The picture is thrown away, so 4 by 4 pixels suffice: 16 bytes a row, 64 in total.
void BuildAppearances(PageHandle page) {
    std::uint8_t pixels[64] = {};
    ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(4, 4, BitmapBgra, pixels, 16));
    if (!bitmap) return;
    Pdfium::FPDF_RenderPageBitmap(bitmap.Get(), page, 0, 0, 4, 4, 0, RenderAnnotations);
}

}  // namespace vantle::pdfengine
