/*
 * Paints one path with a round pen; each setter stores its value, emits its signal and requests a
 * repaint, and paint later reads the stored values.
 */
#include "app/signing/ink_path.h"

#include <QPainter>
#include <QPen>

namespace vantle::pdfvantle {

InkPath::InkPath(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void InkPath::SetPath(const QPainterPath& value) {
    // An equal value stops here, so it costs no repaint and a two-way binding cannot keep
    // signalling itself.
    if (value == path_) return;
    path_ = value;
    emit pathChanged();
    update();
}

void InkPath::SetColor(const QColor& value) {
    if (value == color_) return;
    color_ = value;
    emit colorChanged();
    update();
}

void InkPath::SetLineWidth(double value) {
    if (value == lineWidth_) return;
    lineWidth_ = value;
    emit lineWidthChanged();
    update();
}

void InkPath::SetFill(const QColor& value) {
    if (value == fill_) return;
    fill_ = value;
    emit fillChanged();
    update();
}

void InkPath::paint(QPainter* painter) {
    if (path_.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color_, lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // QPainter closes open subpaths when filling, so an open stroke given a brush would also
    // colour the area between its ends.
    if (fill_.isValid() && fill_.alpha() > 0) {
        painter->setBrush(fill_);
    } else {
        painter->setBrush(Qt::NoBrush);
    }
    painter->drawPath(path_);
}

}  // namespace vantle::pdfvantle
