#include "ui/themes/theme.h"

#include <QQmlEngine>

namespace vantle {

Theme* Theme::create(QQmlEngine* engine, QJSEngine*) {
    return new Theme(engine);
}

Theme::Theme(QObject* parent) : QObject(parent), tokens_(new QQmlPropertyMap(this)) {
    uiFont_.setFamilies({QStringLiteral("Inter"), QStringLiteral("sans-serif")});
    uiFont_.setPixelSize(13);
    monoFont_.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    monoFont_.setPixelSize(13);
}

}  // namespace vantle
