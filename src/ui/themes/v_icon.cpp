/*
 * Draws an icon geometry as one filled path and keeps its colour and implicit size in step with
 * the item's attached style. Setting an icon resolves it to a geometry; a geometry other than the
 * current one asks for a repaint, emits the signal and then runs the process-wide hooks. The
 * colour follows the style's resolutions until SetColor is called, which shuts the style out of
 * the colour from then on.
 */
#include "ui/themes/v_icon.h"

#include <QPainter>
#include <map>

#include "ui/themes/v_style.h"

namespace vantle {

namespace {

// Ordered by handle, so hooks run in the order they were added.
std::map<int, VIcon::GeometryHook>& Hooks() {
    static std::map<int, VIcon::GeometryHook> hooks;
    return hooks;
}

constexpr double kDesignBox = 24;

}  // namespace

VIcon::VIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(16, 16);
}

// iconChanged goes out before the geometry is swapped, so its handlers still see the old one. A
// value that is neither an icon geometry nor a key clears the geometry.
void VIcon::SetIcon(const QVariant& icon) {
    EnsureStyle();
    if (icon == icon_) return;
    icon_ = icon;
    IconGeometry* geometry = nullptr;
    if (auto* object = icon.value<QObject*>()) {
        geometry = qobject_cast<IconGeometry*>(object);
    } else if (icon.typeId() == QMetaType::QString && !icon.toString().isEmpty()) {
        geometry =
            IconGeometry::Lookup(icon.toString());  // an unknown key is reported once and draws nothing
    }
    emit iconChanged();
    ChangeGeometry(geometry);
}

void VIcon::SetGeometry(IconGeometry* geometry) {
    SetIcon(QVariant::fromValue(static_cast<QObject*>(geometry)));
}

void VIcon::ChangeGeometry(IconGeometry* geometry) {
    if (geometry == geometry_) return;
    geometry_ = geometry;
    update();
    emit geometryChanged();
    // Copied first: a hook may add or remove hooks.
    const auto hooks = Hooks();
    // A hook removed by an earlier hook in this pass still runs once, because it is in the copy.
    for (const auto& [handle, hook] : hooks) hook(this);
}

void VIcon::SetColor(const QColor& color) {
    localColor_ = true;
    ApplyColor(color);
}

void VIcon::ApplyColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void VIcon::ApplyStyle() {
    if (!style_) return;
    if (!localColor_) {
        QVariant foreground = style_->Value("foreground");
        QColor color = foreground.typeId() == QMetaType::QColor ? foreground.value<QColor>()
                                                                : QColor(foreground.toString());
        // A missing or unreadable foreground gives an invalid colour and falls back to black.
        ApplyColor(color.isValid() ? color : QColor(Qt::black));
    }
    QVariant width = style_->Value("width"), height = style_->Value("height");
    setImplicitSize(width.isValid() ? width.toDouble() : 16, height.isValid() ? height.toDouble() : 16);
}

// The attached style is made only once QML has set the item up (QML replaces the item's declarative data
// after construction, which would drop an attached object made in the constructor); items made in C++ get it
// on first use.
void VIcon::EnsureStyle() {
    if (style_) return;
    style_ = VStyle::Of(this);
    if (style_->Kind().isEmpty()) style_->SetKind(QStringLiteral("path icon"));
    connect(style_, &VStyle::resolved, this, &VIcon::ApplyStyle);
}

void VIcon::classBegin() {
    QQuickPaintedItem::classBegin();
    EnsureStyle();
}

void VIcon::componentComplete() {
    QQuickPaintedItem::componentComplete();
    // Resolves now instead of waiting for the queued resolution, which then does nothing.
    if (style_) style_->refresh();
}

void VIcon::paint(QPainter* painter) {
    if (!geometry_ || !geometry_->IsValid() || width() <= 0 || height() <= 0) return;
    // The smaller side sets the scale and the rest is split evenly: a 32 by 16 item gives 16 / 24,
    // a 16 by 16 drawing and a horizontal offset of 8.
    const double scale = std::min(width(), height()) / kDesignBox;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate((width() - kDesignBox * scale) / 2, (height() - kDesignBox * scale) / 2);
    painter->scale(scale, scale);
    painter->fillPath(geometry_->Path(), color_);
}

int VIcon::AddGeometryHook(GeometryHook hook) {
    static int next = 0;
    Hooks().emplace(++next, std::move(hook));
    return next;
}

void VIcon::RemoveGeometryHook(int handle) {
    Hooks().erase(handle);
}

size_t VIcon::GeometryHookCount() {
    return Hooks().size();
}

}  // namespace vantle
