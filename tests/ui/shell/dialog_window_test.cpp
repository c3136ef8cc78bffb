// The shared window of the tool dialogs over a small test dialog: built over its owner's engine (or one of
// its own), refusing a missing model, transient and fixed in size with its content's height, centred over its
// owner when shown through the dialog service, Escape and Enter running the dialog's commands without closing
// it, and every close (the model's request, the title bar) announced and told to the model once.
#include "ui/shell/dialog_window.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "common/errors.h"
#include "core/async.h"
#include "support/temp_dir.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/shell_test_support.h"
#include "ui/support/qml_test.h"

Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)

namespace vantle {
namespace {

class TestDialogModel final : public DialogViewModel {
    Q_OBJECT
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(vantle::Command* confirmCommand READ ConfirmCommand CONSTANT)

public:
    int cancels = 0;
    int confirms = 0;
    int closedCalls = 0;
    bool confirmEnabled = true;

    Command* CancelCommand() { return &cancel_; }
    Command* ConfirmCommand() { return &confirm_; }
    void OnClosed() override { ++closedCalls; }

private:
    Command cancel_{[this](const QVariant&) { ++cancels; }};
    Command confirm_{[this](const QVariant&) { ++confirms; },
                     [this](const QVariant&) { return confirmEnabled; }};
};

// A dialog as the product writes them: a DialogFrame with one content item whose height the window takes.
constexpr const char* DialogQml = R"(
import QtQuick
import QtQuick.Controls
import Vantle.UI

DialogFrame {
    required property QtObject viewModel
    property int contentHeight: 180
    title: "Test dialog"
    width: 420
    cancelCommand: viewModel.cancelCommand
    confirmCommand: viewModel.confirmCommand
    Item {
        objectName: "content"
        implicitHeight: contentHeight
        Label { objectName: "namedLabel"; text: "inside" }
    }
}
)";

class DialogWindowTest : public testing::QmlTest {
protected:
    void SetUp() override {
        QmlTest::SetUp();
        file_ = dir_ / "TestDialog.qml";
        testing::WriteFile(file_, DialogQml);
        owner_ = qobject_cast<QQuickWindow*>(LoadText("import QtQuick\nWindow { width: 1000; height: 800 }"));
        ASSERT_NE(owner_, nullptr);
        owner_->setPosition(100, 50);
    }

    QUrl Url() const { return QUrl::fromLocalFile(QString::fromStdString(file_.string())); }

    testing::TempDir dir_;
    std::filesystem::path file_;
    QQuickWindow* owner_ = nullptr;
    TestDialogModel model_;
};

TEST_F(DialogWindowTest, AMissingModelOrABrokenFileIsRefused) {
    try {
        DialogWindow window(nullptr, Url(), owner_);
        FAIL() << "no failure";
    } catch (const ArgumentNullException& failure) {
        EXPECT_EQ(failure.ParamName(), "vm");
    }
    testing::WriteFile(dir_ / "Broken.qml", "import QtQuick\nItem {}\n");
    EXPECT_THROW(
        DialogWindow(&model_, QUrl::fromLocalFile(QString::fromStdString((dir_ / "Broken.qml").string())),
                     owner_),
        InvalidOperationException);
}

TEST_F(DialogWindowTest, TheWindowIsATransientDialogOfFixedWidthAsTallAsItsContent) {
    DialogWindow dialog(&model_, Url(), owner_);
    QQuickWindow* window = dialog.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(qmlEngine(window), &Engine());
    EXPECT_EQ(window->transientParent(), owner_);
    EXPECT_TRUE(window->flags().testFlag(Qt::Dialog));
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->property("viewModel").value<QObject*>(), &model_);
    EXPECT_EQ(window->title(), QStringLiteral("Test dialog"));
    EXPECT_EQ(window->width(), 420);
    EXPECT_EQ(window->height(), 180);
    EXPECT_EQ(window->minimumSize(), QSize(420, 180));
    EXPECT_EQ(window->maximumSize(), QSize(420, 180));
    // The content follows: the window grows and shrinks with it, and the item spans the width.
    window->setProperty("contentHeight", 260);
    EXPECT_EQ(window->height(), 260);
    EXPECT_EQ(window->maximumSize(), QSize(420, 260));
    auto* content = qobject_cast<QQuickItem*>(dialog.FindNamed(QStringLiteral("content")));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->width(), 420);
    EXPECT_NE(dialog.FindNamed(QStringLiteral("namedLabel")), nullptr);
    EXPECT_EQ(dialog.FindNamed(QStringLiteral("nothing")), nullptr);

    // Without an owner the window has an engine of its own.
    DialogWindow alone(&model_, Url(), nullptr);
    EXPECT_NE(qmlEngine(alone.Window()), &Engine());
    EXPECT_EQ(alone.Window()->transientParent(), nullptr);
}

TEST_F(DialogWindowTest, ShownThroughTheDialogServiceItOpensCentredAndEveryCloseIsToldOnce) {
    owner_->show();
    DialogService service(owner_, &Engine());
    DialogWindow dialog(&model_, Url(), owner_);
    QSignalSpy closing(&dialog, &DialogWindow::Closing);
    QSignalSpy closed(&dialog, &DialogWindow::Closed);
    bool done = false;
    auto showing = [](DialogService& service, QWindow* window, bool& done) -> QCoro::Task<> {
        auto shown = service.ShowDialogAsync(window);
        co_await shown;
        done = true;
    }(service, dialog.Window(), done);
    QQuickWindow* window = dialog.Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->position(), QPoint(100 + (1000 - 420) / 2, 50 + (800 - 180) / 2));

    // Escape and Enter run the commands; neither closes the window.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Return);
    model_.confirmEnabled = false;
    model_.ConfirmCommand()->RaiseCanExecuteChanged();
    QTest::keyClick(window, Qt::Key_Enter);
    EXPECT_EQ(model_.cancels, 1);
    EXPECT_EQ(model_.confirms, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closing.count(), 0);

    // The model asks: the window closes, once.
    emit model_.CloseRequested();
    EXPECT_TRUE(testing::PumpUntil([&] { return done; }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(model_.closedCalls, 1);
    emit model_.CloseRequested();
    EXPECT_EQ(closed.count(), 1);

    // Shown again and closed through the title bar (a close event from the window system).
    done = false;
    auto again = [](DialogService& service, QWindow* window, bool& done) -> QCoro::Task<> {
        auto shown = service.ShowDialogAsync(window);
        co_await shown;
        done = true;
    }(service, window, done);
    ASSERT_TRUE(window->isVisible());
    window->close();
    EXPECT_TRUE(testing::PumpUntil([&] { return done; }));
    EXPECT_EQ(closing.count(), 2);
    EXPECT_EQ(closed.count(), 2);
    EXPECT_EQ(model_.closedCalls, 2);
}

TEST_F(DialogWindowTest, ADialogDeletedWhileShownLetsItsShowingEndAndTellsTheModel) {
    owner_->show();
    DialogService service(owner_, &Engine());
    auto dialog = std::make_unique<DialogWindow>(&model_, Url(), owner_);
    bool done = false;
    auto showing = [](DialogService& service, QWindow* window, bool& done) -> QCoro::Task<> {
        auto shown = service.ShowDialogAsync(window);
        co_await shown;
        done = true;
    }(service, dialog->Window(), done);
    ASSERT_TRUE(dialog->Window()->isVisible());
    dialog.reset();
    EXPECT_TRUE(testing::PumpUntil([&] { return done; }));
    EXPECT_EQ(model_.closedCalls, 1);
}

}  // namespace
}  // namespace vantle

#include "dialog_window_test.moc"
