// The secondary window offscreen: it takes dialogs and toasts over while active and gives them back when it
// closes, its toasts' dismiss buttons remove exactly their toast, and its close check can keep it open.
#include "ui/shell/secondary_window.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>

#include "support/temp_dir.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/icon_tones.h"

Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)

namespace vantle {
namespace {

using testing::PumpUntil;

// Builds a main window, a dialog service that starts out over it and a shell view model on a real
// context. Open() adds the secondary window, so each test can watch dialogs_->Owner() and the
// shell's active toast list move between the two windows.
class SecondaryWindowTest : public testing::QmlTest {
protected:
    void SetUp() override {
        QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
        IconTones::Install();
        QmlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before anything is loaded. TearDown still runs then, with these members empty.
        if (IsSkipped()) return;
        context_ = VantleContext::Create(module_, dir_.Path().string());
        Localizer::Current()->SetCulture("en");
        main_ = qobject_cast<QQuickWindow*>(LoadText(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow { width: 800; height: 600; visible: true })"));
        ASSERT_NE(main_, nullptr);
        dialogs_ = std::make_shared<DialogService>(main_, &Engine());
        context_->SetDialogs(dialogs_);
        shell_ = std::make_unique<ShellViewModel>(context_.get());
    }

    // Takes things down in the reverse order of their use: the secondary window, then the view
    // model that was given the raw context pointer, then the dialogs, then the context. Deleting a
    // null secondary_ does nothing, which covers tests that never opened the window or whose
    // window is already gone. The base comes last, after the objects that were given its engine.
    void TearDown() override {
        delete secondary_;
        shell_.reset();
        dialogs_.reset();
        if (context_) context_->Dispose();
        context_.reset();
        QmlTest::TearDown();
    }

    // A page view that shows which view model it was given.
    SecondaryWindow& Open() {
        QQmlComponent component(&Engine());
        // The page is compiled from text, so it is ready for create() at once. Its viewModel
        // property starts empty; the secondary window has to fill it with model_.
        component.setData("import QtQuick\nItem { objectName: 'page'; property QtObject viewModel }", QUrl());
        auto* view = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(view, nullptr);
        model_.setObjectName(QStringLiteral("pageModel"));
        auto* window = new SecondaryWindow(context_.get(), view, &model_);
        // The fixture keeps the QQuickWindow, not the SecondaryWindow, and TearDown deletes it
        // through this pointer.
        secondary_ = window->Window();
        secondary_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(secondary_));
        return *window;
    }

    // Activation is granted by the window system some time after the request, hence the wait. The
    // extra round of events lets queued reactions to it run before a test looks at the owner or
    // the toast list.
    void Activate(QQuickWindow* window) {
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QCoreApplication::processEvents();
    }

    // Items by name in the visual tree (delegates have no object parent to search through).
    static QQuickItem* FindItem(QQuickItem* root, const QString& name,
                                const std::function<bool(QQuickItem*)>& accept = {}) {
        // Searches depth first, parents before children. An item with the right name that accept
        // turns down does not end the search; its children and siblings are still tried.
        if (root->objectName() == name && (!accept || accept(root))) return root;
        const auto children = root->childItems();
        for (QQuickItem* child : children)
            if (QQuickItem* found = FindItem(child, name, accept)) return found;
        return nullptr;
    }

    static QQuickItem* DismissOf(QQuickWindow* window, NotificationItem* item) {
        // All toasts share one object name, so the right one is told by the notification in its
        // item property. For the second of two toasts, the first is turned down and the search
        // moves on.
        QQuickItem* toast =
            FindItem(window->contentItem(), QStringLiteral("toast"),
                     [item](QQuickItem* each) { return each->property("item").value<QObject*>() == item; });
        // Null while the delegate does not exist yet, which lets a caller poll until it does.
        return toast ? FindItem(toast, QStringLiteral("dismiss")) : nullptr;
    }

    testing::TempDir dir_;
    std::shared_ptr<testing::TestModule> module_ = std::make_shared<testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    QQuickWindow* main_ = nullptr;
    std::shared_ptr<DialogService> dialogs_;
    std::unique_ptr<ShellViewModel> shell_;
    QObject model_;
    // Becomes null by itself when the window is destroyed, so the tests and TearDown can ask
    // whether it still exists.
    QPointer<QQuickWindow> secondary_;
};

TEST_F(SecondaryWindowTest, ToastsAndDialogsFollowTheWindowActivatedLast) {
    SecondaryWindow& window = Open();
    auto* page = window.Window()->findChild<QQuickItem*>(QStringLiteral("page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->property("viewModel").value<QObject*>(), &model_);
    // The page was created without a size, so an equal width shows that the window stretched it.
    EXPECT_EQ(page->width(), window.Window()->width());

    Activate(secondary_);
    EXPECT_EQ(shell_->ActiveToasts(), window.Toasts());
    EXPECT_EQ(dialogs_->Owner(), secondary_.data());
    shell_->Notify(NotificationSeverity::Info, QStringLiteral("Saved"), QStringLiteral("In its own window"));
    EXPECT_EQ(window.Toasts()->Count(), 1);
    // The empty main list shows that the toast was redirected, not shown in both windows.
    EXPECT_EQ(shell_->Toasts()->Count(), 0);

    // Closed, the window gives both back: dialogs go over the main window, toasts into its list.
    secondary_->close();
    // Closing may hide the window or destroy it. The null check comes first, so isVisible() is not
    // called on a window that is gone.
    ASSERT_TRUE(PumpUntil([&] { return !secondary_ || !secondary_->isVisible(); }));
    // Null stands for no window having taken over; Notify then uses the shell's own list, as the
    // next toast shows.
    EXPECT_EQ(shell_->ActiveToasts(), nullptr);
    EXPECT_EQ(dialogs_->Owner(), main_);
    shell_->Notify(NotificationSeverity::Info, QStringLiteral("Back"), QStringLiteral("In the main window"));
    EXPECT_EQ(shell_->Toasts()->Count(), 1);
}

TEST_F(SecondaryWindowTest, ADismissButtonRemovesExactlyItsToast) {
    SecondaryWindow& window = Open();
    auto* first = new NotificationItem(NotificationSeverity::Info, "First", "one", {}, &window);
    auto* second = new NotificationItem(NotificationSeverity::Warning, "Second", "two", {}, &window);
    // Appended straight to the window's list, so the test needs neither the shell nor an active
    // window.
    window.Toasts()->Append(first);
    window.Toasts()->Append(second);
    // Laid out: the button lies inside the window.
    ASSERT_TRUE(PumpUntil([&] {
        // Looked up again on each poll, since the delegate appears only after the list has
        // changed. The button's lower edge, in scene coordinates, must not lie below the window's
        // bottom, or the click would miss it.
        QQuickItem* button = DismissOf(secondary_, second);
        return button && button->mapToScene(QPointF(0, button->height())).y() <= secondary_->height();
    }));
    QQuickItem* dismiss = DismissOf(secondary_, second);
    // mouseClick takes window coordinates, which are the scene coordinates of the button's centre.
    QTest::mouseClick(secondary_, Qt::LeftButton, {},
                      dismiss->mapToScene(QPointF(dismiss->width() / 2, dismiss->height() / 2)).toPoint());
    ASSERT_EQ(window.Toasts()->Count(), 1);
    // The second toast's button was pressed, so removing by a fixed position such as the front
    // would leave the wrong one here.
    EXPECT_EQ(window.Toasts()->At(0), first);
    // A click on anything that is not a dismiss button leaves the toasts alone.
    window.click(secondary_->contentItem());
    EXPECT_EQ(window.Toasts()->Count(), 1);
}

TEST_F(SecondaryWindowTest, TheCloseCheckAsksThePageOnce) {
    SecondaryWindow& window = Open();
    int asks = 0;
    bool answer = false;
    // Captures both locals by reference: asks counts the calls, and changing answer later changes
    // what the next close is told.
    window.SetCanCloseAsync([&]() -> QCoro::Task<bool> {
        ++asks;
        co_return answer;
    });
    secondary_->close();
    // The counter rises as soon as the check starts, before its answer has been acted on. The
    // round of events after it gives a wrongly accepted close the chance to show.
    ASSERT_TRUE(PumpUntil([&] { return asks == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(secondary_->isVisible());
    // The question belonged to this window.
    EXPECT_EQ(dialogs_->Owner(), secondary_.data());

    answer = true;
    secondary_->close();
    ASSERT_TRUE(PumpUntil([&] { return !secondary_->isVisible(); }));
    // A refusal is not remembered: the second close asked again, and exactly once.
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(dialogs_->Owner(), main_);
}

TEST_F(SecondaryWindowTest, WithoutACheckTheWindowClosesAtOnceAndANullContextIsRefused) {
    Open();
    secondary_->close();
    // Checked without pumping events: with no check set, close() has hidden the window by the time
    // it returns.
    EXPECT_FALSE(secondary_->isVisible());
    EXPECT_THROW(SecondaryWindow(nullptr, nullptr, nullptr, &Engine()), ArgumentNullException);
}

}  // namespace
}  // namespace vantle
