// The one item that shows a picture the program holds as a QImage: a page's bitmap, a thumbnail. It draws
// one texture node, whose texture is made from the image once and made again only when another image is set;
// a new size or fill mode moves the node's corners and nothing else, so scrolling and zooming copy no
// pixels. An item without an image (or without area) draws nothing. The texture is filtered linearly; the
// reader's sheets sit on whole device pixels, so a page rendered at its pixel size maps one to one.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QQuickItem>
#include <QVariant>

namespace vantle::pdfvantle {

class PageBitmap : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage; anything else (null, undefined) shows nothing, so a binding through an object that may be gone
    // needs no guard.
    Q_PROPERTY(QVariant image READ ImageValue WRITE SetImageValue NOTIFY imageChanged)
    Q_PROPERTY(FillMode fillMode READ Mode WRITE SetMode NOTIFY fillModeChanged)

public:
    // How the image meets the item: stretched over it, fitted inside it (its aspect kept, centred), or
    // filling it (its aspect kept, centred, what overflows cut off).
    enum FillMode { Stretch, PreserveAspectFit, PreserveAspectCrop };
    Q_ENUM(FillMode)

    explicit PageBitmap(QQuickItem* parent = nullptr);

    const QImage& Image() const { return image_; }
    // Takes the image (QImage shares its pixels); the implicit size becomes its size in device-independent
    // pixels.
    void SetImage(const QImage& image);
    QVariant ImageValue() const { return image_; }
    void SetImageValue(const QVariant& value) {
        SetImage(value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage());
    }
    FillMode Mode() const { return mode_; }
    void SetMode(FillMode mode);

    // How many textures the item has made so far (for tests).
    int TexturesMade() const { return texturesMade_; }

signals:
    void imageChanged();
    void fillModeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QImage image_;
    FillMode mode_ = Stretch;
    bool imageChanged_ = false;
    int texturesMade_ = 0;
};

}  // namespace vantle::pdfvantle
