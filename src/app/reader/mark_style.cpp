/*
 * Holds the palette choices for marks and moves them in both directions: ApplyTo writes the
 * current style into a mark, LoadFrom picks the choices that match an existing one. Only palette
 * indexes and the fill flag are stored; colours, widths and fill are derived from them on reading.
 * The setters store the value before emitting, so a handler that reads back a derived property
 * sees the new one, and they emit nothing when the value is unchanged.
 */
#include "app/reader/mark_style.h"

#include <algorithm>
#include <cmath>

#include "engine/pdf_mark.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;

// The clamp works on signed numbers before the cast, so -1 gives the first entry rather than a
// huge index. For Widths, index 9 becomes 3, which is 8 points. An empty list would have no valid
// index.
template <typename T, std::size_t N>
const T& Clamped(const std::array<T, N>& list, int index) {
    return list[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(N) - 1))];
}

// The position of a colour in a palette (whole ARGB values compared); -1 when absent.
template <std::size_t N>
int PositionOf(const std::array<std::uint32_t, N>& palette, std::uint32_t argb) {
    const auto found = std::find(palette.begin(), palette.end(), argb);
    return found == palette.end() ? -1 : static_cast<int>(found - palette.begin());
}

QList<QColor> Swatches(const auto& palette) {
    QList<QColor> swatches;
    for (const auto argb : palette) swatches.append(MarkStyle::Brush(argb));
    return swatches;
}

}  // namespace

// The index is stored as given and clamped only when read, so WidthIndex can return a value
// outside the palette. The derived width needs its own signal because QML bindings to it do not
// follow widthIndexChanged.
void MarkStyle::SetWidthIndex(int value) {
    if (widthIndex_ == value) return;
    widthIndex_ = value;
    emit widthIndexChanged();
    emit widthChanged();
}

void MarkStyle::SetColorIndex(int value) {
    if (colorIndex_ == value) return;
    colorIndex_ = value;
    emit colorIndexChanged();
    emit colorChanged();
    emit colorBrushChanged();
}

void MarkStyle::SetHighlightIndex(int value) {
    if (highlightIndex_ == value) return;
    highlightIndex_ = value;
    emit highlightIndexChanged();
    emit highlightColorChanged();
    emit highlightBrushChanged();
}

void MarkStyle::SetFilled(bool value) {
    if (filled_ == value) return;
    filled_ = value;
    emit filledChanged();
}

std::uint32_t MarkStyle::Color() const {
    return Clamped(Colors, colorIndex_);
}
std::uint32_t MarkStyle::HighlightColor() const {
    return Clamped(HighlightColors, highlightIndex_);
}
double MarkStyle::Width() const {
    return Clamped(Widths, widthIndex_);
}

QList<QColor> MarkStyle::ColorSwatches() {
    return Swatches(Colors);
}
QList<QColor> MarkStyle::HighlightSwatches() {
    return Swatches(HighlightColors);
}

// Each kind receives only the fields listed for it, so a line or ink mark keeps its Fill. The
// switch has no default, which lets compilers that check enum switches point out a kind added
// later.
void MarkStyle::ApplyTo(PdfMark& mark) const {
    switch (mark.Kind) {
        case PdfMarkKind::Note:
        case PdfMarkKind::Underline:
        case PdfMarkKind::StrikeOut:
            mark.Color = Color();
            break;
        case PdfMarkKind::Highlight:
            mark.Color = HighlightColor();
            break;
        case PdfMarkKind::Rectangle:
        case PdfMarkKind::Ellipse:
            mark.Color = Color();
            mark.Width = Width();
            mark.Fill = Fill();
            break;
        case PdfMarkKind::Ink:
        case PdfMarkKind::Line:
        case PdfMarkKind::Arrow:
            mark.Color = Color();
            mark.Width = Width();
            break;
        case PdfMarkKind::TextBox:
        case PdfMarkKind::Image:
        case PdfMarkKind::Other:
        case PdfMarkKind::Redact:
            break;
    }
}

void MarkStyle::LoadFrom(const PdfMark& mark) {
    // Highlights have their own palette, and returning here leaves the ordinary colour, width and
    // fill choices alone.
    if (mark.Kind == PdfMarkKind::Highlight) {
        if (const int index = PositionOf(HighlightColors, mark.Color); index >= 0) SetHighlightIndex(index);
        return;
    }
    if (const int index = PositionOf(Colors, mark.Color); index >= 0) SetColorIndex(index);
    // Widths are doubles, so a small tolerance replaces exact equality: 1.995 still selects 2. The
    // palette steps are at least 1 apart, so no width can match two entries.
    const auto width = std::find_if(Widths.begin(), Widths.end(), [&](double candidate) {
        return std::abs(candidate - mark.Width) < 0.01;
    });
    if (width != Widths.end()) SetWidthIndex(static_cast<int>(width - Widths.begin()));
    // Any nonzero alpha byte counts as filled. The fill colour itself is not kept; a later ApplyTo
    // to a shape writes the tint of the current colour.
    SetFilled(mark.Fill > 0x00FFFFFFu);
}

std::uint32_t MarkStyle::Tint(std::uint32_t argb) {
    // The channel counts once and white three times (765 = 3 * 255), rounded down. Results lie
    // between 191 and 255, so no channel spills into its neighbour: 0xFFE53935 becomes 0xFFF8CDCC.
    const auto tint = [](std::uint32_t channel) { return (channel + 765u) / 4u; };
    const std::uint32_t red = tint((argb >> 16) & 0xFFu);
    const std::uint32_t green = tint((argb >> 8) & 0xFFu);
    const std::uint32_t blue = tint(argb & 0xFFu);
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

}  // namespace vantle::pdfvantle
