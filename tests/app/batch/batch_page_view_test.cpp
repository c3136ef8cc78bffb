// The batch page's view offscreen over its real model: one settings panel per action, the shared
// permissions password, the cards that come and go with files, steps and watching. Any QML warning fails.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/batch/batch_page.h"
#include "app/batch/batch_test_support.h"
#include "app/pdf_module.h"
#include "app/reader/reader_test_support.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "localization/localizer.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle::pdfvantle::testing {
namespace {

// The fake service, naming every workflow it is asked to save as the test says.
class NamingDialogs : public vantle::testing::FakeDialogService {
public:
    // The prompt hands this back as an engaged optional even when empty, so the fake never acts as
    // a cancelled prompt. Tests set it before they call SaveWorkflow.
    QString name;
    QCoro::Task<std::optional<QString>> PromptAsync(QString, QString, QString) override { co_return name; }
};

// Each test gets a fresh page model over its own data root and drives it from both sides: calls on
// page_ must show up in the view, and input on the view's controls must reach page_. Show has to
// run before any helper that looks up items, because view_ is null until then.
class BatchPageViewTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        // A skipped test leaves the pointers below null, which is why TearDown checks context_
        // before disposing it.
        if (IsSkipped()) return;
        UseLightTheme(QStringLiteral("#D63B3B"));
        context_ = VantleContext::Create(std::make_shared<PdfModule>(), (dir_ / "root").string());
        LoadProductTexts();
        dialogs_ = std::make_shared<NamingDialogs>();
        // The dialogs go in before the shell and the page model are built on the context.
        context_->SetDialogs(dialogs_);
        shell_ = std::make_unique<ShellViewModel>(context_.get());
        page_ = std::make_unique<BatchPageViewModel>(context_.get());
    }
    // Tears down from the outside in: the view is bound to page_, and both the shell and the page
    // were given a raw pointer to the context, so the context is disposed after them. Language and
    // theme belong to the whole process and are put back for the next test.
    void TearDown() override {
        view_.reset();
        page_.reset();
        Localizer::Current()->SetCulture("en");
        UseTheme(ThemePreference::Light);
        shell_.reset();
        if (context_) context_->Dispose();
        QmlTest::TearDown();
    }
    // Loads the view into a bare window that stands in for the shell and returns that window,
    // which key events and screenshots need.
    QQuickWindow* Show() {
        auto* window = qobject_cast<QQuickWindow*>(LoadText(
            "import QtQuick\nimport QtQuick.Controls\nimport Vantle.Theme\nApplicationWindow { width: 1200; height: 900; font: Theme.uiFont }"));
        window->show();
        QQmlComponent component(&Engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/batch/BatchPageView.qml")));
        // The model is passed as an initial property, so it is already set when the view's
        // bindings are first evaluated; setting it afterwards would let them run against a null
        // model and could raise warnings.
        view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(page_.get())}})));
        EXPECT_NE(view_, nullptr) << component.errorString().toStdString();
        // This sets the visual parent; view_ keeps ownership, so TearDown can destroy the view
        // before the model.
        view_->setParentItem(window->contentItem());
        view_->setSize(QSizeF(window->width(), window->height()));
        Settle();
        return window;
    }
    // One round of events can post further ones, hence several rounds; the short wait then keeps
    // the event loop running for timers and layout.
    static void Settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    // A missing item counts as hidden, so this also suits parts the view has not created. An item
    // inside a hidden parent is hidden too, as isVisible gives the effective state.
    bool Visible(const char* name) {
        const auto items = FindItems(view_.get(), QString::fromLatin1(name));
        return !items.isEmpty() && items.at(0)->isVisible();
    }
    // Unlike Visible, a missing item is a test failure here. The failure does not stop the test,
    // so callers may still receive null.
    QQuickItem* Item(const char* name) {
        const auto items = FindItems(view_.get(), QString::fromLatin1(name));
        EXPECT_FALSE(items.isEmpty()) << name;
        return items.isEmpty() ? nullptr : items.at(0);
    }
    // Reads any property as text, so numbers are compared as strings: a currentIndex of -1 comes
    // back as "-1".
    QString Text(const char* name, const char* property = "text") {
        QQuickItem* item = Item(name);
        return item ? item->property(property).toString() : QString();
    }
    // Types over the field's text as a user does: focus, select all, then keys.
    void Type(QQuickWindow* window, const char* name, const QString& text) {
        QQuickItem* field = Item(name);
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        // With everything selected, the first key replaces the old text instead of adding to it.
        QMetaObject::invokeMethod(field, "selectAll");
        // Keys are sent as Latin-1, so the text must stay within that character set.
        for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
        Settle();
    }
    // Picks a row of a combo box as the pop-up does: the activation the view answers.
    static void Pick(QQuickItem* combo, int index) {
        ASSERT_NE(combo, nullptr);
        // Emitting the signal does not move currentIndex by itself; the choice takes effect
        // through the view's own handler, which is what the tests want to exercise.
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index));
        Settle();
    }
    // Restyles the shared application resources, so a view already on screen changes with them.
    // The accent is the one SetUp uses.
    static void UseTheme(ThemePreference theme) {
        AppSettings settings;
        settings.Theme = theme;
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
    }
    void Shoot(QQuickWindow* window, const QString& name) {
        Settle();
        // Without the variable this method does no more than settle the view.
        if (const char* keep = std::getenv("FOLVARY_SHOTS"))
            window->grabWindow().save(QString::fromLatin1(keep) + "/" + name + ".png");
    }

    // Declared first and so destroyed last, after the context whose data root lies inside it.
    vantle::testing::TempDir dir_;
    std::unique_ptr<VantleContext> context_;
    std::shared_ptr<NamingDialogs> dialogs_;
    std::unique_ptr<ShellViewModel> shell_;
    std::unique_ptr<BatchPageViewModel> page_;
    std::unique_ptr<QQuickItem> view_;
};

TEST_F(BatchPageViewTest, OnePanelPerActionAndTheCardsFollowTheModel) {
    Show();
    EXPECT_TRUE(Visible("emptyState"));
    EXPECT_FALSE(Visible("fileList"));
    EXPECT_TRUE(Visible("noStepsNote"));
    EXPECT_FALSE(Visible("savedRow"));
    const char* panels[] = {"compressPanel", "protectPanel", "removePasswordBox", "imagesPanel", "stampPanel",
                            "ocrPanel"};
    // For each action index, the position in panels of the one panel it shows, or -1 for none.
    // Actions 4 and 5 share stampPanel, action 9 shows ocrPanel, and 6 to 8 have no panel.
    const int shown[10] = {0, 1, 2, 3, 4, 4, -1, -1, -1, 5};
    for (int action = 0; action < 10; ++action) {
        page_->SetActionIndex(action);
        Settle();
        // Checks all six panels each time, so a panel left over from the previous action fails
        // too. For action 6 the entry is -1, which equals no p, and every panel must be hidden.
        for (int p = 0; p < 6; ++p) EXPECT_EQ(Visible(panels[p]), shown[action] == p) << action << " " << panels[p];
        EXPECT_TRUE(Visible("inputPasswordBox"));
    }
    page_->SetActionIndex(1);
    // The password is set under one action and read back from the other action's box, which shows
    // that both use the same value.
    page_->SetPermissionsPassword("owner");
    page_->SetActionIndex(2);
    Settle();
    EXPECT_EQ(FindItems(view_.get(), "removePasswordBox").at(0)->property("text").toString(), "owner");

    page_->AddFiles({QString::fromStdString(WriteTextPdf(dir_ / "in" / "a.pdf").string())});
    page_->SetActionIndex(6);
    page_->AddStep();
    Settle();
    EXPECT_FALSE(Visible("emptyState"));
    EXPECT_TRUE(Visible("fileList"));
    EXPECT_TRUE(Visible("stepList"));
    EXPECT_FALSE(Visible("problemLine"));
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();
}

TEST_F(BatchPageViewTest, ALanguageSwitchKeepsWhatWasTypedAndChosen) {
    QQuickWindow* window = Show();
    // Action 4 brings up the stamp panel, which must be visible before its text box can take focus
    // and keys.
    Pick(Item("actionBox"), 4);
    ASSERT_EQ(page_->ActionIndex(), 4);
    // Kept to compare after the language switch: the same pointer means the panel was updated in
    // place and not built again.
    QQuickItem* stampBox = Item("stampTextBox");
    Type(window, "stampTextBox", "Seite {n}");
    Pick(Item("positionBox"), 2);
    Pick(Item("existingBox"), 1);
    Type(window, "suffixBox", "-x");
    Type(window, "inputPasswordBox", "in-secret");
    // Confirms that the keys reached the model first; otherwise the checks after the switch would
    // prove nothing.
    ASSERT_EQ(page_->StampText(), "Seite {n}");
    ASSERT_EQ(page_->Suffix(), "-x");
    ASSERT_EQ(page_->InputPassword(), "in-secret");

    Localizer::Current()->SetCulture("de");
    Settle();
    // The translated text shows that the switch really happened, while the indexes below show that
    // the choices survived new option texts, in the boxes and in the model.
    EXPECT_EQ(Text("actionBox", "currentText"), QString::fromUtf8("Seitenzahlen hinzuf\u00fcgen"));
    EXPECT_EQ(Text("existingBox", "currentIndex"), "1");
    EXPECT_EQ(Text("positionBox", "currentIndex"), "2");
    EXPECT_EQ(Item("stampTextBox"), stampBox);
    EXPECT_EQ(Text("stampTextBox"), "Seite {n}");
    EXPECT_EQ(Text("suffixBox"), "-x");
    EXPECT_EQ(Text("inputPasswordBox"), "in-secret");
    EXPECT_EQ(Text("startButton"), "Stapel starten");
    EXPECT_EQ(page_->StampText(), "Seite {n}");
    EXPECT_EQ(page_->ActionIndex(), 4);
    EXPECT_EQ(page_->PositionIndex(), 2);
    EXPECT_EQ(page_->ExistingIndex(), 1);
    Localizer::Current()->SetCulture("en");
    Settle();
    EXPECT_EQ(Text("actionBox", "currentText"), "Add page numbers");
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();
}

TEST_F(BatchPageViewTest, TheSavedWorkflowListFollowsSavesReplacementsAndDeletes) {
    Show();
    EXPECT_FALSE(Visible("savedRow"));
    page_->SetActionIndex(6);
    page_->AddStep();
    dialogs_->name = "scans";
    WaitFor(page_->SaveWorkflow());
    page_->SetActionIndex(0);
    page_->AddStep();
    // This save is given its name directly and does not go through the prompt.
    WaitFor(page_->SaveWorkflowAsAsync("Other"));
    Settle();
    ASSERT_TRUE(Visible("savedRow"));
    QQuickItem* box = Item("savedBox");
    EXPECT_EQ(box->property("count").toInt(), 2);
    EXPECT_EQ(Text("savedBox", "displayText"), "Other");

    // Picking the first rebuilds its one step; saving "Scans" over it renames the row in place.
    Pick(box, 0);
    EXPECT_EQ(page_->SelectedWorkflow()->Name, "scans");
    // A count of one means that picking a workflow replaces the current steps and does not append
    // to them.
    EXPECT_EQ(page_->Steps()->Count(), 1);
    EXPECT_EQ(Text("savedBox", "displayText"), "scans");
    page_->SetActionIndex(0);
    page_->AddStep();
    // Differs from the stored name in case alone. The count staying at 2 and the index at 0 show
    // that it is treated as the same workflow.
    dialogs_->name = "Scans";
    WaitFor(page_->SaveWorkflow());
    Settle();
    EXPECT_EQ(box->property("count").toInt(), 2);
    EXPECT_EQ(Text("savedBox", "currentIndex"), "0");
    EXPECT_EQ(Text("savedBox", "displayText"), "Scans");

    // Clearing the steps lets go of the selection; deleting "Other" leaves one row and the prompt.
    Pick(box, 1);
    EXPECT_EQ(page_->SelectedWorkflow()->Name, "Other");
    QMetaObject::invokeMethod(Item("deleteWorkflowButton"), "clicked");
    // Deleting runs on after the click returns, so the test waits for the model's count before it
    // looks at the box.
    ASSERT_TRUE(WaitUntil([&] { return page_->Workflows()->Count() == 1; }, 5000));
    Settle();
    EXPECT_EQ(box->property("count").toInt(), 1);
    EXPECT_EQ(Text("savedBox", "currentIndex"), "-1");
    EXPECT_EQ(Text("savedBox", "displayText"), "Choose a saved workflow");
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();
}

// Empty, a long list with steps, and watching, in light and dark: the file list scrolls inside its card, the
// header keeps its buttons on the right, watching disables the folder box; screenshots for review are kept
// when FOLVARY_SHOTS names a folder.
TEST_F(BatchPageViewTest, EmptyLongListAndWatchingInLightAndDark) {
    QQuickWindow* window = Show();
    QStringList files;
    // Names run from scan-100.pdf to scan-139.pdf. The files are written once and used for both
    // themes.
    for (int i = 0; i < 40; ++i)
        files.append(QString::fromStdString(
            WriteTextPdf(dir_ / "in" / ("scan-" + std::to_string(100 + i) + ".pdf"), 1).string()));
    const auto watched = dir_ / "watched";
    std::filesystem::create_directories(watched);
    for (const auto& [theme, name] : {std::pair{ThemePreference::Light, "light"}, {ThemePreference::Dark, "dark"}}) {
        SCOPED_TRACE(name);
        UseTheme(theme);
        // The second pass begins with the files and steps of the first, so both lists are emptied
        // to get the empty page again.
        page_->Clear();
        page_->ClearSteps();
        Shoot(window, QStringLiteral("batch-empty-") + name);

        page_->AddFiles(files);
        page_->SetActionIndex(4);
        page_->AddStep();
        page_->SetActionIndex(6);
        page_->AddStep();
        Settle();
        auto* list = Item("fileList");
        EXPECT_EQ(list->property("count").toInt(), 40);
        // Content taller than the list means that it scrolls; the next check keeps the list's
        // bottom edge inside the window, so it has not simply grown with its 40 rows.
        EXPECT_GT(list->property("contentHeight").toDouble(), list->height());
        EXPECT_LE(list->mapToScene(QPointF(0, list->height())).y(), window->height());
        // The header's buttons sit at the card's right edge, and an icon-only button draws its icon at its size.
        QQuickItem* card = Item("filesCard");
        QQuickItem* clear = Item("clearButton");
        // Maps the button's right edge into the card and expects a 16 pixel margin, give or take
        // 2: in a card 800 wide, the edge must lie between 782 and 786.
        EXPECT_NEAR(clear->mapToItem(card, QPointF(clear->width(), 0)).x(), card->width() - 16, 2);
        QQuickItem* icon = clear->property("contentItem").value<QQuickItem*>()->childItems().value(0);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width(), 14);
        EXPECT_LT(Item("stepUpButton")->width(), 40);
        Shoot(window, QStringLiteral("batch-files-") + name);

        page_->SetWatchFolder(QString::fromStdString(watched.string()));
        WaitFor(page_->StartWatching());
        ASSERT_TRUE(page_->IsWatching());
        Settle();
        EXPECT_TRUE(Visible("watchStatus"));
        EXPECT_TRUE(Visible("stopWatchingButton"));
        EXPECT_FALSE(Visible("startWatchingButton"));
        EXPECT_FALSE(Item("watchFolderBox")->isEnabled());
        QQuickItem* flick = Item("settingsColumn")->property("contentItem").value<QQuickItem*>();
        // Scrolls to the very end for the screenshot: content 1500 high in a view of 900 gives a
        // contentY of 600.
        if (flick) flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
        Shoot(window, QStringLiteral("batch-watching-") + name);
        if (flick) flick->setProperty("contentY", 0);
        // Ends watching so that the dark pass can set the folder and start again from an idle
        // page.
        WaitFor(page_->StopWatching());
    }
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
