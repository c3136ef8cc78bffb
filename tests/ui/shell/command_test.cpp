#include "ui/shell/command.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QSignalSpy>
#include <QTimer>

#include "common/errors.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"

namespace vantle {
namespace {

TEST(AsyncCommandTest, RefusesToStartAgainWhileRunningAndHandsFailuresToTheSafetyNet) {
    std::string caught;
    SetUiFailureHandler([&](const std::exception& failure) { caught = failure.what(); });
    bool release = false;
    int starts = 0;
    bool fail = false;
    AsyncCommand command([&](QVariant) -> QCoro::Task<> {
        ++starts;
        while (!release) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(1);
            co_await timer;
        }
        if (fail) throw InvalidOperationException("The report could not be written.");
    });
    QSignalSpy running(&command, &AsyncCommand::runningChanged);
    command.execute();
    EXPECT_TRUE(command.IsRunning());
    EXPECT_FALSE(command.Enabled());
    command.execute();
    EXPECT_EQ(starts, 1);
    release = true;
    ASSERT_TRUE(testing::PumpUntil([&] { return !command.IsRunning(); }));
    EXPECT_EQ(running.count(), 2);
    EXPECT_TRUE(command.Enabled());

    fail = true;
    command.execute();
    ASSERT_TRUE(testing::PumpUntil([&] { return !caught.empty(); }));
    EXPECT_EQ(caught, "The report could not be written.");
    EXPECT_FALSE(command.IsRunning());
    SetUiFailureHandler({});
}

TEST(IconLookupTest, OnlyVectorIconKeysGiveAGeometry) {
    ASSERT_NE(FindIcon(QStringLiteral("Icon.Home")), nullptr);
    EXPECT_EQ(FindIcon(QStringLiteral("Icon.Home")), FindIcon(QStringLiteral("Icon.Home")))
        << "shared per key";
    EXPECT_EQ(FindIcon(QStringLiteral("Vantle.AccentBrush")), nullptr);  // a colour
    EXPECT_EQ(FindIcon(QStringLiteral("shell.workspace")), nullptr);     // a text
    EXPECT_EQ(FindIcon(QStringLiteral("Icon.NoSuchIcon")), nullptr);
    EXPECT_EQ(FindIcon(QString()), nullptr);
}

}  // namespace
}  // namespace vantle
