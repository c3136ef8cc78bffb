/*
 * Shows one dialog at a time modally over a bare owner window and drives it with synthetic mouse
 * and key events. SetUp builds the owner and the service. Show starts a coroutine that awaits the
 * service's modal call and sets shown_ when that returns, which is the flag Closed pumps events
 * for. Click, Key and Type send to the dialog's window, so they need a Show first.
 */
#include "dialog_window_test.h"

#include <QTest>

#include "core/settings/app_settings.h"
#include "ui/shell/shell_test_support.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"

namespace vantle::testing {

void DialogWindowTest::SetUp() {
    UseProgramStyle();
    QmlTest::SetUp();
    // A skip inside the base SetUp returns only from that function, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    ThemeCatalog::Register(&ThemeResources::Application());
    UiFonts::Apply(&ThemeResources::Application(), QStringLiteral("en"));
    AppSettings settings;
    settings.Theme = ThemePreference::Light;
    ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
    owner_ = qobject_cast<QQuickWindow*>(LoadText("import QtQuick\nWindow { width: 1200; height: 900 }"));
    ASSERT_NE(owner_, nullptr);
    owner_->show();
    service_ = std::make_unique<DialogService>(owner_, &Engine());
}

void DialogWindowTest::TearDown() {
    // Order matters: the dialog, then the coroutine frame, then the service that frame refers to.
    DropDialog();
    showing_.reset();
    service_.reset();
    QmlTest::TearDown();
}

void DialogWindowTest::Show(DialogWindow& dialog) {
    dialog_ = &dialog;
    shown_ = false;
    // The lambda has no captures because the closure dies with this statement; parameters live on
    // in the coroutine frame.
    showing_.emplace([](DialogService& service, QWindow* window, bool& shown) -> QCoro::Task<> {
        auto showing = service.ShowDialogAsync(window);
        co_await showing;
        shown = true;
    }(*service_, dialog.Window(), shown_));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.Window()));
    Settle();
}

void DialogWindowTest::Show(std::unique_ptr<DialogWindow> dialog) {
    owned_ = std::move(dialog);
    Show(*owned_);
}

void DialogWindowTest::DropDialog() {
    // dialog_ is cleared first so that Window() gives null, not a destroyed dialog's window.
    dialog_ = nullptr;
    owned_.reset();
}

QQuickWindow* DialogWindowTest::Window() const {
    return dialog_ ? dialog_->Window() : nullptr;
}

void DialogWindowTest::Settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    QTest::qWait(30);
}

QQuickItem* DialogWindowTest::Item(const char* name) const {
    auto* item = dialog_ ? qobject_cast<QQuickItem*>(dialog_->FindNamed(QString::fromLatin1(name))) : nullptr;
    EXPECT_NE(item, nullptr) << name;
    return item;
}

bool DialogWindowTest::Shown(const char* name) const {
    QQuickItem* item = Item(name);
    return item && item->isVisible();
}

void DialogWindowTest::Click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(dialog_->Window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    Settle();
}

void DialogWindowTest::Key(Qt::Key key) {
    QTest::keyClick(dialog_->Window(), key);
    Settle();
}

void DialogWindowTest::Type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(dialog_->Window(), *c);
    Settle();
}

bool DialogWindowTest::Closed() {
    return PumpUntil([&] { return shown_; });
}

}  // namespace vantle::testing
