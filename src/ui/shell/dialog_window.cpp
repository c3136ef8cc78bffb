#include "ui/shell/dialog_window.h"

#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include "common/errors.h"
#include "localization/localizer.h"
#include "ui/shell/command.h"
#include "ui/themes/qml_engine.h"

namespace vantle {

bool DialogViewModel::Idle() const {
    for (const AsyncCommand* command : findChildren<AsyncCommand*>())
        if (command->IsRunning()) return false;
    return true;
}

void DialogViewModel::ReleaseWhenIdle() {
    if (releasing_) return;
    releasing_ = true;
    if (Idle()) {
        deleteLater();
        return;
    }
    // Every command ends its task on the UI thread; deleting later lets the last one finish its frame.
    for (AsyncCommand* command : findChildren<AsyncCommand*>()) {
        connect(command, &AsyncCommand::runningChanged, this, [this] {
            if (deleting_ || !Idle()) return;
            deleting_ = true;
            deleteLater();
        });
    }
}

DialogWindow::DialogWindow(DialogViewModel* vm, const QUrl& url, QWindow* owner,
                           const QVariantMap& properties, QObject* parent)
    : QObject(parent), vm_(vm), owner_(owner) {
    if (!vm) throw ArgumentNullException("vm");
    QQmlEngine* engine = owner ? qmlEngine(owner) : nullptr;
    if (!engine) {
        ownEngine_ = new QQmlEngine(this);
        PrepareQmlEngine(*ownEngine_);
        engine = ownEngine_;
    }
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(vm)));
    // The dialog reads as its owner does: the direction of the interface language when it is made.
    initial.insert(QStringLiteral("mirrored"), Localizer::Current()->IsRightToLeft());
    QQmlComponent component(engine, url);
    // Qt 6.4 crashes when a component that did not load is asked for its required properties.
    QObject* root = component.isReady() ? component.createWithInitialProperties(initial) : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        delete root;
        throw InvalidOperationException("The dialog " + url.toString().toStdString() +
                                        " could not be built: " + component.errorString().toStdString());
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window_ = window;
    if (owner) window->setTransientParent(owner);
    window->installEventFilter(this);

    connect(vm, &DialogViewModel::CloseRequested, this, [this] {
        if (window_ && window_->isVisible()) window_->close();
    });
    // An ApplicationWindow's own visible property does not follow a close; the QWindow's does.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible) {
            closed_ = false;
            return;
        }
        if (closed_) return;
        closed_ = true;
        if (vm_) vm_->OnClosed();
        emit Closed();
    });
}

DialogWindow::~DialogWindow() {
    if (!window_) return;
    window_->removeEventFilter(this);
    disconnect(window_, nullptr, this, nullptr);
    // A window still open closes with it, and the model hears so.
    if (window_->isVisible() && !closed_ && vm_) vm_->OnClosed();
    delete window_.data();
}

QObject* DialogWindow::FindNamed(const QString& objectName) const {
    if (!window_) return nullptr;
    if (QObject* found = window_->findChild<QObject*>(objectName)) return found;
    // Items made inside other items are children in the visual tree, not always QObject children.
    QList<QQuickItem*> pending{window_->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (!item) continue;
        if (item->objectName() == objectName) return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // The show event comes before the window reaches the screen, so it opens where it belongs.
        if (event->type() == QEvent::Show) CentreOverOwner();
        if (event->type() == QEvent::Close && window_->isVisible()) emit Closing();
    }
    return QObject::eventFilter(watched, event);
}

void DialogWindow::CentreOverOwner() {
    QWindow* over = window_->transientParent();
    if (!over) over = owner_;
    if (!over) return;
    const QRect frame = over->geometry();
    window_->setPosition(frame.x() + (frame.width() - window_->width()) / 2,
                         frame.y() + (frame.height() - window_->height()) / 2);
}

}  // namespace vantle
