// The one way every QML engine of the program is set up (the application's, the tests', the secondary
// windows').
#pragma once

#include <QQmlEngine>

namespace vantle {

// Adds the import path "qrc:/qt/qml", where the static QML modules keep their files (Qt 6.4 does not search
// it), and installs the text lookup (VantleTranslator) with retranslation on every language change.
void PrepareQmlEngine(QQmlEngine& engine);

}  // namespace vantle
