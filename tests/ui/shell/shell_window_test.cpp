/*
 * Tests the shell's window: first the pure functions that fit a placement and filter dropped
 * files, then the real QML layout attached to a real view model and context. Build() makes the
 * shell, then the window, and attaches the two; the tests change one side and read the effect on
 * the other, through named items, the window's state or the stored placement. Pages, settings and
 * placements must be in place before Build(). Close checks and drops finish through the event
 * loop, so their results are waited for.
 */
#include "ui/shell/shell_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "ui/shell/shell_model_support.h"
#include "ui/shell/shell_state.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/v_style.h"

namespace vantle::testing {
namespace {

TEST(ShellWindowFitTest, FitsTheWindowIntoTheWorkingArea) {
    struct Case {
        const char* what;
        QRect area;
        double scaling;
        QPoint position;
        // Sizes are in scaled units, while the area and the position are in pixels; the scaling
        // factor converts between them.
        double width, height;
        ShellWindow::Fit expected;
    };
    // Stands for a size that is not known.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Size is limited first, then position. In the third case 1920 pixels at scaling 2 allow 960
    // units. In the fourth, x may be at most 1920 - 1320 = 600, so 1800 becomes 600. At scaling
    // 1.5, 333.5 units are 500.25 pixels, rounded up to 501, so x is at most 1000 - 501 = 499. In
    // the last case 2147483600 + 100 exceeds the int range, so the right edge cannot be computed
    // in int; the expected x is 2147483600 - 100.
    const Case cases[] = {
        {"fits as it is", {0, 0, 1920, 1040}, 1, {100, 50}, 1320, 840, {1320, 840, {100, 50}}},
        {"too large: shrunk, at the origin", {0, 0, 1920, 1040}, 1, {0, 0}, 2000, 1500, {1920, 1040, {0, 0}}},
        {"scaling 2 halves the units", {0, 0, 1920, 1040}, 2, {0, 0}, 2000, 1500, {960, 520, {0, 0}}},
        {"past the right edge: pulled back",
         {0, 0, 1920, 1040},
         1,
         {1800, 10},
         1320,
         840,
         {1320, 840, {600, 10}}},
        {"past the bottom on a second screen",
         {1920, 0, 1280, 1000},
         1,
         {2000, 900},
         800,
         600,
         {800, 600, {2000, 400}}},
        {"above and left of the area", {100, 200, 1000, 800}, 1, {0, 0}, 400, 300, {400, 300, {100, 200}}},
        {"scaling 1.5 rounds the pixels up",
         {0, 0, 1000, 1000},
         1.5,
         {900, 0},
         333.5,
         100,
         {333.5, 100, {499, 0}}},
        {"not-a-number size counts as no pixels",
         {0, 0, 1000, 800},
         1,
         {990, 790},
         nan,
         nan,
         {nan, nan, {990, 790}}},
        {"an area at the end of the range",
         {2147483000, 0, 600, 600},
         1,
         {2147483600, 0},
         100,
         100,
         {100, 100, {2147483500, 0}}},
    };
    for (const Case& c : cases) {
        const ShellWindow::Fit fit =
            ShellWindow::FitOnScreen(c.area, c.scaling, c.position, c.width, c.height);
        // NaN is unequal to itself, so an equality check would fail even on the right result.
        if (std::isnan(c.expected.Width)) {
            EXPECT_TRUE(std::isnan(fit.Width) && std::isnan(fit.Height)) << c.what;
        } else {
            EXPECT_DOUBLE_EQ(fit.Width, c.expected.Width) << c.what;
            EXPECT_DOUBLE_EQ(fit.Height, c.expected.Height) << c.what;
        }
        // Checked for the NaN case too: a size of no pixels leaves 990, 790 inside the area, so
        // the position stays.
        EXPECT_EQ(fit.Position, c.expected.Position) << c.what;
    }
}

TEST(ShellWindowFitTest, KeepsOnlyLocalFilesOfADrop) {
    const QStringList paths =
        ShellWindow::LocalPaths({QUrl::fromLocalFile("/tmp/a.pdf"), QUrl("https://example.com/b.pdf"),
                                 QUrl("smb://server/c.pdf"), QUrl::fromLocalFile("/tmp/d e.pdf")});
    // The order is kept, and a path with a space comes back in plain form, not percent-encoded.
    EXPECT_EQ(paths, (QStringList{"/tmp/a.pdf", "/tmp/d e.pdf"}));
}

// A page whose close check fails.
class ThrowingClosePage final : public PageViewModel {
public:
    explicit ThrowingClosePage(std::vector<std::string>& journal)
        : PageViewModel(QStringLiteral("broken"), "page.broken", QStringLiteral("Icon.Home")),
          journal_(&journal) {
        SetNavigationGroupKey(QStringLiteral("nav.workspace"));
    }
    QCoro::Task<bool> CanCloseAsync() override {
        journal_->push_back("broken.close");
        throw std::runtime_error("the close check broke");
        // Never reached, but it makes this function a coroutine. Without it the exception would
        // leave the call itself instead of being carried by the task to whoever awaits it.
        co_return false;
    }

private:
    std::vector<std::string>* journal_;
};

// The real layout over a real context and shell, offscreen; any QML warning fails the test.
class ShellWindowTest : public QmlTest {
protected:
    void SetUp() override {
        QmlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before anything is built.
        if (IsSkipped()) return;
        ThemeCatalog::Register(&ThemeResources::Application());
        context_ = VantleContext::Create(module_, dir_.Path().string());
        AddShellTexts();
        Localizer::Current()->SetCulture("en");
    }
    void TearDown() override {
        // The window is attached to the shell and the shell uses the context, so they go in that
        // order.
        window_.reset();
        shell_.reset();
        // TearDown also runs after a skipped SetUp, when there is no context.
        if (context_) context_->Dispose();
        context_.reset();
        // A test's handler may refer to locals of its body, so it must not stay installed.
        SetUiFailureHandler({});
        Localizer::Current()->SetCulture("en");
        QmlTest::TearDown();
    }

    // Two groups: "alpha" and "beta" in the workspace, "gamma" in a group of its own.
    void UsePages(bool takesDrops = false, bool canClose = true) {
        // The flags are captured by value because the factory runs later, when Build() creates the
        // shell.
        module_->pages = [this, takesDrops, canClose] {
            std::vector<std::unique_ptr<PageViewModel>> pages;
            for (const char* id : {"alpha", "beta"}) {
                auto page = std::make_unique<JournalPage>(id, journal_);
                page->takesDrops = takesDrops;
                page->canClose = canClose;
                // The pointer is taken before the move below empties the unique_ptr. The list only
                // grows, so its indexes fit the first shell a test builds.
                pages_.push_back(page.get());
                pages.push_back(std::move(page));
            }
            // gamma keeps its own defaults: the two flags apply to alpha and beta only.
            auto other = std::make_unique<JournalPage>("gamma", journal_, QStringLiteral("nav.tools"));
            pages_.push_back(other.get());
            pages.push_back(std::move(other));
            return pages;
        };
    }

    // Before a second call the test has to reset window_ and then shell_. Otherwise the old shell
    // would be destroyed while the old window is still attached to it.
    ShellWindow& Build() {
        shell_ = std::make_unique<ShellViewModel>(context_.get(), timers_);
        window_ = std::make_unique<ShellWindow>(Engine());
        window_->Attach(shell_.get());
        return *window_;
    }

    QList<QQuickItem*> Items(const char* name) const {
        return FindItems(window_->Window()->contentItem(), QString::fromLatin1(name));
    }
    QQuickItem* Item(const char* name) const {
        const auto found = Items(name);
        // Records the failure but does not stop the test, so a caller that uses a missing item
        // gets a null pointer.
        EXPECT_FALSE(found.isEmpty()) << name;
        return found.isEmpty() ? nullptr : found.front();
    }
    // Items hidden by a binding still exist, so the layout tests count the visible ones instead of
    // all that are found.
    static int CountVisible(const QList<QQuickItem*>& items) {
        return static_cast<int>(
            std::count_if(items.begin(), items.end(), [](QQuickItem* i) { return i->isVisible(); }));
    }
    QStringList ClassesOf(QQuickItem* item) const {
        // Passing false avoids creating the attached object, so an item without style classes
        // gives an empty list and is left unchanged.
        QObject* style = qmlAttachedPropertiesObject<VStyle>(item, false);
        return style ? style->property("classes").toStringList() : QStringList();
    }
    std::optional<ShellState> StoredPlacement() const {
        return context_->State().Get(ShellJsonContext::ShellStateName, ShellJsonContext::ShellState());
    }
    void StorePlacement(const ShellState& state) {
        context_->State().Set(ShellJsonContext::ShellStateName, state, ShellJsonContext::ShellState());
    }

    TempDir dir_;
    std::shared_ptr<ShellTestModule> module_ = std::make_shared<ShellTestModule>();
    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    std::unique_ptr<ShellWindow> window_;
    // Declared after the shell and so destroyed before it by default. TearDown resets the shell
    // earlier, while the journal its pages write into still exists.
    std::vector<std::string> journal_;
    std::vector<JournalPage*> pages_;
};

// A window can be built without a shell; only attaching null throws.
TEST_F(ShellWindowTest, AttachingNothingIsRefused) {
    ShellWindow window(Engine());
    EXPECT_THROW(window.Attach(nullptr), ArgumentNullException);
}

TEST_F(ShellWindowTest, SidebarFollowsItsCollapsedStateAndGroups) {
    UsePages();
    Build();
    const auto sections = Items("sectionButton");
    const auto separators = Items("groupSeparator");
    const auto lists = Items("groupPages");
    // An assertion, because both entries are indexed further down.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(CountVisible(sections), 2);
    EXPECT_EQ(CountVisible(separators), 0);
    EXPECT_EQ(CountVisible(lists), 2);
    // Compares the two counts with each other, so the test does not depend on how many pages the
    // sidebar shows.
    EXPECT_EQ(CountVisible(Items("pageTitle")), CountVisible(Items("pageIcon")));
    EXPECT_TRUE(Item("SidebarResizer")->isVisible());
    EXPECT_TRUE(Item("collapseLabel")->isVisible());

    // A folded group shows only its heading, marked "collapsed".
    auto* group = shell_->NavigationGroups()->At<NavigationGroup>(0);
    group->SetIsExpanded(false);
    EXPECT_EQ(CountVisible(lists), 1);
    // The order in which the items are found is not relied on, so either heading may be the marked
    // one.
    EXPECT_TRUE(ClassesOf(sections[0]).contains("collapsed") || ClassesOf(sections[1]).contains("collapsed"));

    // The collapsed sidebar: lines instead of headings, every group's icons, no titles, no handle.
    shell_->SetIsSidebarCollapsed(true);
    EXPECT_EQ(CountVisible(sections), 0);
    EXPECT_EQ(CountVisible(separators), 2);
    // The first group is still folded, yet its icons are visible: the collapsed sidebar ignores
    // folding, as it has no heading to unfold a group with.
    EXPECT_EQ(CountVisible(lists), 2);
    EXPECT_EQ(CountVisible(Items("pageTitle")), 0);
    EXPECT_GT(CountVisible(Items("pageIcon")), 0);
    EXPECT_FALSE(Item("SidebarResizer")->isVisible());
    EXPECT_FALSE(Item("collapseLabel")->isVisible());
}

TEST_F(ShellWindowTest, SidebarWidthComesFromTheShellTheThemeOrTheLimits) {
    Build();
    QQuickItem* sidebar = Item("Sidebar");
    QQuickItem* chevron = Item("CollapseIcon");
    EXPECT_EQ(sidebar->width(), 228);  // the theme's width while the shell has none
    shell_->SetSidebarWidth(300);
    EXPECT_EQ(sidebar->width(), 300);
    shell_->SetSidebarWidth(900);
    // 900 is above the upper limit, so the sidebar is drawn at 440.
    EXPECT_EQ(sidebar->width(), 440);
    shell_->SetIsSidebarCollapsed(true);
    // The collapsed width overrides the shell's width without losing it, as expanding again shows.
    EXPECT_EQ(sidebar->width(), 56);
    EXPECT_EQ(chevron->rotation(), 180);
    shell_->SetIsSidebarCollapsed(false);
    EXPECT_EQ(sidebar->width(), 440);
    EXPECT_EQ(chevron->rotation(), 0);

    // The handle: arrow keys by 16 within the limits, a double click back to the theme's width.
    shell_->SetSidebarWidth(200);
    // 200 - 16 gives 184. The next step would give 168 and stops at the lower limit of 180, and
    // one step right from there gives 196.
    EXPECT_TRUE(window_->resizerKey(Qt::Key_Left));
    EXPECT_EQ(shell_->SidebarWidth(), 184);
    EXPECT_TRUE(window_->resizerKey(Qt::Key_Left));
    EXPECT_EQ(shell_->SidebarWidth(), 180);
    EXPECT_TRUE(window_->resizerKey(Qt::Key_Right));
    EXPECT_EQ(shell_->SidebarWidth(), 196);
    // The result says whether the key was used; false leaves it for others to handle.
    EXPECT_FALSE(window_->resizerKey(Qt::Key_Up));
    // The argument is the number of clicks: 1 starts a drag, and 2 resets the width.
    window_->resizerPressed(1);
    EXPECT_TRUE(Item("SidebarResizer")->property("dragging").toBool());
    EXPECT_TRUE(ClassesOf(Item("SidebarResizer")).contains("dragging"));
    // A drag obeys the same limits as the keys: 1000 ends at 440 and 12 at 180.
    window_->resizerMoved(1000);
    EXPECT_EQ(shell_->SidebarWidth(), 440);
    window_->resizerMoved(12);
    EXPECT_EQ(shell_->SidebarWidth(), 180);
    window_->resizerReleased();
    EXPECT_FALSE(ClassesOf(Item("SidebarResizer")).contains("dragging"));
    window_->resizerMoved(300);  // no longer dragging
    EXPECT_EQ(shell_->SidebarWidth(), 180);
    window_->resizerPressed(2);
    // The reset stores 0, "no width of its own", and not 228, so the sidebar follows the theme
    // again.
    EXPECT_EQ(shell_->SidebarWidth(), 0);
    EXPECT_EQ(sidebar->width(), 228);
}

TEST_F(ShellWindowTest, NotificationsBadgeFlyoutAndToastsFollowTheShell) {
    Build();
    QQuickItem* badge = Item("unreadBadge");
    QQuickItem* toasts = Item("toastStack");
    EXPECT_FALSE(badge->isVisible());
    shell_->SetIsNotificationCenterOpen(true);
    EXPECT_TRUE(Item("notificationCenter")->isVisible());
    EXPECT_TRUE(Item("notificationsEmpty")->isVisible());
    EXPECT_FALSE(toasts->isVisible());
    shell_->SetIsNotificationCenterOpen(false);

    shell_->Notify(NotificationSeverity::Warning, "Disk almost full", "Free some space.");
    shell_->Notify(NotificationSeverity::Info, "Saved", "");
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(Item("unreadCount")->property("text").toString(), "2");
    EXPECT_TRUE(toasts->isVisible());
    const auto titles = Items("toastTitle");
    ASSERT_EQ(titles.size(), 2);
    // A toast without a message shows no message line; without actions it shows its severity.
    EXPECT_EQ(CountVisible(Items("toastMessage")), 1);
    EXPECT_EQ(CountVisible(Items("toastSeverity")), 2);

    shell_->SetIsNotificationCenterOpen(true);
    // The open centre already lists the notices, so the toasts are hidden meanwhile. They are not
    // dismissed, as they return when it closes.
    EXPECT_FALSE(toasts->isVisible());
    EXPECT_FALSE(Item("notificationsEmpty")->isVisible());
    shell_->SetIsNotificationCenterOpen(false);
    EXPECT_TRUE(toasts->isVisible());
    EXPECT_EQ(Items("toastTitle").size(), 2);
}

TEST_F(ShellWindowTest, TitleBarShowsTheProductAndTheTaglineOnlyWhenThereIsOne) {
    Build();
    EXPECT_EQ(Item("productName")->property("text").toString(), "Folvary Test");
    EXPECT_FALSE(Item("tagline")->isVisible());
    EXPECT_EQ(window_->Window()->title(), shell_->WindowTitle());
    // The separator appears only together with a tagline.
    EXPECT_FALSE(window_->Window()->title().contains(" - "));
}

TEST_F(ShellWindowTest, PaletteOverlayOpensFromItsShortcutAndClosesFromTheKeysAndTheScrim) {
    Build();
    QQuickWindow* window = window_->Window();
    window->show();
    window->requestActivate();
    // Shortcuts and focus need a window that is shown and active, so no key is sent before this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* overlay = Item("paletteOverlay");
    EXPECT_FALSE(overlay->isVisible());

    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(shell_->Palette()->IsOpen());
    EXPECT_TRUE(overlay->isVisible());
    QQuickItem* input = Item("PaletteInput");
    // Focus arrives through the event loop and not within the call that opens the palette. Keys
    // sent earlier could miss the input.
    ASSERT_TRUE(PumpUntil([&] { return input->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(shell_->Palette()->IsOpen());
    EXPECT_FALSE(overlay->isVisible());

    shell_->Palette()->Open();
    window_->paletteBackdropPressed();
    EXPECT_FALSE(shell_->Palette()->IsOpen());

    // Typing filters; Down and Up move the selection; Enter runs the selected command and closes.
    shell_->Palette()->Open();
    ASSERT_TRUE(PumpUntil([&] { return input->hasActiveFocus(); }));
    for (const char letter : std::string("sidebar")) QTest::keyClick(window, letter);
    EXPECT_EQ(shell_->Palette()->Query(), "sidebar");
    // The checks below need at least one result to select and run.
    ASSERT_GE(shell_->Palette()->Results()->Count(), 1);
    // Down and then Up must end on the first result again, which is the one Enter runs.
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(shell_->Palette()->Selected(), shell_->Palette()->Results()->At<ShellCommand>(0));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(shell_->Palette()->IsOpen());
    // Shows that the command really ran: the first match for "sidebar" collapses it.
    EXPECT_TRUE(shell_->IsSidebarCollapsed());
}

TEST_F(ShellWindowTest, ShortcutsFollowTheCommandsGestures) {
    Build();
    int withGesture = 0;
    // Commands without a gesture add nothing, so the sum is the number of shortcuts the window
    // should have bound.
    for (ShellCommand* command : shell_->Commands()) withGesture += command->Gesture() ? 1 : 0;
    EXPECT_EQ(window_->BoundGestures().size(), withGesture);
    EXPECT_TRUE(window_->BoundGestures().contains("Ctrl+B"));

    // An override that removes the sidebar's gesture removes its shortcut after the next "Commands".
    AppSettings settings = context_->Settings().Current();
    // An empty override means "no shortcut", which differs from having no override, where the
    // command's own gesture applies.
    settings.ShortcutOverrides["app.sidebar"] = "";
    context_->Settings().Save(settings);
    shell_->ApplyShortcutOverrides();
    // One fewer in total shows that the other shortcuts survived the rebinding.
    EXPECT_EQ(window_->BoundGestures().size(), withGesture - 1);
    EXPECT_FALSE(window_->BoundGestures().contains("Ctrl+B"));
}

TEST_F(ShellWindowTest, OpensAtTheDefaultSizeWithoutAStoredPlacement) {
    Build();
    EXPECT_EQ(window_->Window()->width(), ShellWindow::DefaultWidth);
    EXPECT_EQ(window_->Window()->height(), ShellWindow::DefaultHeight);
}

TEST_F(ShellWindowTest, RestoresAStoredPlacementOrFitsOrIgnoresIt) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The screen's size depends on the platform the test runs on, so the expectations below are
    // derived from it.
    const QRect area = ShellWindow::PixelArea(*screen);

    // A placement that fits is taken as it is, maximized flag included.
    StorePlacement({.Width = 780, .Height = 520, .X = area.x() + 5, .Y = area.y() + 6, .Maximized = true});
    Build();
    QQuickWindow* window = window_->Window();
    // The placement needs 5 + 780 = 785 by 6 + 520 = 526 pixels. On a smaller screen it would be
    // fitted, so the exact check applies only from that size up.
    if (area.width() >= 785 && area.height() >= 526) {
        EXPECT_EQ(window->size(), QSize(780, 520));
        EXPECT_EQ(window->position(), QPoint(area.x() + 5, area.y() + 6));
    }
    // A placement is read when a window is built and attached, so each case starts with a new
    // pair, the window going first.
    window_.reset();
    shell_.reset();

    // Too small: the default size, fitted into the area; the position still restored.
    StorePlacement({.Width = 700, .Height = 600, .X = area.x(), .Y = area.y()});
    Build();
    window = window_->Window();
    // The width of 700 is too small, though 780 was accepted above. That rejects the stored height
    // of 600 as well, and both defaults are used.
    EXPECT_EQ(window->width(), std::min(ShellWindow::DefaultWidth, area.width()));
    EXPECT_EQ(window->height(), std::min(ShellWindow::DefaultHeight, area.height()));
    EXPECT_EQ(window->position(), area.topLeft());
    window_.reset();
    shell_.reset();

    // On no screen: centred (the size left as stored).
    StorePlacement({.Width = 800, .Height = 520, .X = -100000, .Y = -100000});
    Build();
    window = window_->Window();
    EXPECT_EQ(window->size(), QSize(800, 520));
    // Only checks that the window left the stored place, as the centre depends on the screen.
    EXPECT_GT(window->x(), -100000);
    window_.reset();
    shell_.reset();

    // With the workspace not restored, the stored placement is ignored.
    AppSettings settings = context_->Settings().Current();
    settings.RestoreWorkspace = false;
    context_->Settings().Save(settings);
    // Lets anything the save has queued run before the next shell is built.
    QCoreApplication::processEvents();
    StorePlacement({.Width = 800, .Height = 520, .X = area.x(), .Y = area.y()});
    Build();
    // The stored 800 by 520 would be usable, as the case before shows, so getting the default size
    // means that it was not read.
    EXPECT_EQ(window_->Window()->size(), QSize(ShellWindow::DefaultWidth, ShellWindow::DefaultHeight));
}

TEST_F(ShellWindowTest, CloseWaitsForThePagesAndSavesOnlyWhenAllowed) {
    UsePages(false, false);
    Build();
    QQuickWindow* window = window_->Window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    bool closed = false;
    QObject::connect(window_.get(), &ShellWindow::closed, [&] { closed = true; });

    window->close();
    // close() returns before the pages have answered, so the test waits until alpha has been
    // asked.
    ASSERT_TRUE(PumpUntil([&] { return std::count(journal_.begin(), journal_.end(), "alpha.close") == 1; }));
    // Gives the refusal a chance to be handled before the checks that nothing has happened.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(closed);
    // A refused close must not store anything.
    EXPECT_FALSE(StoredPlacement().has_value());

    // Asked again on the next close; once the pages agree the placement is saved and the window goes.
    for (JournalPage* page : pages_) page->canClose = true;
    window->close();
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_FALSE(window->isVisible());
    // One question per attempt: when the window finally goes after the approval, the pages are not
    // asked a further time.
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "alpha.close"), 2);
    const auto stored = StoredPlacement();
    ASSERT_TRUE(stored.has_value());
    // The window object still exists after closing, only hidden, so its width can be compared with
    // the stored one.
    EXPECT_EQ(stored->Width, window->width());
    // A confirmed window closes again without asking.
    EXPECT_TRUE(window_->confirmClose());
}

TEST_F(ShellWindowTest, AFailingCloseCheckLeavesTheWindowOpenAndReachesTheSafetyNet) {
    module_->pages = [this] {
        std::vector<std::unique_ptr<PageViewModel>> pages;
        auto page = std::make_unique<ThrowingClosePage>(journal_);
        pages.push_back(std::move(page));
        return pages;
    };
    std::string reported;
    // Copies the text, because the exception is only valid during the call.
    SetUiFailureHandler([&](const std::exception& failure) { reported = failure.what(); });
    Build();
    QQuickWindow* window = window_->Window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->close();
    // The exception leaves the async check and not close(), so it can only be seen through the
    // handler.
    ASSERT_TRUE(PumpUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, "the close check broke");
    // A check that fails counts as a refusal: the window stays and no placement is saved.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(StoredPlacement().has_value());
}

TEST_F(ShellWindowTest, DropsReachThePagesWithTheirLocalPathsOnly) {
    UsePages(true);
    Build();
    window_->dropUrls({QUrl("https://example.com/x.pdf"), QUrl::fromLocalFile("/tmp/one.pdf"),
                       QUrl::fromLocalFile("/tmp/two.pdf")});
    // alpha is the selected page and is therefore offered the files first; the offer runs
    // asynchronously.
    ASSERT_TRUE(PumpUntil([&] { return !pages_[0]->dropped.isEmpty(); }));
    EXPECT_EQ(pages_[0]->dropped, (QStringList{"/tmp/one.pdf", "/tmp/two.pdf"}));
    // Nothing local: nothing is offered.
    journal_.clear();
    window_->dropUrls({QUrl("https://example.com/y.pdf")});
    // Gives a wrongly started offer the time to reach the journal.
    QCoreApplication::processEvents();
    EXPECT_TRUE(journal_.empty());
}

TEST_F(ShellWindowTest, FullScreenReturnsToTheStateBefore) {
    Build();
    QQuickWindow* window = window_->Window();
    // Starting maximized separates "return to the state before" from "return to a normal window".
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The first two toggles go through the shell's signal, as a command would raise it; the later
    // ones call the window directly.
    emit shell_->fullScreenToggleRequested();
    EXPECT_EQ(window->visibility(), QWindow::FullScreen);
    emit shell_->fullScreenToggleRequested();
    EXPECT_EQ(window->visibility(), QWindow::Maximized);
    window->showNormal();
    window_->ToggleFullScreen();
    window_->ToggleFullScreen();
    // Coming from a normal window it ends as one, so the maximized state of the first round was
    // not kept.
    EXPECT_EQ(window->visibility(), QWindow::Windowed);
}

}  // namespace
}  // namespace vantle::testing
