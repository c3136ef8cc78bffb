// A path icon: fills an icon geometry with its foreground, nonzero rule, the 24 by 24 design box scaled to
// the item. `icon` takes an "Icon." key or a geometry object; the foreground comes from the style (tone
// classes, inherited text colour) until a view sets `color` itself.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariant>
#include <functional>

#include "ui/themes/icon_geometry.h"

namespace vantle {

class VStyle;

class VIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant icon READ Icon WRITE SetIcon NOTIFY iconChanged)
    Q_PROPERTY(vantle::IconGeometry* geometry READ Geometry NOTIFY geometryChanged)
    Q_PROPERTY(QColor color READ Color WRITE SetColor NOTIFY colorChanged)
public:
    explicit VIcon(QQuickItem* parent = nullptr);

    const QVariant& Icon() const { return icon_; }
    void SetIcon(const QVariant& icon);
    IconGeometry* Geometry() const { return geometry_; }
    // For code that holds a geometry: the same as setting `icon` to it.
    void SetGeometry(IconGeometry* geometry);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

    void paint(QPainter* painter) override;

    // Called for every icon whose geometry changes (its first one too), in every window; the hooks of
    // IconTones::Install. Returns a handle for RemoveGeometryHook.
    using GeometryHook = std::function<void(VIcon*)>;
    static int AddGeometryHook(GeometryHook hook);
    static void RemoveGeometryHook(int handle);
    static size_t GeometryHookCount();

signals:
    void iconChanged();
    void geometryChanged();
    void colorChanged();

protected:
    void classBegin() override;
    void componentComplete() override;

private:
    void EnsureStyle();
    void ApplyStyle();
    void ApplyColor(const QColor& color);
    void ChangeGeometry(IconGeometry* geometry);

    QPointer<VStyle> style_;
    QVariant icon_;
    QPointer<IconGeometry> geometry_;
    QColor color_ = Qt::black;
    bool localColor_ = false;
};

}  // namespace vantle
