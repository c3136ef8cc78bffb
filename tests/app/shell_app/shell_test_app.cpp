// A small product over the real application host, for the process tests and the review screenshots: three
// pages in two navigation groups, a job kind that runs until it is stopped, a command that fails, a command
// that ends the event loop, a command that opens a secondary window, one that closes the main window, and a
// journal (FOLVARY_TEST_JOURNAL) of what the host hands to the product: the files to open and every notice,
// in the order they appear.
//
// FOLVARY_TEST_JOB=1 queues a waiting job once started; FOLVARY_TEST_TOAST=1 shows a toast once started;
// FOLVARY_TEST_JOBS=1 opens the jobs page with a running, a paused, a failed and a completed job of the stepping
// kind "test.step" (for the review screenshots).
// Once started the journal says whether the host made the update service ("updates on" or "updates off");
// FOLVARY_TEST_PENDING names a file the service then treats as a prepared update to complete at exit.
#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/app_paths.h"
#include "core/diagnostics/startup_timeline.h"
#include "core/platform/single_instance.h"
#include "jobs/job_queue.h"
#include "ui/shell/command.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/secondary_window.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/shell_window.h"
#include "ui/shell/update_service.h"
#include "ui/shell/vantle_application.h"
#include "ui/shell/vantle_context.h"

Q_IMPORT_QML_PLUGIN(Vantle_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)

namespace {

using namespace vantle;

constexpr const char* ProductId = "folvary-shelltest";

void Journal(const std::string& line) {
    static std::mutex mutex;
    const char* path = std::getenv("FOLVARY_TEST_JOURNAL");
    if (!path) return;
    std::lock_guard lock(mutex);
    std::ofstream out(path, std::ios::app);
    out << line << "\n";
}

// The queue of the running application, for the handler below.
std::atomic<JobQueue*> runningQueue{nullptr};

class WaitHandler final : public IJobHandler {
public:
    std::string Kind() const override { return "test.wait"; }
    bool SupportsPause() const override { return false; }
    void Execute(JobContext& context) override {
        // The queue stores the running state on its own thread; a test that kills the program on "job
        // running" expects that state in the database, so it is written first.
        if (JobQueue* queue = runningQueue.load()) queue->Flush(std::chrono::seconds(30));
        Journal("job running");
        std::mutex mutex;
        std::condition_variable_any cv;
        std::unique_lock lock(mutex);
        cv.wait(lock, context.CancellationToken(), [] { return false; });
        context.ThrowIfCancellationRequested();
    }
};

// Kind "test.step", payload "<steps>,<then>": takes that many steps of 150 ms, each after the pause point, with a
// log line and a progress report, then completes ("done"), fails ("fail") or holds at its pause point until it is
// cancelled ("hold"). It supports pausing.
class StepHandler final : public IJobHandler {
public:
    std::string Kind() const override { return "test.step"; }
    bool SupportsPause() const override { return true; }
    void Execute(JobContext& context) override {
        const std::string payload = context.PayloadJson();
        const auto comma = payload.find(',');
        const int steps = std::stoi(payload.substr(0, comma));
        const std::string then = comma == std::string::npos ? "done" : payload.substr(comma + 1);
        const int total = then == "hold" ? steps * 2 + 1 : steps;
        for (int step = 1; step <= steps; ++step) {
            context.WaitIfPaused();
            context.ThrowIfCancellationRequested();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            context.Log("Processed file-" + std::to_string(step) + ".pdf");
            context.ReportProgress(static_cast<double>(step) / total,
                                   "File " + std::to_string(step) + " of " + std::to_string(total));
        }
        if (then == "fail") throw std::runtime_error("The file is damaged and cannot be read: file-" +
                                                     std::to_string(steps + 1) + ".pdf");
        while (then == "hold") {
            context.WaitIfPaused();
            context.ThrowIfCancellationRequested();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

class Page final : public PageViewModel {
public:
    Page(const char* id, const char* icon, const char* group)
        : PageViewModel(QString::fromLatin1(id), QStringLiteral("page.") + id, QString::fromLatin1(icon)) {
        SetNavigationGroupKey(QString::fromLatin1(group));
    }
};

class TestModule final : public IProductModule {
public:
    TestModule() {
        product_.Id = ProductId;
        product_.DisplayName = "Folvary";
        product_.Version = ProductVersion{1, 0, 0};
        product_.AccentColor = "#2B6CB0";
        product_.IconResourceKey = "Icon.FileDocument";
        product_.TaglineKey = "test.tagline";
    }
    const ProductInfo& Product() const override { return product_; }
    std::string StringsAssembly() const override { return ":/shelltest/strings"; }
    std::vector<Migration> Migrations() const override { return {}; }
    std::vector<std::shared_ptr<IJobHandler>> CreateJobHandlers() override {
        return {std::make_shared<WaitHandler>(), std::make_shared<StepHandler>()};
    }
    std::vector<std::unique_ptr<PageViewModel>> CreatePages(VantleContext& context) override {
        context.SubscribeOpenFilesRequested([](VantleContext&, const std::vector<std::string>& files) {
            Journal("open-request " + std::to_string(files.size()));
            for (const auto& file : files) Journal("open " + file);
        });
        std::vector<std::unique_ptr<PageViewModel>> pages;
        pages.push_back(std::make_unique<Page>("home", "Icon.Home", "nav.workspace"));
        pages.push_back(std::make_unique<Page>("library", "Icon.FileDocument", "nav.workspace"));
        pages.push_back(std::make_unique<Page>("convert", "Icon.Jobs", "nav.tools"));
        return pages;
    }
    std::vector<std::unique_ptr<ShellCommand>> CreateCommands(VantleContext& context) override {
        std::vector<std::unique_ptr<ShellCommand>> commands;
        commands.push_back(std::make_unique<ShellCommand>(
            "test.throw", "cmd.test.throw", std::make_shared<AsyncCommand>([](QVariant) -> QCoro::Task<> {
                throw std::runtime_error("the test action failed on purpose");
                co_return;
            }),
            QStringLiteral("Ctrl+Alt+T")));
        commands.push_back(std::make_unique<ShellCommand>(
            "test.quit", "cmd.test.quit",
            std::make_shared<Command>([](const QVariant&) { QCoreApplication::exit(0); }),
            QStringLiteral("Ctrl+Alt+Q")));
        commands.push_back(std::make_unique<ShellCommand>(
            "test.secondary", "cmd.test.secondary", std::make_shared<Command>([&context](const QVariant&) {
                // The window owns itself, as a page moved out into its own window does.
                auto* secondary = new SecondaryWindow(&context, nullptr, nullptr);
                secondary->Window()->setTitle(QStringLiteral("Folvary - Secondary"));
                secondary->Window()->show();
                Journal("secondary shown");
            }),
            QStringLiteral("Ctrl+Alt+W")));
        commands.push_back(std::make_unique<ShellCommand>(
            "test.close", "cmd.test.close", std::make_shared<Command>([](const QVariant&) {
                // What the window's close button asks for, through the same close flow.
                auto* app = static_cast<VantleApplication*>(QCoreApplication::instance());
                app->MainWindow()->Window()->close();
            }),
            QStringLiteral("Ctrl+Alt+C")));
        return commands;
    }

private:
    ProductInfo product_;
};

class TestApp final : public VantleApplication {
public:
    using VantleApplication::VantleApplication;

protected:
    std::shared_ptr<IProductModule> CreateModule() override { return std::make_shared<TestModule>(); }
};

void JournalNotice(QObject* item) {
    if (auto* notice = qobject_cast<NotificationItem*>(item))
        Journal("notice " + notice->Title().toStdString());
}

// A job of each state on the jobs page: one completes, one fails (and is selected, so its log shows), one is
// paused once it is under way and one keeps running.
void ShowJobStates(VantleApplication& app) {
    JobQueue& jobs = app.Context()->Jobs();
    jobs.SetMaxConcurrency(4);
    jobs.Enqueue(JobDefinition("test.step", "Rotate 3 pages", "3,done"));
    const Guid failing = jobs.Enqueue(JobDefinition("test.step", "Export page images", "2,fail"));
    const Guid paused = jobs.Enqueue(JobDefinition("test.step", "Protect 6 files", "3,hold"));
    jobs.Enqueue(JobDefinition("test.step", "Compress 12 files", "5,hold"));
    ShellViewModel* shell = app.Shell();
    shell->Navigate(QStringLiteral("jobs"));
    auto pausedOnce = std::make_shared<bool>(false);
    QObject::connect(&jobs, &JobQueue::JobUpdated, shell, [shell, &jobs, failing, paused, pausedOnce](
                                                              const JobSnapshot& snapshot) {
        if (snapshot.Id == paused && !*pausedOnce && snapshot.Progress >= 3.0 / 7.0 - 1e-9) {
            *pausedOnce = true;
            jobs.Pause(paused);
        }
        if (snapshot.Id == failing && snapshot.State == JobState::Failed) {
            JobsPageViewModel* page = shell->JobsPage();
            for (int i = 0; i < page->Jobs()->Count(); ++i)
                if (page->JobAt(i)->Id() == failing) page->SetSelectedJob(page->JobAt(i));
        }
    }, Qt::QueuedConnection);
}

}  // namespace

int main(int argc, char** argv) {
    StartupTimeline::Mark("main");
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (std::filesystem::is_regular_file(argv[i], error)) files.emplace_back(argv[i]);
    }
    const AppPaths paths(ProductId, VantleApplication::DataRootOverride());
    if (!SingleInstance::Start(ProductId, paths.Root(), files)) {
        Journal("handed off");
        return 0;
    }
    Journal("primary");

    TestApp app(argc, argv);
    QObject::connect(&app, &VantleApplication::started, &app, [&app] {
        // Notices so far, oldest first (the list keeps the newest on top); later ones as they come.
        QObjectListModel* notices = app.Shell()->Notifications();
        for (int i = notices->Count() - 1; i >= 0; --i) JournalNotice(notices->At(i));
        QObject::connect(
            notices, &QAbstractItemModel::rowsInserted, notices,
            [notices](const QModelIndex&, int first, int) { JournalNotice(notices->At(first)); });
        UpdateService* updates = app.Context()->Updates();
        Journal(updates ? "updates on" : "updates off");
        if (const char* pending = std::getenv("FOLVARY_TEST_PENDING"); updates && pending)
            updates->SetPendingFile(std::filesystem::path(pending));
        Journal("started");
        if (qEnvironmentVariableIntValue("FOLVARY_TEST_JOB") == 1) {
            runningQueue = &app.Context()->Jobs();
            app.Context()->Jobs().Enqueue(JobDefinition("test.wait", "Waiting job", "{}"));
            Journal("job queued");
        }
        if (qEnvironmentVariableIntValue("FOLVARY_TEST_JOBS") == 1) ShowJobStates(app);
        if (qEnvironmentVariableIntValue("FOLVARY_TEST_TOAST") == 1)
            app.Shell()->Notify(NotificationSeverity::Success, QStringLiteral("Report exported"),
                                QStringLiteral("The report was saved to your documents folder."));
    });
    try {
        app.Run();
    } catch (const StartupException& failure) {
        return ReportStartupFailure(failure, "Folvary", std::cerr);
    }
    Journal("exited");
    return 0;
}
