// Optional decimal numbers between view models and QML: a model keeps std::optional<double>, and QML sees a
// number, or undefined for none (a number box whose text was cleared, see the style's NumberBox).
#pragma once

#include <QMetaType>
#include <QVariant>
#include <cmath>
#include <optional>

namespace vantle {

inline QVariant ToQmlNumber(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant();
}

// The number QML handed over; none for undefined, null, NaN and anything that is not a number.
inline std::optional<double> FromQmlNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double: {
            const double number = value.toDouble();
            if (std::isnan(number)) return std::nullopt;
            return number;
        }
        default:
            return std::nullopt;
    }
}

// Two optional numbers are equal when both are absent or both hold the same number (1 and 1.0 alike).
inline bool SameNumber(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

}  // namespace vantle
