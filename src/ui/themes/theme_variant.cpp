/*
 * Builds variants as a key plus an optional parent; the three basic ones are function-local
 * statics, created on first use and without a parent.
 */
#include "ui/themes/theme_variant.h"

namespace vantle {

const ThemeVariant& ThemeVariant::Default() {
    static const ThemeVariant variant(QStringLiteral("Default"));
    return variant;
}

const ThemeVariant& ThemeVariant::Light() {
    static const ThemeVariant variant(QStringLiteral("Light"));
    return variant;
}

const ThemeVariant& ThemeVariant::Dark() {
    static const ThemeVariant variant(QStringLiteral("Dark"));
    return variant;
}

// The parent is copied, so the caller's object need not outlive this one.
ThemeVariant::ThemeVariant(QString key, const ThemeVariant* inherits)
    : key_(std::move(key)), inherits_(inherits ? std::make_shared<const ThemeVariant>(*inherits) : nullptr) {}

}  // namespace vantle
