/*
 * Makes the program's static QML modules findable by an engine and hands it to the installed
 * translator.
 */
#include "ui/themes/qml_engine.h"

#include "ui/themes/vantle_translator.h"

namespace vantle {

void PrepareQmlEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    VantleTranslator::Installed().AddEngine(engine);
}

}  // namespace vantle
