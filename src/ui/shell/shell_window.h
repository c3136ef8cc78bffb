// The main window's code side. The window itself is ShellWindow.qml (an ApplicationWindow without the
// system's frame, drawing its own title bar and caption buttons); this class builds it, connects it to the
// shell view model, restores and saves its placement, sizes the sidebar and its resize handle, turns the
// shell commands' gestures into Shortcut objects, keeps local files of drops, toggles full screen and asks
// the pages and the job queue before the window closes. The layout calls back into it through the "host"
// property.
//
// UI thread only. The window lives as long as the application; the subscriptions made by Attach are never
// removed before it goes.
#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QWindow>
#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QScreen;

namespace vantle {

class ShellViewModel;

class ShellWindow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(vantle::ShellViewModel* shell READ Vm NOTIFY attached)
    // The application's view registry, which the content host asks for page views.
    Q_PROPERTY(QObject* views READ Views CONSTANT)

public:
    static constexpr double MinSidebarWidth = 180.0;
    static constexpr double MaxSidebarWidth = 440.0;
    static constexpr double KeyboardResizeStep = 16.0;
    static constexpr double FallbackSidebarWidth = 220.0;
    static constexpr int MinimumWidth = 760;
    static constexpr int MinimumHeight = 500;
    static constexpr int DefaultWidth = 1320;
    static constexpr int DefaultHeight = 840;
    static constexpr const char* LayoutUrl = "qrc:/qt/qml/Vantle/UI/shell/ShellWindow.qml";

    // The size (device-independent units) and position (pixels) of a window fitted into a working area.
    struct Fit {
        double Width = 0;
        double Height = 0;
        QPoint Position;
        bool operator==(const Fit&) const = default;
    };

    // Builds the layout in the engine; a layout that does not load is a std::runtime_error with QML's errors.
    explicit ShellWindow(QQmlEngine& engine, QObject* parent = nullptr);
    ~ShellWindow() override;

    QQuickWindow* Window() const { return window_; }
    ShellViewModel* Vm() const { return vm_; }
    QObject* Views() const;

    // Connects the window to the shell: data, dialog service, subscriptions, sidebar, shortcuts, placement. A
    // null vm is an ArgumentNullException naming "vm".
    void Attach(ShellViewModel* vm);
    // Shows the window in the placement restored by Attach (maximized when it was stored so).
    void Show();

    // Closes after the same questions as a user's close; false when a page or the job check refused.
    QCoro::Task<bool> CloseAfterConfirmAsync();
    void ToggleFullScreen();

    // area and position in pixels, width and height in device-independent units. The window shrinks to the
    // area and moves inside it; one wider than the area sits at its left edge.
    static Fit FitOnScreen(const QRect& area, double scaling, QPoint position, double width, double height);
    // A screen's working area in pixels (Qt gives it in device-independent units).
    static QRect PixelArea(const QScreen& screen);

    void RestorePlacement();
    void SavePlacement();
    void ApplySidebarWidth();
    void RebuildKeyBindings();
    // The gestures currently bound (for the tests): one per command with a gesture, in command order.
    QStringList BoundGestures() const;

    // Called by the layout.
    Q_INVOKABLE bool confirmClose();
    Q_INVOKABLE void titleBarPressed();
    Q_INVOKABLE void titleBarDoubleClicked();
    Q_INVOKABLE void startResize(int edges);
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximized();
    Q_INVOKABLE void dropUrls(const QList<QUrl>& urls);
    Q_INVOKABLE void resizerPressed(int clickCount);
    Q_INVOKABLE void resizerMoved(double xInSidebar);
    Q_INVOKABLE void resizerReleased();
    Q_INVOKABLE bool resizerKey(int key);
    Q_INVOKABLE bool paletteKey(int key);
    Q_INVOKABLE void paletteBackdropPressed();

    // The local file paths of dropped URLs, in drop order; URLs without a local path are skipped.
    static QStringList LocalPaths(const QList<QUrl>& urls);

signals:
    void attached();
    // The window was shown for the first time.
    void opened();
    // The window was closed after the close was confirmed: the application ends.
    void closed();

private:
    QQuickItem* Part(const char* name) const;
    void OnActivated();
    void OnVmChanged(const char* property);
    void CenterOnScreen();
    QCoro::Task<> ConfirmThenClose();
    void EndDrag();

    QQmlEngine* engine_;
    std::unique_ptr<QQmlComponent> shortcutComponent_;
    QQuickWindow* window_ = nullptr;
    QPointer<ShellViewModel> vm_;
    std::vector<QPointer<QObject>> commandBindings_;
    bool closeConfirmed_ = false;
    bool closeCheckRunning_ = false;
    bool shown_ = false;
    bool restoreMaximized_ = false;
    bool dragging_ = false;
    QWindow::Visibility stateBeforeFullScreen_ = QWindow::Windowed;
};

}  // namespace vantle
