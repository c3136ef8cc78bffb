// A second top-level window that hosts one page view with its own view model beside the main window, for
// instance a document moved into a window of its own. While it is the active window it owns the
// application's dialogs and shows new toasts in its own list; it gives both back when it closes. It can ask
// the hosted page whether it may close. Its QML (SecondaryWindow.qml) binds to this object.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

#include "ui/shell/qobject_list_model.h"

class QQmlEngine;

namespace vantle {

class VantleContext;

class SecondaryWindow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Secondary windows are made by the page views that move a page out.")
    Q_PROPERTY(vantle::QObjectListModel* toasts READ Toasts CONSTANT)
    Q_PROPERTY(QObject* viewModel READ ViewModel CONSTANT)

public:
    using CanCloseFunction = std::function<QCoro::Task<bool>()>;

    // A window without a context: TakeOver and GiveBack do nothing. The engine builds the window.
    explicit SecondaryWindow(QQmlEngine* engine);
    // The window for a page view and its view model; the view's engine builds the window (or the given one).
    // A null context is an ArgumentNullException naming "context".
    SecondaryWindow(VantleContext* context, QQuickItem* view, QObject* viewModel,
                    QQmlEngine* engine = nullptr);
    ~SecondaryWindow() override;

    // The window; it owns this object.
    QQuickWindow* Window() const { return window_; }
    QObjectListModel* Toasts() { return &toasts_; }
    QObject* ViewModel() const { return viewModel_; }

    const CanCloseFunction& CanCloseAsync() const { return canClose_; }
    void SetCanCloseAsync(CanCloseFunction canClose) { canClose_ = std::move(canClose); }

    // Makes this window the owner of dialogs and the target of new toasts.
    Q_INVOKABLE void takeOver();
    // Undoes takeOver while this window still holds them.
    Q_INVOKABLE void giveBack();
    // Every button click in the window: a dismiss button of a toast removes that toast.
    Q_INVOKABLE void click(QObject* source);
    // The close check: true lets the close proceed; false cancels it while the page is asked (the window
    // closes again when the page agrees).
    Q_INVOKABLE bool closing();

    // The dismiss button at or above the control: a button with the style class "dismiss"; null for none.
    static QQuickItem* FindDismiss(QObject* control);

private:
    void Build(QQmlEngine* engine, QQuickItem* view);
    QCoro::Task<> AskToCloseAsync();

    VantleContext* context_ = nullptr;
    bool closeConfirmed_ = false;
    bool asking_ = false;
    QObjectListModel toasts_;
    CanCloseFunction canClose_;
    QPointer<QObject> viewModel_;
    QPointer<QQuickWindow> window_;
};

}  // namespace vantle
