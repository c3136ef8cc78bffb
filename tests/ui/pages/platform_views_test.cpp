// The platform pages' views in the real shell window, offscreen, over a real context and shell; any QML warning
// fails a test. They check what each view shows for its model's state, that clicks on the views act on the
// real jobs and settings, and that an open page follows a change of theme or language without being rebuilt.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "core/async.h"
#include "support/sqlite_cli.h"
#include "ui/pages/platform_pages.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_model_support.h"
#include "ui/shell/shell_window.h"
#include "ui/shell/view_registry.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/v_style.h"

namespace vantle::testing {
namespace {

using namespace std::chrono_literals;

// The temporary folder, module, timers and dialogs are new for each test. The context is built in
// SetUp, but the shell and window only in Show, so a test can still change module_ or the settings
// in between.
class PlatformViewsTest : public QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one has to
        // look for itself and stop. context_ then stays null, which TearDown allows for.
        if (IsSkipped()) return;
        ThemeCatalog::Register(&ThemeResources::Application());
        // Light is named outright rather than left to the system's preference, so a run starts
        // from the same colours on every computer.
        AppSettings light;
        light.Theme = ThemePreference::Light;
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &light, QStringLiteral("#2B6CB0"));
        RegisterPlatformViews(ViewRegistry::Application());
        context_ = VantleContext::Create(module_, dir_.Path().string());
        AddShellTexts();
        // The current localizer outlives a single test and several tests switch its language, so
        // English is set here for the expected texts and again in TearDown.
        Localizer::Current()->SetCulture("en");
        context_->SetDialogs(dialogs_);
    }
    // Takes things down in the reverse order of their use: the window is attached to the shell,
    // and the shell holds a plain pointer to the context. Resetting the context first would leave
    // the shell pointing at nothing.
    void TearDown() override {
        // Comes before Dispose, so that step jobs a test left waiting can go on and end instead of
        // holding up the shutdown.
        module_->step->AllowAll();
        window_.reset();
        shell_.reset();
        if (context_) context_->Dispose();
        context_.reset();
        Localizer::Current()->SetCulture("en");
        QmlTest::TearDown();
    }

    // The shell window, shown, with the page of that id selected.
    QQuickWindow* Show(const char* pageId) {
        // The shell gets a raw pointer, so context_ has to outlive it. The settings in force at
        // this moment are those the pages start with.
        shell_ = std::make_unique<ShellViewModel>(context_.get(), timers_);
        window_ = std::make_unique<ShellWindow>(Engine());
        window_->Attach(shell_.get());
        // The dialogs of the test, not the window's.
        context_->SetDialogs(dialogs_);
        // The page is chosen before the window is shown, so the first frame already lays out the
        // page under test.
        shell_->Navigate(pageId);
        QQuickWindow* window = window_->Window();
        // A fixed size keeps the layout, and with it the click positions and the sampled pixel,
        // the same in each run.
        window->resize(1200, 900);
        window->show();
        // An ASSERT needs a void function and this one returns the window, so a window that never
        // appears is recorded as a failure and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        Settle();
        return window;
    }
    // Lets bindings, posted updates and the next frame's layout happen.
    static void Settle() {
        // Handling one event can post another, so several rounds are run. This is a fixed short
        // wait, not a condition: results that come from running jobs are awaited with PumpUntil
        // instead.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    // Searches the whole window unless a parent is given, and finds hidden items too, which is
    // what lets the tests ask for isVisible() being false. Needs the window, so call it after
    // Show.
    QList<QQuickItem*> Items(const char* name, QQuickItem* under = nullptr) const {
        return FindItems(under ? under : window_->Window()->contentItem(), QString::fromLatin1(name));
    }
    // Gives the first match. Names such as "stateText" occur once per card, so pass the card to
    // get the right one. A missing item is recorded as a failure under its name and comes back as
    // null.
    QQuickItem* Item(const char* name, QQuickItem* under = nullptr) const {
        const auto found = Items(name, under);
        EXPECT_FALSE(found.isEmpty()) << name;
        return found.isEmpty() ? nullptr : found.front();
    }
    // The view the content area shows now.
    QQuickItem* PageView() const {
        // The pointer is the identity of the view: tests keep it, change theme or language, and
        // compare it again to prove that the host did not load a new view.
        QQuickItem* host = Item("contentHost");
        return host ? host->property("item").value<QQuickItem*>() : nullptr;
    }
    static QStringList ClassesOf(QQuickItem* item) {
        // With false, an item that has no style object attached gives null instead of getting one
        // made by the question, and the result is then an empty list.
        QObject* style = qmlAttachedPropertiesObject<VStyle>(item, false);
        return style ? style->property("classes").toStringList() : QStringList();
    }
    // Scrolls the page so that the item is on screen.
    static void Reveal(QQuickItem* item) {
        // Climbs to the nearest scrolling ancestor and moves that one alone. An item with no such
        // ancestor stays where it is.
        for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable")) continue;
            auto* content = parent->property("contentItem").value<QQuickItem*>();
            // Measured against the content, not the window, so the result is the same wherever the
            // page is scrolled to now.
            const double top = item->mapToItem(content, QPointF(0, 0)).y();
            // The farthest the page can scroll: content of 2000 in a view of 900 gives 1100.
            // Content shorter than the view would give a negative limit, and std::clamp needs its
            // upper bound not below the lower, hence the max with 0.
            const double limit = std::max(0.0, parent->property("contentHeight").toDouble() - parent->height());
            // Leaves 80 units above the item. With a limit of 1100, a top of 500 scrolls to 420, a
            // top of 50 gives -30 and so 0, and a top of 1500 gives 1420 and so 1100.
            parent->setProperty("contentY", std::clamp(top - 80, 0.0, limit));
            Settle();
            return;
        }
    }
    void Click(QQuickItem* item) {
        // A failed ASSERT here leaves Click, not the test that called it; the test goes on with
        // its next line.
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible());
        // Has to come before the centre is worked out, since scrolling changes where the item lies
        // in the scene, and the mouse event is sent to a window position rather than to the item.
        Reveal(item);
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
        Settle();
    }
    void Type(const std::string& text) {
        // Keys go to whatever has the focus in the window, so the caller must focus the box first.
        // One key per char means plain ASCII text.
        for (char c : text) QTest::keyClick(window_->Window(), c);
    }
    // One name can belong to several items, as "pageTitle" does for the heading and the sidebar's
    // entries, so the visible texts are returned together and the tests look for members or
    // counts.
    QStringList Texts(const char* name) const {
        QStringList texts;
        for (QQuickItem* item : Items(name))
            if (item->isVisible()) texts << item->property("text").toString();
        return texts;
    }

    // Declared first and so destroyed last: the folder with the database is still there while the
    // context, shell and window below it go.
    TempDir dir_;
    std::shared_ptr<ShellTestModule> module_ = std::make_shared<ShellTestModule>();
    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
    std::shared_ptr<FakeDialogService> dialogs_ = std::make_shared<FakeDialogService>();
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    std::unique_ptr<ShellWindow> window_;
};

// Looks at a job from two sides: Card finds it by id in the page's model, CardItem finds it by
// title among the items on screen.
class JobsPageViewTest : public PlatformViewsTest {
protected:
    JobsPageViewModel& Page() { return *shell_->JobsPage(); }
    // Searches by id because the position changes: a retried job appears at index 0. Null until
    // the model has heard of the job.
    JobItemViewModel* Card(const Guid& id) {
        for (int i = 0; i < Page().Jobs()->Count(); ++i)
            if (Page().JobAt(i)->Id() == id) return Page().JobAt(i);
        return nullptr;
    }
    bool Reaches(const Guid& id, JobState state) {
        // Polls the page's model rather than the queue, so true means the page itself has seen the
        // state. A state that passes quickly can be missed between two looks; ask for final states
        // or ones that a step job or a full queue holds.
        return PumpUntil([&] { return Card(id) && Card(id)->Snapshot().State == state; });
    }
    // The card of the job on screen (the list lays out its rows when the window next draws).
    QQuickItem* CardItem(const QString& title) {
        QQuickItem* found = nullptr;
        PumpUntil([&] {
            // value(0) gives null for a card whose title item does not exist yet, which keeps the
            // index after it from being reached. The loop does not stop at a match, so with two
            // cards of one title the last one wins; use titles that are unique at that point.
            for (QQuickItem* card : Items("jobCard"))
                if (card->isVisible() && FindItems(card, "jobTitle").value(0) &&
                    FindItems(card, "jobTitle")[0]->property("text").toString() == title)
                    found = card;
            return found != nullptr;
        }, 5000ms);
        if (!found) ADD_FAILURE() << "no card " << title.toStdString();
        return found;
    }
    QStringList VisibleButtons(QQuickItem* card) {
        QStringList names;
        // The order of this list is the order of the result, so expected lists must name the
        // buttons in the same order.
        for (const char* name : {"pauseResumeButton", "cancelButton", "retryButton", "duplicateButton"})
            if (Item(name, card)->isVisible()) names << name;
        return names;
    }
};

TEST_F(JobsPageViewTest, EmptyStateCardsAndLogFollowTheModel) {
    Show("jobs");
    EXPECT_TRUE(Item("emptyState")->isVisible());
    EXPECT_FALSE(Item("jobList")->isVisible());
    EXPECT_FALSE(Item("logPanel")->isVisible());

    // With one slot and a wait after each job, the failing and the completing job are over before
    // the step job takes the slot for good. Started first, the step job would keep the other two
    // queued.
    context_->Jobs().SetMaxConcurrency(1);
    const Guid failed = context_->Jobs().Enqueue(JobDefinition("test.fail", "Broken", "disk full"));
    ASSERT_TRUE(Reaches(failed, JobState::Failed));
    const Guid done = context_->Jobs().Enqueue(JobDefinition("test.done", "Done", ""));
    ASSERT_TRUE(Reaches(done, JobState::Completed));
    const Guid running = context_->Jobs().Enqueue(JobDefinition("test.step", "Running", "3"));
    ASSERT_TRUE(Reaches(running, JobState::Running));
    JobSnapshot interrupted;
    interrupted.Id = Guid::NewGuid();
    interrupted.Definition = JobDefinition("test.step", "Interrupted", "1");
    interrupted.State = JobState::Interrupted;
    // Handed to the page's model directly, so the card exists without the queue knowing the job.
    // It gives an interrupted card without a program run that was cut off.
    Page().Apply(interrupted);
    Settle();
    EXPECT_FALSE(Item("emptyState")->isVisible());
    EXPECT_TRUE(Item("jobList")->isVisible());

    QQuickItem* broken = CardItem("Broken");
    EXPECT_EQ(ClassesOf(Item("stateBadge", broken)), (QStringList{"badge", "error"}));
    EXPECT_EQ(Item("stateText", broken)->property("text").toString(), "Failed");
    EXPECT_EQ(Item("jobDetail", broken)->property("text").toString(), "disk full");
    EXPECT_FALSE(Item("jobProgress", broken)->isVisible());
    // A failed job can be tried again but no longer paused or cancelled. The completed one below
    // offers a duplicate alone, and the running one pause and cancel but no retry.
    EXPECT_EQ(VisibleButtons(broken), (QStringList{"retryButton", "duplicateButton"}));

    QQuickItem* complete = CardItem("Done");
    EXPECT_EQ(ClassesOf(Item("stateBadge", complete)), QStringList{"badge"});
    EXPECT_FALSE(Item("jobProgress", complete)->isVisible());
    EXPECT_EQ(VisibleButtons(complete), QStringList{"duplicateButton"});

    QQuickItem* stopped = CardItem("Interrupted");
    EXPECT_FALSE(Item("jobProgress", stopped)->isVisible());
    EXPECT_EQ(VisibleButtons(stopped), (QStringList{"retryButton", "duplicateButton"}));

    QQuickItem* active = CardItem("Running");
    EXPECT_TRUE(Item("jobProgress", active)->isVisible());
    EXPECT_EQ(VisibleButtons(active), (QStringList{"pauseResumeButton", "cancelButton", "duplicateButton"}));

    // A click selects the card: the log panel shows the job's stored lines.
    ASSERT_TRUE(context_->Jobs().Flush(10s));
    Click(broken);
    EXPECT_EQ(Page().SelectedJob(), Card(failed));
    // The log lines are loaded asynchronously after the selection, so the list is counted once
    // loading has ended.
    ASSERT_TRUE(PumpUntil([&] { return !Page().IsLoadingLog(); }));
    Settle();
    EXPECT_TRUE(Item("logPanel")->isVisible());
    EXPECT_GE(Item("logList")->property("count").toInt(), 1);

    // Clearing the finished jobs takes the selected card away, and the panel with it.
    Click(Item("clearFinishedButton"));
    // Four cards less the failed and the completed one leave two: the running job, and the
    // interrupted one, which does not count as finished here.
    EXPECT_EQ(Page().Jobs()->Count(), 2);
    EXPECT_FALSE(Item("logPanel")->isVisible());
}

TEST_F(JobsPageViewTest, TheCardButtonsActOnTheRealJobs) {
    // One slot: "Running" takes it, and "Waiting" has to stay queued for the checks on a job that
    // has not started.
    context_->Jobs().SetMaxConcurrency(1);
    Show("jobs");
    const Guid running = context_->Jobs().Enqueue(JobDefinition("test.step", "Running", "3"));
    const Guid waiting = context_->Jobs().Enqueue(JobDefinition("test.step", "Waiting", "1"));
    ASSERT_TRUE(Reaches(running, JobState::Running));
    ASSERT_TRUE(Reaches(waiting, JobState::Queued));
    Settle();

    // A queued job has nothing to pause, so the click is answered with a notice.
    Click(Item("pauseResumeButton", CardItem("Waiting")));
    ASSERT_GE(shell_->Notifications()->Count(), 1);
    EXPECT_EQ(shell_->Notifications()->At<NotificationItem>(0)->Title(), "Pause not available");

    // The same button pauses and resumes, depending on the job's state. The card is looked up
    // again for each click instead of keeping an item across changes of the list.
    Click(Item("pauseResumeButton", CardItem("Running")));
    ASSERT_TRUE(Reaches(running, JobState::Paused));
    Settle();
    EXPECT_EQ(Item("stateText", CardItem("Running"))->property("text").toString(), "Paused");
    Click(Item("pauseResumeButton", CardItem("Running")));
    ASSERT_TRUE(Reaches(running, JobState::Running));

    Click(Item("cancelButton", CardItem("Running")));
    ASSERT_TRUE(Reaches(running, JobState::Cancelled));
    Settle();
    Click(Item("retryButton", CardItem("Running")));
    ASSERT_TRUE(PumpUntil([&] { return Page().Jobs()->Count() == 3; }));
    // A retry is a new job with attempt 2, placed at the top, while the cancelled one keeps its
    // card: two cards become three.
    EXPECT_EQ(Page().JobAt(0)->Snapshot().Attempt, 2);
    Settle();
    // By now two cards are titled "Running", so the one with the unique title is duplicated, which
    // makes four.
    Click(Item("duplicateButton", CardItem("Waiting")));
    ASSERT_TRUE(PumpUntil([&] { return Page().Jobs()->Count() == 4; }));

    Click(Item("cancelAllButton"));
    // Asks the queue itself, since the button must end running and queued jobs alike. The first
    // look may come before the cancelled jobs have stopped, hence the polling.
    ASSERT_TRUE(PumpUntil([&] {
        for (const JobSnapshot& job : context_->Jobs().Snapshot())
            if (!job.IsFinished()) return false;
        return true;
    }));
}

TEST_F(JobsPageViewTest, ALanguageChangeRelabelsTheOpenPage) {
    Show("jobs");
    const Guid id = context_->Jobs().Enqueue(JobDefinition("test.step", "Running", "2"));
    ASSERT_TRUE(Reaches(id, JobState::Running));
    Settle();
    QQuickItem* before = CardItem("Running");
    QQuickItem* view = PageView();
    // Switched on the localizer and not through the settings, so the test covers the page's
    // bindings alone. The two pointers taken before show afterwards that view and card are the
    // same items.
    Localizer::Current()->SetCulture("de");
    Settle();
    EXPECT_EQ(PageView(), view) << "the view is not rebuilt";
    EXPECT_EQ(CardItem("Running"), before);
    EXPECT_EQ(Item("clearFinishedButton")->property("text").toString(), "Erledigte entfernen");
    EXPECT_EQ(Item("stateText", before)->property("text").toString(), "Läuft");
    EXPECT_EQ(Item("pauseResumeButton", before)->property("text").toString(), "Anhalten / Fortsetzen");
}

class SettingsPageViewTest : public PlatformViewsTest {
protected:
    SettingsPageViewModel& Page() { return *shell_->SettingsPage(); }
    std::string Stored() const {
        // Read with the sqlite3 tool, outside the program's own connection, so a value is found
        // here only once it is really committed.
        return Sqlite3(dir_ / "folvary-test" / "data" / "vantle.db",
                       "select json from settings where section='app';");
    }
    // A pixel of the page's own background, beside the content column.
    QColor PageBackground() {
        QQuickItem* scroller = Item("settingsScroller");
        // A point 12 units in from the lower right corner: in a scroller of 1000 by 800 that is
        // (988, 788), then moved to window coordinates. The grabbed image is read at that same
        // point, which fits a device pixel ratio of 1.
        const QPointF point = scroller->mapToScene(QPointF(scroller->width() - 12, scroller->height() - 12));
        return window_->Window()->grabWindow().pixelColor(point.toPoint());
    }
};

TEST_F(SettingsPageViewTest, TheDarkCardSwitchesTheThemeAtOnceWithoutRebuildingTheView) {
    Show("settings");
    const QColor light = PageBackground();
    QQuickItem* view = PageView();
    QList<QQuickItem*> cards;
    for (QQuickItem* item : Items("themePreview")) cards << item;
    // Asserted before the indexing below; the cards stand in the order of the model's Themes(),
    // where index 2 is dark.
    ASSERT_EQ(cards.size(), 9);
    Click(cards[2]);
    EXPECT_EQ(Page().SelectedTheme()->Value(), ThemePreference::Dark);
    EXPECT_NE(Stored().find("\"theme\": \"dark\""), std::string::npos) << Stored();
    Settle();
    const QColor dark = PageBackground();
    // Lightness runs from 0 to 255. The bounds of 80 and 200 tell dark from light without tying
    // the test to exact shades.
    EXPECT_LT(dark.lightness(), 80) << dark.name().toStdString();
    EXPECT_GT(light.lightness(), 200) << light.name().toStdString();
    EXPECT_EQ(PageView(), view);
    // Each card keeps its own theme's colours.
    EXPECT_EQ(cards[1]->property("background").value<QColor>(), Page().Themes()[1]->WindowBrush());
}

TEST_F(SettingsPageViewTest, DeutschRelabelsThePageAndTheSidebar) {
    Show("settings");
    QQuickItem* view = PageView();
    QQuickItem* box = Item("LanguageBox");
    const int deutsch = 2;
    // The index is checked against the model first, so a language added ahead of German fails here
    // and not as a puzzling wrong label.
    ASSERT_EQ(Page().Languages()[deutsch]->Value().toString(), "de");
    // A combo box emits activated for a user's choice, not when code sets currentIndex, so the
    // signal is raised by hand to take the path of a real pick.
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, deutsch));
    Settle();
    EXPECT_EQ(context_->Settings().Current().Language, "de");
    EXPECT_NE(Stored().find("\"language\": \"de\""), std::string::npos);
    EXPECT_EQ(PageView(), view);
    EXPECT_EQ(box->property("currentIndex").toInt(), deutsch);
    EXPECT_EQ(box->property("displayText").toString(), "Deutsch (German) – Vorschau");
    // The page's heading and the sidebar's entries.
    EXPECT_GE(Texts("pageTitle").count("Einstellungen"), 2) << Texts("pageTitle").join(", ").toStdString();
    EXPECT_TRUE(Texts("pageTitle").contains("Aufträge"));
    EXPECT_TRUE(Texts("settingLabel").contains("Hardwarebeschleunigung verwenden"));
}

TEST_F(SettingsPageViewTest, ThreeParallelJobsRunExactlyThreeOfFiveWaitingJobs) {
    AppSettings one = context_->Settings().Current();
    one.MaxConcurrentJobs = 1;
    context_->Settings().Save(one);
    // Lets what the save has posted run before the page is built and the jobs are queued, so the
    // limit of 1 is in force from the first job on.
    QCoreApplication::processEvents();
    Show("settings");
    for (int i = 0; i < 5; ++i) context_->Jobs().Enqueue(JobDefinition("test.step", "Job", "1"));
    const auto running = [&] {
        int count = 0;
        for (const JobSnapshot& job : context_->Jobs().Snapshot()) count += job.State == JobState::Running;
        return count;
    };
    ASSERT_TRUE(PumpUntil([&] { return running() == 1; }));

    QQuickItem* box = Item("ConcurrencyBox");
    EXPECT_EQ(box->property("value").toInt(), 1);
    box->setProperty("value", 3);
    // Setting a spin box's value from code does not emit valueModified, which is the signal for a
    // user's change, so it is invoked to make the page store the 3.
    QMetaObject::invokeMethod(box, "valueModified");
    Settle();
    EXPECT_NE(Stored().find("\"maxConcurrentJobs\": 3"), std::string::npos) << Stored();
    ASSERT_TRUE(PumpUntil([&] { return running() == 3; }));
    // Three running jobs could be a stop on the way to four or five, so the count is taken again
    // after a pause to show that it stays.
    QTest::qWait(200);
    EXPECT_EQ(running(), 3);
    // The box has the same bounds, 0 to 64, to which the model cuts its values.
    EXPECT_EQ(box->property("to").toInt(), 64);
    EXPECT_EQ(box->property("from").toInt(), 0);
}

TEST_F(SettingsPageViewTest, SwitchesAccentBoxAndTheirNotesFollowTheModel) {
    Show("settings");
    // Without a file-association back end the default-application card is not there.
    EXPECT_FALSE(Item("defaultAppCard")->isVisible());

    QQuickItem* notifications = Item("notificationsSwitch");
    EXPECT_TRUE(notifications->property("checked").toBool());
    Click(notifications);
    EXPECT_FALSE(context_->Settings().Current().ShowNotifications);
    EXPECT_NE(Stored().find("\"showNotifications\": false"), std::string::npos);

    // This run decided on no acceleration; the stored "on" needs a restart until it is switched off.
    EXPECT_TRUE(Item("restartNote")->isVisible());
    // Switching the setting off makes it equal to the way this process runs, so the note goes away
    // without a restart.
    Click(Item("gpuSwitch"));
    EXPECT_FALSE(Item("restartNote")->isVisible());

    QQuickItem* accent = Item("customAccentBox");
    EXPECT_TRUE(Item("customAccentPlaceholder")->isVisible());
    accent->forceActiveFocus();
    // Five digits are one short of a colour: the box is flagged and nothing is saved. The next key
    // completes "#123456", which is stored without any further confirmation.
    Type("#12345");
    Settle();
    EXPECT_TRUE(Item("accentInvalid")->isVisible());
    EXPECT_FALSE(Item("customAccentPlaceholder")->isVisible());
    Type("6");
    Settle();
    EXPECT_FALSE(Item("accentInvalid")->isVisible());
    EXPECT_EQ(context_->Settings().Current().AccentColor, "#123456");
    Type("7");
    EXPECT_EQ(accent->property("text").toString(), "#123456") << "at most 7 characters";

    int automatic = 0;
    for (QQuickItem* mark : Items("automaticMark")) automatic += mark->isVisible();
    // Each of the 11 swatches has a mark item, but it is visible on a single one, so both the
    // items and the visible ones are counted.
    EXPECT_EQ(Items("automaticMark").size(), 11);
    EXPECT_EQ(automatic, 1);

    EXPECT_TRUE(Item("deleteAllButton")->isEnabled());
    dialogs_->confirms = true;
    // Run through the command instead of a click so that WaitFor can wait for its end. The pending
    // deletion then disables the button.
    WaitFor(Page().DeleteAllDataCommand()->ExecuteAsync());
    EXPECT_FALSE(Item("deleteAllButton")->isEnabled());
}

// A back end that reports support, for the default-application card.
class DefaultAssociations final : public IFileAssociations {
public:
    bool isDefault = false;
    bool IsSupported() const override { return true; }
    bool IsDefault(std::string_view) const override { return isDefault; }
    bool OpenDefaultAppSettings() override { return true; }
};

TEST_F(SettingsPageViewTest, TheDefaultAppCardShowsTheButtonOrTheBadge) {
    // Set before Show, since the shell and the settings page are built there.
    module_->defaultFileType = ".pdf";
    DefaultAssociations associations;
    // The context goes on using this local object, as the change of isDefault below shows, so the
    // object must live as long as the views ask it.
    context_->SetFileAssociations(associations);
    Show("settings");
    EXPECT_TRUE(Item("defaultAppCard")->isVisible());
    EXPECT_TRUE(Item("MakeDefaultButton")->isVisible());
    EXPECT_FALSE(Item("defaultBadge")->isVisible());
    associations.isDefault = true;
    // Changing the flag announces nothing; the refresh makes the context ask the back end again,
    // and the card then swaps button for badge.
    context_->DefaultApp().Refresh();
    Settle();
    EXPECT_FALSE(Item("MakeDefaultButton")->isVisible());
    EXPECT_TRUE(Item("defaultBadge")->isVisible());
    // The window goes while associations still exists; TearDown would come only after the local
    // object is gone.
    window_.reset();
}

TEST_F(PlatformViewsTest, TheAboutPageShowsIdentityAndNoUpdatesWithoutAService) {
    module_->website = "https://folvary.app/";
    // A third part of -1 is shown as 0, which gives "1.4.0".
    module_->version = ProductVersion{1, 4, -1};
    Show("about");
    EXPECT_EQ(Item("versionText")->property("text").toString(), "Version 1.4.0");
    EXPECT_TRUE(Item("websiteLink")->isVisible());
    // The label leaves out the scheme and the closing slash, while the click below must still open
    // the full address.
    EXPECT_EQ(Item("websiteText")->property("text").toString(), "folvary.app");
    EXPECT_FALSE(Item("updatesHeading")->isVisible());
    EXPECT_FALSE(Item("updatesRow")->isVisible());
    // Only the start is compared, so the test holds for each Qt 6 release it is built with.
    EXPECT_TRUE(Item("uiFrameworkText")->property("text").toString().startsWith("Qt 6."));

    Click(Item("websiteLink"));
    // The fake dialog service records the address, so no browser opens. The command may end after
    // the click returns, hence the polling.
    ASSERT_TRUE(PumpUntil([&] { return !dialogs_->webAddresses.isEmpty(); }));
    EXPECT_EQ(dialogs_->webAddresses.front(), QUrl("https://folvary.app/"));
    Click(Item("copySystemInfoButton"));
    ASSERT_TRUE(PumpUntil([&] { return dialogs_->clipboard.has_value(); }));
    EXPECT_TRUE(dialogs_->clipboard->startsWith("Product: "));

    Localizer::Current()->SetCulture("fr");
    Settle();
    EXPECT_EQ(Item("copySystemInfoButton")->property("text").toString(), "Copier les informations système");
}

}  // namespace
}  // namespace vantle::testing
