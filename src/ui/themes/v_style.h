// The attached style of an element: its style classes, the kind its control declares and the control's states
// go in; the values the style sheet resolves for it come out, live.
//
//   Button { VStyle.classes: ["tool"] }                       // a view picks a look
//   T.Label { VStyle.kind: "text block"; color: VStyle.values.foreground }   // a style control reads it
//
// Values are re-resolved whenever the element's classes, kind or states change, when a styled ancestor's do
// (the ancestors that selectors and inherited properties reach), and when the theme's tokens change.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QStringList>
#include <QVariant>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "ui/themes/style_resolver.h"

class QQmlEngine;

namespace vantle {

class StyleTokenSource;

class VStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("VStyle is an attached property.")
    QML_ATTACHED(VStyle)
    Q_PROPERTY(QStringList classes READ Classes WRITE SetClasses NOTIFY classesChanged)
    Q_PROPERTY(QString kind READ Kind WRITE SetKind NOTIFY kindChanged)
    Q_PROPERTY(bool hovered READ Hovered WRITE SetHovered NOTIFY statesChanged)
    Q_PROPERTY(bool pressed READ Pressed WRITE SetPressed NOTIFY statesChanged)
    Q_PROPERTY(bool enabled READ Enabled WRITE SetEnabled NOTIFY statesChanged)
    Q_PROPERTY(bool checked READ Checked WRITE SetChecked NOTIFY statesChanged)
    Q_PROPERTY(bool selected READ Selected WRITE SetSelected NOTIFY statesChanged)
    Q_PROPERTY(bool visualFocus READ VisualFocus WRITE SetVisualFocus NOTIFY statesChanged)
    // For a named part of a control template: the part's name and the control whose template holds it.
    Q_PROPERTY(QString part READ Part WRITE SetPart NOTIFY partChanged)
    Q_PROPERTY(QObject* templatedParent READ TemplatedParent WRITE SetTemplatedParent NOTIFY partChanged)
    // The values a control template gives its part; every style rule that matches outranks them except plain
    // rules of lower rank, as a template's own values do.
    Q_PROPERTY(
        QVariantMap templateValues READ TemplateValues WRITE SetTemplateValues NOTIFY templateValuesChanged)
    // The resolved values by property name (background, foreground, fontSize, ...); a property that no level
    // gives a value is undefined.
    Q_PROPERTY(QQmlPropertyMap* values READ Values CONSTANT)
    // The font the resolved font family, size, weight and letter spacing make, over the theme's interface
    // font.
    Q_PROPERTY(QFont font READ Font NOTIFY fontChanged)
public:
    explicit VStyle(QObject* owner);
    ~VStyle() override;

    static VStyle* qmlAttachedProperties(QObject* object);
    // The attached style of an object, created when `create` and none exists yet.
    static VStyle* Of(QObject* object, bool create = true);

    const QStringList& Classes() const { return classes_; }
    void SetClasses(const QStringList& classes);
    Q_INVOKABLE void addClass(const QString& name);
    Q_INVOKABLE void removeClass(const QString& name);
    Q_INVOKABLE bool hasClass(const QString& name) const { return classes_.contains(name); }

    const QString& Kind() const { return kind_; }
    void SetKind(const QString& kind);

    bool Hovered() const { return hovered_; }
    void SetHovered(bool value) { SetState(hovered_, value); }
    bool Pressed() const { return pressed_; }
    void SetPressed(bool value) { SetState(pressed_, value); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { SetState(enabled_, value); }
    bool Checked() const { return checked_; }
    void SetChecked(bool value) { SetState(checked_, value); }
    bool Selected() const { return selected_; }
    void SetSelected(bool value) { SetState(selected_, value); }
    bool VisualFocus() const { return visualFocus_; }
    void SetVisualFocus(bool value) { SetState(visualFocus_, value); }

    const QString& Part() const { return part_; }
    void SetPart(const QString& part);
    QObject* TemplatedParent() const { return templatedParent_; }
    void SetTemplatedParent(QObject* parent);

    const QVariantMap& TemplateValues() const { return templateValues_; }
    void SetTemplateValues(const QVariantMap& values);

    QQmlPropertyMap* Values() { return &values_; }
    const QFont& Font() const { return font_; }

    // Resolves again now (QML: VStyle.refresh()); style controls call it when their creation completes.
    Q_INVOKABLE void refresh();

    // For C++ style items: the resolution of a property (nullptr when no level gives one) and its value as
    // QML sees it (a token's value under the active theme, a literal converted).
    const StyleResolution* Resolution(std::string_view property) const;
    QVariant Value(std::string_view property) const;

    // A view's own rules, ranked after the sheet's within each level (set on the view's root or any element;
    // they reach that element and everything inside it).
    void SetViewRules(std::span<const StyleRule> rules);

    // The element as the resolver sees it, with its styled ancestors; for tests and diagnostics.
    QString Describe() const;

signals:
    void classesChanged();
    void kindChanged();
    void statesChanged();
    void partChanged();
    void templateValuesChanged();
    // After every resolution: the values may have changed, and so may what descendants resolve.
    void resolved();
    void fontChanged();

private:
    void SetState(bool& state, bool value);
    void Invalidate();
    void ScheduleResolve();
    void Resolve();
    void WatchAncestors();
    QObject* StyledParentObject() const;
    std::span<const StyleRule> EffectiveViewRules() const;
    void FillElement(StyleElement& element) const;

    QObject* owner_;
    QStringList classes_;
    QString kind_;
    bool hovered_ = false;
    bool pressed_ = false;
    bool enabled_ = true;
    bool checked_ = false;
    bool selected_ = false;
    bool visualFocus_ = false;
    QString part_;
    QPointer<QObject> templatedParent_;
    QVariantMap templateValues_;
    QQmlPropertyMap values_;
    QFont font_;
    std::map<std::string, StyleResolution, std::less<>> resolutions_;
    std::span<const StyleRule> viewRules_;
    QPointer<VStyle> watchedParent_;
    QPointer<StyleTokenSource> tokens_;
    QMetaObject::Connection parentConnection_;
    QList<QMetaObject::Connection> itemConnections_;
    bool scheduled_ = false;
    bool resolvedOnce_ = false;
};

// The theme tokens of one QML engine as the styles read them; announces (once per event-loop turn) that
// tokens changed, so every style of that engine resolves again.
class StyleTokenSource : public QObject {
    Q_OBJECT
public:
    static StyleTokenSource* For(QObject* object);

    bool Has(std::string_view key) const;
    QVariant Value(std::string_view key) const;
    // The theme's interface and mono fonts (families with fallbacks).
    QFont UiFont() const;
    QFont MonoFont() const;

signals:
    void changed();

private:
    explicit StyleTokenSource(QQmlEngine* engine);
    void OnTokenNotice();

    QPointer<QObject> theme_;
    QPointer<QQmlPropertyMap> tokens_;
    bool pending_ = false;
};

// A literal style value as QML sees it: QColor, double, bool, text, or a map for thicknesses
// ({left, top, right, bottom}) and corner radii ({topLeft, topRight, bottomRight, bottomLeft}).
QVariant StyleValueToVariant(const StyleValue& value);
// A template's value as a literal: a colour (or colour text), a number, a flag, or other text as an
// enumeration member.
std::optional<StyleValue> VariantToStyleValue(const QVariant& value);

}  // namespace vantle
