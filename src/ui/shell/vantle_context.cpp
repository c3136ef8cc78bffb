#include "ui/shell/vantle_context.h"

#include <QQmlEngine>
#include <QThread>
#include <QThreadPool>
#include <cstdlib>
#include <ostream>
#include <system_error>
#include <thread>

#include "core/async.h"
#include "core/diagnostics/sensitive_data_redactor.h"
#include "core/diagnostics/startup_timeline.h"
#include "core/security/memory_secret_store.h"
#include "core/security/secret_store_choice.h"
#include "ui/pages/default_app_view_model.h"
#include "ui/shell/null_dialog_service.h"

namespace vantle {

namespace fs = std::filesystem;

namespace {

// The system's own words for a failure: "Permission denied" rather than the library's long form.
std::string ReasonOf(const std::exception& failure) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure))
        return system->code().message();
    return failure.what();
}

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// The storage services report through a sink; this one writes to the logger of their category.
StorageLogSink SinkFor(vantle::LoggerFactory& factory, std::string_view category) {
    return [logger = factory.CreateLogger(category)](StorageLogLevel level, const std::string& message,
                                                     const std::string& exceptionText) {
        const LogLevel mapped = level == StorageLogLevel::Error     ? LogLevel::Error
                                : level == StorageLogLevel::Warning ? LogLevel::Warning
                                                                    : LogLevel::Information;
        if (!logger || !logger->IsEnabled(mapped)) return;
        const std::string arguments[] = {message};
        logger->Log(mapped, LogState{"{Message}", arguments}, exceptionText);
    };
}

}  // namespace

int ReportStartupFailure(const StartupException& failure, std::string_view productName, std::ostream& error) {
    error << productName << " cannot start: " << failure.what() << std::endl;
    return 1;
}

VantleContext::VantleContext(std::shared_ptr<IProductModule> module, AppPaths paths,
                             std::shared_ptr<RollingFileLoggerProvider> logProvider,
                             std::shared_ptr<vantle::LoggerFactory> loggerFactory,
                             std::unique_ptr<vantle::CrashMonitor> crashMonitor,
                             std::unique_ptr<VantleDatabase> database, DatabaseOpenOutcome outcome)
    : module_(std::move(module)),
      paths_(std::move(paths)),
      logProvider_(std::move(logProvider)),
      loggerFactory_(std::move(loggerFactory)),
      crashMonitor_(std::move(crashMonitor)),
      database_(std::move(database)),
      databaseOutcome_(outcome),
      secrets_(std::make_shared<MemorySecretStore>()),
      dialogs_(NullDialogService::Instance()),
      fileAssociations_(&UnsupportedFileAssociations::Instance()),
      logger_(loggerFactory_->CreateLogger<VantleContext>()) {
    settings_ = std::make_unique<SettingsService>(*database_,
                                                  SinkFor(*loggerFactory_, CategoryName<SettingsService>()));
    state_ = std::make_unique<StateStore>(*database_);
    recentItems_ = std::make_unique<RecentItemsStore>(*database_);
    jobStore_ = std::make_shared<SqliteJobStore>(*database_, SqliteJobStore::DefaultMaxLogLinesPerJob,
                                                 SinkFor(*loggerFactory_, CategoryName<SqliteJobStore>()));
    temp_ = std::make_unique<TempFileManager>(paths_.Temp());
    localizer_ = vantle::Localizer::Current();
}

VantleContext::~VantleContext() {
    QObject::disconnect(settingsConnection_);
    // Reads and writes handed to the pool (a job's log, a settings backup) hold plain references to the
    // services below; let them end before the services go. A task that hangs is not waited for beyond the
    // limit, and a context released on a pool thread cannot wait for itself.
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool->contains(QThread::currentThread())) pool->waitForDone(PoolDrainLimitMs);
}

std::unique_ptr<VantleContext> VantleContext::Create(std::shared_ptr<IProductModule> module) {
    const char* value = std::getenv(AppPaths::RootOverrideVariable);
    return Create(std::move(module), value ? std::optional<std::string>(value) : std::nullopt);
}

std::unique_ptr<VantleContext> VantleContext::Create(std::shared_ptr<IProductModule> module,
                                                     const std::optional<std::string>& dataRootOverride) {
    if (!module) throw ArgumentNullException("module");
    const ProductInfo& product = module->Product();

    std::optional<AppPaths> paths;
    try {
        paths.emplace(product.Id, dataRootOverride);
        paths->EnsureCreated();
    } catch (const ArgumentException&) {
        throw;
    } catch (const std::exception& failure) {
        const fs::path root = paths ? paths->Root() : fs::path(dataRootOverride.value_or(""));
        throw StartupException(
            StartupException::Stage::DataFolder, root,
            "The data folder " + Quoted(root) + " cannot be created: " + ReasonOf(failure) + ".");
    }

    FileLoggerOptions options;
    options.Directory = paths->Logs();
    options.FilePrefix = product.Id;
    std::shared_ptr<RollingFileLoggerProvider> logProvider;
    try {
        logProvider = std::make_shared<RollingFileLoggerProvider>(options);
    } catch (const std::exception& failure) {
        throw StartupException(
            StartupException::Stage::Log, paths->Logs(),
            "The log folder " + Quoted(paths->Logs()) + " cannot be used: " + ReasonOf(failure) + ".");
    }

    // The factory filters nothing; the provider's own minimum level decides.
    auto loggerFactory = std::make_shared<vantle::LoggerFactory>(LogLevel::Trace);
    loggerFactory->AddProvider(logProvider);
    const Logger startup = loggerFactory->CreateTypedLogger("Startup");
    startup.LogInformation("Starting {Product} {Version}", product.DisplayName, product.VersionText());

    auto crashMonitor = std::make_unique<vantle::CrashMonitor>(
        paths->Root(), loggerFactory->CreateLogger<vantle::CrashMonitor>());
    try {
        crashMonitor->BeginSession();
    } catch (const std::exception& failure) {
        startup.LogCritical(failure, "The session marker cannot be written");
        throw StartupException(
            StartupException::Stage::Session, crashMonitor->MarkerPath(),
            "The data folder " + Quoted(paths->Root()) + " is not writable: " + ReasonOf(failure) + ".");
    }

    // From here on a failure leaves through the database stage; the marker goes, because the failure is
    // reported rather than a crash.
    const auto databaseFailure = [&](const std::exception& failure) {
        startup.LogCritical(failure, "The database {File} cannot be opened", paths->DatabaseFile());
        crashMonitor->EndSession();
        return StartupException(StartupException::Stage::Database, paths->DatabaseFile(),
                                "The database " + Quoted(paths->DatabaseFile()) +
                                    " cannot be opened: " + ReasonOf(failure) + ".");
    };

    std::unique_ptr<VantleDatabase> database;
    DatabaseOpenOutcome outcome{};
    try {
        database = std::make_unique<VantleDatabase>(paths->DatabaseFile(), module->Migrations(),
                                                    SinkFor(*loggerFactory, CategoryName<VantleDatabase>()));
        outcome = database->Initialize(paths->Backups());
    } catch (const ArgumentException&) {
        throw;
    } catch (const std::exception& failure) {
        throw databaseFailure(failure);
    }
    StartupTimeline::Mark("database");

    // The product's tables come second, so a product text replaces a platform text with the same key.
    const auto localizer = vantle::Localizer::Current();
    localizer->AddAssembly(StringTable::PlatformResourceFolder);
    if (const std::string strings = module->StringsAssembly(); !strings.empty())
        localizer->AddAssembly(strings);
    StartupTimeline::Mark("strings");

    std::unique_ptr<VantleContext> context(
        new VantleContext(std::move(module), std::move(*paths), std::move(logProvider),
                          std::move(loggerFactory), std::move(crashMonitor), std::move(database), outcome));
    const ProductInfo& info = context->Product();
    context->secrets_ = CreateSecretStore(info.Id, info.DisplayName, dataRootOverride.has_value());
    context->fileAssociations_ = &FileAssociations::ForCurrentProcess();

    AppSettings settings;
    try {
        settings = context->settings_->Load();
    } catch (const std::exception& failure) {
        throw databaseFailure(failure);
    }
    context->localizer_->SetCulture(settings.Language);

    context->jobs_ = std::make_shared<JobQueue>(
        context->module_->CreateJobHandlers(), context->jobStore_, context->CreateLogger<JobQueue>(),
        settings.EffectiveMaxConcurrentJobs(), JobQueue::Clock{},
        [](std::string_view line) { return SensitiveDataRedactor::Redact(line); });
    context->FollowSettings();

    context->temp_->Cleanup(TempMaxAge);
    return context;
}

void VantleContext::FollowSettings() {
    // Changed is raised on the thread that saved. The job limit has its own lock and follows at once; the
    // culture change makes the localizer announce new texts, which reach objects bound to QML, so it is made
    // on the UI thread.
    settingsConnection_ = connect(
        settings_.get(), &SettingsService::Changed, this,
        [this](const AppSettings& settings) { ApplySettings(settings); }, Qt::DirectConnection);
}

void VantleContext::ApplySettings(const AppSettings& settings) {
    if (const auto jobs = jobs_) jobs->SetMaxConcurrency(settings.EffectiveMaxConcurrentJobs());
    if (QThread::currentThread() == thread()) {
        localizer_->SetCulture(settings.Language);
        return;
    }
    QMetaObject::invokeMethod(
        this, [localizer = localizer_, language = settings.Language] { localizer->SetCulture(language); },
        Qt::QueuedConnection);
}

DefaultAppViewModel& VantleContext::DefaultApp() {
    if (!defaultApp_) {
        defaultApp_ = std::make_unique<DefaultAppViewModel>(*this);
        // Bindings reach it through the pages; the context keeps it.
        QQmlEngine::setObjectOwnership(defaultApp_.get(), QQmlEngine::CppOwnership);
    }
    return *defaultApp_;
}

void VantleContext::SetDialogs(std::shared_ptr<IDialogService> dialogs) {
    if (!dialogs) throw ArgumentNullException("dialogs");
    dialogs_ = std::move(dialogs);
}

void VantleContext::RequestOpenFiles(const std::vector<std::string>& files) {
    if (openFilesHandlers_.empty()) {
        pendingFiles_.insert(pendingFiles_.end(), files.begin(), files.end());
        return;
    }
    // A handler may subscribe or unsubscribe while it runs; the ones present now are called.
    const auto handlers = openFilesHandlers_;
    for (const auto& [id, handler] : handlers) handler(*this, files);
}

int VantleContext::SubscribeOpenFilesRequested(OpenFilesHandler handler) {
    if (!handler) throw ArgumentNullException("handler");
    const int id = nextSubscription_++;
    openFilesHandlers_.emplace_back(id, handler);
    if (!pendingFiles_.empty()) {
        const std::vector<std::string> files = std::exchange(pendingFiles_, {});
        handler(*this, files);
    }
    return id;
}

void VantleContext::UnsubscribeOpenFilesRequested(int subscription) {
    std::erase_if(openFilesHandlers_,
                  [subscription](const auto& entry) { return entry.first == subscription; });
}

int VantleContext::RequestDataWipe() {
    dataWipeRequested_ = true;
    return secrets_->DeleteAll();
}

void VantleContext::Dispose() {
    if (disposed_.exchange(true)) return;
    QObject::disconnect(settingsConnection_);

    // A queue that does not stop in time must not keep the session open or the log undrained: its unfinished
    // jobs are recovered at the next start either way.
    if (const auto jobs = jobs_) {
        try {
            jobs->Shutdown(JobShutdownLimit);
        } catch (const std::exception& failure) {
            logger_.LogError(failure, "The job queue did not shut down in time");
        }
        try {
            jobs->Dispose();
        } catch (const std::exception& failure) {
            logger_.LogError(failure, "The job queue's records were not all written");
        }
    }
    crashMonitor_->EndSession();
    // Loggers handed out keep working after this point; what they write after the drain is dropped.
    logProvider_->Dispose();
    if (dataWipeRequested_) WipeFolder(paths_.Root());
}

QCoro::Task<> VantleContext::DisposeAsync() {
    return RunOnPool([this] { Dispose(); });
}

void VantleContext::WipeFolder(const fs::path& folder) {
    VantleDatabase::ReleaseConnections();
    for (int attempt = 1; attempt <= WipeAttempts; ++attempt) {
        std::error_code missing;
        if (!fs::exists(folder, missing)) return;
        try {
            fs::remove_all(folder);
            return;
        } catch (const fs::filesystem_error&) {
            if (attempt < WipeAttempts) std::this_thread::sleep_for(WipePause);
        }
    }
}

}  // namespace vantle
