/*
 * Draws one QImage through a single textured scene graph node. The setters and the geometry hook
 * only record state and ask for a repaint; the node is built and placed in updatePaintNode, which
 * Qt Quick may call on its render thread while the GUI thread waits, so the members need no lock.
 * imageChanged_ carries the news of another picture from SetImage to the next paint that makes a
 * texture.
 */
#include "app/reader/page_bitmap.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>

namespace vantle::pdfvantle {

PageBitmap::PageBitmap(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents, true);
}

void PageBitmap::SetImage(const QImage& image) {
    // QImage compares pixels; two handles of the same pixels are the same picture without a look at them.
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = image;
    imageChanged_ = true;
    // An image 200 pixels wide with a device pixel ratio of 2 gets an implicit width of 100.
    const qreal ratio = image_.isNull() ? 1 : image_.devicePixelRatio();
    setImplicitSize(image_.width() / ratio, image_.height() / ratio);
    update();
    emit imageChanged();
}

void PageBitmap::SetMode(FillMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    update();
    emit fillModeChanged();
}

void PageBitmap::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode* PageBitmap::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const QSizeF box = size();
    // The old node belongs to this function, so it is deleted before null is returned; a later
    // paint then starts without a node and makes a fresh one.
    if (image_.isNull() || box.width() <= 0 || box.height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node || imageChanged_) {
        // A node owns its texture: the old picture's texture goes with the old node.
        delete node;
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(window()->createTextureFromImage(image_));
        ++texturesMade_;
        imageChanged_ = false;
    }
    const QSizeF picture(image_.width(), image_.height());
    QRectF target(QPointF(0, 0), box);
    QRectF source(QPointF(0, 0), picture);
    if (mode_ == PreserveAspectFit) {
        // A 100x200 picture in a 300x300 box: min(3, 1.5) = 1.5, shown as 150x300 with its left
        // edge at 75.
        const qreal scale = std::min(box.width() / picture.width(), box.height() / picture.height());
        const QSizeF shown = picture * scale;
        target = QRectF(QPointF((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), shown);
    } else if (mode_ == PreserveAspectCrop) {
        // The same picture and box: max(3, 1.5) = 3, so 100x100 of the picture is kept, starting
        // 50 pixels down.
        const qreal scale = std::max(box.width() / picture.width(), box.height() / picture.height());
        const QSizeF kept = box / scale;
        source = QRectF(QPointF((picture.width() - kept.width()) / 2, (picture.height() - kept.height()) / 2),
                        kept);
    }
    node->setRect(target);
    node->setSourceRect(source);
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}

}  // namespace vantle::pdfvantle
