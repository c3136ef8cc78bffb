// The platform's desktop application: the QGuiApplication of every product built on the platform. A product
// derives from it and supplies only its module. Run builds everything in a fixed order (service context,
// themes, views, shell view model, shell window), shows the window, serves hand-offs from later starts, shows
// the start-up notices, turns failures of UI actions into a notice instead of an exit, and after the event
// loop runs the exit handlers in the order they were added.
//
// UI thread only, apart from the hand-off listener and settings saves, which only post to it.
#pragma once

#include <qcoro/qcorotask.h>

#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/shell/product_module.h"

class QQmlEngine;

namespace vantle {

class LocalizerSubscription;
class ShellViewModel;
class ShellWindow;
class SingleInstance;
class UiStallMonitor;
class UpdateService;
class VantleContext;

class VantleApplication : public QGuiApplication {
    Q_OBJECT

public:
    VantleApplication(int& argc, char** argv);
    ~VantleApplication() override;

    // The value of VANTLE_DATA_ROOT, or nothing.
    static std::optional<std::string> DataRootOverride();
    // Set once the first frame is drawn; lives as long as the process.
    static UiStallMonitor* StallMonitor();

    // The whole lifetime: Initialize, the start-up sequence, the event loop, the exit handlers. A context
    // that cannot be built throws StartupException before any window exists. Returns the event loop's result.
    int Run();

    VantleContext* Context() const { return context_.get(); }
    ShellViewModel* Shell() const { return shell_.get(); }
    ShellWindow* MainWindow() const { return window_.get(); }

    // A restored window is raised and activated; a minimized one is restored first.
    static void BringToFront(QWindow& window);
    // False only for failures that must end the process (out of memory).
    static bool IsRecoverable(const std::exception* failure);

signals:
    // The start-up notices have been shown and job recovery has ended (for the tests and the benchmark).
    void started();

protected:
    // The product's module; called once.
    virtual std::shared_ptr<IProductModule> CreateModule() = 0;
    virtual void Initialize();
    virtual void OnFrameworkInitializationCompleted();

private:
    void OnOpened();
    void LogStartupAfterFirstFrame();
    QCoro::Task<> OnStartedAsync();
    void InstallUiSafetyNet();
    void OnHandOff(const std::vector<std::string>& files);
    void AddExitHandler(std::function<void()> handler) { exitHandlers_.push_back(std::move(handler)); }
    void RunExitHandlers();
    void StartUpdates();

    std::shared_ptr<IProductModule> module_;
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<ShellViewModel> shell_;
    std::unique_ptr<ShellWindow> window_;
    std::shared_ptr<SingleInstance> instance_;
    std::unique_ptr<UpdateService> updates_;
    std::vector<std::function<void()>> exitHandlers_;
    std::unique_ptr<LocalizerSubscription> cultureSubscription_;
    bool exitHandlersRan_ = false;
};

// The product's window icon, made at build time from the product's icon on its accent colour and kept in the
// module's resources (IProductModule::IconResource).
class AppIcon {
public:
    static const QIcon* Current();
    // Every window of the process shows the icon from now on; without the resource nothing changes. A null
    // application is an ArgumentNullException naming "app".
    static void Apply(QGuiApplication* app, const IProductModule& module);
};

}  // namespace vantle
