#include "ui/themes/v_box.h"

#include <QImage>
#include <QJSValue>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "ui/themes/v_style.h"

namespace vantle {

namespace {

QVariantMap SidesToMap(const BoxSides& s, bool corners) {
    if (corners) return {{"topLeft", s[0]}, {"topRight", s[1]}, {"bottomRight", s[2]}, {"bottomLeft", s[3]}};
    return {{"left", s[0]}, {"top", s[1]}, {"right", s[2]}, {"bottom", s[3]}};
}

QColor ReadColor(const QVariant& value) {
    if (!value.isValid()) return Qt::transparent;
    if (value.typeId() == QMetaType::QColor) return value.value<QColor>();
    QColor color(value.toString());
    return color.isValid() ? color : QColor(Qt::transparent);
}

constexpr double kMaskZ = 1e6;  // above any content a view puts in the box

}  // namespace

bool ReadBoxSides(const QVariant& value, BoxSides& sides) {
    if (!value.isValid()) return false;
    // A JavaScript object from QML ({left: 12, ...}) arrives unconverted.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return ReadBoxSides(value.value<QJSValue>().toVariant(), sides);
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong: {
            double v = value.toDouble();
            sides = {v, v, v, v};
            return true;
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            QVariantList list = value.toList();
            if (list.size() == 1) return ReadBoxSides(list.front(), sides);
            if (list.size() == 2) {  // horizontal, vertical
                sides = {list[0].toDouble(), list[1].toDouble(), list[0].toDouble(), list[1].toDouble()};
                return true;
            }
            if (list.size() != 4) return false;
            for (int i = 0; i < 4; ++i) sides[i] = list[i].toDouble();
            return true;
        }
        case QMetaType::QVariantMap: {
            QVariantMap map = value.toMap();
            if (map.contains("topLeft")) {
                sides = {map.value("topLeft").toDouble(), map.value("topRight").toDouble(),
                         map.value("bottomRight").toDouble(), map.value("bottomLeft").toDouble()};
                return true;
            }
            if (map.contains("left")) {
                sides = {map.value("left").toDouble(), map.value("top").toDouble(),
                         map.value("right").toDouble(), map.value("bottom").toDouble()};
                return true;
            }
            return false;
        }
        case QMetaType::QString: {
            QStringList parts = value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
            QVariantList list;
            for (const QString& part : parts) {
                bool ok = false;
                double v = part.trimmed().toDouble(&ok);
                if (!ok) return false;
                list.append(v);
            }
            return !list.isEmpty() && ReadBoxSides(list, sides);
        }
        default: {
            if (value.canConvert<QVariantList>()) return ReadBoxSides(QVariant(value.toList()), sides);
            return false;
        }
    }
}

QPainterPath RoundedBoxPath(const QRectF& rect, const BoxSides& radii) {
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0) return path;
    // Radii never exceed half the side they sit on.
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const double tl = std::clamp(radii[0], 0.0, limit), tr = std::clamp(radii[1], 0.0, limit);
    const double br = std::clamp(radii[2], 0.0, limit), bl = std::clamp(radii[3], 0.0, limit);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    if (tr > 0) path.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0) path.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0) path.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0) path.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

void BlurImage(QImage& image, double sigma) {
    if (sigma <= 0.1 || image.isNull()) return;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Box widths whose three passes give the Gaussian's variance.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const int m = static_cast<int>(
        std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4)));
    const int w = image.width(), h = image.height();
    // The pixels are addressed directly: scanLine() checks for a shared copy on every call, once per pixel.
    std::uint8_t* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<std::uint32_t> line(std::max(w, h));
    auto pass = [&](int radius, bool horizontal) {
        const int count = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int n = 0; n < count; ++n) {
            auto at = [&](int i) -> std::uint32_t& {
                return horizontal ? reinterpret_cast<std::uint32_t*>(bits + n * stride)[i]
                                  : reinterpret_cast<std::uint32_t*>(bits + i * stride)[n];
            };
            for (int i = 0; i < length; ++i) line[i] = at(i);
            long sum[4] = {0, 0, 0, 0};
            auto add = [&](int i, int sign) {
                if (i < 0 || i >= length) return;  // transparent beyond the edges
                const std::uint32_t p = line[i];
                for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<long>((p >> (8 * c)) & 0xFF);
            };
            for (int i = -radius; i <= radius; ++i) add(i, 1);
            const long span = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                std::uint32_t out = 0;
                for (int c = 0; c < 4; ++c) {
                    out |= static_cast<std::uint32_t>((sum[c] + span / 2) / span) << (8 * c);
                }
                at(i) = out;
                add(i - radius, -1);
                add(i + radius + 1, 1);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        const int size = i < m ? lower : upper;
        const int radius = (size - 1) / 2;
        if (radius <= 0) continue;
        pass(radius, true);
        pass(radius, false);
    }
}

// ---- VBox ----

VBox::VBox(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setFlag(ItemHasContents, true);
}

VBox::~VBox() {
    // The children outlive this part of the box for a moment; their size notices must not reach it.
    for (QQuickItem* child : childItems()) disconnect(child, nullptr, this, nullptr);
}

void VBox::SetBackground(const QColor& color) {
    local_ |= kBackground;
    ApplyBackground(color);
}
bool VBox::Fading() const {
    return fade_ && fade_->state() == QAbstractAnimation::Running;
}

void VBox::ApplyBackground(const QColor& color) {
    if (color == background_) return;
    background_ = color;
    // A style that lists a transition of the background fades the fill over the given time once the box has
    // been shown with a styled fill; local values and the first styling change at once.
    int duration = 0;
    if (shown_ && style_ && !(local_ & kBackground) && isVisible()) {
        const QString transitions = style_->Value("transitions").toString();
        static const QRegularExpression kFade(QStringLiteral("background\\s+(\\d+)ms"));
        if (auto match = kFade.match(transitions); match.hasMatch()) duration = match.captured(1).toInt();
    }
    if (duration > 0) {
        if (!fade_) {
            fade_ = new QVariantAnimation(this);
            connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                painted_ = value.value<QColor>();
                update();
            });
            connect(fade_, &QVariantAnimation::finished, this, [this] {
                painted_ = background_;
                update();
                emit fadingChanged();
            });
        }
        const bool wasRunning = Fading();
        fade_->stop();
        fade_->setDuration(duration);
        fade_->setStartValue(painted_);
        fade_->setEndValue(background_);
        fade_->start();
        if (!wasRunning) emit fadingChanged();
    } else {
        if (Fading()) {
            fade_->stop();
            emit fadingChanged();
        }
        painted_ = background_;
    }
    update();
    if (cornerMask_) cornerMask_->Refresh();
    emit backgroundChanged();
}

void VBox::SetBorderBrush(const QColor& color) {
    local_ |= kBorderBrush;
    ApplyBorderBrush(color);
}
void VBox::ApplyBorderBrush(const QColor& color) {
    if (color == borderBrush_) return;
    borderBrush_ = color;
    update();
    if (cornerMask_) cornerMask_->Refresh();
    emit borderBrushChanged();
}

QVariant VBox::BorderThicknessValue() const {
    return SidesToMap(thickness_, false);
}
void VBox::SetBorderThickness(const QVariant& value) {
    BoxSides sides{};
    if (value.isValid() && !ReadBoxSides(value, sides)) return;
    local_ |= kThickness;
    ApplyThickness(sides);
}
void VBox::ApplyThickness(const BoxSides& sides) {
    if (sides == thickness_) return;
    thickness_ = sides;
    UpdateImplicitSize();
    polish();
    update();
    if (cornerMask_) cornerMask_->Refresh();
    emit borderThicknessChanged();
}

QVariant VBox::CornerRadiusValue() const {
    return SidesToMap(radii_, true);
}
void VBox::SetCornerRadius(const QVariant& value) {
    BoxSides sides{};
    if (value.isValid() && !ReadBoxSides(value, sides)) return;
    local_ |= kRadius;
    ApplyRadius(sides);
}
void VBox::ApplyRadius(const BoxSides& sides) {
    if (sides == radii_) return;
    radii_ = sides;
    update();
    UpdateDecorations();
    emit cornerRadiusChanged();
}

QVariant VBox::PaddingValue() const {
    return SidesToMap(padding_, false);
}
void VBox::SetPadding(const QVariant& value) {
    BoxSides sides{};
    if (value.isValid() && !ReadBoxSides(value, sides)) return;
    local_ |= kPadding;
    ApplyPadding(sides);
}
void VBox::ApplyPadding(const BoxSides& sides) {
    if (sides == padding_) return;
    padding_ = sides;
    UpdateImplicitSize();
    polish();
    emit paddingChanged();
}

void VBox::SetBoxShadow(const QVariant& value) {
    local_ |= kShadow;
    ApplyShadow(value);
}
void VBox::ApplyShadow(const QVariant& value) {
    if (value == boxShadowValue_) return;
    std::vector<BoxShadow> shadows;
    if (value.typeId() == QMetaType::QString) {
        try {
            shadows = BoxShadows::Parse(value.toString()).Shadows;
        } catch (const FormatException& e) {
            qWarning("VBox: %s", e.what());  // an unreadable shadow list draws no shadow
        }
    } else {
        for (const QVariant& item : value.toList()) {
            const QVariantMap map = item.toMap();
            shadows.push_back({map.value("offsetX").toDouble(), map.value("offsetY").toDouble(),
                               map.value("blur").toDouble(), map.value("spread").toDouble(),
                               map.value("color").value<QColor>()});
        }
    }
    boxShadowValue_ = value;
    shadows_ = std::move(shadows);
    UpdateDecorations();
    emit boxShadowChanged();
}

void VBox::SetClipToBounds(bool clip) {
    local_ |= kClip;
    ApplyClip(clip);
}
void VBox::ApplyClip(bool clip) {
    if (clip == clipToBounds_) return;
    clipToBounds_ = clip;
    setClip(clip);
    UpdateDecorations();
    emit clipToBoundsChanged();
}

QVariant VBox::MarginValue() const {
    return SidesToMap(margin_, false);
}

void VBox::SetFillContent(bool fill) {
    if (fill == fillContent_) return;
    fillContent_ = fill;
    polish();
    emit fillContentChanged();
}

void VBox::ApplyStyle() {
    if (!style_) return;
    BoxSides sides{};
    if (!(local_ & kBackground)) ApplyBackground(ReadColor(style_->Value("background")));
    if (!(local_ & kBorderBrush)) ApplyBorderBrush(ReadColor(style_->Value("borderBrush")));
    if (!(local_ & kThickness))
        ApplyThickness(ReadBoxSides(style_->Value("borderThickness"), sides) ? sides : BoxSides{});
    if (!(local_ & kRadius))
        ApplyRadius(ReadBoxSides(style_->Value("cornerRadius"), sides) ? sides : BoxSides{});
    if (!(local_ & kPadding))
        ApplyPadding(ReadBoxSides(style_->Value("padding"), sides) ? sides : BoxSides{});
    if (!(local_ & kShadow)) {
        ApplyShadow(style_->Value("boxShadow"));
    }
    if (!(local_ & kClip)) ApplyClip(style_->Value("clipToBounds").toBool());

    BoxSides margin = ReadBoxSides(style_->Value("margin"), sides) ? sides : BoxSides{};
    if (margin != margin_) {
        margin_ = margin;
        emit marginChanged();
    }
    QVariant width = style_->Value("width"), height = style_->Value("height");
    styleWidth_ = width.isValid() ? width.toDouble() : -1;
    styleHeight_ = height.isValid() ? height.toDouble() : -1;
    UpdateImplicitSize();

    // Opacity and cursor have no local marker of their own: the style leaves them alone once a view changed
    // them.
    QVariant opacityValue = style_->Value("opacity");
    const double styleOpacity = opacityValue.isValid() ? opacityValue.toDouble() : 1.0;
    if (qFuzzyCompare(opacity(), appliedOpacity_)) setOpacity(styleOpacity);
    appliedOpacity_ = styleOpacity;
    const QString cursor = style_->Value("cursor").toString();
    if (cursor == QLatin1String("SizeWestEast")) {
        setCursor(Qt::SizeHorCursor);
        cursorFromStyle_ = true;
    } else if (cursorFromStyle_) {
        unsetCursor();
        cursorFromStyle_ = false;
    }
}

bool VBox::IsDecoration(QQuickItem* item) const {
    return item == shadow_ || item == cornerMask_;
}

QRectF VBox::ContentRect() const {
    return QRectF(thickness_[0] + padding_[0], thickness_[1] + padding_[1],
                  std::max(0.0, width() - thickness_[0] - thickness_[2] - padding_[0] - padding_[2]),
                  std::max(0.0, height() - thickness_[1] - thickness_[3] - padding_[1] - padding_[3]));
}

void VBox::UpdateImplicitSize() {
    double contentWidth = 0, contentHeight = 0;
    bool hasContent = false;
    for (QQuickItem* child : childItems()) {
        if (IsDecoration(child)) continue;
        hasContent = true;
        contentWidth = std::max(contentWidth, child->implicitWidth());
        contentHeight = std::max(contentHeight, child->implicitHeight());
    }
    const double insetX = thickness_[0] + thickness_[2] + padding_[0] + padding_[2];
    const double insetY = thickness_[1] + thickness_[3] + padding_[1] + padding_[3];
    // An empty box keeps the implicit size a view or template gives it, unless the style sets one.
    if (styleWidth_ >= 0 || hasContent)
        setImplicitWidth(styleWidth_ >= 0 ? styleWidth_ : contentWidth + insetX);
    if (styleHeight_ >= 0 || hasContent)
        setImplicitHeight(styleHeight_ >= 0 ? styleHeight_ : contentHeight + insetY);
    if (hasContent) polish();
}

void VBox::updatePolish() {
    if (!fillContent_) return;
    const QRectF content = ContentRect();
    for (QQuickItem* child : childItems()) {
        if (IsDecoration(child)) continue;
        // A child whose style gives it a size keeps that size and sits in the middle, as an icon in the app
        // mark.
        QSizeF size = content.size();
        if (VStyle* style = VStyle::Of(child, false)) {
            if (QVariant w = style->Value("width"); w.isValid())
                size.setWidth(std::min(w.toDouble(), size.width()));
            if (QVariant h = style->Value("height"); h.isValid()) {
                size.setHeight(std::min(h.toDouble(), size.height()));
            }
        }
        child->setSize(size);
        child->setPosition(QPointF(content.x() + (content.width() - size.width()) / 2,
                                   content.y() + (content.height() - size.height()) / 2));
    }
}

// The attached style is made only once QML has set the item up (QML replaces the item's declarative data
// after construction, which would drop an attached object made in the constructor); items made in C++ get it
// on first use.
void VBox::EnsureStyle() {
    if (style_) return;
    style_ = VStyle::Of(this);
    if (style_->Kind().isEmpty()) style_->SetKind(QStringLiteral("border"));
    connect(style_, &VStyle::resolved, this, &VBox::ApplyStyle);
}

void VBox::classBegin() {
    QQuickPaintedItem::classBegin();
    EnsureStyle();
}

void VBox::componentComplete() {
    QQuickPaintedItem::componentComplete();
    if (style_) style_->refresh();
    UpdateImplicitSize();
    polish();
}

void VBox::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        polish();
        UpdateDecorations();
    }
}

void VBox::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemChildAddedChange && !IsDecoration(data.item)) {
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &VBox::UpdateImplicitSize,
                Qt::UniqueConnection);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &VBox::UpdateImplicitSize,
                Qt::UniqueConnection);
        UpdateImplicitSize();
        polish();
    } else if (change == ItemChildRemovedChange) {
        UpdateImplicitSize();
    } else if (change == ItemParentHasChanged && cornerMask_) {
        cornerMask_->Refresh();
    }
}

void VBox::UpdateDecorations() {
    if (!shadows_.empty() && !shadow_) shadow_ = new VBoxShadow(this);
    if (shadow_) {
        shadow_->setVisible(!shadows_.empty());
        shadow_->Refresh();
    }
    const bool rounded = std::any_of(radii_.begin(), radii_.end(), [](double r) { return r > 0; });
    if (clipToBounds_ && rounded && !cornerMask_) cornerMask_ = new VBoxCornerMask(this);
    if (cornerMask_) {
        cornerMask_->setVisible(clipToBounds_ && rounded);
        cornerMask_->Refresh();
    }
}

void VBox::paint(QPainter* painter) {
    shown_ = true;
    const QRectF outer(0, 0, width(), height());
    if (outer.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath outerPath = RoundedBoxPath(outer, radii_);
    const QRectF innerRect = outer.adjusted(thickness_[0], thickness_[1], -thickness_[2], -thickness_[3]);
    const BoxSides innerRadii = {std::max(0.0, radii_[0] - std::max(thickness_[0], thickness_[1])),
                                 std::max(0.0, radii_[1] - std::max(thickness_[2], thickness_[1])),
                                 std::max(0.0, radii_[2] - std::max(thickness_[2], thickness_[3])),
                                 std::max(0.0, radii_[3] - std::max(thickness_[0], thickness_[3]))};
    const QPainterPath innerPath = RoundedBoxPath(innerRect, innerRadii);
    const bool hasBorder = borderBrush_.alpha() > 0 &&
                           std::any_of(thickness_.begin(), thickness_.end(), [](double t) { return t > 0; });
    if (painted_.alpha() > 0) painter->fillPath(hasBorder ? innerPath : outerPath, painted_);
    if (hasBorder) painter->fillPath(outerPath.subtracted(innerPath), borderBrush_);
}

// ---- VBoxShadow ----

VBoxShadow::VBoxShadow(VBox* box) : QQuickPaintedItem(box), box_(box) {
    setZ(-1);  // below the box's own painting
    setAntialiasing(true);
}

void VBoxShadow::Refresh() {
    double extent = 0;
    for (const BoxShadow& s : box_->Shadows()) {
        extent =
            std::max(extent, std::max(std::fabs(s.OffsetX), std::fabs(s.OffsetY)) + s.Blur + s.Spread + 2);
    }
    extent_ = std::ceil(extent);
    setPosition(QPointF(-extent_, -extent_));
    setSize(QSizeF(box_->width() + 2 * extent_, box_->height() + 2 * extent_));
    update();
}

void VBoxShadow::paint(QPainter* painter) {
    const QSize size(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    if (size.isEmpty()) return;
    const QRectF boxRect(extent_, extent_, box_->width(), box_->height());
    const auto& shadows = box_->Shadows();
    // The first shadow of the list lies on top.
    for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
        const BoxShadow& s = *it;
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing, true);
            BoxSides radii = box_->CornerRadius();
            for (double& r : radii) r = r > 0 ? r + s.Spread : 0;
            const QRectF shape =
                boxRect.translated(s.OffsetX, s.OffsetY).adjusted(-s.Spread, -s.Spread, s.Spread, s.Spread);
            p.fillPath(RoundedBoxPath(shape, radii), s.Color);
        }
        // A blur radius is twice the standard deviation of the blur it asks for.
        BlurImage(layer, s.Blur / 2);
        painter->drawImage(QPointF(0, 0), layer);
    }
    // An outer shadow never shows through the box itself (its fill may be translucent).
    painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(RoundedBoxPath(boxRect, box_->CornerRadius()), Qt::black);
}

// ---- VBoxCornerMask ----

VBoxCornerMask::VBoxCornerMask(VBox* box) : QQuickPaintedItem(box), box_(box) {
    setZ(kMaskZ);
    setAntialiasing(true);
}

void VBoxCornerMask::Refresh() {
    setPosition(QPointF(0, 0));
    setSize(box_->size());
    update();
}

QColor VBoxCornerMask::BackdropColor() const {
    for (QQuickItem* up = box_->parentItem(); up; up = up->parentItem()) {
        if (auto* box = qobject_cast<VBox*>(up); box && box->Background().alpha() > 0)
            return box->Background();
    }
    if (QQuickWindow* window = box_->window()) return window->color();
    return Qt::transparent;
}

void VBoxCornerMask::paint(QPainter* painter) {
    const QRectF outer(0, 0, box_->width(), box_->height());
    if (outer.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath rounded = RoundedBoxPath(outer, box_->CornerRadius());
    QPainterPath all;
    all.addRect(outer);
    painter->fillPath(all.subtracted(rounded), BackdropColor());
    // The borders again, over whatever the content drew at the edges.
    const auto& t = box_->BorderThickness();
    if (box_->BorderBrush().alpha() > 0) {
        const QRectF innerRect = outer.adjusted(t[0], t[1], -t[2], -t[3]);
        const auto& r = box_->CornerRadius();
        const BoxSides innerRadii = {
            std::max(0.0, r[0] - std::max(t[0], t[1])), std::max(0.0, r[1] - std::max(t[2], t[1])),
            std::max(0.0, r[2] - std::max(t[2], t[3])), std::max(0.0, r[3] - std::max(t[0], t[3]))};
        painter->fillPath(rounded.subtracted(RoundedBoxPath(innerRect, innerRadii)), box_->BorderBrush());
    }
}

}  // namespace vantle
