// Views are chosen by the type of their view model. The registry maps view-model classes to QML view
// components; a content host (ContentHost.qml, a Loader) asks it for the view of the object it shows and
// hands the view model to the new view as its "viewModel". A class without a registration of its own takes
// the view of its nearest registered base class. Filled at start-up on the UI thread and not changed
// afterwards.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

class QQmlEngine;
class QJSEngine;

namespace vantle {

class ViewRegistry final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ViewRegistry(QObject* parent = nullptr) : QObject(parent) {}

    // The application's registry, which the host fills and QML reaches as the singleton "ViewRegistry".
    static ViewRegistry& Application();
    static ViewRegistry* create(QQmlEngine*, QJSEngine*);

    // The view component at the URL serves view models of the class; a second registration of the class
    // replaces the first.
    void Register(const QMetaObject& viewModelType, const QUrl& view);
    template <typename ViewModel>
    void Register(const QUrl& view) {
        Register(ViewModel::staticMetaObject, view);
    }

    // The view of the object's class or of its nearest registered base; empty for null or an unregistered
    // chain.
    Q_INVOKABLE QUrl viewFor(QObject* data) const;
    // True when a view serves the object.
    Q_INVOKABLE bool match(QObject* data) const { return !viewFor(data).isEmpty(); }
    // "No view registered for " and the class name without its namespace.
    Q_INVOKABLE QString fallbackText(QObject* data) const;

private:
    QHash<QByteArray, QUrl> views_;  // by class name
};

}  // namespace vantle
