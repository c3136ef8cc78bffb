/*
 * Mirrors the application's resolved tokens into a QML property map and two fonts. The constructor
 * fills everything once, then entryChanged updates one key and themeChanged walks all of them.
 * Both paths write a key just when its value differs, and end in RefreshFonts where fonts may be
 * affected.
 */
#include "ui/themes/theme.h"

#include <QQmlEngine>

#include "ui/themes/resource_dictionary.h"
#include "ui/themes/theme_resources.h"

namespace vantle {

namespace {
const QString UiFontKey = QStringLiteral("Vantle.UiFont");
const QString MonoFontKey = QStringLiteral("Vantle.MonoFont");
const QString BodySizeKey = QStringLiteral("Vantle.FontSizeBody");
}  // namespace

Theme* Theme::create(QQmlEngine* engine, QJSEngine*) {
    return new Theme(ThemeResources::Application(), engine);
}

Theme::Theme(ThemeResources& resources, QObject* parent)
    : QObject(parent), resources_(resources), tokens_(new QQmlPropertyMap(this)) {
    RefreshAll();
    connect(&resources_, &ThemeResources::entryChanged, this, &Theme::Refresh);
    connect(&resources_, &ThemeResources::themeChanged, this, &Theme::RefreshAll);
}

void Theme::Refresh(const QString& key) {
    const std::optional<TokenValue> value = resources_.Resolve(key);
    // A key without a value stays in the map as an invalid QVariant, which QML reads as undefined.
    const QVariant qmlValue = value ? ToQmlValue(*value) : QVariant();
    // Inserting an equal value would still wake every binding of the key.
    if (!tokens_->contains(key) || tokens_->value(key) != qmlValue) tokens_->insert(key, qmlValue);
    // Both fonts depend on the body size, so either family key or the size key rebuilds them.
    if (key == UiFontKey || key == MonoFontKey || key == BodySizeKey) RefreshFonts();
}

void Theme::RefreshAll() {
    for (const QString& key : resources_.Keys()) {
        const std::optional<TokenValue> value = resources_.Resolve(key);
        const QVariant qmlValue = value ? ToQmlValue(*value) : QVariant();
        if (!tokens_->contains(key) || tokens_->value(key) != qmlValue) tokens_->insert(key, qmlValue);
    }
    RefreshFonts();
}

QFont Theme::FontOf(const QString& familyKey) const {
    QFont font;
    if (const std::optional<TokenValue> family = resources_.Resolve(familyKey)) {
        if (const auto* f = std::get_if<FontFamily>(&*family)) font.setFamilies(f->Families());
    }
    if (const std::optional<TokenValue> size = resources_.Resolve(BodySizeKey)) {
        // Pixel sizes are whole numbers here: 13.5 is cut to 13.
        if (const auto* pixels = std::get_if<double>(&*size)) font.setPixelSize(static_cast<int>(*pixels));
    }
    return font;
}

void Theme::RefreshFonts() {
    const QFont ui = FontOf(UiFontKey);
    if (ui != uiFont_ || ui.families() != uiFont_.families()) {
        // Stored before the signal, since bindings read the property again as soon as it fires.
        uiFont_ = ui;
        emit uiFontChanged();
    }
    const QFont mono = FontOf(MonoFontKey);
    if (mono != monoFont_ || mono.families() != monoFont_.families()) {
        monoFont_ = mono;
        emit monoFontChanged();
    }
}

}  // namespace vantle
