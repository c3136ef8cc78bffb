/*
 * Draws a styled box around its children: fill, border, rounded corners, shadows and insets. A
 * view's setter marks its property in local_ before calling the matching Apply function;
 * ApplyStyle, run whenever the attached VStyle resolves, calls the same functions for unmarked
 * properties only. The Apply functions repaint, re-measure through SizeByContent or schedule
 * updatePolish, which places the children. updatePaintNode hands the state to the scene graph
 * through Look, which VBoxCornerMask also uses to repaint the corners over clipped content.
 */
#include "ui/themes/v_box.h"

#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGNode>
#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "ui/themes/box_shadow.h"
#include "ui/themes/v_style.h"

namespace vantle {

namespace {

// Fixes the meaning of the four indexes: sides run left, top, right, bottom, and corners run
// clockwise from the top left. ContentRect and SizeByContent index the arrays by the same order.
QVariantMap SidesToMap(const BoxSides& s, bool corners) {
    if (corners) return {{"topLeft", s[0]}, {"topRight", s[1]}, {"bottomRight", s[2]}, {"bottomLeft", s[3]}};
    return {{"left", s[0]}, {"top", s[1]}, {"right", s[2]}, {"bottom", s[3]}};
}

// Accepts a QColor or text that QColor can read. A missing or unreadable value becomes
// transparent, so it paints nothing instead of QColor's invalid black.
QColor ReadColor(const QVariant& value) {
    if (!value.isValid()) return Qt::transparent;
    if (value.typeId() == QMetaType::QColor) return value.value<QColor>();
    QColor color(value.toString());
    return color.isValid() ? color : QColor(Qt::transparent);
}

constexpr double kMaskZ = 1e6;  // above any content a view puts in the box

// The box's node: its shadows below, then the box itself.
class VBoxNode final : public QSGNode {
public:
    // Both nodes are children of this one. body stays null until the first paint has made it.
    BoxShadowsNode* shadows = nullptr;
    QSGNode* body = nullptr;
};

}  // namespace

// ---- VBox ----

VBox::VBox(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

VBox::~VBox() {
    // The children outlive this part of the box for a moment; their size notices must not reach it.
    for (QQuickItem* child : childItems()) disconnect(child, nullptr, this, nullptr);
}

void VBox::SetBackground(const QColor& color) {
    // Marked even when the colour turns out to be unchanged, so that a later style change cannot
    // replace the view's choice.
    local_ |= kBackground;
    ApplyBackground(color);
}
bool VBox::Fading() const {
    return fade_ && fade_->state() == QAbstractAnimation::Running;
}

void VBox::ApplyBackground(const QColor& color) {
    // Compares with the target, not with the colour on screen, so applying the same colour again
    // during a fade does not restart it.
    if (color == background_) return;
    background_ = color;
    // A style that lists a transition of the background fades the fill over the given time once the box has
    // been shown with a styled fill; local values and the first styling change at once.
    int duration = 0;
    if (shown_ && style_ && !(local_ & kBackground) && isVisible()) {
        // A value containing "background 150ms" gives 150. The time must be whole milliseconds
        // written directly after the property name; any other form leaves the duration at 0 and
        // the colour changes at once.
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
                // Sets the exact target at the end, so the fill no longer depends on the last
                // interpolated step.
                painted_ = background_;
                update();
                emit fadingChanged();
            });
        }
        // Read before stop(), because a fade that replaces a running one leaves Fading() true
        // throughout and needs no signal.
        const bool wasRunning = Fading();
        fade_->stop();
        fade_->setDuration(duration);
        // Starts from the colour now on screen. If a fade from white to black is reversed halfway,
        // the new one begins at the grey reached, without a jump.
        fade_->setStartValue(painted_);
        fade_->setEndValue(background_);
        fade_->start();
        if (!wasRunning) emit fadingChanged();
    } else {
        // A fade left running would overwrite painted_ with its next step. stop() does not emit
        // finished, so the change is announced here.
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
    // A value that cannot be read leaves both the thickness and its local mark alone. An invalid
    // QVariant, such as undefined from QML, sets zero on all sides and does count as a local
    // value.
    if (value.isValid() && !ReadBoxSides(value, sides)) return;
    local_ |= kThickness;
    ApplyThickness(sides);
}
void VBox::ApplyThickness(const BoxSides& sides) {
    if (sides == thickness_) return;
    thickness_ = sides;
    // Thickness adds to the implicit size and also moves the content, so the box is measured again
    // and its children are placed again.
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
    // The radii decide whether the corner mask is needed, so a repaint alone would not be enough.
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
    // Padding is not painted, so measuring and placing the children suffices; no update() is
    // needed for the box's own picture.
    UpdateImplicitSize();
    polish();
    emit paddingChanged();
}

void VBox::SetBoxShadow(const QVariant& value) {
    local_ |= kShadow;
    ApplyShadow(value);
}
void VBox::ApplyShadow(const QVariant& value) {
    // Compares the raw values, which avoids parsing an unchanged list again.
    if (value == boxShadowValue_) return;
    std::vector<BoxShadow> shadows;
    if (value.typeId() == QMetaType::QString) {
        try {
            shadows = BoxShadows::Parse(value.toString()).Shadows;
        } catch (const FormatException& e) {
            qWarning("VBox: %s", e.what());  // an unreadable shadow list draws no shadow
        }
    } else {
        // The structured form is a list of maps, one per shadow; a number missing from a map reads
        // as 0. An invalid value converts to an empty list and so removes the shadows.
        for (const QVariant& item : value.toList()) {
            const QVariantMap map = item.toMap();
            shadows.push_back({map.value("offsetX").toDouble(), map.value("offsetY").toDouble(),
                               map.value("blur").toDouble(), map.value("spread").toDouble(),
                               map.value("color").value<QColor>()});
        }
    }
    boxShadowValue_ = value;
    shadows_ = std::move(shadows);
    // The first shadow sizes even an empty box by its content and insets, once: a shadowed face (a neutral
    // button, a chip) is as small as its text allows, unless the view or template gives it a size after that.
    if (!shadows_.empty() && !shadowSized_) {
        shadowSized_ = true;
        SizeByContent(true);
    }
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
    // The item's own clip cuts along its rectangle only; rounded corners are left to the mask that
    // UpdateDecorations manages.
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

// A property missing from the style is reset to its default instead of keeping the previous
// style's value: a style without padding gives 0 on all sides. Properties marked in local_ are
// skipped.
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

    // The margin is only stored and announced here; it enters neither ContentRect nor the implicit
    // size.
    BoxSides margin = ReadBoxSides(style_->Value("margin"), sides) ? sides : BoxSides{};
    if (margin != margin_) {
        margin_ = margin;
        emit marginChanged();
    }
    QVariant width = style_->Value("width"), height = style_->Value("height");
    // -1 stands for no size given, which keeps a styled width or height of 0 distinct from an
    // absent one.
    styleWidth_ = width.isValid() ? width.toDouble() : -1;
    styleHeight_ = height.isValid() ? height.toDouble() : -1;
    // Needed although the calls above may have measured already, since they ran with the previous
    // style's width and height.
    UpdateImplicitSize();

    // Opacity and cursor have no local marker of their own: the style leaves them alone once a view changed
    // them.
    QVariant opacityValue = style_->Value("opacity");
    const double styleOpacity = opacityValue.isValid() ? opacityValue.toDouble() : 1.0;
    // The opacity is replaced only while it still equals what the style last set. If the style
    // gave 0.5 and a view then set 0.8, a new style with 1.0 leaves 0.8 in place.
    if (qFuzzyCompare(opacity(), appliedOpacity_)) setOpacity(styleOpacity);
    appliedOpacity_ = styleOpacity;
    static const std::pair<QLatin1String, Qt::CursorShape> cursors[] = {
        {QLatin1String("SizeWestEast"), Qt::SizeHorCursor}, {QLatin1String("SizeNorthSouth"), Qt::SizeVerCursor},
        {QLatin1String("IBeam"), Qt::IBeamCursor},          {QLatin1String("Cross"), Qt::CrossCursor},
        {QLatin1String("Hand"), Qt::PointingHandCursor},    {QLatin1String("Arrow"), Qt::ArrowCursor},
    };
    const QString cursor = style_->Value("cursor").toString();
    const auto shape = std::find_if(std::begin(cursors), std::end(cursors),
                                    [&cursor](const auto& entry) { return entry.first == cursor; });
    if (shape != std::end(cursors)) {
        setCursor(shape->second);
        cursorFromStyle_ = true;
    } else if (cursorFromStyle_) {
        // Only a cursor that came from a style is removed, so a style without a known cursor name
        // does not clear one set by a view.
        unsetCursor();
        cursorFromStyle_ = false;
    }
}

bool VBox::IsDecoration(QQuickItem* item) const {
    return item == cornerMask_;
}

// The area inside border and padding. A box of 100 by 40 with thickness 1 and padding 8 gives
// position 9, 9 and size 82 by 22. A box smaller than its insets gives a size of 0, never a
// negative one.
QRectF VBox::ContentRect() const {
    return QRectF(thickness_[0] + padding_[0], thickness_[1] + padding_[1],
                  std::max(0.0, width() - thickness_[0] - thickness_[2] - padding_[0] - padding_[2]),
                  std::max(0.0, height() - thickness_[1] - thickness_[3] - padding_[1] - padding_[3]));
}

void VBox::UpdateImplicitSize() {
    SizeByContent(false);
}

// Takes the largest child in each direction, not the sum, because the children share the same
// area. A child of 30 by 16 with thickness 1 and padding 8 gives 48 by 34. A width or height from
// the style replaces the whole result, insets included.
void VBox::SizeByContent(bool evenWhenEmpty) {
    double contentWidth = 0, contentHeight = 0;
    bool hasContent = false;
    for (QQuickItem* child : childItems()) {
        // The mask is a child item too, but it follows the box's size and must not help to
        // determine it.
        if (IsDecoration(child)) continue;
        hasContent = true;
        contentWidth = std::max(contentWidth, child->implicitWidth());
        contentHeight = std::max(contentHeight, child->implicitHeight());
    }
    const double insetX = thickness_[0] + thickness_[2] + padding_[0] + padding_[2];
    const double insetY = thickness_[1] + thickness_[3] + padding_[1] + padding_[3];
    // An empty box keeps the implicit size a view or template gives it, unless the style sets one.
    const bool sized = hasContent || evenWhenEmpty;
    if (styleWidth_ >= 0 || sized) setImplicitWidth(styleWidth_ >= 0 ? styleWidth_ : contentWidth + insetX);
    if (styleHeight_ >= 0 || sized)
        setImplicitHeight(styleHeight_ >= 0 ? styleHeight_ : contentHeight + insetY);
    if (hasContent) polish();
}

// Runs after polish(), before the next frame, so several changes lead to a single layout. With
// fillContent_ off, the children keep the size and position the view gave them.
void VBox::updatePolish() {
    if (!fillContent_) return;
    const QRectF content = ContentRect();
    for (QQuickItem* child : childItems()) {
        if (IsDecoration(child)) continue;
        // A child whose style gives it a size keeps that size and sits in the middle, as an icon in the app
        // mark.
        QSizeF size = content.size();
        // Each direction is decided separately and capped at the content size. A child with a
        // styled width of 16 in content 40 wide sits 12 from the content's left edge, while its
        // height still fills the content.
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
    // Makes repeated calls harmless; without it ApplyStyle would be connected again each time.
    if (style_) return;
    style_ = VStyle::Of(this);
    // A kind that is already set is kept; "border" is only the default.
    if (style_->Kind().isEmpty()) style_->SetKind(QStringLiteral("border"));
    connect(style_, &VStyle::resolved, this, &VBox::ApplyStyle);
}

void VBox::classBegin() {
    QQuickItem::classBegin();
    EnsureStyle();
}

void VBox::componentComplete() {
    QQuickItem::componentComplete();
    // QML has assigned the initial property values by now, so local_ already tells which ones
    // belong to the view.
    if (style_) style_->refresh();
    UpdateImplicitSize();
    polish();
}

void VBox::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move changes neither the layout inside nor the picture, so only a new size causes
    // work.
    if (newGeometry.size() != oldGeometry.size()) {
        polish();
        UpdateDecorations();
    }
}

void VBox::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange && !IsDecoration(data.item)) {
        // Removing a child does not disconnect it, so the unique connection keeps one that returns
        // from being connected twice.
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &VBox::UpdateImplicitSize,
                Qt::UniqueConnection);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &VBox::UpdateImplicitSize,
                Qt::UniqueConnection);
        UpdateImplicitSize();
        polish();
    } else if (change == ItemChildRemovedChange) {
        UpdateImplicitSize();
    } else if (change == ItemParentHasChanged && cornerMask_) {
        // The mask's colour comes from the ancestors, so a new parent can change it.
        cornerMask_->Refresh();
    }
}

void VBox::UpdateDecorations() {
    update();
    const bool rounded = std::any_of(radii_.begin(), radii_.end(), [](double r) { return r > 0; });
    // Created only when a box both clips and has a corner radius above 0. Afterwards it is hidden
    // and shown as needed, not deleted.
    if (clipToBounds_ && rounded && !cornerMask_) cornerMask_ = new VBoxCornerMask(this);
    if (cornerMask_) {
        cornerMask_->setVisible(clipToBounds_ && rounded);
        cornerMask_->Refresh();
    }
}

BoxLook VBox::Look() const {
    BoxLook look;
    look.rect = QRectF(0, 0, width(), height());
    look.radii = radii_;
    look.thickness = thickness_;
    // The colour on screen, which differs from background_ while a fade runs.
    look.fill = painted_;
    look.border = borderBrush_;
    return look;
}

// On the render thread while the UI thread waits: the box's state may be read here.
QSGNode* VBox::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
    // From the first paint on, changes of a styled fill may fade; before it there is no visible
    // colour to fade from.
    shown_ = true;
    const BoxLook look = Look();
    // The software scene graph paints shadow and box in one node; the hardware one draws the shadow's pieces
    // as image nodes below the box's geometry.
    if (DrawsInSoftware(window())) {
        return UpdateBoxNode(
            node, window(), look,
            SoftwareBoxShadow(shadows_, radii_, look.rect.size(), window()->effectiveDevicePixelRatio()));
    }
    // A node passed in was returned by an earlier call of this branch, which is what makes the
    // cast valid.
    auto* root = static_cast<VBoxNode*>(node);
    if (!root) {
        root = new VBoxNode;
        root->shadows = new BoxShadowsNode;
        root->appendChildNode(root->shadows);
    }
    // The shadows node was appended first, so it is drawn below the body. It is updated on each
    // paint because its picture depends on size and radii as well as on the shadow list.
    root->shadows->Update(window(), shadows_, radii_, look.rect.size());
    QSGNode* body = UpdateBoxNode(root->body, window(), look);
    // The result is attached only the first time; later calls update the body they are given.
    if (!root->body) {
        root->body = body;
        root->appendChildNode(body);
    }
    return root;
}

// ---- VBoxCornerMask ----

VBoxCornerMask::VBoxCornerMask(VBox* box) : QQuickItem(box), box_(box) {
    // As a sibling of the content, the mask must have the highest z to be drawn over it.
    setZ(kMaskZ);
    setFlag(ItemHasContents, true);
}

void VBoxCornerMask::Refresh() {
    setPosition(QPointF(0, 0));
    setSize(box_->size());
    update();
}

// Walks up from the box's parent to the nearest VBox whose background is not fully transparent,
// passing over other items and unfilled boxes. Without one, the window's colour is used.
QColor VBoxCornerMask::BackdropColor() const {
    for (QQuickItem* up = box_->parentItem(); up; up = up->parentItem()) {
        if (auto* box = qobject_cast<VBox*>(up); box && box->Background().alpha() > 0)
            return box->Background();
    }
    if (QQuickWindow* window = box_->window()) return window->color();
    return Qt::transparent;
}

QSGNode* VBoxCornerMask::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
    BoxLook look = box_->Look();
    // The fill must be transparent here, since the mask lies above the content and would otherwise
    // cover it. The border is kept and so is drawn again on top of the content.
    look.fill = Qt::transparent;
    look.backdrop = BackdropColor();
    return UpdateBoxNode(node, window(), look);
}

}  // namespace vantle
