// Binds an integer property to a group of radio buttons: each button is on when the property equals the
// integer its parameter names, and turning a button on sets the property to it. Turning a button off
// changes nothing. Shared in QML as the singleton IndexConverter.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace vantle::pdfvantle {

class IndexConverter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // True when the value is an integer and the parameter a text that parses as the same integer (invariant
    // digits; white space around it and a leading sign allowed); false in every other case.
    static bool Convert(const QVariant& value, const QVariant& parameter);
    // The parameter's integer when the value is true; none (leave the property alone) in every other case.
    static std::optional<int> ConvertBack(const QVariant& value, const QVariant& parameter);

    Q_INVOKABLE bool convert(const QVariant& value, const QVariant& parameter) const {
        return Convert(value, parameter);
    }
    // The integer, or undefined for "do nothing".
    Q_INVOKABLE QVariant convertBack(const QVariant& value, const QVariant& parameter) const;

    static std::optional<int> ParseParameter(const QVariant& parameter);
};

}  // namespace vantle::pdfvantle
