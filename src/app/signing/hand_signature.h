// One hand signature: a drawing made on the signature pad, a typed name shown in a handwriting face, or the
// bytes of a picture of a real signature. The create-signature dialog makes it, the reader places it, and
// SignatureStore keeps up to ten of them in "signatures.json". The derived values (previews, brush) are
// computed on every read and never stored.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QMetaType>
#include <QPainterPath>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantle::pdfvantle {

class HandSignature {
    Q_GADGET
    QML_VALUE_TYPE(handSignature)
    // What the sign menu shows of a saved signature.
    Q_PROPERTY(QString id READ IdText CONSTANT)
    Q_PROPERTY(bool isDrawn READ IsDrawn CONSTANT)
    Q_PROPERTY(bool isTyped READ IsTyped CONSTANT)
    Q_PROPERTY(bool isImage READ IsImage CONSTANT)
    Q_PROPERTY(QString typedText READ TypedText CONSTANT)
    Q_PROPERTY(QColor brush READ Brush CONSTANT)
    Q_PROPERTY(QPainterPath preview READ PreviewPath CONSTANT)
    Q_PROPERTY(QImage imagePreview READ ImagePreview CONSTANT)

public:
    static constexpr std::uint32_t DarkBlue = 0xFF1E3A8A;
    static constexpr std::uint32_t Black = 0xFF111111;

    // A new random identifier (32 lower-case hexadecimal digits), kind "draw", no strokes, no text, dark
    // blue.
    HandSignature();

    std::optional<std::string> Id;
    std::optional<std::string> Kind = std::string("draw");
    // "draw": one array per stroke, x0, y0, x1, y1, ... in pad units (520 x 180, origin top left, y down).
    std::optional<std::vector<std::vector<double>>> Strokes = std::vector<std::vector<double>>{};
    double Width = 0;
    double Height = 0;
    std::optional<std::string> Text = std::string();
    // "image": the picture file's bytes as they were chosen.
    std::optional<std::vector<std::uint8_t>> Image;
    std::uint32_t Color = DarkBlue;

    bool IsDrawn() const { return Kind && *Kind == "draw"; }
    bool IsTyped() const { return Kind && *Kind == "type"; }
    bool IsImage() const { return Kind && *Kind == "image"; }

    // The drawing scaled uniformly into a box of width x height, its top-left corner at (0, 0), as open
    // figures; none unless the entry is drawn, has strokes and a positive Width and Height.
    std::optional<QPainterPath> PreviewGeometry(double width, double height) const;
    // PreviewGeometry(150, 44).
    std::optional<QPainterPath> Preview() const { return PreviewGeometry(150, 44); }
    QColor Brush() const;
    // For the view: the id and typed name (empty when absent) and Preview (an empty path when none).
    QString IdText() const { return Id ? QString::fromStdString(*Id) : QString(); }
    QString TypedText() const { return Text ? QString::fromStdString(*Text) : QString(); }
    QPainterPath PreviewPath() const { return Preview().value_or(QPainterPath{}); }

    // The value a view handed over; none for an empty value or one of another type.
    static std::optional<HandSignature> From(const QVariant& value) {
        if (value.metaType() != QMetaType::fromType<HandSignature>()) return std::nullopt;
        return value.value<HandSignature>();
    }
    // The picture decoded 150 pixels wide; a null image for entries that are no pictures and for bytes that
    // do not decode.
    QImage ImagePreview() const;

    // The numbers of a stroke at even positions (x) and at odd positions (y).
    static std::vector<double> Xs(const std::vector<double>& stroke);
    static std::vector<double> Ys(const std::vector<double>& stroke);

    // Picture bytes decoded and scaled to the width with the aspect ratio kept (the Mitchell filter), as
    // picture marks decode them: no EXIF turning. A null image for bytes that are no picture, that do not
    // decode, or whose header gives more pixels than a picture mark may have.
    static QImage DecodePicture(std::span<const std::uint8_t> bytes, int width);
};

}  // namespace vantle::pdfvantle
