// The style's border element: fill, per-side borders, per-corner radii, padding around its content, drop
// shadows and a rounded clip. It draws itself as scene-graph nodes (box_painting.h, box_shadow.h): its cost
// does not grow with its area, a fade changes a colour, and both the hardware and the software scene graph
// draw it.
//
// Every property takes the value the style sheet resolves for the box's classes (VStyle.classes: ["card"])
// until a view assigns one itself; from then on the view's value wins.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QVariantAnimation>
#include <vector>

#include "ui/themes/box_painting.h"
#include "ui/themes/resource_dictionary.h"

namespace vantle {

class VStyle;
class VBoxCornerMask;

class VBox : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor background READ Background WRITE SetBackground NOTIFY backgroundChanged)
    Q_PROPERTY(QColor borderBrush READ BorderBrush WRITE SetBorderBrush NOTIFY borderBrushChanged)
    Q_PROPERTY(QVariant borderThickness READ BorderThicknessValue WRITE SetBorderThickness NOTIFY
                   borderThicknessChanged)
    Q_PROPERTY(QVariant cornerRadius READ CornerRadiusValue WRITE SetCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(QVariant padding READ PaddingValue WRITE SetPadding NOTIFY paddingChanged)
    // A shadow list as text ("0 8 28 0 #2A000000, ...", "none") or as the tokens give it (a list of maps).
    Q_PROPERTY(QVariant boxShadow READ BoxShadowValue WRITE SetBoxShadow NOTIFY boxShadowChanged)
    // True while the drawn fill fades towards `background` (the sheet's brush transition of the fill).
    Q_PROPERTY(bool fading READ Fading NOTIFY fadingChanged)
    Q_PROPERTY(bool clipToBounds READ ClipToBounds WRITE SetClipToBounds NOTIFY clipToBoundsChanged)
    // The outer margin the style asks for ({left, top, right, bottom}); layouts that hold the box may apply
    // it.
    Q_PROPERTY(QVariant margin READ MarginValue NOTIFY marginChanged)
    // Whether the box sizes its children to the area inside its borders and padding (as a border does its
    // child).
    Q_PROPERTY(bool fillContent READ FillContent WRITE SetFillContent NOTIFY fillContentChanged)
public:
    explicit VBox(QQuickItem* parent = nullptr);
    ~VBox() override;

    QColor Background() const { return background_; }
    // The fill as drawn now: `background`, or a colour on the way to it while a fade runs.
    QColor PaintedBackground() const { return painted_; }
    bool Fading() const;
    void SetBackground(const QColor& color);
    QColor BorderBrush() const { return borderBrush_; }
    void SetBorderBrush(const QColor& color);
    QVariant BorderThicknessValue() const;
    void SetBorderThickness(const QVariant& value);
    QVariant CornerRadiusValue() const;
    void SetCornerRadius(const QVariant& value);
    QVariant PaddingValue() const;
    void SetPadding(const QVariant& value);
    QVariant BoxShadowValue() const { return boxShadowValue_; }
    void SetBoxShadow(const QVariant& value);
    bool ClipToBounds() const { return clipToBounds_; }
    void SetClipToBounds(bool clip);
    QVariant MarginValue() const;
    bool FillContent() const { return fillContent_; }
    void SetFillContent(bool fill);

    const BoxSides& BorderThickness() const { return thickness_; }
    const BoxSides& CornerRadius() const { return radii_; }
    const BoxSides& Padding() const { return padding_; }
    const std::vector<BoxShadow>& Shadows() const { return shadows_; }
    // The box as it is drawn now.
    BoxLook Look() const;

signals:
    void backgroundChanged();
    void fadingChanged();
    void borderBrushChanged();
    void borderThicknessChanged();
    void cornerRadiusChanged();
    void paddingChanged();
    void boxShadowChanged();
    void clipToBoundsChanged();
    void marginChanged();
    void fillContentChanged();

protected:
    void classBegin() override;
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    enum Local : unsigned {
        kBackground = 1u << 0,
        kBorderBrush = 1u << 1,
        kThickness = 1u << 2,
        kRadius = 1u << 3,
        kPadding = 1u << 4,
        kShadow = 1u << 5,
        kClip = 1u << 6,
    };
    void EnsureStyle();
    void ApplyStyle();
    void ApplyBackground(const QColor& color);
    void ApplyBorderBrush(const QColor& color);
    void ApplyThickness(const BoxSides& sides);
    void ApplyRadius(const BoxSides& sides);
    void ApplyPadding(const BoxSides& sides);
    void ApplyShadow(const QVariant& value);
    void ApplyClip(bool clip);
    void UpdateDecorations();
    void UpdateImplicitSize();
    void SizeByContent(bool evenWhenEmpty);
    QRectF ContentRect() const;
    bool IsDecoration(QQuickItem* item) const;

    QPointer<VStyle> style_;
    unsigned local_ = 0;
    QColor background_ = Qt::transparent;
    QColor painted_ = Qt::transparent;
    QVariantAnimation* fade_ = nullptr;  // made on the first fade
    bool shadowSized_ = false;           // the first shadow has sized the box
    bool shown_ = false;                 // drawn once: later fill changes may fade, the first styling never
    QColor borderBrush_ = Qt::transparent;
    BoxSides thickness_{};
    BoxSides radii_{};
    BoxSides padding_{};
    BoxSides margin_{};
    QVariant boxShadowValue_;
    std::vector<BoxShadow> shadows_;
    bool clipToBounds_ = false;
    bool fillContent_ = true;
    double styleWidth_ = -1;
    double styleHeight_ = -1;
    double appliedOpacity_ = 1;
    bool cursorFromStyle_ = false;
    VBoxCornerMask* cornerMask_ = nullptr;
};

// The rounded clip of a box that clips its content: above the content it draws what lies outside the rounded
// corners in the colour behind the box, then the box's borders again.
class VBoxCornerMask : public QQuickItem {
    Q_OBJECT
public:
    explicit VBoxCornerMask(VBox* box);
    void Refresh();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    QColor BackdropColor() const;
    VBox* box_;
};

}  // namespace vantle
