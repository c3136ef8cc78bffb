// A path stroked in one colour: the signature pad's ink, the previews of drawn signatures and the shape being
// drawn on a reader page. Round caps and joins; filled only when given a fill with some alpha. A painted
// item, so the software renderer draws it too.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace vantle::pdfvantle {

class InkPath : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPainterPath path READ Path WRITE SetPath RESET ResetPath NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ Color WRITE SetColor NOTIFY colorChanged)
    Q_PROPERTY(double lineWidth READ LineWidth WRITE SetLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(QColor fill READ Fill WRITE SetFill NOTIFY fillChanged)

public:
    explicit InkPath(QQuickItem* parent = nullptr);

    const QPainterPath& Path() const { return path_; }
    void SetPath(const QPainterPath& value);
    // An empty path (QML: undefined).
    void ResetPath() { SetPath(QPainterPath{}); }
    const QColor& Color() const { return color_; }
    void SetColor(const QColor& value);
    double LineWidth() const { return lineWidth_; }
    void SetLineWidth(double value);
    const QColor& Fill() const { return fill_; }
    void SetFill(const QColor& value);

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void colorChanged();
    void lineWidthChanged();
    void fillChanged();

private:
    QPainterPath path_;
    QColor color_ = Qt::black;
    double lineWidth_ = 1;
    QColor fill_ = Qt::transparent;
};

}  // namespace vantle::pdfvantle
