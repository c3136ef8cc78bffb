// The batch page end to end on a real X server (the test runs itself again inside xvfb-run): the real shell
// window with the product module, the worker program, the job queue and the folder watcher over one data
// root. Clicks and keys go to the real controls; only the pickers and the name prompt answer through the
// dialog service. The program is closed and started again over the same root in between. Screenshots for
// review are kept when FOLVARY_SHOTS names a folder.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/batch/batch_page.h"
#include "app/batch/batch_test_support.h"
#include "app/pdf_module.h"
#include "app/reader/reader_test_support.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "localization/localizer.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/pages/platform_pages.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/shell_window.h"
#include "ui/shell/vantle_context.h"
#include "ui/shell/view_registry.h"
#include "ui/support/qml_test.h"
#include "ui/support/xvfb.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

// The pickers and the name prompt answer what the test scripted.
class ScriptedDialogs : public vantle::testing::FakeDialogService {
public:
    std::optional<QString> name;
    QCoro::Task<std::optional<QString>> PromptAsync(QString, QString, QString) override { co_return name; }
};

class BatchPageWindowTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        UseLightTheme(QStringLiteral("#D63B3B"));
        before_ = PdfModule::WorkerStarter();
        PdfModule::SetWorkerStarter(pdfengine::PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
    }
    void TearDown() override {
        Quit();
        PdfModule::SetWorkerStarter(before_);
        QmlTest::TearDown();
    }

    // A program start over the data root: context, shell and its window, shown on the batch page, reached
    // through the sidebar.
    void Start() {
        auto module = std::make_shared<PdfModule>();
        RegisterPlatformViews(ViewRegistry::Application());
        module->RegisterViews(ViewRegistry::Application());
        context_ = VantleContext::Create(module, (dir_ / "root").string());
        LoadProductTexts();
        shell_ = std::make_unique<ShellViewModel>(context_.get());
        window_ = std::make_unique<ShellWindow>(Engine());
        window_->Attach(shell_.get());
        context_->SetDialogs(dialogs_);
        QQuickWindow* window = window_->Window();
        window->resize(1400, 950);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        Settle();
        for (QQuickItem* title : Items("pageTitle"))
            if (title->property("text").toString() == "Batch") Click(title);
        page_ = qobject_cast<BatchPageViewModel*>(shell_->SelectedPage());
        ASSERT_NE(page_, nullptr);
    }
    // Closes the program: the jobs end first, then the window, the shell with its pages and the context.
    void Quit() {
        if (context_) {
            WaitUntil([&] {
                const auto jobs = context_->Jobs().Snapshot();
                return std::all_of(jobs.begin(), jobs.end(), [](const JobSnapshot& s) { return s.IsFinished(); });
            }, 180000);
        }
        page_ = nullptr;
        window_.reset();
        shell_.reset();
        if (context_) context_->Dispose();
        context_.reset();
    }

    static void Settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QTest::qWait(50);
    }
    QList<QQuickItem*> Items(const char* name) const {
        return FindItems(window_->Window()->contentItem(), QString::fromLatin1(name));
    }
    // The item of that name on the page shown now.
    QQuickItem* Item(const char* name) const {
        QQuickItem* host = Items("contentHost").value(0);
        QQuickItem* view = host ? host->property("item").value<QQuickItem*>() : nullptr;
        const auto found = view ? FindItems(view, QString::fromLatin1(name)) : QList<QQuickItem*>();
        EXPECT_FALSE(found.isEmpty()) << name;
        return found.value(0);
    }
    // Scrolls the item into view when a flickable (other than the file list) holds it.
    static void Reveal(QQuickItem* item) {
        for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable") || parent->objectName() == "fileList") continue;
            auto* content = parent->property("contentItem").value<QQuickItem*>();
            const double top = item->mapToItem(content, QPointF(0, 0)).y();
            const double limit = std::max(0.0, parent->property("contentHeight").toDouble() - parent->height());
            parent->setProperty("contentY", std::clamp(top - 80, 0.0, limit));
            Settle();
            return;
        }
    }
    void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible());
        Reveal(item);
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
        Settle();
    }
    // Opens the choice list with a click and moves to the row with the arrow keys, as a user does.
    void Choose(const char* name, int row) {
        QQuickItem* box = Item(name);
        ASSERT_NE(box, nullptr);
        Click(box);
        const int from = box->property("highlightedIndex").toInt();
        for (int i = from; i < row; ++i) QTest::keyClick(window_->Window(), Qt::Key_Down);
        for (int i = from; i > row; --i) QTest::keyClick(window_->Window(), Qt::Key_Up);
        QTest::keyClick(window_->Window(), Qt::Key_Return);
        Settle();
    }
    // The window in light and dark, without toasts, with the item in view.
    void Shoot(const QString& name, QQuickItem* shown = nullptr) {
        const char* keep = std::getenv("FOLVARY_SHOTS");
        if (!keep) return;
        for (QQuickItem* dismiss : Items("dismissToast"))
            if (dismiss->isVisible()) Click(dismiss);
        if (shown) Reveal(shown);
        for (const auto& [theme, suffix] : {std::pair{ThemePreference::Light, "light"}, {ThemePreference::Dark, "dark"}}) {
            AppSettings settings;
            settings.Theme = theme;
            ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
            QTest::qWait(600);  // the controls' colour fades
            window_->Window()->grabWindow().save(QString::fromLatin1(keep) + "/batch-window-" + name + "-" + suffix +
                                                 ".png");
        }
        UseLightTheme(QStringLiteral("#D63B3B"));
        Settle();
    }
    std::vector<JobSnapshot> WatchedJobs() const {
        std::vector<JobSnapshot> jobs;
        for (const JobSnapshot& job : context_->Jobs().Snapshot())
            if (job.Definition.DisplayName.rfind("Watched folder: ", 0) == 0) jobs.push_back(job);
        return jobs;
    }

    vantle::testing::TempDir dir_;
    pdfengine::PdfWorkerStarter before_;
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    std::unique_ptr<ShellWindow> window_;
    BatchPageViewModel* page_ = nullptr;
};

TEST_F(BatchPageWindowTest, FilesAWorkflowKeptOverARestartAndAWatchedFolderInTheProgramWindow) {
    if (!vantle::testing::OnX11()) return vantle::testing::RunInsideXvfb();
    Start();
    ASSERT_NE(page_, nullptr);
    Shoot("empty");

    // Two files from the picker; a workflow of two steps, chosen and added with the real controls, saved.
    dialogs_->filesToOpen = {QString::fromStdString(WriteTextPdf(dir_ / "in" / "a.pdf").string()),
                             QString::fromStdString(WriteTextPdf(dir_ / "in" / "b.pdf").string())};
    Click(Item("addFilesButton"));
    ASSERT_TRUE(WaitUntil([&] { return page_->Files()->Count() == 2; }, 5000));
    EXPECT_EQ(Item("fileList")->property("count").toInt(), 2);
    Choose("actionBox", 6);
    ASSERT_EQ(page_->ActionIndex(), 6);
    Click(Item("addStepButton"));
    Choose("actionBox", 0);
    ASSERT_EQ(page_->ActionIndex(), 0);
    Click(Item("addStepButton"));
    ASSERT_EQ(page_->Steps()->Count(), 2);
    dialogs_->name = "Scans";
    Click(Item("saveWorkflowButton"));
    ASSERT_TRUE(WaitUntil([&] { return page_->Workflows()->Count() == 1; }, 5000));
    const QString suffix = page_->Suffix();
    Shoot("files", Item("stepList"));

    // The program closes and starts again: the workflow comes back from its file, and choosing it in the list
    // brings back its steps and suffix.
    const fs::path workflows = context_->Paths().Data() / "pdf" / "workflows.json";
    Quit();
    ASSERT_TRUE(fs::exists(workflows));
    Start();
    ASSERT_NE(page_, nullptr);
    ASSERT_EQ(page_->Workflows()->Count(), 1);
    EXPECT_TRUE(page_->HasNoSteps());
    EXPECT_EQ(Item("savedBox")->property("displayText").toString(), "Choose a saved workflow");
    Choose("savedBox", 0);
    ASSERT_EQ(page_->Steps()->Count(), 2);
    EXPECT_EQ(Item("savedBox")->property("displayText").toString(), "Scans");
    EXPECT_EQ(page_->Suffix(), suffix);

    // Watching a folder chosen with the picker; a PDF that a child process writes slowly is taken once it is
    // complete, and only once.
    const fs::path watched = dir_ / "watched";
    fs::create_directories(watched);
    dialogs_->folderToChoose = QString::fromStdString(watched.string());
    Click(Item("chooseWatchFolderButton"));
    ASSERT_EQ(page_->WatchFolder().toStdString(), watched.string());
    Click(Item("startWatchingButton"));
    ASSERT_TRUE(WaitUntil([&] { return page_->IsWatching(); }, 5000));
    EXPECT_TRUE(Item("watchStatus")->isVisible());
    EXPECT_FALSE(Item("watchFolderBox")->isEnabled());

    const fs::path source = WriteTextPdf(dir_ / "slow-source.pdf", 40);
    std::atomic<bool> copied{false};
    vantle::testing::ToolResult copy;
    std::thread writer([&] {
        copy = vantle::testing::RunTool(
            {"python3", "-c",
             "import sys, time\n"
             "data = open(sys.argv[1], 'rb').read()\n"
             "step = max(1, len(data) // 8)\n"
             "with open(sys.argv[2], 'wb') as out:\n"
             "    for i in range(0, len(data), step):\n"
             "        out.write(data[i:i + step]); out.flush(); time.sleep(0.6)\n",
             source.string(), (watched / "slow.pdf").string()});
        copied = true;
    });
    bool takenEarly = false;
    WaitUntil([&] {
        if (!copied && !WatchedJobs().empty()) takenEarly = true;
        return copied.load();
    }, 60000);
    writer.join();
    ASSERT_EQ(copy.exitCode, 0) << copy.output;
    EXPECT_FALSE(takenEarly);
    ASSERT_TRUE(WaitUntil([&] { return !WatchedJobs().empty(); }, 60000));
    const Guid id = WatchedJobs().front().Id;
    EXPECT_EQ(WatchedJobs().front().Definition.DisplayName, "Watched folder: slow.pdf");
    ASSERT_TRUE(WaitUntil([&] { return context_->Jobs().Get(id)->IsFinished(); }, 180000));
    EXPECT_EQ(context_->Jobs().Get(id)->State, JobState::Completed) << context_->Jobs().Get(id)->Error.value_or("");
    EXPECT_EQ(page_->WatchLog().size(), 1);
    Shoot("watching", Item("watchLog"));

    // The job shows as completed on the jobs page, reached from the status bar.
    Click(Items("jobsButton").value(0));
    QString state;
    for (QQuickItem* title : Items("jobTitle")) {
        if (title->property("text").toString() != "Watched folder: slow.pdf") continue;
        for (QQuickItem* card = title; card; card = card->parentItem()) {
            if (card->objectName() != "jobCard") continue;
            state = FindItems(card, "stateText").value(0)->property("text").toString();
            break;
        }
    }
    EXPECT_EQ(state.toStdString(), Localizer::Current()->Get("jobstate.COMPLETED"));

    // One output in "Processed", rotated by the first step and whole.
    QTest::qWait(3000);  // a second report of the same file would have come by now
    EXPECT_EQ(WatchedJobs().size(), 1u);
    std::vector<fs::path> outputs;
    for (const auto& entry : fs::directory_iterator(watched / "Processed")) outputs.push_back(entry.path());
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].filename().string(), "slow" + suffix.toStdString() + ".pdf");
    const auto check = vantle::testing::RunTool({"qpdf", "--check", outputs[0].string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto info = vantle::testing::RunTool({"pdfinfo", outputs[0].string()});
    auto field = [&](const std::string& name) {
        const std::size_t at = info.output.find(name + ":");
        if (at == std::string::npos) return std::string();
        const std::size_t begin = info.output.find_first_not_of(' ', at + name.size() + 1);
        return info.output.substr(begin, info.output.find('\n', begin) - begin);
    };
    EXPECT_EQ(field("Pages"), "40") << info.output;
    EXPECT_EQ(field("Page rot"), "90") << info.output;
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
