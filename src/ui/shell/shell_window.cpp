/*
 * Builds the window in the constructor and binds it to a view model in Attach; methods that need
 * the view model test vm_ first. From then on, change signals come in through OnVmChanged, which
 * resizes the sidebar or remakes the shortcuts, while the layout's calls for keys, drags and drops
 * go out to the view model. A close takes two passes: confirmClose refuses the first while a
 * coroutine asks the view model, and closeConfirmed_ lets the second through. Placement is read in
 * Attach and written just before that second pass, with positions in pixels and sizes in
 * device-independent units.
 */
#include "ui/shell/shell_window.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QVariantMap>
#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <variant>

#include "common/errors.h"
#include "ui/pages/default_app_view_model.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/shell_state.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/view_registry.h"
#include "ui/themes/theme_resources.h"

namespace vantle {
namespace {

// Rounded up to whole pixels; values past the 32-bit range count as its end, not-a-number as 0.
int CeilPixels(double value) {
    if (std::isnan(value)) return 0;
    const double up = std::ceil(value);
    // Casting a double outside int's range is undefined, so both ends are tested first.
    // 2147483648.0 is one past INT_MAX, while 2147483646.2 rounds up to 2147483647 and still fits.
    if (up >= 2147483648.0) return INT_MAX;
    if (up <= -2147483648.0) return INT_MIN;
    return static_cast<int>(up);
}

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3. Both limits
// are exact as doubles, so the clamped value can be cast.
int ClampToInt(double value) {
    // Not-a-number would pass through std::clamp unchanged and make the cast undefined.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(std::round(value), -2147483648.0, 2147483647.0));
}

// A resource that exists but does not hold a double counts as missing and gives the fallback.
double ThemeNumber(const char* key, double fallback) {
    const auto value = ThemeResources::Application().Resolve(QString::fromLatin1(key));
    if (value) {
        if (const double* number = std::get_if<double>(&*value)) return *number;
    }
    return fallback;
}

// The Shortcut objects the window makes from the commands' gestures; each runs its command with no parameter
// from anywhere in the window.
constexpr char ShortcutQml[] = R"(import QtQuick
Shortcut {
    property QtObject command: null
    context: Qt.WindowShortcut
    onActivated: if (command && command.enabled) command.execute()
})";

}  // namespace

ShellWindow::ShellWindow(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(&engine) {
    QQmlComponent component(&engine, QUrl(QString::fromLatin1(LayoutUrl)));
    // The host is passed as an initial property so that the layout's bindings already find it when
    // they are first evaluated.
    QObject* root =
        component.createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue(this)}});
    window_ = qobject_cast<QQuickWindow*>(root);
    // Null covers both a layout that failed to load and a root object that is not a window; in the
    // second case the root still has to be deleted.
    if (!window_) {
        delete root;
        throw std::runtime_error("The shell window cannot be built: " +
                                 component.errorString().toStdString());
    }
    // Keeps the QML engine's garbage collector from deleting the window, which the destructor
    // deletes itself.
    QQmlEngine::setObjectOwnership(window_, QQmlEngine::CppOwnership);
    // Kept as a member because RebuildKeyBindings makes each shortcut from this one component.
    shortcutComponent_ = std::make_unique<QQmlComponent>(&engine);
    shortcutComponent_->setData(ShortcutQml, QUrl(QStringLiteral("qrc:/vantle/shell/Shortcut.qml")));

    connect(window_, &QWindow::visibleChanged, this, [this](bool visible) {
        // shown_ is never reset, so opened is emitted once however often the window is hidden and
        // shown again. Hiding it before a close is confirmed emits nothing.
        if (visible && !shown_) {
            shown_ = true;
            emit opened();
        } else if (!visible && closeConfirmed_) {
            emit closed();
        }
    });
    connect(window_, &QWindow::activeChanged, this, [this] {
        if (window_->isActive()) OnActivated();
    });
}

ShellWindow::~ShellWindow() {
    // A shortcut that has already been deleted leaves a null QPointer here, and deleting null does
    // nothing.
    for (auto& binding : commandBindings_) delete binding.data();
    delete window_;
}

QObject* ShellWindow::Views() const {
    return &ViewRegistry::Application();
}

// Searches the window's object tree for an item by its objectName. The result is null when the
// layout has no such item, so callers test it before use.
QQuickItem* ShellWindow::Part(const char* name) const {
    return window_->findChild<QQuickItem*>(QString::fromLatin1(name));
}

void ShellWindow::Attach(ShellViewModel* vm) {
    if (!vm) throw ArgumentNullException("vm");
    // Set before attached is emitted, because that signal makes the layout read the shell property
    // again through Vm().
    vm_ = vm;
    emit attached();

    VantleContext& context = vm->Context();
    context.SetDialogs(std::make_shared<DialogService>(window_, engine_));

    connect(vm, &ShellViewModel::fullScreenToggleRequested, this, &ShellWindow::ToggleFullScreen);
    connect(vm, &ShellViewModel::exitRequested, window_, &QWindow::close);
    connect(vm, &ShellViewModel::isSidebarCollapsedChanged, this,
            [this] { OnVmChanged("IsSidebarCollapsed"); });
    connect(vm, &ShellViewModel::sidebarWidthChanged, this, [this] { OnVmChanged("SidebarWidth"); });
    connect(vm, &ShellViewModel::commandsChanged, this, [this] { OnVmChanged("Commands"); });
    // The palette's input takes the keyboard once the overlay is in place.
    connect(vm->Palette(), &CommandPaletteViewModel::isOpenChanged, this, [this] {
        if (!vm_ || !vm_->Palette()->IsOpen()) return;
        // Queued so that the other handlers of the same signal run first. With this as the context
        // object, the call is dropped if the window object is destroyed in the meantime.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (QQuickItem* input = Part("PaletteInput")) input->forceActiveFocus(Qt::PopupFocusReason);
            },
            Qt::QueuedConnection);
    });
    // The layout mirrors itself from the shell's isRightToLeft; Linux grants no translucent backdrop, so the
    // window never takes the "backdrop" class.
    ApplySidebarWidth();
    // The signals connected above report later changes only, so the current state is applied once
    // by hand.
    RebuildKeyBindings();
    RestorePlacement();
}

// restoreMaximized_ is set by RestorePlacement, so Attach has to run first for a stored maximized
// state to take effect.
void ShellWindow::Show() {
    if (restoreMaximized_)
        window_->showMaximized();
    else
        window_->show();
}

void ShellWindow::OnActivated() {
    if (!vm_) return;
    VantleContext& context = vm_->Context();
    context.DefaultApp().Refresh();
    // The step is skipped when the context holds some other kind of dialog service.
    if (auto* dialogs = dynamic_cast<DialogService*>(&context.Dialogs())) dialogs->UseOwner(nullptr);
    vm_->SetActiveToasts(nullptr);
}

void ShellWindow::OnVmChanged(const char* property) {
    // A string_view compares the characters; comparing the raw pointers would compare addresses.
    const std::string_view name = property;
    if (name == "IsSidebarCollapsed" || name == "SidebarWidth")
        ApplySidebarWidth();
    else if (name == "Commands")
        RebuildKeyBindings();
}

void ShellWindow::ApplySidebarWidth() {
    if (!vm_) return;
    const bool collapsed = vm_->IsSidebarCollapsed();
    double width = 0;
    // A width of 0 or less means that none was chosen and the theme decides. A chosen width is
    // kept in range: 500 becomes 440 and 100 becomes 180. While collapsed, the chosen width is
    // ignored but stays in the view model.
    if (!collapsed && vm_->SidebarWidth() > 0)
        width = std::clamp(vm_->SidebarWidth(), MinSidebarWidth, MaxSidebarWidth);
    else
        width = ThemeNumber(collapsed ? "Vantle.SidebarCollapsedWidth" : "Vantle.SidebarWidth",
                            FallbackSidebarWidth);
    if (QQuickItem* sidebar = Part("Sidebar")) sidebar->setWidth(width);
    if (QQuickItem* icon = Part("CollapseIcon")) icon->setRotation(collapsed ? 180 : 0);
}

void ShellWindow::RebuildKeyBindings() {
    // The old shortcuts go first: two enabled shortcuts with the same keys are ambiguous to Qt,
    // and neither would run its command.
    for (auto& binding : commandBindings_) delete binding.data();
    commandBindings_.clear();
    if (!vm_) return;
    for (ShellCommand* command : vm_->Commands()) {
        if (!command->Gesture()) continue;
        // The shortcut finds its window through its parent when it completes, so the parent comes first.
        QObject* shortcut = shortcutComponent_->beginCreate(engine_->rootContext());
        // One failed shortcut costs only its own command the keys; the loop goes on with the rest.
        if (!shortcut) {
            qWarning("The shortcut of %s cannot be made: %s", qPrintable(command->Id()),
                     qPrintable(shortcutComponent_->errorString()));
            continue;
        }
        shortcut->setParent(window_->contentItem());
        // Set between beginCreate and completeCreate, so the command and keys are in place when
        // the shortcut completes. The command goes in as a plain QObject pointer to match the type
        // of the QML property.
        shortcutComponent_->setInitialProperties(
            shortcut, {{QStringLiteral("command"), QVariant::fromValue<QObject*>(command->CommandObject())},
                       {QStringLiteral("sequence"), QVariant::fromValue(command->Sequence())}});
        shortcutComponent_->completeCreate();
        // Held by QPointer because the content item is the parent and may delete the shortcut
        // first.
        commandBindings_.emplace_back(shortcut);
    }
}

// Reads the keys back from the live shortcuts rather than from the commands. Portable text does
// not depend on the user's language.
QStringList ShellWindow::BoundGestures() const {
    QStringList gestures;
    for (const auto& binding : commandBindings_) {
        if (binding)
            gestures
                << binding->property("sequence").value<QKeySequence>().toString(QKeySequence::PortableText);
    }
    return gestures;
}

// --- placement ---

ShellWindow::Fit ShellWindow::FitOnScreen(const QRect& area, double scaling, QPoint position, double width,
                                          double height) {
    // Dividing the pixel area by the scaling gives the limit in the window's own units. For a 1920
    // by 1080 area at 0,0 with scaling 2, the limit is 960 by 540, so an 800 by 500 window keeps
    // its size and covers 1600 by 1000 pixels. Position 300,200 then becomes 300,80, since y may
    // be at most 1080 - 1000.
    const double w = std::min(width, area.width() / scaling);
    const double h = std::min(height, area.height() / scaling);
    const int pw = CeilPixels(w * scaling);
    const int ph = CeilPixels(h * scaling);
    // In double, so that an area at the end of the coordinate range or a huge window cannot overflow.
    const double left = area.x();
    const double top = area.y();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. Rounding up can make the window a pixel wider than the area.
    const double x = std::clamp<double>(position.x(), left, std::max(left, left + area.width() - pw));
    const double y = std::clamp<double>(position.y(), top, std::max(top, top + area.height() - ph));
    return {w, h, QPoint(ClampToInt(x), ClampToInt(y))};
}

QRect ShellWindow::PixelArea(const QScreen& screen) {
    const QRect area = screen.availableGeometry();
    const double ratio = screen.devicePixelRatio();
    // The origin is scaled like the size, as SavePlacement does with the window's position, so the
    // two can be compared.
    return QRect(ClampToInt(area.x() * ratio), ClampToInt(area.y() * ratio), ClampToInt(area.width() * ratio),
                 ClampToInt(area.height() * ratio));
}

void ShellWindow::CenterOnScreen() {
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Here everything is in device-independent units. A 1320 wide window in a 1920 wide area
    // starts 300 from the left; one larger than the area starts at its edge instead of before it.
    window_->setPosition(area.x() + std::max(0, (area.width() - window_->width()) / 2),
                         area.y() + std::max(0, (area.height() - window_->height()) / 2));
}

void ShellWindow::RestorePlacement() {
    // Cleared first so that the early returns below leave no maximized state from an earlier call.
    restoreMaximized_ = false;
    if (!vm_) return;
    VantleContext& context = vm_->Context();
    std::optional<ShellState> stored;
    if (context.Settings().Current().RestoreWorkspace) {
        try {
            stored = context.State().Get(ShellJsonContext::ShellStateName, ShellJsonContext::ShellState());
        } catch (const std::exception& failure) {
            // A placement that cannot be read is not worth refusing to start over.
            qWarning("The stored window placement cannot be read: %s", failure.what());
        }
    }
    // Empty when restoring is switched off, when reading failed or when the store returned
    // nothing.
    if (!stored) {
        CenterOnScreen();
        return;
    }
    const ShellState& s = *stored;
    // If either stored side is below the window's minimum, both are ignored and the present size
    // stays.
    if (s.Width >= window_->minimumWidth() && s.Height >= window_->minimumHeight())
        window_->resize(ClampToInt(s.Width), ClampToInt(s.Height));
    const QPoint position(s.X, s.Y);
    QScreen* found = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = PixelArea(*screen);
        // Added in 64 bits because the sum of two ints can pass the int range.
        const qint64 right = qint64(area.x()) + area.width();
        const qint64 bottom = qint64(area.y()) + area.height();
        if (position.x() >= area.x() && position.x() <= right && position.y() >= area.y() &&
            position.y() <= bottom) {
            found = screen;
            break;
        }
    }
    if (found) {
        const double ratio = found->devicePixelRatio();
        // Uses the window's size after the resize above, so a rejected stored size is fitted with
        // the present one.
        const Fit fit = FitOnScreen(PixelArea(*found), ratio, position, window_->width(), window_->height());
        window_->resize(CeilPixels(fit.Width), CeilPixels(fit.Height));
        // The fitted position is in pixels but the window takes device-independent units: 300
        // pixels at ratio 2 become 150.
        window_->setPosition(ClampToInt(fit.Position.x() / ratio), ClampToInt(fit.Position.y() / ratio));
    } else {
        // The stored corner lies on no connected screen, for example after a monitor was
        // unplugged. The restored size is kept.
        CenterOnScreen();
    }
    restoreMaximized_ = s.Maximized;
}

void ShellWindow::SavePlacement() {
    if (!vm_) return;
    // The position is turned into pixels, the unit RestorePlacement expects; the size is passed on
    // unscaled.
    const double ratio = window_->devicePixelRatio();
    const bool maximized = window_->visibility() == QWindow::Maximized;
    const ShellState state =
        vm_->CaptureState(ClampToInt(window_->x() * ratio), ClampToInt(window_->y() * ratio), maximized,
                          window_->width(), window_->height());
    vm_->Context().State().Set(ShellJsonContext::ShellStateName, state, ShellJsonContext::ShellState());
}

// --- full screen, title bar, caption buttons ---

void ShellWindow::ToggleFullScreen() {
    if (window_->visibility() == QWindow::FullScreen) {
        window_->setVisibility(stateBeforeFullScreen_);
    } else {
        const QWindow::Visibility current = window_->visibility();
        // Any state other than maximized is remembered as windowed, so leaving full screen never
        // minimizes the window.
        stateBeforeFullScreen_ = current == QWindow::Maximized ? QWindow::Maximized : QWindow::Windowed;
        window_->setVisibility(QWindow::FullScreen);
    }
}

void ShellWindow::titleBarPressed() {
    // The window system carries the move through to the end, so no move or release handler is
    // needed here, unlike for the sidebar handle.
    window_->startSystemMove();
}

void ShellWindow::titleBarDoubleClicked() {
    toggleMaximized();
}

void ShellWindow::toggleMaximized() {
    if (window_->visibility() == QWindow::Maximized)
        window_->showNormal();
    else
        window_->showMaximized();
}

void ShellWindow::minimize() {
    window_->showMinimized();
}

void ShellWindow::startResize(int edges) {
    // Edges arrive as the combined Qt::Edge bits, for example 3 for top and left. A maximized or
    // full-screen window ignores the request.
    if (window_->visibility() == QWindow::Windowed) window_->startSystemResize(Qt::Edges(edges));
}

// --- close ---

bool ShellWindow::confirmClose() {
    if (closeConfirmed_) return true;
    if (!vm_) {
        closeConfirmed_ = true;
        return true;
    }
    // Further close attempts while the question is open are refused without asking a second time.
    if (!closeCheckRunning_) {
        closeCheckRunning_ = true;
        // Queued so that the check starts after the current close request has returned. An answer
        // that is ready at once would otherwise call close() from inside that request.
        QMetaObject::invokeMethod(
            this, [this] { StartUiTask(ConfirmThenClose()); }, Qt::QueuedConnection);
    }
    return false;
}

QCoro::Task<> ShellWindow::ConfirmThenClose() {
    QPointer<ShellWindow> self(this);
    // Clears the flag on every way out, including a refusal or an exception, so that a later close
    // can ask again.
    struct Reset {
        QPointer<ShellWindow> window;
        ~Reset() {
            if (window) window->closeCheckRunning_ = false;
        }
    } reset{self};
    const bool allowed = co_await vm_->CanCloseAsync();
    // The window object may have been destroyed while the coroutine waited, so self is tested
    // before any member is touched.
    if (!self || !allowed) co_return;
    SavePlacement();
    // Must be set before close(), which leads back to confirmClose; with the flag still false,
    // that would refuse and ask again.
    closeConfirmed_ = true;
    window_->close();
}

QCoro::Task<bool> ShellWindow::CloseAfterConfirmAsync() {
    QPointer<ShellWindow> self(this);
    // Nothing is asked when the close was already confirmed or no view model is attached. Unlike
    // confirmClose, the caller can await the final answer.
    if (!closeConfirmed_ && vm_) {
        const bool allowed = co_await vm_->CanCloseAsync();
        if (!self || !allowed) co_return false;
    }
    SavePlacement();
    closeConfirmed_ = true;
    window_->close();
    co_return true;
}

// --- drops ---

QStringList ShellWindow::LocalPaths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        // toLocalFile also decodes percent escapes, so %20 in the URL becomes a space in the path.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
    }
    return paths;
}

void ShellWindow::dropUrls(const QList<QUrl>& urls) {
    const QStringList paths = LocalPaths(urls);
    if (!vm_ || paths.isEmpty()) return;
    StartUiTask(vm_->HandleDroppedFilesAsync(paths));
}

// --- sidebar resize handle ---

void ShellWindow::resizerPressed(int clickCount) {
    if (!vm_) return;
    // A double click drops the chosen width; ApplySidebarWidth reads 0 as the theme's width.
    // Returning here keeps the second press from starting a drag.
    if (clickCount == 2) {
        vm_->SetSidebarWidth(0);
        return;
    }
    dragging_ = true;
    if (QQuickItem* handle = Part("SidebarResizer")) handle->setProperty("dragging", true);
}

void ShellWindow::resizerMoved(double xInSidebar) {
    // Pointer moves without a press before them, such as plain hovering, change nothing.
    if (!dragging_ || !vm_) return;
    // The pointer's distance inside the sidebar is taken directly as the new width.
    vm_->SetSidebarWidth(std::clamp(xInSidebar, MinSidebarWidth, MaxSidebarWidth));
}

void ShellWindow::resizerReleased() {
    EndDrag();
}

void ShellWindow::EndDrag() {
    dragging_ = false;
    if (QQuickItem* handle = Part("SidebarResizer")) handle->setProperty("dragging", false);
}

bool ShellWindow::resizerKey(int key) {
    if (!vm_ || (key != Qt::Key_Left && key != Qt::Key_Right)) return false;
    double step = key == Qt::Key_Left ? -KeyboardResizeStep : KeyboardResizeStep;
    // In a right-to-left layout the arrows swap: from 220, the right key gives 236 normally and
    // 204 when mirrored.
    if (vm_->IsRightToLeft()) step = -step;
    QQuickItem* sidebar = Part("Sidebar");
    // Starts from the width on screen, since the view model's own value may be 0 for the theme's
    // width.
    const double current = sidebar ? sidebar->width() : FallbackSidebarWidth;
    vm_->SetSidebarWidth(std::clamp(current + step, MinSidebarWidth, MaxSidebarWidth));
    return true;
}

// --- palette ---

bool ShellWindow::paletteKey(int key) {
    if (!vm_) return false;
    CommandPaletteViewModel* palette = vm_->Palette();
    // True tells the layout that the key was used; other keys give false and are left to it, so
    // typing is not swallowed.
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            palette->ExecuteSelected();
            return true;
        case Qt::Key_Escape:
            palette->SetIsOpen(false);
            return true;
        case Qt::Key_Up:
            palette->MoveSelection(-1);
            return true;
        case Qt::Key_Down:
            palette->MoveSelection(1);
            return true;
        default:
            return false;
    }
}

void ShellWindow::paletteBackdropPressed() {
    if (vm_) vm_->Palette()->SetIsOpen(false);
}

}  // namespace vantle
