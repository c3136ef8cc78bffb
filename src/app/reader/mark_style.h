// The style of new marks and of the selected mark: a colour, a highlight colour, a stroke width and whether
// shapes are filled, each chosen from a short fixed palette. One per reader window, never stored in settings,
// so every window starts with the defaults. Colours are the engine's 32-bit ARGB values; the view paints them
// as QColor brushes.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <array>
#include <cstdint>

namespace vantle::pdfengine {
class PdfMark;
}

namespace vantle::pdfvantle {

class MarkStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The mark style belongs to its reader window.")
    Q_PROPERTY(int widthIndex READ WidthIndex WRITE SetWidthIndex NOTIFY widthIndexChanged)
    Q_PROPERTY(int colorIndex READ ColorIndex WRITE SetColorIndex NOTIFY colorIndexChanged)
    Q_PROPERTY(int highlightIndex READ HighlightIndex WRITE SetHighlightIndex NOTIFY highlightIndexChanged)
    Q_PROPERTY(bool filled READ Filled WRITE SetFilled NOTIFY filledChanged)
    Q_PROPERTY(double width READ Width NOTIFY widthChanged)
    Q_PROPERTY(QColor colorBrush READ ColorBrush NOTIFY colorBrushChanged)
    Q_PROPERTY(QColor highlightBrush READ HighlightBrush NOTIFY highlightBrushChanged)
    Q_PROPERTY(QList<QColor> colorSwatches READ ColorSwatches CONSTANT)
    Q_PROPERTY(QList<QColor> highlightSwatches READ HighlightSwatches CONSTANT)

public:
    // Red, orange, green, blue, purple, near black.
    static constexpr std::array<std::uint32_t, 6> Colors = {0xFFE53935, 0xFFFB8C00, 0xFF43A047,
                                                            0xFF1E88E5, 0xFF8E24AA, 0xFF212121};
    // Yellow, green, blue, pink, orange.
    static constexpr std::array<std::uint32_t, 5> HighlightColors = {0xFFFFEB3B, 0xFFA5F3A5, 0xFF9AD0FF,
                                                                     0xFFFFB3D9, 0xFFFFC97A};
    // Stroke widths in points.
    static constexpr std::array<double, 4> Widths = {1, 2, 4, 8};

    explicit MarkStyle(QObject* parent = nullptr) : QObject(parent) {}

    int WidthIndex() const { return widthIndex_; }
    void SetWidthIndex(int value);
    int ColorIndex() const { return colorIndex_; }
    void SetColorIndex(int value);
    int HighlightIndex() const { return highlightIndex_; }
    void SetHighlightIndex(int value);
    bool Filled() const { return filled_; }
    void SetFilled(bool value);

    // The palette entries the indexes choose; an index out of range is clamped, so it never fails.
    std::uint32_t Color() const;
    std::uint32_t HighlightColor() const;
    double Width() const;
    // The tint of Color when filled, else 0, which the engine reads as no fill.
    std::uint32_t Fill() const { return filled_ ? Tint(Color()) : 0u; }
    QColor ColorBrush() const { return Brush(Color()); }
    QColor HighlightBrush() const { return Brush(HighlightColor()); }
    static QList<QColor> ColorSwatches();
    static QList<QColor> HighlightSwatches();

    // Writes the style into a mark as its kind takes it; text boxes, pictures, redaction areas and foreign
    // kinds keep theirs.
    void ApplyTo(pdfengine::PdfMark& mark) const;
    // Shows a mark's style: picks the palette entries it matches and leaves the rest as they are.
    void LoadFrom(const pdfengine::PdfMark& mark);

    // The light fill of a shape: a quarter of the way from the colour to white, fully opaque. The input's
    // alpha does not count.
    static std::uint32_t Tint(std::uint32_t argb);
    // The solid colour of an ARGB value (its alpha byte kept); painted at full opacity.
    static QColor Brush(std::uint32_t argb) { return QColor::fromRgba(argb); }

signals:
    void widthIndexChanged();
    void colorIndexChanged();
    void highlightIndexChanged();
    void filledChanged();
    void widthChanged();
    void colorChanged();
    void colorBrushChanged();
    void highlightColorChanged();
    void highlightBrushChanged();

private:
    int widthIndex_ = 1;
    int colorIndex_ = 0;
    int highlightIndex_ = 0;
    bool filled_ = false;
};

}  // namespace vantle::pdfvantle
