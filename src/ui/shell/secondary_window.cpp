/*
 * Builds a window from QML, puts a page view into it, and directs dialogs and new toasts to it
 * while it is active. Build makes this object a child of the window, so the two end together.
 * Activation calls takeOver; hiding and destruction call giveBack, which withdraws only what this
 * window still holds. A close request goes through closing(), which refuses it while
 * AskToCloseAsync waits for the page, and a positive answer closes the window a second time.
 */
#include "ui/shell/secondary_window.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariantMap>

#include "common/errors.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/vantle_context.h"
#include "ui/themes/qml_engine.h"
#include "ui/themes/v_style.h"

namespace vantle {

SecondaryWindow::SecondaryWindow(QQmlEngine* engine) {
    Build(engine, nullptr);
}

SecondaryWindow::SecondaryWindow(VantleContext* context, QQuickItem* view, QObject* viewModel,
                                 QQmlEngine* engine) {
    if (!context) throw ArgumentNullException("context");
    context_ = context;
    viewModel_ = viewModel;
    // A given engine wins, then the view's own; with neither, Build creates one that belongs to
    // this object.
    Build(engine ? engine : (view ? qmlEngine(view) : nullptr), view);
}

SecondaryWindow::~SecondaryWindow() {
    giveBack();
}

void SecondaryWindow::Build(QQmlEngine* engine, QQuickItem* view) {
    if (!engine) {
        engine = new QQmlEngine(this);
        PrepareQmlEngine(*engine);
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/shell/SecondaryWindow.qml")));
    // The direction is taken once, as the window is made; a later language change does not turn it.
    const bool mirrored = context_ && context_->Localizer().IsRightToLeft();
    // Initial properties are set before the QML bindings first run, so these can use the
    // controller from the start.
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue(this)}, {QStringLiteral("mirrored"), mirrored}});
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        delete root;
        throw InvalidOperationException("The secondary window could not be built: " +
                                        component.errorString().toStdString());
    }
    // Keeps the QML engine's garbage collector from deleting the window.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window_ = window;
    // From here the window deletes this object, so it must have been allocated with new.
    setParent(window);
    // Activation takes dialogs and toasts over; hiding (closing) gives them back.
    connect(window, &QWindow::activeChanged, this, [this] {
        if (window_ && window_->isActive()) takeOver();
    });
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) giveBack();
    });
    if (view) {
        auto* host = window->findChild<QQuickItem*>(QStringLiteral("host"));
        // The visual parent puts the view on screen, the object parent hands its lifetime to the
        // host. Both are needed.
        view->setParentItem(host);
        view->setParent(host);
        // The page view fills the host and sees its page's view model.
        view->setSize(host->size());
        QObject::connect(host, &QQuickItem::widthChanged, view,
                         [view, host] { view->setWidth(host->width()); });
        QObject::connect(host, &QQuickItem::heightChanged, view,
                         [view, host] { view->setHeight(host->height()); });
        // Without this check, setProperty would quietly add a dynamic property to a view that
        // declares none.
        if (viewModel_ && view->metaObject()->indexOfProperty("viewModel") >= 0)
            view->setProperty("viewModel", QVariant::fromValue(viewModel_.data()));
    }
}

void SecondaryWindow::takeOver() {
    if (!context_) return;
    if (auto* dialogs = dynamic_cast<DialogService*>(&context_->Dialogs())) dialogs->UseOwner(window_);
    if (ShellViewModel* shell = context_->Shell()) shell->SetActiveToasts(&toasts_);
}

void SecondaryWindow::giveBack() {
    if (!context_) return;
    if (auto* dialogs = dynamic_cast<DialogService*>(&context_->Dialogs())) {
        // Another window may have taken over already: if B was activated before A closes, A must
        // leave B's ownership alone. The toast list below follows the same rule.
        if (window_ && dialogs->Owner() == window_) dialogs->UseOwner(nullptr);
    }
    if (ShellViewModel* shell = context_->Shell()) {
        // The shell must not keep pointing at this list, which is a member and dies with this
        // object.
        if (shell->ActiveToasts() == &toasts_) shell->SetActiveToasts(nullptr);
    }
}

QQuickItem* SecondaryWindow::FindDismiss(QObject* control) {
    // The click may come from an icon or text inside the button, so the search climbs through the
    // visual parents.
    for (auto* item = qobject_cast<QQuickItem*>(control); item; item = item->parentItem()) {
        VStyle* style = VStyle::Of(item, false);
        if (item->inherits("QQuickAbstractButton") && style && style->hasClass(QStringLiteral("dismiss")))
            return item;
    }
    return nullptr;
}

void SecondaryWindow::click(QObject* source) {
    QQuickItem* dismiss = FindDismiss(source);
    if (!dismiss) return;
    if (auto* item = qobject_cast<NotificationItem*>(dismiss->property("tag").value<QObject*>()))
        toasts_.Remove(item);
}

bool SecondaryWindow::closing() {
    // Without a question to ask, the window closes at once. After an agreed close the flag lets
    // the second request through.
    if (closeConfirmed_ || !canClose_) return true;
    // Further close requests are refused while a question is open, but do not ask it again.
    if (!asking_) StartUiTask(AskToCloseAsync());
    return false;
}

QCoro::Task<> SecondaryWindow::AskToCloseAsync() {
    asking_ = true;
    // The window, and this object with it, may be gone when the answer arrives; members are
    // touched only after checking this pointer.
    QPointer<SecondaryWindow> self(this);
    // Questions the page asks (unsaved changes) belong to this window.
    takeOver();
    bool agreed = false;
    try {
        agreed = co_await canClose_();
    } catch (...) {
        // Lets a later close request ask again after a failed question.
        if (self) self->asking_ = false;
        throw;
    }
    if (!self) co_return;
    asking_ = false;
    if (!agreed) co_return;
    closeConfirmed_ = true;
    // Posted: the answer may come while the first close request is still being handled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (window_) window_->close();
        },
        Qt::QueuedConnection);
}

}  // namespace vantle
