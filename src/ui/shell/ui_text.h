// Texts and icons of the current localizer and icon set, in the form view models hand to QML. Numbers written
// alone (counts, dates) have theirs in culture_format.h.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <type_traits>

#include "localization/localizer.h"
#include "ui/themes/icon_geometry.h"

namespace vantle {

inline QString Text(const QString& key) {
    return QString::fromStdString(Localizer::Current()->Get(key.toStdString()));
}
inline QString Text(const char* key) {
    return QString::fromStdString(Localizer::Current()->Get(key));
}

namespace detail {
inline std::string TextArgument(const QString& value) {
    return value.toStdString();
}
// Numbers stay numbers, so that the format culture writes them (and a "{0:N0}" can group them).
template <typename T>
    requires std::is_arithmetic_v<T>
T TextArgument(T value) {
    return value;
}
}  // namespace detail

// The text of the key formatted with the arguments (texts and numbers) in the format culture.
template <typename... Args>
QString Format(const char* key, const Args&... args) {
    return QString::fromStdString(Localizer::Current()->Format(key, detail::TextArgument(args)...));
}

// The plural form of the key for the count, with the count as {0} and the arguments after it.
template <typename... Args>
QString Plural(const char* key, std::int64_t count, const Args&... args) {
    return QString::fromStdString(Localizer::Current()->Plural(key, count, detail::TextArgument(args)...));
}

// The shared vector geometry under the key; null for a key that names no icon (a colour, a text, nothing).
inline IconGeometry* FindIcon(const QString& key) {
    if (!key.startsWith(QStringLiteral("Icon.")) || !IconGeometry::Keys().contains(key)) return nullptr;
    return IconGeometry::Lookup(key);
}

}  // namespace vantle
