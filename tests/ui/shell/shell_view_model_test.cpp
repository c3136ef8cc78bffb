/*
 * Tests the shell's view model without a window: grouping, navigation, selection, job summaries,
 * dropped files, the close check, stored state and notifications. The pages write the calls made
 * on them into one shared journal, so a test can check the order of calls and not just their
 * outcome. Pages, settings and stored state are put in place before Shell() is called, because the
 * shell takes them up while it is built. Toast timers collect in a list and run when a test fires
 * them, while jobs and async calls are waited for through the event loop.
 */
#include "ui/shell/shell_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/async.h"
#include "support/qt/thread_sanitizer.h"
#include "ui/shell/shell_model_support.h"

namespace vantle {
namespace {

using testing::JournalPage;
using testing::PumpUntil;
using testing::ReadText;

// The tests refer to the pages by index, 0 to 4 for a to e, so a change to the order in UsePages
// shifts their expectations.
class ShellViewModelTest : public testing::ShellFixture {
protected:
    // Pages a, b, c in "nav.workspace", d without a group key, e hidden from the sidebar under "b".
    void UsePages(std::function<void(std::vector<JournalPage*>&)> adjust = {}) {
        // The factory runs when a shell is built, not here. It holds adjust by value because the
        // argument is gone by then, and it may run again when a test builds a second shell.
        module_->pages = [this, adjust] {
            std::vector<std::unique_ptr<PageViewModel>> pages;
            std::vector<JournalPage*> raw;
            for (const char* id : {"a", "b", "c"}) {
                pages.push_back(std::make_unique<JournalPage>(id, journal_));
                // The vector holds base pointers; the cast is valid because the line before
                // created a JournalPage.
                raw.push_back(static_cast<JournalPage*>(pages.back().get()));
            }
            // The explicit nullopt takes the place of the default group key, which puts d into a
            // second, untitled group.
            pages.push_back(std::make_unique<JournalPage>("d", journal_, std::nullopt));
            raw.push_back(static_cast<JournalPage*>(pages.back().get()));
            pages.push_back(std::make_unique<JournalPage>("e", journal_));
            raw.push_back(static_cast<JournalPage*>(pages.back().get()));
            raw.back()->SetShowInNavigation(false);
            raw.back()->SetParentPageId(QStringLiteral("b"));
            // Runs before the shell receives the pages, so flags such as canClose hold from the
            // start.
            if (adjust) adjust(raw);
            // Replaces the whole list, so after a rebuild the indexes lead to the new pages and
            // not to destroyed ones.
            pages_ = raw;
            return pages;
        };
    }
    NavigationGroup* Group(int index) { return Shell().NavigationGroups()->At<NavigationGroup>(index); }

    // Borrowed pointers: ownership leaves with the vector the factory returns. They are empty
    // until a shell has been built.
    std::vector<JournalPage*> pages_;
};

// The first group comes from a and the second from d. The hidden page e carries the first group's
// key but is in neither list.
TEST_F(ShellViewModelTest, PagesAreGroupedByKeyInTheOrderOfTheirFirstPages) {
    UsePages();
    ShellViewModel& shell = Shell();
    ASSERT_EQ(shell.NavigationGroups()->Count(), 2);
    EXPECT_EQ(Group(0)->TitleKey(), QStringLiteral("nav.workspace"));
    EXPECT_EQ(Group(0)->Pages()->Items(), (QList<QObject*>{pages_[0], pages_[1], pages_[2]}));
    EXPECT_TRUE(Group(0)->HasTitle());
    EXPECT_EQ(Group(0)->Title(), "Workspace");
    EXPECT_FALSE(Group(1)->HasTitle());
    // A keyless group still returns a text, so HasTitle and not an empty Title tells the two kinds
    // apart.
    EXPECT_EQ(Group(1)->Title(), "WORKSPACE");
    EXPECT_EQ(Group(1)->Pages()->Items(), QList<QObject*>{pages_[3]});

    EXPECT_EQ(Group(0)->ToggleLabel(), "Collapse Workspace");
    // The label names what the next toggle will do, so it has to change together with the expanded
    // state.
    Group(0)->Toggle();
    EXPECT_EQ(Group(0)->ToggleLabel(), "Expand Workspace");

    // The footer pages and their keys.
    ASSERT_EQ(shell.FooterPages()->Count(), 3);
    const std::vector<std::tuple<PageViewModel*, QString, QString, QString>> footer = {
        {shell.JobsPage(), "jobs", "page.jobs", "Icon.Jobs"},
        {shell.SettingsPage(), "settings", "page.settings", "Icon.Settings"},
        {shell.AboutPage(), "about", "page.about", "Icon.Info"}};
    for (int i = 0; i < 3; ++i) {
        const auto& [page, id, titleKey, icon] = footer[i];
        EXPECT_EQ(shell.FooterPages()->At(i), page);
        EXPECT_EQ(page->Id(), id);
        EXPECT_EQ(page->TitleKey(), titleKey);
        // An assertion rather than an expectation, because the next line dereferences the icon.
        ASSERT_NE(page->Icon(), nullptr) << icon.toStdString();
        EXPECT_EQ(page->Icon()->Key(), icon);
    }
    // Five pages from the module, the hidden one included, plus the three footer pages.
    EXPECT_EQ(shell.AllPages().size(), 8u);
}

// Page e has no entry in the sidebar, so its group marks the parent b while the shell's own
// selection stays e.
TEST_F(ShellViewModelTest, SelectedFollowsTheParentPageId) {
    UsePages();
    ShellViewModel& shell = Shell();
    shell.Navigate("e");
    EXPECT_EQ(shell.SelectedPage(), pages_[4]);
    EXPECT_EQ(Group(0)->Selected(), pages_[1]);
    EXPECT_EQ(Group(1)->Selected(), nullptr);
    EXPECT_EQ(shell.SelectedMainPage(), pages_[4]);
    EXPECT_EQ(shell.SelectedFooterPage(), nullptr);

    // A parent id that no group holds.
    pages_[4]->SetParentPageId(QStringLiteral("nowhere"));
    // The new parent id counts at once, without another Navigate. As it matches no page, nothing
    // is marked.
    EXPECT_EQ(Group(0)->Selected(), nullptr);

    // A list that clears its selection does not deselect the page; a page set through a group is selected.
    Group(0)->SetSelected(nullptr);
    // A list view may report an empty selection merely because the selected page is in another
    // group; passing that on would leave the shell with no page.
    EXPECT_EQ(shell.SelectedPage(), pages_[4]);
    Group(1)->SetSelected(pages_[3]);
    EXPECT_EQ(shell.SelectedPage(), pages_[3]);
    EXPECT_EQ(Group(1)->Selected(), pages_[3]);

    shell.Navigate("SETTINGS");  // ids compare exactly
    EXPECT_EQ(shell.SelectedPage(), pages_[3]);
    shell.Navigate("settings");
    EXPECT_EQ(shell.SelectedFooterPage(), shell.SettingsPage());
    // The main and the footer selection are two views of one selected page, so choosing in one
    // empties the other.
    EXPECT_EQ(shell.SelectedMainPage(), nullptr);
}

TEST_F(ShellViewModelTest, OnlyTheTextsNoticeRefreshesTitles) {
    UsePages();
    ShellViewModel& shell = Shell();
    // The spies are attached after the shell is built, so signals from its construction are not
    // counted.
    QSignalSpy pageTitle(pages_[0], &PageViewModel::titleChanged);
    QSignalSpy groupTitle(Group(0), &NavigationGroup::titleChanged);
    QSignalSpy groupLabel(Group(0), &NavigationGroup::toggleLabelChanged);
    QSignalSpy summary(&shell, &ShellViewModel::jobsSummaryTextChanged);
    QSignalSpy commandTitle(shell.Commands().front(), &ShellCommand::titleChanged);
    journal_.clear();

    // The culture switch raises "Item[]" first, then "CultureName" and "IsRightToLeft".
    Localizer::Current()->SetCulture("fr");
    // One switch raises three notices. A refresh on each of them would give 3 here, and the same
    // holds for the counts below.
    EXPECT_EQ(pageTitle.count(), 1);
    EXPECT_EQ(groupTitle.count(), 1);
    EXPECT_EQ(groupLabel.count(), 1);
    EXPECT_EQ(summary.count(), 1);
    EXPECT_EQ(commandTitle.count(), 1);
    EXPECT_EQ(shell.Commands().front()->Title(), "Afficher la palette de commandes");
    // Every page hears of it once, after its own title.
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "a.language"), 1);
}

TEST_F(ShellViewModelTest, SelectionActivatesTheNewPageFirstAndOnlyOnChange) {
    UsePages();
    ShellViewModel& shell = Shell();
    EXPECT_EQ(shell.SelectedPage(), pages_[0]);
    // Building the shell already selects and activates the first page; nothing is deactivated, as
    // there was no page before it.
    EXPECT_EQ(journal_, std::vector<std::string>{"a.activated"});
    journal_.clear();

    std::vector<std::string> heard;
    // The slot runs inside the emit and copies the journal as it stands at that moment. A signal
    // raised between the two calls would leave only "b.activated" in the copy.
    QObject::connect(&shell, &ShellViewModel::selectedPageChanged, [&] { heard = journal_; });
    shell.SetSelectedPage(pages_[1]);
    EXPECT_EQ(journal_, (std::vector<std::string>{"b.activated", "a.deactivated"}));
    EXPECT_EQ(heard, journal_) << "observers hear of the change after both calls";

    journal_.clear();
    QSignalSpy changed(&shell, &ShellViewModel::selectedPageChanged);
    // Selecting the current page again must neither activate it a second time nor raise the
    // signal.
    shell.SetSelectedPage(pages_[1]);
    EXPECT_TRUE(journal_.empty());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ShellViewModelTest, JobUpdatesSummariseTheUnfinishedJobs) {
    SKIP_WHERE_QT_HANDS_OVER_BETWEEN_THREADS();
    ShellViewModel& shell = Shell();
    EXPECT_EQ(shell.JobsSummaryText(), QString::fromStdString(Localizer::Current()->Get("jobs.none")));
    JobQueue& jobs = context_->Jobs();
    // Both jobs hold their slot until they are released, so with a single slot the second could
    // not report its progress.
    jobs.SetMaxConcurrency(2);
    jobs.Enqueue(JobDefinition("test.progress", "First", "0.2"));
    jobs.Enqueue(JobDefinition("test.progress", "Second", "0.6"));
    // The overall progress is the mean in percent: (0.2 + 0.6) / 2 gives 40. While only one job
    // has reported it is 10 or 30, so the limit of 39.9 waits for both.
    ASSERT_TRUE(PumpUntil([&] { return shell.ActiveJobCount() == 2 && shell.OverallJobProgress() > 39.9; }));
    EXPECT_DOUBLE_EQ(shell.OverallJobProgress(), 40.0);
    EXPECT_TRUE(shell.HasActiveJobs());
    EXPECT_EQ(shell.JobsSummaryText(), "2 jobs running");
    EXPECT_EQ(shell.JobsPage()->Jobs()->Count(), 2);
    EXPECT_EQ(shell.JobsPage()->JobAt(0)->Title(), "Second") << "new cards go on top";

    // The jobs end only now, which keeps the checks above free of a race with their completion.
    module_->progress->ReleaseAll();
    ASSERT_TRUE(PumpUntil([&] { return shell.ActiveJobCount() == 0; }));
    EXPECT_EQ(shell.OverallJobProgress(), 0.0);
    EXPECT_EQ(shell.JobsSummaryText(), QString::fromStdString(Localizer::Current()->Get("jobs.none")));
    EXPECT_EQ(shell.JobsPage()->Jobs()->Count(), 2) << "cards are updated in place";
    // Each completion is a success toast of 6 seconds.
    ASSERT_TRUE(PumpUntil([&] { return shell.Notifications()->Count() == 2; }));
    // Index 0 is the newest notification, here and in the checks that follow.
    auto* completed = shell.Notifications()->At<NotificationItem>(0);
    EXPECT_TRUE(completed->IsSuccess());
    EXPECT_EQ(completed->Title(), "Job completed");

    // A failure stays on screen, with the job's error as its message; a completion with a folder offers it.
    jobs.Enqueue(JobDefinition("test.fail", "Broken", "disk full"));
    ASSERT_TRUE(PumpUntil([&] { return shell.Notifications()->Count() == 3; }));
    auto* failed = shell.Notifications()->At<NotificationItem>(0);
    EXPECT_TRUE(failed->IsError());
    EXPECT_EQ(failed->Title(), "Job failed: Broken");
    // Looks for the error inside the message, so other text around it is allowed.
    EXPECT_NE(failed->Message().indexOf("disk full"), -1) << failed->Message().toStdString();
    jobs.Enqueue(JobDefinition("test.done", "Export", "", JobPriority::Normal, (dir_ / "out").string()));
    ASSERT_TRUE(PumpUntil([&] { return shell.Notifications()->Count() == 4; }));
    auto* saved = shell.Notifications()->At<NotificationItem>(0);
    EXPECT_EQ(saved->Message(), "Export");
    ASSERT_EQ(saved->Actions().size(), 1);
    EXPECT_EQ(saved->Actions()[0].Text(), "Show in folder");
    ASSERT_FALSE(timers_->pending.empty());
    // No timer is fired in this test, so the earlier ones are still pending and back() is the
    // latest. A notice that offers a folder gets 12 seconds instead of 6.
    EXPECT_EQ(timers_->pending.back().delay, std::chrono::seconds(12));
}

TEST_F(ShellViewModelTest, DroppedFilesGoToTheFirstPageThatTakesThem) {
    UsePages([](std::vector<JournalPage*>& pages) { pages[2]->takesDrops = true; });
    ShellViewModel& shell = Shell();
    shell.SetSelectedPage(pages_[1]);
    journal_.clear();
    WaitFor(shell.HandleDroppedFilesAsync({"/tmp/x.pdf"}));
    // The selected page b is asked first, then the pages in order, which asks b a second time. c
    // accepts, so d and e are not asked, and c becomes the selected page.
    EXPECT_EQ(journal_, (std::vector<std::string>{"b.drop", "a.drop", "b.drop", "c.drop", "c.activated",
                                                  "b.deactivated"}));
    EXPECT_EQ(shell.SelectedPage(), pages_[2]);
    EXPECT_EQ(pages_[2]->dropped, QStringList{"/tmp/x.pdf"});

    // Nothing for an empty list; a warning when no page takes them (footer pages are not asked).
    journal_.clear();
    WaitFor(shell.HandleDroppedFilesAsync({}));
    EXPECT_TRUE(journal_.empty());
    pages_[2]->takesDrops = false;
    shell.Navigate("settings");
    journal_.clear();
    WaitFor(shell.HandleDroppedFilesAsync({"/tmp/y.txt"}));
    // The five entries are one offer to each of a to e. With the settings page selected there is
    // no extra first offer, and no page is activated because none accepts.
    EXPECT_EQ(journal_.size(), 5u);
    ASSERT_EQ(shell.Notifications()->Count(), 1);
    EXPECT_TRUE(shell.Notifications()->At<NotificationItem>(0)->IsWarning());
    EXPECT_EQ(shell.Notifications()->At<NotificationItem>(0)->Title(), "Unsupported files");
}

TEST_F(ShellViewModelTest, TheCloseCheckStopsAtTheFirstPageThatRefuses) {
    UsePages([](std::vector<JournalPage*>& pages) { pages[1]->canClose = false; });
    ShellViewModel& shell = Shell();
    journal_.clear();
    EXPECT_FALSE(WaitFor(shell.CanCloseAsync()));
    // c, d and e are not asked after b refuses. b is then selected, so the user sees the page that
    // holds up the close.
    EXPECT_EQ(journal_, (std::vector<std::string>{"a.close", "b.close", "b.activated", "a.deactivated"}));
    EXPECT_EQ(shell.SelectedPage(), pages_[1]);

    // Everyone agrees and no job is unfinished: no dialog is needed (the inert service would say no).
    pages_[1]->canClose = true;
    // The dialog service answers no, so a true result shows that it was not consulted.
    EXPECT_TRUE(WaitFor(shell.CanCloseAsync()));
    // With a job running the inert dialog service's answer (no) decides.
    context_->Jobs().Enqueue(JobDefinition("test.progress", "Busy", "0.5"));
    // The job must count as active before the check starts, otherwise the check could still find
    // nothing unfinished and say yes.
    ASSERT_TRUE(PumpUntil([&] { return context_->Jobs().ActiveCount() == 1; }));
    EXPECT_FALSE(WaitFor(shell.CanCloseAsync()));
}

TEST_F(ShellViewModelTest, StoredStateIsRestoredUnlessRestoringIsOff) {
    UsePages();
    ShellState stored;
    stored.SelectedPageId = "settings";
    stored.SidebarCollapsed = true;
    stored.SidebarWidth = 300;
    stored.CollapsedGroups = std::vector<std::string>{"nav.workspace"};
    // Has to be stored before the first Shell() call below, which is when it is read.
    context_->State().Set("shell", stored, ShellJsonContext::ShellState());
    {
        ShellViewModel& shell = Shell();
        EXPECT_EQ(shell.SelectedPage(), shell.SettingsPage());
        EXPECT_TRUE(shell.IsSidebarCollapsed());
        EXPECT_EQ(shell.SidebarWidth(), 300);
        EXPECT_FALSE(Group(0)->IsExpanded());
        EXPECT_TRUE(Group(1)->IsExpanded());
        // Now both groups are folded, so the captured list shows which of them can be remembered:
        // only a group with a key can be found again.
        Group(1)->Toggle();
        // The first argument comes back as X, the third as Maximized and the fourth as Width.
        const ShellState captured = shell.CaptureState(10, 20, true, 800, 600);
        EXPECT_EQ(captured.CollapsedGroups, std::vector<std::string>{"nav.workspace"})
            << "the keyless group is not kept";
        EXPECT_EQ(captured.SelectedPageId, "settings");
        EXPECT_EQ(captured.X, 10);
        EXPECT_EQ(captured.Width, 800);
        EXPECT_TRUE(captured.Maximized);
        // Destroys the shell so that the next Shell() call builds a new one. The enclosing block
        // ends the reference to the old one.
        shell_.reset();
    }
    ChangeSettings([](AppSettings& settings) { settings.RestoreWorkspace = false; });
    ShellViewModel& shell = Shell();
    EXPECT_EQ(shell.SelectedPage(), pages_[0]);
    EXPECT_FALSE(shell.IsSidebarCollapsed());
    // Zero means that the shell has no width of its own.
    EXPECT_EQ(shell.SidebarWidth(), 0);
    EXPECT_TRUE(Group(0)->IsExpanded());
}

TEST_F(ShellViewModelTest, WithoutPagesTheSettingsPageIsSelectedAndLendsItsIcon) {
    ShellViewModel& shell = Shell();
    EXPECT_EQ(shell.SelectedPage(), shell.SettingsPage());
    ASSERT_NE(shell.ProductIcon(), nullptr);
    // The module names no icon and has no pages, so the icon of the selected settings page stands
    // in.
    EXPECT_EQ(shell.ProductIcon()->Key(), "Icon.Settings");
    EXPECT_EQ(shell.WindowTitle(), "Folvary Test") << "no separator without a tagline";
    EXPECT_EQ(shell.StatusText(), "Ready");
    EXPECT_EQ(context_->Shell(), &shell);
    EXPECT_THROW(ShellViewModel(nullptr), ArgumentNullException);
}

TEST_F(ShellViewModelTest, AnEmptyTaglineTextAddsNoSeparator) {
    // The key is set but its text is empty. The text decides, so the title is the same as without
    // a key.
    module_->taglineKey = "product.tagline";
    // The key leads to a resource that cannot serve as an icon, so the shell falls back to a
    // page's icon instead of returning null.
    module_->iconKey = "Vantle.AccentBrush";  // not a vector icon
    UsePages();
    ShellViewModel& shell = Shell();
    EXPECT_FALSE(shell.HasTagline());
    EXPECT_EQ(shell.WindowTitle(), "Folvary Test");
    ASSERT_NE(shell.ProductIcon(), nullptr);
    EXPECT_EQ(shell.ProductIcon()->Key(), "Icon.Home") << "the first page's icon";
}

// --- Notifications ---

TEST_F(ShellViewModelTest, TheListKeepsTheNewestHundred) {
    ShellViewModel& shell = Shell();
    // Titles run from 1 to 101. The list drops the oldest, "1", which leaves "101" at index 0 and
    // "2" at index 99, while the toast list has no such limit.
    for (int i = 1; i <= 101; ++i) shell.Notify(NotificationSeverity::Info, QString::number(i), "m");
    EXPECT_EQ(shell.UnreadNotifications(), 100);
    EXPECT_EQ(shell.Notifications()->At<NotificationItem>(0)->Title(), "101");
    EXPECT_EQ(shell.Notifications()->At<NotificationItem>(99)->Title(), "2");
    EXPECT_EQ(shell.Toasts()->Count(), 101);

    // The timers take the toasts away; the list stays.
    ASSERT_EQ(timers_->pending.size(), 101u);
    EXPECT_EQ(timers_->pending[0].delay, std::chrono::seconds(6));
    timers_->FireAll();
    EXPECT_EQ(shell.Toasts()->Count(), 0);
    EXPECT_EQ(shell.UnreadNotifications(), 100);
    shell.ClearNotifications();
    EXPECT_EQ(shell.UnreadNotifications(), 0);
}

TEST_F(ShellViewModelTest, SwitchedOffNotificationsStillListAndErrorsStillShow) {
    ChangeSettings([](AppSettings& settings) { settings.ShowNotifications = false; });
    ShellViewModel& shell = Shell();
    QSignalSpy unread(&shell, &ShellViewModel::unreadNotificationsChanged);
    shell.Notify(NotificationSeverity::Info, "Quiet", "nothing");
    EXPECT_EQ(shell.UnreadNotifications(), 1);
    EXPECT_EQ(unread.count(), 1);
    // The setting silences the toast and the announcement, but the notice is still listed and
    // counted as unread.
    EXPECT_EQ(shell.Toasts()->Count(), 0);
    EXPECT_EQ(shell.Announcement(), "");

    shell.Notify(NotificationSeverity::Error, "Save failed", "");
    ASSERT_EQ(shell.Toasts()->Count(), 1);
    EXPECT_TRUE(timers_->pending.empty()) << "errors stay until dismissed";
    EXPECT_EQ(shell.Announcement(), "Error: Save failed") << "no trailing period without a message";

    auto* error = shell.Toasts()->At<NotificationItem>(0);
    shell.DismissToast(error);
    // Null is accepted and ignored.
    shell.DismissToast(nullptr);
    EXPECT_EQ(shell.Toasts()->Count(), 0);
    // Dismissing a toast leaves its notification listed and unread.
    EXPECT_EQ(shell.UnreadNotifications(), 2);

    context_->Dispose();
    // With an empty message the log text ends right after the colon and space.
    EXPECT_NE(ReadText(LogFile()).find("[WRN] vantle::ShellViewModel: User-facing error: Save failed: "),
              std::string::npos)
        << ReadText(LogFile());
}

TEST_F(ShellViewModelTest, AnnouncementsAndSeverityTexts) {
    ShellViewModel& shell = Shell();
    QSignalSpy announced(&shell, &ShellViewModel::announcementChanged);
    shell.Notify(NotificationSeverity::Success, "Saved", "report.pdf");
    EXPECT_EQ(shell.Announcement(), "Success: Saved. report.pdf");
    shell.Notify(NotificationSeverity::Success, "Saved", "report.pdf");
    // The second notice is listed like any other, but the announcement text is equal to the one
    // before, so the count stays at 1.
    EXPECT_EQ(announced.count(), 1) << "the same text raises nothing";

    const struct {
        NotificationSeverity severity;
        const char* text;
        const char* styleClass;
        const char* icon;
    } cases[] = {{NotificationSeverity::Info, "Info", "info", "Icon.Info"},
                 {NotificationSeverity::Success, "Success", "success", "Icon.CheckCircle"},
                 {NotificationSeverity::Warning, "Warning", "warning", "Icon.AlertCircle"},
                 {NotificationSeverity::Error, "Error", "error", "Icon.AlertCircle"}};
    for (const auto& c : cases) {
        NotificationItem item(c.severity, "t", QString());
        EXPECT_EQ(item.SeverityText(), c.text);
        EXPECT_EQ(item.SeverityClass(), c.styleClass);
        ASSERT_NE(item.Icon(), nullptr);
        EXPECT_EQ(item.Icon()->Key(), c.icon);
        // The null string is passed through as null, not turned into an empty one.
        EXPECT_TRUE(item.Message().isNull());
        EXPECT_FALSE(item.TimeText().isEmpty());
    }
}

TEST_F(ShellViewModelTest, ActionsAreWrappedAndTakeTheToastAway) {
    ShellViewModel& shell = Shell();
    int runs = 0;
    // The wrapped command runs the given one without asking whether it can.
    auto given =
        std::make_shared<Command>([&](const QVariant&) { ++runs; }, [](const QVariant&) { return false; });
    auto other = std::make_shared<Command>([](const QVariant&) {});
    NotificationItem* item =
        shell.Notify(NotificationSeverity::Info, "Update ready", "1.2",
                     {NotificationAction("Install", given, false), NotificationAction("Later", other, true)});
    ASSERT_EQ(item->Actions().size(), 2);
    // The place in the list decides which action is primary: the first is, although its third
    // argument is false and the other's is true.
    EXPECT_TRUE(item->Actions()[0].IsPrimary());
    EXPECT_FALSE(item->Actions()[1].IsPrimary());
    EXPECT_EQ(item->Actions()[1].Text(), "Later");
    // The item holds a wrapper and not the given command; the wrapper is what takes the toast
    // away.
    EXPECT_NE(item->Actions()[0].GetCommand(), given);
    EXPECT_TRUE(timers_->pending.empty()) << "notifications with actions are sticky";
    EXPECT_EQ(shell.Toasts()->Count(), 1);

    item->Actions()[0].GetCommand()->Execute();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shell.Toasts()->Count(), 0);
    EXPECT_EQ(shell.Notifications()->At(0), item) << "the item stays in the centre";
    item->Actions()[0].GetCommand()->Execute();
    EXPECT_EQ(runs, 2) << "its buttons keep working there";

    // An empty action list is sticky too.
    shell.Notify(NotificationSeverity::Info, "Stays", "", {});
    EXPECT_EQ(shell.Toasts()->Count(), 1);
    // The same call without an action list would have started a 6-second timer here.
    EXPECT_TRUE(timers_->pending.empty());

    // A failing action leaves its toast.
    auto failing = std::make_shared<Command>([](const QVariant&) { throw InvalidOperationException("no"); });
    NotificationItem* broken =
        shell.Notify(NotificationSeverity::Warning, "w", "", {NotificationAction("Try", failing)});
    // The wrapper runs the action first and removes the toast after it, so an exception skips the
    // removal and reaches the caller.
    EXPECT_THROW(broken->Actions()[0].GetCommand()->Execute(), InvalidOperationException);
    EXPECT_TRUE(shell.Toasts()->Contains(broken));
}

TEST_F(ShellViewModelTest, SavedNoticesOfferTheFolderAndRespectTheActiveToastList) {
    ShellViewModel& shell = Shell();
    // The shell keeps a pointer to this local list, so the list has to be handed back before the
    // test ends.
    QObjectListModel secondary;
    shell.SetActiveToasts(&secondary);
    NotificationItem* item = shell.NotifySaved("Saved", "/tmp/out/report final.pdf");
    EXPECT_EQ(item->Message(), "report final.pdf");
    EXPECT_TRUE(item->IsSuccess());
    ASSERT_EQ(item->Actions().size(), 1);
    EXPECT_EQ(item->Actions()[0].Text(), "Show in folder");
    EXPECT_TRUE(item->Actions()[0].IsPrimary());
    EXPECT_EQ(shell.Toasts()->Count(), 0);
    EXPECT_EQ(secondary.Count(), 1);
    // Unlike notices whose actions are passed to Notify, a saved notice is not sticky: it has an
    // action and a timer.
    ASSERT_EQ(timers_->pending.size(), 1u);
    EXPECT_EQ(timers_->pending[0].delay, std::chrono::seconds(12));

    auto* command = qobject_cast<AsyncCommand*>(item->Actions()[0].GetCommand().get());
    ASSERT_NE(command, nullptr);
    WaitFor(command->ExecuteAsync());
    // Running the action removes the toast from the secondary list, where it was shown, and leaves
    // the notification.
    EXPECT_EQ(secondary.Count(), 0);
    EXPECT_EQ(shell.Notifications()->Count(), 1);

    // A timer removes the toast from the list it went to, even after the secondary list was handed back.
    NotificationItem* folder = shell.NotifySavedFolder("Done", "/tmp/out");
    EXPECT_EQ(folder->Message(), "/tmp/out");
    shell.SetActiveToasts(nullptr);
    shell.Notify(NotificationSeverity::Info, "main", "");
    EXPECT_EQ(shell.Toasts()->Count(), 1);
    timers_->FireAll();
    // The folder toast went to the secondary list while that was active. Removing it from
    // whichever list is active now would leave it here for good.
    EXPECT_EQ(secondary.Count(), 0);
    EXPECT_EQ(shell.Toasts()->Count(), 0);
}

}  // namespace
}  // namespace vantle
