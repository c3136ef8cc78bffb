/*
 * Starts the application context over a temporary data root and checks what it leaves in its
 * services, its events and on disk. The fixture's Create builds a context from a shared test
 * module; the tests then act through its services and look at the result from outside, through the
 * file system, the log file and separate SQLite queries. Shutdown is under test too, so several
 * bodies dispose the context themselves before they look at the log, the session marker or the job
 * rows. The localizer is shared by the whole process, which is why the culture is put back after
 * each test.
 */
#include "ui/shell/vantle_context.h"

#include <gtest/gtest.h>

#include <QThread>
#include <filesystem>
#include <sstream>
#include <thread>

#include "core/async.h"
#include "core/diagnostics/startup_timeline.h"
#include "support/qt/thread_sanitizer.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"
#include "ui/shell/null_dialog_service.h"
#include "ui/shell/shell_test_support.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PumpUntil;
using testing::ReadText;
using testing::TempDir;
using testing::TestModule;
using testing::WriteFile;

// Owns the folder, the module and the context of one test. A body may dispose or replace the
// context, or have none at all when creation is expected to throw; TearDown copes with each of
// these.
class VantleContextTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Disposing again after a test has done so does nothing, so no flag is needed here. The
        // null check covers tests in which creation failed.
        if (context_) context_->Dispose();
        context_.reset();
        // A test may have switched the process-wide localizer to another language, and later tests
        // would otherwise start in it.
        Localizer::Current()->SetCulture("en");
    }

    // The reference is valid until context_ is assigned or reset. A test that starts a second
    // context has to dispose the first one beforehand, because the new context is built before the
    // assignment destroys the old one.
    VantleContext& Create() {
        context_ = VantleContext::Create(module_, dir_.Path().string());
        return *context_;
    }
    // The context puts its files in a product folder below the override, not in the override
    // itself. The wipe test relies on this difference.
    fs::path Root() const { return dir_ / "folvary-test"; }
    fs::path LogFile() const { return Root() / "logs" / "folvary-test.log"; }

    // Declared first and so destroyed last: the folder is still there while the context and the
    // module go.
    TempDir dir_;
    std::shared_ptr<TestModule> module_ = std::make_shared<TestModule>();
    std::unique_ptr<VantleContext> context_;
};

TEST_F(VantleContextTest, CreateBuildsTheServicesOverTheDataRoot) {
    // Left behind by an earlier run: one file too old to keep, one young enough.
    WriteFile(Root() / "temp" / "old.tmp", "old");
    // The nested file also shows that the sweep of the temp folder leaves young files in
    // subfolders alone.
    WriteFile(Root() / "temp" / "nested" / "young.tmp", "young");
    // The two ages lie on either side of the limit: 49 hours is too old and 47 is not, so the test
    // holds for a limit of 48 hours and fails for one of a day or of three days.
    fs::last_write_time(Root() / "temp" / "old.tmp", fs::file_time_type::clock::now() - 49h);
    fs::last_write_time(Root() / "temp" / "nested" / "young.tmp", fs::file_time_type::clock::now() - 47h);

    // The files and their times have to be in place by now, because the sweep happens while the
    // context is being created.
    VantleContext& context = Create();

    for (const char* folder : {"data", "logs", "temp", "backups", "recovery", "history"})
        EXPECT_TRUE(fs::is_directory(Root() / folder)) << folder;
    EXPECT_EQ(context.Paths().Root(), Root());
    EXPECT_EQ(context.DatabaseOutcome(), DatabaseOpenOutcome::Created);
    // Write-ahead mode is stored in the database file, so a separate connection reports it too,
    // even while the context has the database open.
    EXPECT_EQ(testing::Sqlite3(Root() / "data" / "vantle.db", "PRAGMA journal_mode;"), "wal");
    EXPECT_FALSE(fs::exists(Root() / "temp" / "old.tmp"));
    EXPECT_TRUE(fs::exists(Root() / "temp" / "nested" / "young.tmp"));
    // The marker exists while a session runs and goes at Dispose. One that is still there at the
    // next start is the sign of a crash.
    EXPECT_TRUE(fs::exists(Root() / "session.marker"));

    // The shell and the update service come later; dialogs answer inertly until the shell window exists.
    EXPECT_EQ(context.Shell(), nullptr);
    EXPECT_EQ(context.Updates(), nullptr);
    EXPECT_EQ(&context.DefaultApp(), &context.DefaultApp()) << "made on the first read, then kept";
    // Compared by address: before there is a shell, the context hands out the shared inert
    // instance and not a copy of its own.
    EXPECT_EQ(&context.Dialogs(), NullDialogService::Instance().get());
    EXPECT_FALSE(context.FileAssociations().IsSupported());
    EXPECT_EQ(&context.Localizer(), Localizer::Current().get());
    // The job limit comes from the loaded settings, so this also shows that the settings were read
    // before the job service was set up.
    EXPECT_EQ(context.Jobs().MaxConcurrency(), context.Settings().Current().EffectiveMaxConcurrentJobs());

    const std::string marks = StartupTimeline::Describe();
    EXPECT_NE(marks.find("database "), std::string::npos) << marks;
    // Compares positions in the text: the database mark has to come before the strings mark, so
    // the database step was recorded first.
    EXPECT_LT(marks.find("database "), marks.find("strings ")) << marks;

    // Under a data-root override secrets live in memory only.
    EXPECT_FALSE(context.Secrets().IsPersistent());
    context.Secrets().Write("token", "s3cret");
    EXPECT_EQ(context.Secrets().Read("token"), "s3cret");

    // Shutdown comes before the log is read and before the marker is checked, since both checks
    // are about the state a finished session leaves.
    context.Dispose();
    EXPECT_NE(ReadText(LogFile()).find("] Startup: Starting Folvary Test 1.2.3"), std::string::npos);
    EXPECT_FALSE(fs::exists(Root() / "session.marker"));

    // The next start finds the database it left and none of the secrets.
    context_ = VantleContext::Create(module_, dir_.Path().string());
    // The assignment above destroyed the first context, so the reference `context` dangles from
    // here on and the checks go through context_.
    EXPECT_EQ(context_->DatabaseOutcome(), DatabaseOpenOutcome::Opened);
    EXPECT_FALSE(context_->CrashMonitor().PreviousSessionCrashed());
    EXPECT_EQ(context_->Secrets().Read("token"), std::nullopt);
}

TEST_F(VantleContextTest, ADamagedSettingsRowGivesTheDefaults) {
    {
        // The first session saves a valid row, so that there is something to damage. The block
        // keeps `first` from being used after the reset.
        VantleContext& first = Create();
        AppSettings changed = first.Settings().Current();
        changed.MaxConcurrentJobs = 3;
        first.Settings().Save(changed);
        first.Dispose();
        context_.reset();
    }
    // The new text is broken in two ways: the closing brace is missing, and the limit is a string
    // where a number belongs. The session is over by now, so the next Create has to read this row
    // from the file.
    testing::Sqlite3(Root() / "data" / "vantle.db",
           "UPDATE settings SET json = '{\"maxConcurrentJobs\": \"three\"' WHERE section = 'app';");
    VantleContext& context = Create();
    // The saved limit of 3 must not survive either: the whole section falls back to defaults, not
    // just the unreadable value.
    EXPECT_EQ(context.Settings().Current(), AppSettings{});
    // The fallback is not silent. The error stays available to callers while the context starts as
    // usual.
    EXPECT_TRUE(context.Settings().LoadError().has_value());
    EXPECT_EQ(context.Jobs().MaxConcurrency(), AppSettings{}.EffectiveMaxConcurrentJobs());
}

TEST_F(VantleContextTest, ANullModuleIsRefused) {
    try {
        // The failure has to come from the call itself, as a typed exception that names the
        // parameter, before any context is returned.
        VantleContext::Create(nullptr, dir_.Path().string());
        FAIL() << "no failure";
    } catch (const ArgumentNullException& failure) {
        EXPECT_EQ(failure.ParamName(), "module");
    }
}

TEST_F(VantleContextTest, OpenFileRequestsWaitForTheFirstSubscriber) {
    VantleContext& context = Create();
    std::vector<std::vector<std::string>> first, second;
    // Nobody listens yet, so both requests are held back. They arrive later as one list of three
    // paths, in the order they were made.
    context.RequestOpenFiles({"/a b.pdf", "/c.pdf"});
    context.RequestOpenFiles({"/d.pdf"});

    // Subscribing delivers the backlog before the call returns, which is why the size can be
    // checked right after it without pumping events.
    const int one = context.SubscribeOpenFilesRequested([&](VantleContext& sender, const auto& files) {
        EXPECT_EQ(&sender, &context);
        first.push_back(files);
    });
    // The first subscriber has used up the backlog, so this one starts with nothing and hears just
    // the requests made from now on.
    const int two = context.SubscribeOpenFilesRequested(
        [&](VantleContext&, const auto& files) { second.push_back(files); });
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (std::vector<std::string>{"/a b.pdf", "/c.pdf", "/d.pdf"}));
    EXPECT_TRUE(second.empty());

    // With two subscribers, a new request goes to both at once and is not queued: `first` grows
    // from 1 to 2 and `second` from 0 to 1.
    context.RequestOpenFiles({"/e.pdf"});
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], std::vector<std::string>{"/e.pdf"});

    // Without subscribers requests queue again; a removed handler hears nothing more.
    context.UnsubscribeOpenFilesRequested(one);
    context.UnsubscribeOpenFilesRequested(two);
    context.RequestOpenFiles({"/f.pdf"});
    EXPECT_EQ(first.size(), 2u);
    std::vector<std::string> late;
    context.SubscribeOpenFilesRequested([&](VantleContext&, const auto& files) { late = files; });
    EXPECT_EQ(late, std::vector<std::string>{"/f.pdf"});
}

TEST_F(VantleContextTest, SettingsSavedOnAPoolThreadApplyAtOnce) {
    SKIP_WHERE_QT_HANDS_OVER_BETWEEN_THREADS();
    VantleContext& context = Create();
    Localizer& localizer = context.Localizer();

    std::vector<std::pair<std::string, bool>> notices;  // culture at the notice, raised on the UI thread
    // Taken before any pool work starts, so the handler can compare the thread it runs on with the
    // one the test runs on.
    QThread* const uiThread = QThread::currentThread();
    const int subscription = localizer.Subscribe([&](std::string_view property) {
        if (property == "CultureName")
            notices.emplace_back(localizer.CultureName(), QThread::currentThread() == uiThread);
    });

    AppSettings changed = context.Settings().Current();
    changed.MaxConcurrentJobs = 7;
    changed.Language = "de";
    int concurrencyRightAfterSave = 0;
    // The limit is read inside the same pool task, straight after Save. That proves the job
    // service was updated during the save and not by a later event on the UI thread.
    WaitFor(RunOnPool([&] {
        context.Settings().Save(changed);
        concurrencyRightAfterSave = context.Jobs().MaxConcurrency();
    }));
    EXPECT_EQ(concurrencyRightAfterSave, 7);

    // The culture change has to arrive on the UI thread, so events must be processed before the
    // notice can be expected.
    ASSERT_TRUE(PumpUntil([&] { return !notices.empty(); }));
    // The handler refers to locals of this test, and TearDown sets the culture back to English on
    // the same localizer. Left subscribed, it would be called after those locals are gone.
    localizer.Unsubscribe(subscription);
    EXPECT_EQ(localizer.CultureName(), "de");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, "de");
    EXPECT_TRUE(notices[0].second) << "the culture changed off the UI thread";
}

TEST_F(VantleContextTest, DisposeStopsARunningJobWithoutTheUiThread) {
    VantleContext& context = Create();
    const Guid id = context.Jobs().Enqueue(JobDefinition("test.wait", "Waiting", "{}"));
    // Waits until the handler is really running. A job still in the queue would not show that
    // Dispose stops running work.
    ASSERT_TRUE(module_->handler->started.Wait());
    // Logged right before shutdown, so finding it in the file afterwards shows that Dispose writes
    // out pending lines.
    context.CreateLogger<VantleContextTest>().LogInformation("Last words before {What}", "exit");

    // The UI thread blocks here without running its event loop, as the host does at exit.
    std::thread disposer([&] { context.Dispose(); });
    // A Dispose that waited for something posted to the UI thread would hang here, since that
    // thread is stuck in the join.
    disposer.join();

    const fs::path database = Root() / "data" / "vantle.db";
    // The row has to be final once Dispose returns: the stopped job is stored as interrupted, not
    // left as running.
    EXPECT_EQ(testing::Sqlite3(database, "SELECT state FROM jobs WHERE id = '" + id.ToStringD() + "';"),
              std::to_string(static_cast<int>(JobState::Interrupted)));
    EXPECT_FALSE(fs::exists(Root() / "session.marker"));
    EXPECT_NE(ReadText(LogFile()).find("Last words before exit"), std::string::npos);

    context.Dispose();  // only the first call does anything
}

TEST_F(VantleContextTest, ADataWipeRemovesSecretsAtOnceAndTheDataRootAtExit) {
    VantleContext& context = Create();
    context.Secrets().Write("a", "1");
    context.Secrets().Write("b", "2");
    context.RecentItems().Touch("file", "/x.pdf", std::nullopt, 10);  // a pooled connection stays open

    // The result is the number of secrets removed, here the two written above. They go at once,
    // while the files stay until shutdown because the database is still in use.
    EXPECT_EQ(context.RequestDataWipe(), 2);
    EXPECT_TRUE(context.DataWipeRequested());
    EXPECT_EQ(context.Secrets().Read("a"), std::nullopt);
    EXPECT_TRUE(fs::exists(Root() / "data" / "vantle.db"));

    // The folder can go just after the services have let go of their files, so the wipe is checked
    // once the asynchronous shutdown has finished.
    WaitFor(context.DisposeAsync());
    EXPECT_FALSE(fs::exists(Root()));
    // The wipe takes the product folder and leaves the override folder around it, which may hold
    // other things.
    EXPECT_TRUE(fs::exists(dir_.Path()));
}

TEST_F(VantleContextTest, AnUnusableDataRootOrDatabaseIsATypedFailure) {
    // One way to make startup fail, with the stage and the part of the message it must report.
    struct Case {
        const char* name;
        std::function<std::string()> prepare;  // returns the data-root override
        StartupException::Stage stage;
        const char* reason;
        // True where the failure comes late enough for the log to exist. A data folder failure
        // leaves no place to write one.
        bool logged;
    };
    const Case cases[] = {
        {"root under a file",
         [&] {
             WriteFile(dir_ / "plain-file", "x");
             return (dir_ / "plain-file" / "root").string();
         },
         StartupException::Stage::DataFolder, "Not a directory", false},
        {"data folder is a file",
         [&] {
             // A plain file takes the name of a folder the context needs. Here the root itself is
             // usable, unlike in the case before, and the step that fails is creating the
             // subfolder.
             WriteFile(dir_ / "r2" / "folvary-test" / "data", "x");
             return (dir_ / "r2").string();
         },
         StartupException::Stage::DataFolder, "cannot be created", false},
        {"database from a newer version",
         [&] {
             fs::create_directories(dir_ / "r3" / "folvary-test" / "data");
             // The database is valid but carries a schema number far above what the program knows,
             // so it must be refused and not opened or replaced.
             testing::Sqlite3(dir_ / "r3" / "folvary-test" / "data" / "vantle.db", "PRAGMA user_version = 999;");
             return (dir_ / "r3").string();
         },
         StartupException::Stage::Database, "cannot be opened", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each setup runs inside the loop, after the trace is set, so a failure in it is reported
        // with the name of its case.
        const std::string root = c.prepare();
        try {
            VantleContext::Create(module_, root);
            ADD_FAILURE() << "no failure";
            // Without an exception there is no failure to inspect, so the log checks below are
            // skipped and the next case still runs.
            continue;
        } catch (const StartupException& failure) {
            EXPECT_EQ(failure.FailedStage(), c.stage);
            EXPECT_NE(std::string(failure.what()).find(c.reason), std::string::npos) << failure.what();

            std::ostringstream error;
            // The reporter writes one line to the given stream and returns 1 for the caller to
            // pass on.
            EXPECT_EQ(ReportStartupFailure(failure, "Folvary", error), 1);
            EXPECT_EQ(error.str(), "Folvary cannot start: " + std::string(failure.what()) + "\n");
        }
        const fs::path product = fs::path(root) / "folvary-test";
        if (c.logged) {
            const std::string log = ReadText(product / "logs" / "folvary-test.log");
            EXPECT_NE(log.find("[CRT] Startup: The database"), std::string::npos) << log;
            // A reported failure is no crash: the next start must not claim one.
            EXPECT_FALSE(fs::exists(product / "session.marker"));
        }
    }
}

}  // namespace
}  // namespace vantle
