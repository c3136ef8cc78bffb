/*
 * Describes an element by its kind, classes, states and template part, resolves it against the
 * style sheet and offers the outcome as Qt values and a font. Changes to these inputs pass through
 * Invalidate, which queues the first resolution and runs later ones at once. Resolve links the
 * element to its nearest styled ancestor, builds the chain of elements, stores the resolutions,
 * refreshes the value map and the font, and ends with the resolved signal. Styled descendants
 * listen to that signal, so a change runs down the tree, while token changes enter at the
 * outermost elements through one token source per engine.
 */
#include "ui/themes/v_style.h"

#include <QColor>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <set>

#include "ui/themes/resource_dictionary.h"
#include "ui/themes/style_sheet.h"
#include "ui/themes/theme.h"
#include "ui/themes/theme_resources.h"

void qml_register_types_Vantle_Theme();  // generated with the module

namespace vantle {

namespace {

const StyleResolver& SheetResolver() {
    static const StyleResolver resolver(VantleSheet());
    return resolver;
}

// Every property a style can set, so that QML bindings to VStyle.values.<name> exist before the first value
// does.
const QStringList& StyledPropertyNames() {
    static const QStringList names = [] {
        // The set drops duplicates between this base list and the sheet. The names listed here
        // exist even when no rule sets them.
        std::set<std::string> unique = {
            "background",    "foreground",  "fontFamily",      "fontSize",     "fontWeight", "letterSpacing",
            "flowDirection", "borderBrush", "borderThickness", "cornerRadius", "padding",    "boxShadow",
            "clipToBounds",  "width",       "height",          "margin",       "cursor",     "opacity"};
        for (const StyleRule& rule : VantleSheet()) {
            for (const StyleSetter& setter : rule.setters) unique.insert(setter.property);
        }
        QStringList list;
        for (const std::string& name : unique) list.append(QString::fromStdString(name));
        return list;
    }();
    return names;
}

QString ToQString(std::string_view text) {
    // A string_view need not end in a null character, so its size is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QVariant StyleValueToVariant(const StyleValue& value) {
    const auto& n = value.numbers;
    switch (value.kind) {
        case StyleValueKind::Token:
            // A token has no value of its own; VStyle::Value looks it up in the token source
            // before it would get here.
            return {};
        case StyleValueKind::Number:
            return n[0];
        case StyleValueKind::Thickness:
            return QVariantMap{{"left", n[0]}, {"top", n[1]}, {"right", n[2]}, {"bottom", n[3]}};
        case StyleValueKind::CornerRadius:
            // Corners run clockwise from the top left, the same order VariantToStyleValue uses on
            // the way back.
            return QVariantMap{
                {"topLeft", n[0]}, {"topRight", n[1]}, {"bottomRight", n[2]}, {"bottomLeft", n[3]}};
        case StyleValueKind::Color:
            // fromRgba keeps the alpha channel, which the QColor constructor taking a QRgb would
            // ignore.
            return QColor::fromRgba(value.argb);
        case StyleValueKind::FontWeight:
            return static_cast<int>(n[0]);
        case StyleValueKind::Bool:
            return n[0] != 0;
        case StyleValueKind::Enum:
        case StyleValueKind::Cursor:
        case StyleValueKind::BoxShadow:
        case StyleValueKind::Transitions:
        case StyleValueKind::Transform:
        case StyleValueKind::Template:
            return ToQString(value.text);
        case StyleValueKind::TextKey:
            // The text is translated at the moment of the call, so a language change shows only
            // when the value is read again. Without a translation qtTrId returns the key itself.
            return qtTrId(std::string(value.text).c_str());
    }
    return {};
}

// The way back for template values. A type with no counterpart gives nullopt, and FillElement then
// leaves that value out.
std::optional<StyleValue> VariantToStyleValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QColor:
            return style::Color(value.value<QColor>().rgba());
        case QMetaType::Bool:
            return style::Bool(value.toBool());
        case QMetaType::Int:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
            return style::Number(value.toDouble());
        case QMetaType::QString: {
            // Only a string that starts with # and parses becomes a colour; other strings, a
            // malformed colour included, are passed on as enum text.
            if (value.toString().startsWith(QLatin1Char('#'))) {
                if (std::optional<QColor> color = ParseColor(value.toString()))
                    return style::Color(color->rgba());
            }
            return style::Enum(value.toString().toStdString());
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            auto n = [&map](const char* key) { return map.value(QLatin1String(key)).toDouble(); };
            // One key decides the shape: topLeft means corners, left means a thickness. Further
            // missing keys read as 0, so a map with only left = 4 becomes 4, 0, 0, 0, while one
            // with only top = 4 is refused.
            if (map.contains(QStringLiteral("topLeft"))) {
                return style::Corners(n("topLeft"), n("topRight"), n("bottomRight"), n("bottomLeft"));
            }
            if (map.contains(QStringLiteral("left")))
                return style::Thickness(n("left"), n("top"), n("right"), n("bottom"));
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// ---- StyleTokenSource ----

StyleTokenSource* StyleTokenSource::For(QObject* object) {
    QQmlEngine* engine = nullptr;
    // Climbs the QObject parents until one has an engine. An item made in C++ may have no QML
    // context of its own, so its window is asked as well.
    for (QObject* current = object; current && !engine; current = current->parent()) {
        engine = qmlEngine(current);
        if (!engine) {
            if (auto* item = qobject_cast<QQuickItem*>(current); item && item->window()) {
                engine = qmlEngine(item->window());
            }
        }
    }
    // Nothing is cached in this case, so the next Resolve can try again once the owner is part of
    // an engine's tree.
    if (!engine) return nullptr;
    static QHash<QQmlEngine*, StyleTokenSource*> sources;
    if (auto it = sources.constFind(engine); it != sources.constEnd()) return it.value();
    auto* source = new StyleTokenSource(engine);
    sources.insert(engine, source);
    // The source is a child of the engine and dies with it. The entry must go too, or a later
    // engine at the same address would be handed a dangling pointer.
    QObject::connect(engine, &QObject::destroyed, [engine] { sources.remove(engine); });
    return source;
}

StyleTokenSource::StyleTokenSource(QQmlEngine* engine) : QObject(engine) {
    const int typeId = qmlTypeId("Vantle.Theme", 1, 0, "Theme");
    // qmlTypeId is negative while the module is not registered. The source then has no tokens: Has
    // answers false and Value returns an empty variant.
    auto* theme = typeId >= 0 ? engine->singletonInstance<Theme*>(typeId) : nullptr;
    if (!theme) return;
    theme_ = theme;
    tokens_ = theme->Tokens();
    // The Theme updates its token map on these notices first (it connected before us); a burst of them (a
    // theme switch) becomes one announcement.
    connect(&ThemeResources::Application(), &ThemeResources::themeChanged, this,
            &StyleTokenSource::OnTokenNotice);
    connect(&ThemeResources::Application(), &ThemeResources::entryChanged, this,
            &StyleTokenSource::OnTokenNotice);
    connect(theme, &Theme::uiFontChanged, this, &StyleTokenSource::OnTokenNotice);
    connect(theme, &Theme::monoFontChanged, this, &StyleTokenSource::OnTokenNotice);
}

void StyleTokenSource::OnTokenNotice() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a notice that arrives while the listeners run queues
            // another announcement instead of being lost.
            pending_ = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

bool StyleTokenSource::Has(std::string_view key) const {
    if (!tokens_) return false;
    const QString name = ToQString(key);
    // A key that is present but holds an invalid value counts as missing.
    return tokens_->contains(name) && tokens_->value(name).isValid();
}

QVariant StyleTokenSource::Value(std::string_view key) const {
    return tokens_ ? tokens_->value(ToQString(key)) : QVariant();
}

QFont StyleTokenSource::UiFont() const {
    auto* theme = qobject_cast<Theme*>(theme_.data());
    return theme ? theme->UiFont() : QFont();
}

QFont StyleTokenSource::MonoFont() const {
    auto* theme = qobject_cast<Theme*>(theme_.data());
    return theme ? theme->MonoFont() : QFont();
}

// ---- VStyle ----

VStyle::VStyle(QObject* owner) : QObject(owner), owner_(owner) {
    // In one go: the map builds its property table once, where one insert per name rebuilds it every time.
    QVariantHash empty;
    empty.reserve(StyledPropertyNames().size());
    for (const QString& name : StyledPropertyNames()) empty.insert(name, QVariant());
    values_.insert(empty);
    if (auto* item = qobject_cast<QQuickItem*>(owner)) {
        // Reparenting comes in bursts (and during teardown); one queued resolution follows it.
        connect(item, &QQuickItem::parentChanged, this, &VStyle::ScheduleResolve);
        // The window can itself be the styled parent when no ancestor item is, so moving to
        // another window can change the outcome.
        connect(item, &QQuickItem::windowChanged, this, &VStyle::ScheduleResolve);
    }
    ScheduleResolve();
}

VStyle::~VStyle() = default;

VStyle* VStyle::qmlAttachedProperties(QObject* object) {
    return new VStyle(object);
}

// With create false this only looks an existing style up and may return null, which lets the
// ancestor search test items without giving them a style.
VStyle* VStyle::Of(QObject* object, bool create) {
    if (!object) return nullptr;
    // Attached objects need the module's types registered; an item made in C++ before any engine imported the
    // module (or without one) registers them here.
    static const bool registered = [] {
        if (qmlTypeId("Vantle.Theme", 1, 0, "VStyle") < 0) qml_register_types_Vantle_Theme();
        return true;
    }();
    Q_UNUSED(registered);
    return qobject_cast<VStyle*>(qmlAttachedPropertiesObject<VStyle>(object, create));
}

void VStyle::SetClasses(const QStringList& classes) {
    if (classes == classes_) return;
    classes_ = classes;
    emit classesChanged();
    Invalidate();
}

void VStyle::addClass(const QString& name) {
    if (classes_.contains(name)) return;
    classes_.append(name);
    emit classesChanged();
    Invalidate();
}

void VStyle::removeClass(const QString& name) {
    // SetClasses accepts a list with repeated names, so all copies are removed. Removing a class
    // that is not there causes no signal and no resolution.
    if (classes_.removeAll(name) == 0) return;
    emit classesChanged();
    Invalidate();
}

void VStyle::SetKind(const QString& kind) {
    if (kind == kind_) return;
    kind_ = kind;
    emit kindChanged();
    Invalidate();
}

// The flag is passed by reference and written in place, and one signal serves whichever state
// changed.
void VStyle::SetState(bool& state, bool value) {
    if (state == value) return;
    state = value;
    emit statesChanged();
    Invalidate();
}

void VStyle::SetPart(const QString& part) {
    if (part == part_) return;
    part_ = part;
    emit partChanged();
    Invalidate();
}

void VStyle::SetTemplatedParent(QObject* parent) {
    if (parent == templatedParent_) return;
    templatedParent_ = parent;
    emit partChanged();
    Invalidate();
}

void VStyle::SetViewRules(std::span<const StyleRule> rules) {
    // A span does not own its rules: the caller must keep them alive while this style or a styled
    // descendant can still resolve, since descendants without view rules of their own use these.
    viewRules_ = rules;
    Invalidate();
}

// While QML is still creating the element and its ancestors (their kinds and classes arrive in any order),
// one resolution is queued; afterwards every change resolves at once.
void VStyle::Invalidate() {
    if (!resolvedOnce_) {
        ScheduleResolve();
        return;
    }
    Resolve();
}

void VStyle::ScheduleResolve() {
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct Resolve in the meantime has cleared the flag, and this call then has
            // nothing to do. With this as the context object, Qt drops the call if the style is
            // destroyed first.
            if (scheduled_) Resolve();
        },
        Qt::QueuedConnection);
}

void VStyle::refresh() {
    Resolve();
}

QObject* VStyle::StyledParentObject() const {
    // Only a kind makes an object part of the chain; an ancestor that has classes but no kind is
    // passed over.
    auto styled = [](QObject* object) {
        VStyle* style = Of(object, false);
        return style && !style->kind_.isEmpty();
    };
    if (auto* item = qobject_cast<QQuickItem*>(owner_)) {
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
            if (styled(up)) return up;
        }
        if (QQuickWindow* window = item->window(); window && styled(window)) return window;
    }
    return nullptr;
}

void VStyle::WatchAncestors() {
    VStyle* parent = Of(StyledParentObject(), false);
    // Keeps the existing connection when the parent is the same; connecting again would resolve
    // this element several times for one change.
    if (parent == watchedParent_) return;
    disconnect(parentConnection_);
    watchedParent_ = parent;
    // Watching the nearest styled ancestor is enough, because that one resolves, and signals in
    // turn, after its own ancestor does.
    if (parent) parentConnection_ = connect(parent, &VStyle::resolved, this, &VStyle::Resolve);
}

void VStyle::FillElement(StyleElement& element) const {
    element.kind = kind_.toStdString();
    element.classes.clear();
    for (const QString& name : classes_) element.classes.push_back(name.toStdString());
    element.pseudoClasses.clear();
    if (hovered_) element.pseudoClasses.emplace_back("pointerover");
    if (pressed_) element.pseudoClasses.emplace_back("pressed");
    if (!enabled_) element.pseudoClasses.emplace_back("disabled");
    if (checked_) element.pseudoClasses.emplace_back("checked");
    if (selected_) element.pseudoClasses.emplace_back("selected");
    if (visualFocus_) element.pseudoClasses.emplace_back("focus-visible");
    element.partName = part_.toStdString();
    element.templateValues.clear();
    for (auto it = templateValues_.constBegin(); it != templateValues_.constEnd(); ++it) {
        if (auto value = VariantToStyleValue(it.value()))
            element.templateValues[it.key().toStdString()] = *value;
    }
}

void VStyle::SetTemplateValues(const QVariantMap& values) {
    if (values == templateValues_) return;
    templateValues_ = values;
    emit templateValuesChanged();
    Invalidate();
}

void VStyle::Resolve() {
    scheduled_ = false;
    // Set before any signal goes out, so a setter called from a handler below resolves at once
    // instead of queueing.
    resolvedOnce_ = true;
    WatchAncestors();
    if (!tokens_) {
        // Tried again on each resolution until an engine is found, after which the connection
        // below is made once.
        tokens_ = StyleTokenSource::For(owner_);
        if (tokens_) {
            connect(tokens_, &StyleTokenSource::changed, this, [this] {
                // A styled ancestor passes the change on when it resolves; only the outermost ones start it.
                if (!watchedParent_) Resolve();
            });
        }
    }

    // The element and its styled ancestors, innermost first.
    std::vector<const VStyle*> chain;
    for (const VStyle* style = this; style; style = style->watchedParent_) {
        // Tested before the push, so the chain holds at most 257 elements.
        if (chain.size() > 256) break;  // a guard against a cycle of reparented items
        chain.push_back(style);
    }
    // Sized once and never grown, because the elements point at one another and a reallocation
    // would leave those pointers dangling.
    std::vector<StyleElement> elements(chain.size());
    std::span<const StyleRule> viewRules;
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->FillElement(elements[i]);
        elements[i].parent = i + 1 < chain.size() ? &elements[i + 1] : nullptr;
        // The innermost element with view rules supplies them for the whole resolution; rules from
        // several ancestors are not merged.
        if (viewRules.empty()) viewRules = chain[i]->viewRules_;
        if (!chain[i]->part_.isEmpty()) {
            // The control whose template holds the part: the one named, or the nearest styled ancestor that
            // holds this element in the template property of the part.
            const QByteArray property(StylePartProperty(chain[i]->part_.toStdString()).data());
            // Searches outwards and stops at the first match, so with nested controls the nearest
            // holder wins.
            for (size_t j = i + 1; j < chain.size() && !elements[i].templatedParent; ++j) {
                QObject* candidate = chain[j]->owner_;
                const bool named = chain[i]->templatedParent_ && candidate == chain[i]->templatedParent_;
                // The property is consulted only when no templated parent was named. A named
                // parent that is not in the chain leaves the part without one.
                const bool holds =
                    !chain[i]->templatedParent_ && !property.isEmpty() &&
                    candidate->property(property.constData()).value<QObject*>() == chain[i]->owner_;
                if (named || holds) elements[i].templatedParent = &elements[j];
            }
        }
    }

    std::map<std::string, StyleResolution, std::less<>> resolutions;
    // An element without a kind matches nothing: its resolutions are emptied and the values below
    // fall back to empty variants.
    if (!kind_.isEmpty()) {
        StyleTokenSource* tokens = tokens_;
        resolutions = SheetResolver().ResolveAll(
            elements.front(), [tokens](std::string_view key) { return tokens && tokens->Has(key); },
            viewRules);
    }
    // Must be stored before the loop below, since Value reads from it.
    resolutions_ = std::move(resolutions);

    // Properties that no longer have a resolution are written back as empty variants, so values
    // from earlier classes or states do not linger. Unchanged ones are skipped.
    for (const QString& name : StyledPropertyNames()) {
        QVariant value = Value(name.toStdString());
        if (values_.value(name) != value) values_.insert(name, value);
    }

    const StyleResolution* family = Resolution("fontFamily");
    // The family is recognised by its token, not by a font name: any other fontFamily resolution,
    // or none, takes the UI font.
    const bool mono =
        family && family->value.kind == StyleValueKind::Token && family->value.text == "Vantle.MonoFont";
    QFont font = !tokens_ ? QFont() : mono ? tokens_->MonoFont() : tokens_->UiFont();
    // A missing, zero or negative size keeps that of the base font. Fractions are rounded to whole
    // pixels, so 13.5 becomes 14.
    if (QVariant size = Value("fontSize"); size.canConvert<double>() && size.toDouble() > 0) {
        font.setPixelSize(qRound(size.toDouble()));
    }
    if (QVariant weight = Value("fontWeight"); weight.isValid())
        font.setWeight(QFont::Weight(weight.toInt()));
    if (QVariant spacing = Value("letterSpacing"); spacing.isValid()) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing.toDouble());
    }
    // Comparing two fonts ignores which attributes were set explicitly. The mask records that and
    // steers how Qt merges the font with an inherited one, so a difference there counts as a
    // change too.
    if (font != font_ || font.resolveMask() != font_.resolveMask()) {
        font_ = font;
        emit fontChanged();
    }
    // Comes last, because listeners such as VIcon::ApplyStyle read the new values and styled
    // descendants resolve within this call. It is sent even when nothing changed.
    emit resolved();
}

// The pointer is good only until the next Resolve, which replaces the map.
const StyleResolution* VStyle::Resolution(std::string_view property) const {
    auto it = resolutions_.find(property);
    return it == resolutions_.end() ? nullptr : &it->second;
}

QVariant VStyle::Value(std::string_view property) const {
    const StyleResolution* resolution = Resolution(property);
    if (!resolution) return {};
    if (resolution->value.kind == StyleValueKind::Token) {
        // Tokens are looked up on each call, so the result follows the token map even before a
        // change has been announced.
        return tokens_ ? tokens_->Value(resolution->value.text) : QVariant();
    }
    return StyleValueToVariant(resolution->value);
}

// Lists the chain outermost first, as of the last resolution: a path icon with class accent inside
// a border with class card reads "border.card > path icon.accent".
QString VStyle::Describe() const {
    QStringList parts;
    for (const VStyle* style = this; style; style = style->watchedParent_) {
        QString text = style->kind_;
        for (const QString& name : style->classes_) text += QLatin1Char('.') + name;
        parts.prepend(text);
    }
    return parts.join(QStringLiteral(" > "));
}

}  // namespace vantle
