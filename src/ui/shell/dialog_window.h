// The modal dialog windows of the product's tools (text recognition, printing, form fields, signing, ...): a
// QML window around one view model, made the same way for every dialog. The model is the window's
// "viewModel"; the window closes when the model raises CloseRequested, runs the model's cancelling command on
// Escape (and a confirming one on Enter where the dialog names one), is a transient dialog of its owner
// without a task-bar entry, opens centred over its owner, keeps its width and takes its content's height
// unless it is resizable, and tells the model when it has closed. The window itself sets no outcome: the
// caller reads it from the model once the window has closed.
//
// The QML side is DialogFrame.qml (Vantle.UI). A dialog's file is a DialogFrame with one content item:
//   DialogFrame {
//       required property FooViewModel viewModel
//       width: 600
//       cancelCommand: viewModel.cancelCommand
//       Column { ... }
//   }
// DialogWindow builds it; the owner shows it with IDialogService::ShowDialogAsync(dialog.Window()).
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;

namespace vantle {

// The part of a dialog's model that its window relies on.
class DialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialog models come from the dialogs' owners.")

public:
    using QObject::QObject;

    // The window has closed, whichever way it was closed. Nothing by default.
    virtual void OnClosed() {}

    // The owner's release of a model whose work may outlive its window (a command still awaiting the worker
    // or a file): deletes the model later, on the event loop, once none of its asynchronous commands runs;
    // at once when none does. The owner calls it instead of deleting the model.
    void ReleaseWhenIdle();

signals:
    // Asks the window to close; the model has stored its outcome before.
    void CloseRequested();

private:
    bool Idle() const;

    bool releasing_ = false;
    bool deleting_ = false;
};

class DialogWindow : public QObject {
    Q_OBJECT

public:
    // Builds the window of the QML file at the URL over the owner's QML engine (over an engine of its own
    // when the owner has none), with the model as its "viewModel" and the further properties as initial
    // values. A null model is an ArgumentNullException naming "vm"; a file that does not make a window is an
    // InvalidOperationException. The window is hidden until shown (IDialogService::ShowDialogAsync).
    DialogWindow(DialogViewModel* vm, const QUrl& url, QWindow* owner, const QVariantMap& properties = {},
                 QObject* parent = nullptr);
    // Closes the window if it is still open and deletes it.
    ~DialogWindow() override;

    QQuickWindow* Window() const { return window_; }
    DialogViewModel* ViewModel() const { return vm_; }
    // The object of that name in the window's tree (controls included); null when there is none.
    QObject* FindNamed(const QString& objectName) const;

signals:
    // The window is about to close: by the model's request, through the title bar or by any other close. The
    // close always goes on.
    void Closing();
    // The window has closed (after the model's OnClosed).
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CentreOverOwner();

    QPointer<DialogViewModel> vm_;
    QPointer<QWindow> owner_;
    QPointer<QQuickWindow> window_;
    QQmlEngine* ownEngine_ = nullptr;
    bool closed_ = false;
};

}  // namespace vantle
