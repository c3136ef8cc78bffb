// The composition root of the desktop application: built once by the host when the UI toolkit is ready, it
// creates and owns every platform service and is handed to every page, view model, window and service. Its
// disposal decides how the process leaves its data: jobs stopped and recorded, the session marker removed,
// the log drained and, when the user asked for it, the whole data folder removed.
//
// Create, the open-files queue, DefaultApp and RequestDataWipe belong to the UI thread. Dispose never needs
// the UI thread, so the host may block that thread on it.
#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "core/app_paths.h"
#include "core/diagnostics/crash_monitor.h"
#include "core/diagnostics/logging.h"
#include "core/diagnostics/rolling_file_logger_provider.h"
#include "core/filesystem/temp_file_manager.h"
#include "core/platform/file_associations.h"
#include "core/security/secret_store.h"
#include "jobs/job_queue.h"
#include "localization/localizer.h"
#include "storage/recent_items_store.h"
#include "storage/settings_service.h"
#include "storage/sqlite_job_store.h"
#include "storage/state_store.h"
#include "storage/vantle_database.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/product_module.h"

namespace vantle {

class ShellViewModel;
class UpdateService;
class DefaultAppViewModel;

// Create could not make the program's own data usable; the program cannot start. The message is a complete
// English sentence naming the folder or file and the system's reason.
class StartupException : public VantleException {
public:
    enum class Stage { DataFolder, Log, Session, Database };

    StartupException(Stage stage, std::filesystem::path location, const std::string& message)
        : VantleException(message), stage_(stage), location_(std::move(location)) {}

    Stage FailedStage() const { return stage_; }
    const std::filesystem::path& Location() const { return location_; }

private:
    Stage stage_;
    std::filesystem::path location_;
};

// What the program entry does with a failed start: one clear line on standard error ("<product> cannot start:
// <message>"), and the exit code to leave with (1). The failure has already been written to the log when the
// log existed.
int ReportStartupFailure(const StartupException& failure, std::string_view productName, std::ostream& error);

class VantleContext final : public QObject {
    Q_OBJECT

public:
    using OpenFilesHandler =
        std::function<void(VantleContext& sender, const std::vector<std::string>& files)>;

    static constexpr std::chrono::hours TempMaxAge{48};
    static constexpr std::chrono::seconds JobShutdownLimit{5};
    static constexpr int WipeAttempts = 10;
    // How long the context, when it goes, waits for pool work that may still use its services.
    static constexpr int PoolDrainLimitMs = 5000;
    static constexpr std::chrono::milliseconds WipePause{200};

    // Builds every service in start-up order over the data root (dataRootOverride: the value of
    // VANTLE_DATA_ROOT, nothing when it is not set). A null module is an ArgumentNullException naming
    // "module"; a data folder, log, session marker or database that cannot be used is a StartupException.
    static std::unique_ptr<VantleContext> Create(std::shared_ptr<IProductModule> module,
                                                 const std::optional<std::string>& dataRootOverride);
    // The same with the override read from the environment.
    static std::unique_ptr<VantleContext> Create(std::shared_ptr<IProductModule> module);

    ~VantleContext() override;

    IProductModule& Module() const { return *module_; }
    const ProductInfo& Product() const { return module_->Product(); }
    const AppPaths& Paths() const { return paths_; }
    RollingFileLoggerProvider& LogProvider() const { return *logProvider_; }
    vantle::LoggerFactory& LoggerFactory() const { return *loggerFactory_; }
    vantle::CrashMonitor& CrashMonitor() const { return *crashMonitor_; }
    VantleDatabase& Database() const { return *database_; }
    DatabaseOpenOutcome DatabaseOutcome() const { return databaseOutcome_; }
    SettingsService& Settings() const { return *settings_; }
    StateStore& State() const { return *state_; }
    RecentItemsStore& RecentItems() const { return *recentItems_; }
    SqliteJobStore& JobStore() const { return *jobStore_; }
    TempFileManager& Temp() const { return *temp_; }
    vantle::Localizer& Localizer() const { return *localizer_; }

    JobQueue& Jobs() const { return *jobs_; }
    void SetJobs(std::shared_ptr<JobQueue> jobs) { jobs_ = std::move(jobs); }
    ISecretStore& Secrets() const { return *secrets_; }
    void SetSecrets(std::shared_ptr<ISecretStore> secrets) { secrets_ = std::move(secrets); }
    IDialogService& Dialogs() const { return *dialogs_; }
    void SetDialogs(std::shared_ptr<IDialogService> dialogs);
    // Null until the shell view model sets itself here.
    ShellViewModel* Shell() const { return shell_; }
    void SetShell(ShellViewModel* shell) { shell_ = shell; }
    // Null unless the host created the update service.
    UpdateService* Updates() const { return updates_; }
    void SetUpdates(UpdateService* updates) { updates_ = updates; }
    IFileAssociations& FileAssociations() const { return *fileAssociations_; }
    void SetFileAssociations(IFileAssociations& associations) { fileAssociations_ = &associations; }
    // The default-application prompt, made on the first read and kept for the life of the context.
    DefaultAppViewModel& DefaultApp();

    bool DataWipeRequested() const { return dataWipeRequested_; }
    void SetDataWipeRequested(bool value) { dataWipeRequested_ = value; }

    template <typename T>
    Logger CreateLogger() const {
        return loggerFactory_->CreateLogger<T>();
    }

    // Hands absolute paths to the page that opens documents: at once to every subscriber, or kept (in order)
    // for the first subscriber when there is none yet.
    void RequestOpenFiles(const std::vector<std::string>& files);
    // The first handler to subscribe receives everything queued so far, as one list; later ones receive only
    // later requests. Returns the subscription to end it with.
    int SubscribeOpenFilesRequested(OpenFilesHandler handler);
    void UnsubscribeOpenFilesRequested(int subscription);

    // Marks the data folder for removal at exit and removes the stored secrets now; returns how many.
    int RequestDataWipe();

    // Stops the job queue (running jobs are recorded as interrupted), ends the session, drains the log and,
    // when asked, removes the data root. Blocks, but never waits for the UI thread. Only the first call does
    // anything.
    void Dispose();
    // Dispose on a pool thread.
    QCoro::Task<> DisposeAsync();

    // Removes a folder with everything in it: the database connections are released first; up to
    // WipeAttempts attempts while the folder exists, WipePause apart after a failure. What cannot be removed
    // stays, without a report.
    static void WipeFolder(const std::filesystem::path& folder);

private:
    VantleContext(std::shared_ptr<IProductModule> module, AppPaths paths,
                  std::shared_ptr<RollingFileLoggerProvider> logProvider,
                  std::shared_ptr<vantle::LoggerFactory> loggerFactory,
                  std::unique_ptr<vantle::CrashMonitor> crashMonitor,
                  std::unique_ptr<VantleDatabase> database, DatabaseOpenOutcome outcome);

    void FollowSettings();
    void ApplySettings(const AppSettings& settings);

    std::shared_ptr<IProductModule> module_;
    AppPaths paths_;
    std::shared_ptr<RollingFileLoggerProvider> logProvider_;
    std::shared_ptr<vantle::LoggerFactory> loggerFactory_;
    std::unique_ptr<vantle::CrashMonitor> crashMonitor_;
    std::unique_ptr<VantleDatabase> database_;
    DatabaseOpenOutcome databaseOutcome_;
    std::unique_ptr<SettingsService> settings_;
    std::unique_ptr<StateStore> state_;
    std::unique_ptr<RecentItemsStore> recentItems_;
    std::shared_ptr<SqliteJobStore> jobStore_;
    std::unique_ptr<TempFileManager> temp_;
    std::shared_ptr<vantle::Localizer> localizer_;
    std::shared_ptr<JobQueue> jobs_;
    std::shared_ptr<ISecretStore> secrets_;
    std::shared_ptr<IDialogService> dialogs_;
    ShellViewModel* shell_ = nullptr;
    UpdateService* updates_ = nullptr;
    IFileAssociations* fileAssociations_ = nullptr;
    std::unique_ptr<DefaultAppViewModel> defaultApp_;
    bool dataWipeRequested_ = false;
    Logger logger_;

    std::vector<std::string> pendingFiles_;
    int nextSubscription_ = 1;
    std::vector<std::pair<int, OpenFilesHandler>> openFilesHandlers_;

    QMetaObject::Connection settingsConnection_;
    std::atomic<bool> disposed_{false};
};

}  // namespace vantle
