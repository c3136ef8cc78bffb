/*
 * Keys, mouse presses, resizes and the window becoming visible all lead to Show, which starts
 * ShowAsync: it clamps the page, updates the counter, then awaits a bitmap from the tab and
 * publishes it if no newer request or close came meanwhile. The window's visibility drives the
 * life cycle: showing it queues a render, and hiding it runs OnClosed, which drops the bitmap,
 * moves the tab and schedules the window's deletion. This object is a child of the window and goes
 * with it. Since closed_ is never reset, a presentation runs once.
 */
#include "app/reader/presentation_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "app/reader/pdf_tab_view_model.h"
#include "common/errors.h"
#include "ui/shell/culture_format.h"
#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {

PresentationWindow::PresentationWindow(PdfTabViewModel* tab, QQmlEngine* engine) : _doc(tab) {
    if (!tab) throw ArgumentNullException("tab");
    if (!engine) throw ArgumentNullException("engine");
    QQmlComponent component(engine,
                            QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/qml/PresentationWindow.qml")));
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(this)}, {QStringLiteral("title"), tab->Title()}});
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        // Reached with a null root when the QML could not be built, and with a root that is no
        // window; deleting null does nothing.
        delete root;
        throw InvalidOperationException("The presentation window could not be built: " +
                                        component.errorString().toStdString());
    }
    // Keeps the QML engine's garbage collector from deleting the window; OnClosed schedules its
    // deletion instead.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window_ = window;
    setParent(window);
    window->setFlags(Qt::Window | Qt::FramelessWindowHint);
    window->installEventFilter(this);
    connect(window, &QWindow::widthChanged, this, &PresentationWindow::OnSizeChanged);
    connect(window, &QWindow::heightChanged, this, &PresentationWindow::OnSizeChanged);
    // Hiding the window by any route counts as closing it, not just a close request.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        // Opened: render for the size it has (a later size change renders again).
        if (visible) OnSizeChanged();
        else OnClosed();
    });
    // The tab counts pages from 1, _page from 0: page 5 of the tab is 4 here.
    _page = tab->CurrentPage() - 1;
    Show(_page);
}

PresentationWindow::~PresentationWindow() = default;

void PresentationWindow::Open(QWindow* owner) {
    if (!window_) return;
    if (owner) {
        // Its position puts the full-screen window on the reader's screen.
        window_->setScreen(owner->screen());
        window_->setPosition(owner->position());
        window_->setTransientParent(owner);
    }
    SkipTaskbar(*window_);
    window_->showFullScreen();
    window_->requestActivate();
}

void PresentationWindow::SkipTaskbar(QWindow& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    // Makes the native window without showing it, so that there is an X11 window to carry the
    // property.
    window.create();
    auto atom = [connection](const char* name) -> xcb_atom_t {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        // The reply is allocated by xcb and the caller's to free; a null one is harmless here.
        std::free(reply);
        return found;
    };
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
    // Appending keeps states that are already in the list; replacing would drop them.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window.winId()), state,
                        XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
}

void PresentationWindow::Show(int page) {
    StartUiTask(ShowAsync(page));
}

QCoro::Task<> PresentationWindow::ShowAsync(int page) {
    // Without pages there is no page to clamp to.
    if (!_doc || _doc->PageCount() == 0 || closed_) co_return;
    const int count = _doc->PageCount();
    // With 10 pages, -1 becomes 0 and 10 becomes 9, so callers may step past either end without
    // checking.
    _page = std::clamp(page, 0, count - 1);
    QLocale locale = FormatLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString counter = locale.toString(_page + 1) + QStringLiteral(" / ") + locale.toString(count);
    if (counter != counter_) {
        counter_ = counter;
        emit counterChanged();
    }
    // The counter is already up to date here; the bitmap waits until a size change calls Show
    // again.
    if (!window_ || window_->width() < 1) co_return;

    const int version = ++_version;
    const double scaling = window_->devicePixelRatio();
    // The box is in whole device pixels, rounded down so that it never exceeds the window: a width
    // of 1366 at scale 1.25 is 1707.5 and gives 1707.
    const auto boxWidth = static_cast<double>(static_cast<int>(window_->width() * scaling));
    const auto boxHeight = static_cast<double>(static_cast<int>(window_->height() * scaling));
    QPointer<PresentationWindow> self(this);
    QPointer<PdfTabViewModel> tab = _doc;
    auto rendering = tab->RenderFittedAsync(_page, boxWidth, boxHeight, tab->Rotation());
    QImage bitmap = co_await std::move(rendering);
    // The window, and this object with it, can be destroyed during the await, so no member may be
    // touched before this check.
    if (!self) co_return;
    // A newer request has been made meanwhile: this bitmap goes unseen.
    if (!bitmap.isNull() && _version == version && !closed_) {
        image_ = std::move(bitmap);
        // Uses the scale the render was requested with: 1920 pixels at 1.5 are 1280 wide.
        imageSize_ = QSizeF(image_.width() / scaling, image_.height() / scaling);
        emit imageChanged();
    }
    // The early returns above do not emit this, so a call without pages or without a window width
    // gives no signal.
    emit rendered();
}

// Returning true keeps the event from the window itself; keys that OnKeyDown does not know go on
// to it.
bool PresentationWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::KeyPress && OnKeyDown(static_cast<const QKeyEvent&>(*event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            OnPointerPressed(static_cast<const QMouseEvent&>(*event));
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool PresentationWindow::OnKeyDown(const QKeyEvent& event) {
    if (!_doc) return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_P:
        Show(_page - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_N:
        Show(_page + 1);
        return true;
    case Qt::Key_Home:
        Show(0);
        return true;
    case Qt::Key_End:
        // Without pages this passes -1, which ShowAsync ignores.
        Show(_doc->PageCount() - 1);
        return true;
    case Qt::Key_Escape:
    case Qt::Key_F5:
        // Posted: the window must not go while its own key event is being delivered.
        QMetaObject::invokeMethod(window_, &QWindow::close, Qt::QueuedConnection);
        return true;
    default:
        return false;
    }
}

void PresentationWindow::OnPointerPressed(const QMouseEvent& event) {
    // Every button but the right one goes forward.
    Show(event.button() == Qt::RightButton ? _page - 1 : _page + 1);
}

void PresentationWindow::OnSizeChanged() {
    if (resizePending_) return;
    resizePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before Show, so that a later resize can queue another render.
        resizePending_ = false;
        Show(_page);
    });
}

void PresentationWindow::OnClosed() {
    if (closed_) return;
    closed_ = true;
    // Outdates a render still under way, so its bitmap cannot bring back the image cleared below.
    ++_version;
    image_ = QImage();
    imageSize_ = QSizeF();
    emit imageChanged();
    // The reader continues where the presentation stopped.
    if (_doc && _doc->PageCount() > 0) _doc->GoToPage(_page + 1);
    // Deferred because this runs inside the window's own visibleChanged signal; deleting it at
    // once would destroy the sender and this object in mid-call.
    if (window_) window_->deleteLater();
}

}  // namespace vantle::pdfvantle
