// A path stroked in one colour: the signature pad's ink and the previews of drawn signatures. Open figures
// with round caps and joins, nothing filled. A painted item, so the software renderer draws it too.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace vantle::pdfvantle {

class InkPath : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPainterPath path READ Path WRITE SetPath NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ Color WRITE SetColor NOTIFY colorChanged)
    Q_PROPERTY(double lineWidth READ LineWidth WRITE SetLineWidth NOTIFY lineWidthChanged)

public:
    explicit InkPath(QQuickItem* parent = nullptr);

    const QPainterPath& Path() const { return path_; }
    void SetPath(const QPainterPath& value);
    const QColor& Color() const { return color_; }
    void SetColor(const QColor& value);
    double LineWidth() const { return lineWidth_; }
    void SetLineWidth(double value);

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void colorChanged();
    void lineWidthChanged();

private:
    QPainterPath path_;
    QColor color_ = Qt::black;
    double lineWidth_ = 1;
};

}  // namespace vantle::pdfvantle
