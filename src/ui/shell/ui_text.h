// Texts and icons of the current localizer and icon set, in the form view models hand to QML.
#pragma once

#include <QString>

#include "localization/localizer.h"
#include "ui/themes/icon_geometry.h"

namespace vantle {

inline QString Text(const QString& key) {
    return QString::fromStdString(Localizer::Current()->Get(key.toStdString()));
}
inline QString Text(const char* key) {
    return QString::fromStdString(Localizer::Current()->Get(key));
}

// The text of the key formatted with the arguments in the format culture.
template <typename... Args>
QString Format(const char* key, const Args&... args) {
    return QString::fromStdString(Localizer::Current()->Format(key, args.toStdString()...));
}

template <typename... Args>
QString Plural(const char* key, std::int64_t count, const Args&... args) {
    return QString::fromStdString(Localizer::Current()->Plural(key, count, args.toStdString()...));
}

// The shared vector geometry under the key; null for a key that names no icon (a colour, a text, nothing).
inline IconGeometry* FindIcon(const QString& key) {
    if (!key.startsWith(QStringLiteral("Icon.")) || !IconGeometry::Keys().contains(key)) return nullptr;
    return IconGeometry::Lookup(key);
}

}  // namespace vantle
