/*
 * Keys views by class name and walks the meta-object chain upwards at lookup, so the most derived
 * registration wins.
 */
#include "ui/shell/view_registry.h"

#include <QQmlEngine>

namespace vantle {

ViewRegistry& ViewRegistry::Application() {
    // Never deleted, so it outlives static destruction and every engine that uses it.
    static ViewRegistry* registry = new ViewRegistry();
    return *registry;
}

ViewRegistry* ViewRegistry::create(QQmlEngine*, QJSEngine*) {
    ViewRegistry* registry = &Application();
    // Without this the QML engine would own the shared instance and delete it on its own
    // destruction.
    QQmlEngine::setObjectOwnership(registry, QQmlEngine::CppOwnership);
    return registry;
}

void ViewRegistry::Register(const QMetaObject& viewModelType, const QUrl& view) {
    views_.insert(QByteArray(viewModelType.className()), view);
}

QUrl ViewRegistry::viewFor(QObject* data) const {
    if (!data) return {};
    for (const QMetaObject* type = data->metaObject(); type; type = type->superClass()) {
        const auto found = views_.constFind(QByteArray(type->className()));
        if (found != views_.constEnd()) return *found;
    }
    return {};
}

QString ViewRegistry::fallbackText(QObject* data) const {
    if (!data) return {};
    QString name = QString::fromLatin1(data->metaObject()->className());
    // For vantle::HomePage the last separator is at 6, so mid(8) leaves HomePage.
    const auto separator = name.lastIndexOf(QStringLiteral("::"));
    if (separator >= 0) name = name.mid(separator + 2);
    return QStringLiteral("No view registered for ") + name;
}

}  // namespace vantle
