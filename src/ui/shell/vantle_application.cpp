/*
 * Builds a product's application in dependency order, runs the event loop and takes everything
 * down again. The context comes first, then theme, views, shell view model, QML engine and window,
 * because the later objects hold or use the earlier ones. Work that depends on a visible window
 * hangs on the window's opened signal, connected before Run shows it. Calls from other threads are
 * posted to the UI thread with queued invocations. Shutdown steps are collected as exit handlers
 * during start-up and run once, from Run or else from the destructor, before the objects they use
 * are released.
 */
#include "ui/shell/vantle_application.h"

#include <qcoro/qcorotask.h>

#include <QFile>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QWindow>
#include <cstdlib>
#include <new>
#include <typeinfo>

#include "common/errors.h"
#include "core/diagnostics/startup_timeline.h"
#include "core/platform/single_instance.h"
#include "ui/pages/platform_pages.h"
#include "ui/shell/localizer_subscription.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/shell_window.h"
#include "ui/shell/ui_stall_monitor.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/update_service.h"
#include "ui/shell/vantle_context.h"
#include "ui/shell/view_registry.h"
#include "ui/themes/icon_tones.h"
#include "ui/themes/qml_engine.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"
#include "ui/tools/tool_views.h"

namespace vantle {
namespace {

// Returned by reference so that the first-frame handler can fill the slot; it holds null until
// then.
UiStallMonitor*& StallMonitorSlot() {
    static UiStallMonitor* monitor = nullptr;
    return monitor;
}

std::optional<QString> CultureOf(const Localizer& localizer) {
    return QString::fromStdString(localizer.CultureName());
}

void ShowNotice(ShellViewModel& shell, NotificationSeverity severity, const QString& title,
                const QString& message) {
    shell.Show(new NotificationItem(severity, title, message), false, ShellViewModel::NotifySeconds);
}

// The guarded pointer is a by-value parameter, so the coroutine keeps its own copy; a window
// already destroyed gives false.
QCoro::Task<bool> CloseShellAsync(QPointer<ShellWindow> window) {
    if (!window) co_return false;
    co_return co_await window->CloseAfterConfirmAsync();
}

}  // namespace

VantleApplication::VantleApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

// The exit handlers run here only if Run did not get that far, for example when start-up threw;
// otherwise the call returns at once.
VantleApplication::~VantleApplication() {
    RunExitHandlers();
    // The service works over the context and the window, so it goes first.
    if (context_) context_->SetUpdates(nullptr);
    updates_.reset();
    // Users go before what they use: the window was built on the engine and attached to the shell,
    // and the shell was built on the context.
    window_.reset();
    shell_.reset();
    engine_.reset();
    context_.reset();
}

// A variable that is set but empty still counts as an override, since only a null result means
// "not set".
std::optional<std::string> VantleApplication::DataRootOverride() {
    if (const char* value = std::getenv("VANTLE_DATA_ROOT")) return std::string(value);
    return std::nullopt;
}

UiStallMonitor* VantleApplication::StallMonitor() {
    return StallMonitorSlot();
}

int VantleApplication::Run() {
    Initialize();
    OnFrameworkInitializationCompleted();
    window_->Show();
    const int result = exec();
    // Run while the window, shell and context still exist, because the handlers call into them.
    RunExitHandlers();
    return result;
}

void VantleApplication::Initialize() {
    // The Vantle controls style (its fallback is Basic) must be chosen before the first engine exists.
    QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
    IconTones::Install();
}

void VantleApplication::OnFrameworkInitializationCompleted() {
    StartupTimeline::Mark("framework");
    // Called from here and not from the constructor, where a virtual call could not reach the
    // product's override.
    module_ = CreateModule();
    context_ = VantleContext::Create(module_, DataRootOverride());
    StartupTimeline::Mark("services");

    AppIcon::Apply(this, *module_);
    ThemeResources& resources = ThemeResources::Application();
    ThemeCatalog::Register(&resources);
    // VantleContext::Create has already set the culture from the saved settings, before the
    // subscription below exists, so its fonts are applied once directly.
    UiFonts::Apply(&resources, CultureOf(context_->Localizer()));
    cultureSubscription_ = std::make_unique<LocalizerSubscription>([this](std::string_view property) {
        // The destructor releases the context before this subscription, so the callback must test
        // context_.
        if (property == "CultureName" && context_)
            UiFonts::Apply(&ThemeResources::Application(), CultureOf(context_->Localizer()));
    });
    const AppSettings settings = context_->Settings().Current();
    ThemeManager::ApplyAppearance(&resources, &settings,
                                  QString::fromStdString(module_->Product().AccentColor));
    // A save may come from any thread; the restyling happens on the UI thread.
    connect(
        &context_->Settings(), &SettingsService::Changed, this,
        [this](const AppSettings& changed) {
            // The settings are captured by value, because the reference need not outlive the
            // signal while the posted call runs later.
            QMetaObject::invokeMethod(
                this,
                [this, changed] {
                    ThemeManager::ApplyAppearance(&ThemeResources::Application(), &changed,
                                                  QString::fromStdString(module_->Product().AccentColor));
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);

    ViewRegistry& views = ViewRegistry::Application();
    RegisterPlatformViews(views);
    // After the platform pages, so that a product's tool page finds its view.
    RegisterToolViews(views);
    module_->RegisterViews(views);
    StartupTimeline::Mark("theme");

    shell_ = std::make_unique<ShellViewModel>(context_.get());
    StartupTimeline::Mark("view models");

    engine_ = std::make_unique<QQmlEngine>();
    PrepareQmlEngine(*engine_);
    window_ = std::make_unique<ShellWindow>(*engine_);
    window_->Attach(shell_.get());
    StartupTimeline::Mark("window built");

    // Closing the shell window ends the application, whatever other windows are open (quit would ask them to
    // close first, and one may refuse).
    setQuitOnLastWindowClosed(false);
    // exit has an effect only while an event loop is running; the queued connection delivers the
    // call from that loop.
    connect(window_.get(), &ShellWindow::closed, this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    connect(this, &QCoreApplication::aboutToQuit, this, [this] {
        // Emitted as the event loop ends, before the exit handlers run, so the log still accepts
        // the line.
        if (context_) context_->CreateLogger<VantleApplication>().LogInformation("Shutdown requested");
    });

    // Added first, so it runs before the handlers added below; the clipboard step comes before
    // Dispose because it still needs a working shell.
    AddExitHandler([this] {
        // A secret this program put on the clipboard does not outlive it.
        if (shell_) {
            try {
                // The main event loop is over by now; waitFor blocks here and spins a loop of its
                // own until the coroutine ends.
                QCoro::waitFor(shell_->SensitiveClipboard().ClearIfOwnedAsync());
            } catch (const std::exception& failure) {
                qWarning("The clipboard could not be cleared at exit: %s", failure.what());
            }
        }
        // Stops the job queue, ends the crash monitor's session and drains the log; whatever later
        // handlers log through this context is dropped.
        if (context_) context_->Dispose();
    });
    connect(window_.get(), &ShellWindow::opened, this, &VantleApplication::OnOpened, Qt::QueuedConnection);

    instance_ = SingleInstance::Current();
    if (instance_) {
        instance_->Listen([this](const std::vector<std::string>& files) {
            // On the listener's thread: only post.
            QMetaObject::invokeMethod(
                this, [this, files] { OnHandOff(files); }, Qt::QueuedConnection);
        });
        AddExitHandler([instance = instance_] { instance->Dispose(); });
    }
    StartUpdates();
    InstallUiSafetyNet();
}

void VantleApplication::StartUpdates() {
    // Test and portable runs (a data root of their own) check for updates only when a feed is named.
    if (!UpdateService::IsWanted(DataRootOverride(), std::getenv("VANTLE_UPDATE_FEED"))) return;
    // When no service results, updates_ stays null and neither the opened connection nor the exit
    // handler is added.
    updates_ = UpdateService::TryCreate(context_.get());
    if (!updates_) return;
    context_->SetUpdates(updates_.get());
    // The first check waits for the window: a mandatory offer shows its window over it.
    connect(
        window_.get(), &ShellWindow::opened, this,
        [this] {
            // The call is queued, so both objects are tested again when it runs. The service gets
            // a guarded window pointer, as it may ask for the close much later.
            if (updates_ && window_)
                updates_->Start(window_->Window(), [window = QPointer<ShellWindow>(window_.get())] {
                    return CloseShellAsync(window);
                });
        },
        Qt::QueuedConnection);
    // Added last, so a pending update is completed only after the context and the single instance,
    // if there is one, have been disposed.
    AddExitHandler([this] {
        if (!updates_) return;
        updates_->CompleteIfPending();
        updates_->Dispose();
    });
}

// An empty list, as from a second start without files, only brings the window forward. Files that
// arrive before anyone subscribes are kept by the context and handed to the first subscriber.
void VantleApplication::OnHandOff(const std::vector<std::string>& files) {
    if (window_) BringToFront(*window_->Window());
    if (!files.empty() && context_) context_->RequestOpenFiles(files);
}

void VantleApplication::BringToFront(QWindow& window) {
    // The window states are flags that can be combined, such as minimized with maximized, so the
    // minimized bit is also tested by itself.
    if (window.visibility() == QWindow::Minimized || (window.windowStates() & Qt::WindowMinimized))
        window.showNormal();
    window.raise();
    window.requestActivate();
}

void VantleApplication::OnOpened() {
    StartupTimeline::Mark("window opened");
    LogStartupAfterFirstFrame();
    StartUiTask(OnStartedAsync());
}

// The connection is held in a shared pointer because the handler must disconnect itself, yet the
// handle exists only after connect has returned.
void VantleApplication::LogStartupAfterFirstFrame() {
    QQuickWindow* window = window_->Window();
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The first frame is the first one swapped after this request.
    *connection = connect(window, &QQuickWindow::frameSwapped, this, [this, connection] {
        // Swaps may queue up before the first one arrives here.
        if (!*connection) return;
        // Disconnecting does not recall swaps already posted from a render thread. With three
        // queued, the first logs the timeline and clears the handle, and the other two return at
        // the test above.
        disconnect(*connection);
        *connection = {};
        StartupTimeline::Mark("first frame");
        if (!context_) return;
        context_->CreateLogger<VantleApplication>().LogInformation("Startup timeline: {Timeline}",
                                                                   StartupTimeline::Describe());
        // Created once per process; a second application object would keep the existing monitor.
        if (!StallMonitorSlot())
            StallMonitorSlot() = new UiStallMonitor(context_->CreateLogger<UiStallMonitor>(), true);
    });
    // Asks for a frame after the connection is made; an idle window might otherwise not swap again
    // for a long time.
    window->update();
}

QCoro::Task<> VantleApplication::OnStartedAsync() {
    QPointer<VantleApplication> self(this);
    if (context_->DatabaseOutcome() == DatabaseOpenOutcome::RecoveredFromCorruption)
        ShowNotice(*shell_, NotificationSeverity::Warning, Text("startup.dbRecovered.title"),
                   Text("startup.dbRecovered.message"));
    if (context_->CrashMonitor().PreviousSessionCrashed())
        ShowNotice(*shell_, NotificationSeverity::Warning, Text("startup.crashed.title"),
                   Text("startup.crashed.message"));
    const int requeued = co_await context_->Jobs().RecoverAsync();
    // The application may have been destroyed during the wait, so self is tested before the member
    // shell_ is touched. In that case started is not emitted.
    if (!self || !shell_) co_return;
    // With 3 requeued jobs, Plural gets 3 to choose the form and "3" as the text to insert; with 0
    // there is no notice, but started is still emitted.
    if (requeued > 0)
        ShowNotice(*shell_, NotificationSeverity::Info, Text("startup.jobsRecovered.title"),
                   Plural("startup.jobsRecovered.message", requeued, QString::number(requeued)));
    emit started();
}

// typeid of the dereferenced pointer gives the dynamic type: std::bad_alloc gives false, while
// std::bad_array_new_length, derived from it, gives true. A null failure counts as recoverable.
bool VantleApplication::IsRecoverable(const std::exception* failure) {
    if (!failure) return true;
    // Only the exact type: a subtype of bad_alloc says something more specific than "memory is gone".
    return typeid(*failure) != typeid(std::bad_alloc);
}

void VantleApplication::InstallUiSafetyNet() {
    QPointer<VantleApplication> self(this);
    SetUiFailureHandler([self](const std::exception& failure) {
        // Without a context and a shell there is neither a log nor a place for a notice, so the
        // failure goes to Qt's message output.
        if (!self || !self->context_ || !self->shell_) {
            qWarning("Unhandled exception in a UI action (the app kept running): %s", failure.what());
            return;
        }
        // Requires that the handler is called inside the catch block holding the failure, since
        // current_exception is null elsewhere. Rethrowing it keeps the original type, which
        // throwing the std::exception reference would slice off.
        if (!IsRecoverable(&failure)) std::rethrow_exception(std::current_exception());
        self->context_->CreateLogger<VantleApplication>().LogError(
            failure, "Unhandled exception in a UI action (the app kept running)");
        ShowNotice(*self->shell_, NotificationSeverity::Error, Text("error.unexpected.title"),
                   Format("error.unexpected.message", QString::fromUtf8(failure.what())));
    });
}

void VantleApplication::RunExitHandlers() {
    if (exitHandlersRan_) return;
    // Set before the loop, so that a call made while a handler is running cannot start the list
    // again.
    exitHandlersRan_ = true;
    // The failure handler writes to the context and shell, which are about to shut down, so it is
    // removed first.
    SetUiFailureHandler({});
    for (auto& handler : exitHandlers_) handler();
}

// --- AppIcon ---

namespace {
std::optional<QIcon>& CurrentIcon() {
    static std::optional<QIcon> icon;
    return icon;
}
}  // namespace

// Null until Apply has found an icon. The pointer leads into static storage, so it stays valid
// after a later Apply and then shows the new icon.
const QIcon* AppIcon::Current() {
    return CurrentIcon() ? &*CurrentIcon() : nullptr;
}

void AppIcon::Apply(QGuiApplication* app, const IProductModule& module) {
    if (!app) throw ArgumentNullException("app");
    const QString resource = QString::fromStdString(module.IconResource());
    // QIcon accepts a missing file without an error, so existence is checked first; returning here
    // leaves any earlier icon in place.
    if (resource.isEmpty() || !QFile::exists(resource)) return;
    CurrentIcon() = QIcon(resource);
    // The application's icon is every window's icon unless a window sets its own.
    QGuiApplication::setWindowIcon(*CurrentIcon());
}

}  // namespace vantle
