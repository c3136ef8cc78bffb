// The tool page and hub views in the real shell window, offscreen, over the test tools; any QML warning fails a
// test. A masked secret is in no visible text (labels, text boxes, text blocks), the boxes of code and results
// stay left to right in a right-to-left language, the hub's tile grid follows the scroller's width, and a tile
// opens its tool.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "ui/pages/platform_pages.h"
#include "ui/shell/shell_window.h"
#include "ui/shell/view_registry.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/tools/tool_fixture.h"
#include "ui/tools/tool_views.h"
#include "ui/support/xvfb.h"

namespace vantle::testing {
namespace {

// Shows the shell window with a hub and three tool pages, drives it by mouse clicks, widths and
// view model calls, and reads the QML items back. SetUp prepares theme, views, texts and the page
// factory; Show then builds shell and window, so settings, culture and useFakeDialogs_ are set
// before Show. The page pointers stay null until the pages exist, and do not own them. Since
// bindings and layout catch up in the event loop, a test calls Settle between a change and reading
// the items, unless Click has done so.
class ToolViewsTest : public QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked for
        // here before the rest is prepared.
        if (IsSkipped()) return;
        ThemeCatalog::Register(&ThemeResources::Application());
        AppSettings light;
        light.Theme = ThemePreference::Light;
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &light, QStringLiteral("#2B6CB0"));
        RegisterPlatformViews(ViewRegistry::Application());
        RegisterToolViews(ViewRegistry::Application());
        context_ = VantleContext::Create(module_, dir_.Path().string());
        AddShellTexts();
        AddToolTestTexts();
        Localizer::Current()->SetCulture("en");
        // Only stored here; the pages are made once Show builds a shell. Each pointer is kept
        // before its page is moved into the list.
        module_->pages = [this] {
            std::vector<std::unique_ptr<PageViewModel>> pages;
            auto hub = std::make_unique<ToolHubViewModel>(*context_, QStringLiteral("test.hub"),
                                                          QStringLiteral("test.hub.title"), QStringLiteral("Icon.Home"),
                                                          QStringLiteral("test.hub.description"));
            hub_ = hub.get();
            pages.push_back(std::move(hub));
            auto text = std::make_unique<TextTool>(*context_);
            // This parent is what gives the text tool a way back. The secret tool gets none, and
            // the tests check the back button both ways.
            text->SetParentPageId(QStringLiteral("test.hub"));
            text_ = text.get();
            pages.push_back(std::move(text));
            auto secret = std::make_unique<SecretTool>(*context_);
            secret_ = secret.get();
            pages.push_back(std::move(secret));
            pages.push_back(std::make_unique<PlainPage>());
            return pages;
        };
    }
    void TearDown() override {
        // The window goes before the shell attached to it, and the shell before the context it
        // holds as a plain pointer. After a skipped SetUp there is no context, hence the check.
        window_.reset();
        shell_.reset();
        if (context_) context_->Dispose();
        context_.reset();
        // The localizer is shared by the whole process, so the Arabic test would otherwise hand
        // its language on to the next one.
        Localizer::Current()->SetCulture("en");
        QmlTest::TearDown();
    }

    QQuickWindow* Show(const char* pageId) {
        shell_ = std::make_unique<ShellViewModel>(context_.get(), timers_);
        window_ = std::make_unique<ShellWindow>(Engine());
        window_->Attach(shell_.get());
        // Comes after Attach so that the fakes have the last word. Without this line a copy goes
        // to the system clipboard, which the X server test depends on.
        if (useFakeDialogs_) context_->SetDialogs(dialogs_);
        shell_->Navigate(pageId);
        QQuickWindow* window = window_->Window();
        window->resize(1300, 900);
        window->show();
        // An ASSERT would not compile here, because it returns without a value and this function
        // returns the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        Settle();
        return window;
    }
    static void Settle() {
        // Handling one event can post another, so a single round may not be enough. The wait after
        // it gives timers and drawing a little time. No condition is checked, so a test that needs
        // a slow result uses PumpUntil.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    // Returns the first match even if it is hidden, which lets a test check that something is not
    // shown. With no match it records a failure and returns null, so the pointer needs a check
    // before further use, as in Click.
    QQuickItem* Item(const char* name) const {
        const auto found = FindItems(window_->Window()->contentItem(), QString::fromLatin1(name));
        EXPECT_FALSE(found.isEmpty()) << name;
        return found.isEmpty() ? nullptr : found.front();
    }
    // isVisible() also takes the ancestors into account, so items inside a hidden panel are left
    // out. Callers take value(0), which is null for an empty list and makes Click fail with a
    // clear message.
    QList<QQuickItem*> VisibleItems(const char* name) const {
        QList<QQuickItem*> visible;
        for (QQuickItem* item : FindItems(window_->Window()->contentItem(), QString::fromLatin1(name)))
            if (item->isVisible()) visible.append(item);
        return visible;
    }
    // Sends a mouse click to the middle of the item in window coordinates, so an item that is
    // covered or lies outside the window would not receive it. A failed ASSERT leaves only this
    // function; the test goes on after it.
    void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible());
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
        Settle();
    }
    // Every text on screen: labels' and text blocks' "text", text boxes' "displayText" (which a password box
    // shows as bullets), of visible items only.
    static void CollectTexts(QQuickItem* item, QStringList& texts) {
        // Hiding an item hides its children as well, so the whole branch can be skipped.
        if (!item->isVisible()) return;
        const QMetaObject* meta = item->metaObject();
        // Only text inputs have an echoMode. Their "text" holds the true value even while bullets
        // are shown, and reading it would report a masked secret as visible.
        const bool isInput = meta->indexOfProperty("echoMode") >= 0;
        const QVariant shown = item->property(isInput ? "displayText" : "text");
        // An item without the property gives an invalid value, which this check passes over.
        if (shown.typeId() == QMetaType::QString) texts.append(shown.toString());
        for (QQuickItem* child : item->childItems()) CollectTexts(child, texts);
    }
    QStringList ShownTexts() const {
        QStringList texts;
        CollectTexts(window_->Window()->contentItem(), texts);
        return texts;
    }
    static bool AnyContains(const QStringList& texts, const QString& secret) {
        for (const QString& text : texts)
            if (text.contains(secret)) return true;
        return false;
    }

    // Read once, in Show, so a change after that has no effect.
    bool useFakeDialogs_ = true;
    TempDir dir_;
    std::shared_ptr<ShellTestModule> module_ = std::make_shared<ShellTestModule>();
    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
    std::shared_ptr<FakeDialogService> dialogs_ = std::make_shared<FakeDialogService>();
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    std::unique_ptr<ShellWindow> window_;
    ToolHubViewModel* hub_ = nullptr;
    TextTool* text_ = nullptr;
    SecretTool* secret_ = nullptr;
};

TEST_F(ToolViewsTest, AMaskedSecretIsInNoVisibleText) {
    Show("test.secret");
    SecretTool& tool = *secret_;
    EXPECT_TRUE(Item("sensitiveBanner")->isVisible());
    EXPECT_FALSE(Item("modeSelector")->isVisible()) << "one mode: no selector";
    EXPECT_FALSE(Item("backButton")->isVisible()) << "no parent: no way back";
    Click(VisibleItems("generateButton").value(0));
    EXPECT_EQ(tool.passphrase->Text(), SecretTool::Secret);
    // Puts the secret into a second box, of several lines, so that the check of the shown texts
    // covers more than the password box.
    tool.pem->SetText(QStringLiteral("-----BEGIN KEY-----\n") + SecretTool::Secret);
    Click(VisibleItems("actionButton").value(0));
    ASSERT_TRUE(tool.mode->HasRun());
    Settle();
    EXPECT_TRUE(Item("maskedPanel")->isVisible());
    EXPECT_FALSE(AnyContains(ShownTexts(), SecretTool::Secret)) << ShownTexts().join(" | ").toStdString();
    // The list is searched for a whole string, so some item shows exactly twelve bullets and
    // nothing else.
    EXPECT_TRUE(ShownTexts().contains(QString(12, QChar(0x2022))));

    Click(Item("showButton"));
    EXPECT_TRUE(tool.key->IsRevealed());
    EXPECT_TRUE(AnyContains(ShownTexts(), SecretTool::Secret));
    EXPECT_TRUE(Item("hideButton")->isVisible());
    Click(Item("hideButton"));
    EXPECT_FALSE(AnyContains(ShownTexts(), SecretTool::Secret));

    // The list is gathered before the first click, so the loop goes over the buttons as they were
    // while both boxes were masked.
    for (QQuickItem* reveal : VisibleItems("revealButton")) Click(reveal);
    EXPECT_TRUE(tool.passphrase->IsRevealed());
    EXPECT_TRUE(tool.pem->IsRevealed());
    EXPECT_TRUE(AnyContains(ShownTexts(), SecretTool::Secret));
    // Goes away and comes back so that the page is on screen again; otherwise its texts would be
    // missing simply because it is hidden.
    shell_->Navigate(QStringLiteral("test.plain"));
    shell_->Navigate(QStringLiteral("test.secret"));
    Settle();
    EXPECT_FALSE(AnyContains(ShownTexts(), SecretTool::Secret)) << "leaving the page masked them again";
}

TEST_F(ToolViewsTest, ATextToolShowsItsModesFieldsAndResults) {
    Show("test.text");
    TextTool& tool = *text_;
    EXPECT_TRUE(Item("modeSelector")->isVisible());
    EXPECT_TRUE(Item("backButton")->isVisible());
    EXPECT_FALSE(Item("sensitiveBanner")->isVisible());
    EXPECT_TRUE(Item("emptyState")->isVisible());
    EXPECT_EQ(Item("emptyText")->property("text").toString(), QStringLiteral("Paste some JSON and format it."));
    EXPECT_EQ(VisibleItems("fieldLabel").size(), 4) << "text, choice, number and path (the toggle's is its box's)";
    tool.input->SetText(QStringLiteral("{\"a\": [1, 2]}"));
    Click(VisibleItems("actionButton").value(0));
    EXPECT_FALSE(Item("emptyState")->isVisible());
    EXPECT_TRUE(Item("outputsList")->isVisible());
    EXPECT_EQ(VisibleItems("toolRow").size(), 2);
    // The test tool's output equals its input, so the box can be compared with the input directly.
    EXPECT_EQ(Item("multilineOutput")->property("text").toString(), tool.input->Text());

    tool.SetError(QStringLiteral("Bad input."));
    Settle();
    EXPECT_TRUE(Item("errorCallout")->isVisible());
    // Selecting another mode empties the error, and the callout has to follow without a new run.
    tool.SetSelectedMode(tool.inspect);
    Settle();
    EXPECT_FALSE(Item("errorCallout")->isVisible());
    EXPECT_EQ(VisibleItems("singleLineInput").size(), 1);

    Click(Item("backButton"));
    EXPECT_EQ(shell_->SelectedPage(), hub_);
}

TEST_F(ToolViewsTest, CodeAndResultsStayLeftToRightInARightToLeftLanguage) {
    // Set before Show, so the views are built from right to left in the first place.
    Localizer::Current()->SetCulture("ar");
    Show("test.text");
    TextTool& tool = *text_;
    tool.input->SetText(QStringLiteral("{}"));
    WaitFor(tool.RunAsync([&] { return tool.Format(); }, true));
    Settle();
    for (const char* name : {"multilineInput", "multilineOutput", "pathInput"}) {
        QQuickItem* box = Item(name);
        ASSERT_NE(box, nullptr);
        // The effective alignment is the one after mirroring. The plain horizontalAlignment could
        // still say left while the text is drawn on the right.
        EXPECT_EQ(box->property("effectiveHorizontalAlignment").toInt(), Qt::AlignLeft) << name;
    }
    EXPECT_EQ(Item("rowValue")->property("effectiveHorizontalAlignment").toInt(), Qt::AlignLeft);
    QQuickItem* back = Item("backButton");
    // The left edge of the button lies beyond the middle of the window, which is 650 at a width of
    // 1300.
    EXPECT_GT(back->mapToScene(QPointF(0, 0)).x(), window_->Window()->width() / 2.0)
        << "the header follows the interface's direction";
}

TEST_F(ToolViewsTest, TheHubsTileGridFollowsTheWidthAndATileOpensItsTool) {
    Show("test.hub");
    ToolHubViewModel& hub = *hub_;
    EXPECT_EQ(VisibleItems("toolTile").size(), 3);
    QQuickItem* scroller = Item("TileScroller");
    ASSERT_NE(scroller, nullptr);
    // The hub wants 540 for two columns and gets 4 less than the scroller's width: 544 gives 540
    // and two columns, 543 gives 539 and one.
    scroller->setWidth(544);
    EXPECT_EQ(hub.TileColumns(), 2);
    scroller->setWidth(543);
    EXPECT_EQ(hub.TileColumns(), 1);
    // A new window size makes the layout run again after the widths set by hand, before anything
    // is clicked.
    window_->Window()->resize(1301, 900);
    Settle();

    QQuickItem* star = VisibleItems("favoriteButton").value(0);
    Click(star);
    EXPECT_EQ(hub.Tiles()[0]->IsFavorite(), true);

    hub.SetQuery(QStringLiteral("zzz"));
    Settle();
    EXPECT_TRUE(Item("noResults")->isVisible());
    EXPECT_EQ(Item("noResultsText")->property("text").toString(), QStringLiteral("No tool matches your search."));
    // Leaves only the text tool's tiles, so the first one shown must open that tool.
    hub.SetQuery(QStringLiteral("formatter"));
    Settle();
    Click(VisibleItems("toolTile").value(0));
    EXPECT_EQ(shell_->SelectedPage(), text_);
}

// Against a real X server: clicks open a tool from its tile and copy its revealed secret onto the real
// clipboard, which another program reads; with the delay at one second the secret is gone after it.
TEST_F(ToolViewsTest, ACopiedSecretReachesTheRealClipboardAndLeavesItAfterTheDelay) {
    // Without an X server the test is handed to RunInsideXvfb and nothing below runs in this
    // process.
    if (!OnX11()) return RunInsideXvfb();
    AppSettings settings = context_->Settings().Current();
    settings.SensitiveClipboardClearSeconds = 1;
    // Saved before Show, so the delay of one second is already in force when the shell is built.
    context_->Settings().Save(settings);
    QCoreApplication::processEvents();
    useFakeDialogs_ = false;
    Show("test.hub");
    // Found by its title, so the test does not depend on the tile's place in the grid. If none
    // matches it stays null, and Click reports that.
    QQuickItem* secretTile = nullptr;
    for (QQuickItem* tile : VisibleItems("toolTile"))
        if (tile->property("tile").value<QObject*>()->property("title").toString().startsWith(QStringLiteral("Résumé")))
            secretTile = tile;
    Click(secretTile);
    ASSERT_EQ(shell_->SelectedPage(), secret_);
    Click(VisibleItems("generateButton").value(0));
    Click(VisibleItems("actionButton").value(0));
    ASSERT_TRUE(secret_->key->IsMasked());
    Click(Item("showButton"));
    Click(VisibleItems("copyButton").value(0));
    // Under X the program that owns the clipboard answers each request itself, so its events must
    // keep running until the other program has read the value.
    ASSERT_TRUE(PumpUntil([&] { return Xclip({"-o"}).output == SecretTool::Secret.toStdString(); }));
    EXPECT_EQ(shell_->StatusText(),
              QStringLiteral("Copied. The clipboard will be cleared in 1 seconds if it still holds this value."));
    // Any other content ends the wait, not just an empty clipboard, since what matters is that the
    // secret is gone.
    ASSERT_TRUE(PumpUntil([&] { return Xclip({"-o"}).output != SecretTool::Secret.toStdString(); }));
}

}  // namespace
}  // namespace vantle::testing
