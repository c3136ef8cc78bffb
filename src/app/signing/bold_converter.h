// Turns a flag into a font weight: semi-bold (600) for the boolean true, normal (400) for anything else.
// One-way: converting back is not supported. Shared in QML as the singleton BoldConverter.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariant>

namespace vantle::pdfvantle {

class BoldConverter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static int Convert(const QVariant& value) {
        return value.typeId() == QMetaType::Bool && value.toBool() ? 600 : 400;
    }
    // Always NotSupportedException.
    [[noreturn]] static QVariant ConvertBack(const QVariant& value);

    Q_INVOKABLE int convert(const QVariant& value) const { return Convert(value); }
};

}  // namespace vantle::pdfvantle
