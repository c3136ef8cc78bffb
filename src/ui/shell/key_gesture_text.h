// Key gestures as menus show them beside an item: QML reaches the display text of a gesture written as the
// shell's commands write it ("Ctrl+D2" reads "Ctrl+2").
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace vantle {

class KeyGestureText final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The gesture's display text; empty for an empty text or one that is no gesture, so a menu shows no hint
    // rather than a wrong one.
    Q_INVOKABLE static QString displayText(const QString& gesture);
};

}  // namespace vantle
