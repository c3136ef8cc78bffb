// Theme System follows the desktop's colour scheme from the XDG desktop portal. Each test runs again in a
// session bus of its own (dbus-run-session), where a fake portal runs as a process of its own, as the real
// one does; so tests never share a bus.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QQuickItem>
#include <QSignalSpy>
#include <filesystem>
#include <optional>
#include <string>

#include "common/process.h"
#include "core/settings/app_settings.h"
#include "support/run_tool.h"
#include "ui/support/qml_test.h"
#include "ui/themes/desktop_appearance.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle {
namespace {

constexpr char InnerRun[] = "FOLVARY_TEST_OWN_SESSION_BUS";
constexpr int WaitMs = 10000;

std::filesystem::path Self() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

// In the outer run: runs the current test again under dbus-run-session and checks that it passed there;
// returns false. In that inner run: returns true, and the test goes on.
bool InOwnSessionBus() {
    if (qEnvironmentVariableIsSet(InnerRun)) return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const vantle::testing::ToolResult result = vantle::testing::RunTool(
        {"dbus-run-session", "--", Self().string(), "--gtest_filter=" + name}, {{InnerRun, "1"}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test."), std::string::npos) << result.output;
    return false;
}

// The fake portal (tests/helpers/fake_portal_helper) on the session bus.
class FakePortal {
public:
    FakePortal(const std::string& kind, const std::string& value)
        : child_(ChildProcess::Start(
              {.arguments = {(Self().parent_path() / "fake_portal_helper").string(), kind, value}})) {}

    // Waits for the helper's next line, running the event loop meanwhile; nullopt after the time-out.
    std::optional<std::string> NextLine() {
        const QDeadlineTimer deadline(WaitMs);
        while (!deadline.hasExpired()) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            pollfd fd{child_.OutputDescriptor(), POLLIN, 0};
            if (::poll(&fd, 1, 10) > 0) {
                char chunk[256];
                const ssize_t n = ::read(child_.OutputDescriptor(), chunk, sizeof chunk);
                if (n <= 0) return std::nullopt;
                buffer_.append(chunk, static_cast<std::size_t>(n));
            }
        }
        return std::nullopt;
    }

    bool WaitFor(const std::string& line) {
        for (std::optional<std::string> next = NextLine(); next; next = NextLine()) {
            if (*next == line) return true;
        }
        return false;
    }

    // The desktop announces a change ("u:1", or "other u:0" for another key).
    void Announce(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(child_.InputDescriptor(), text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
    }

private:
    ChildProcess child_;
    std::string buffer_;
};

bool WaitForFirstReading(DesktopAppearance& appearance) {
    QSignalSpy finished(&appearance, &DesktopAppearance::initialReadFinished);
    return finished.wait(WaitMs);
}

class DesktopPortalTest : public testing::QmlTest {};

constexpr char WindowBrushWindow[] = R"(
import QtQuick
import QtQuick.Controls
import Vantle.Theme
ApplicationWindow {
    width: 40; height: 40
    Rectangle { objectName: "surface"; anchors.fill: parent; color: Theme.tokens["Vantle.WindowBrush"] }
}
)";

QRgb SurfaceColor(QObject* window) {
    return window->findChild<QQuickItem*>(QStringLiteral("surface"))
        ->property("color")
        .value<QColor>()
        .rgba();
}

TEST_F(DesktopPortalTest, SystemThemeFollowsThePortalAtRunTime) {
    if (!InOwnSessionBus()) return;
    FakePortal portal("current", "u:1");
    ASSERT_TRUE(portal.WaitFor("ready"));

    ThemeResources& app = ThemeResources::Application();  // starts reading the portal
    QSignalSpy themeChanged(&app, &ThemeResources::themeChanged);
    ThemeCatalog::Register(&app);
    AppSettings settings;  // theme System
    ThemeManager::ApplyAppearance(&app, &settings, QStringLiteral("#D63B3B"));
    QObject* window = LoadText(WindowBrushWindow);
    ASSERT_NE(window, nullptr);

    const auto waitUntilDark = [&](bool dark) {
        while (app.PlatformPrefersDark() != dark) {
            if (!themeChanged.wait(WaitMs)) return false;
        }
        return true;
    };
    ASSERT_TRUE(waitUntilDark(true));
    EXPECT_EQ(app.ActualThemeVariant().Key(), "Dark");
    EXPECT_EQ(SurfaceColor(window), 0xFF101216u);

    portal.Announce("u:2");
    ASSERT_TRUE(waitUntilDark(false));
    EXPECT_EQ(SurfaceColor(window), 0xFFF3F4F7u);

    portal.Announce("u:1");
    ASSERT_TRUE(waitUntilDark(true));
    EXPECT_EQ(SurfaceColor(window), 0xFF101216u);

    // A chosen theme does not follow the desktop; back on System the desktop's dark applies at once.
    settings.Theme = ThemePreference::Light;
    ThemeManager::ApplyAppearance(&app, &settings, std::nullopt);
    EXPECT_TRUE(app.PlatformPrefersDark());
    EXPECT_EQ(SurfaceColor(window), 0xFFF3F4F7u);
    settings.Theme = ThemePreference::System;
    ThemeManager::ApplyAppearance(&app, &settings, std::nullopt);
    EXPECT_EQ(SurfaceColor(window), 0xFF101216u);
}

TEST_F(DesktopPortalTest, WithoutAPortalSystemIsLightAndNothingFails) {
    if (!InOwnSessionBus()) return;
    ThemeResources& app = ThemeResources::Application();
    AppSettings settings;
    ThemeManager::ApplyAppearance(&app, &settings, std::nullopt);
    QObject* window = LoadText(WindowBrushWindow);
    ASSERT_NE(window, nullptr);

    // Asked after the application's reading on the same connection, so answered after it.
    DesktopAppearance probe(QDBusConnection::sessionBus());
    ASSERT_TRUE(WaitForFirstReading(probe));
    EXPECT_FALSE(probe.PrefersDark());
    EXPECT_EQ(app.ActualThemeVariant().Key(), "Light");
    EXPECT_EQ(SurfaceColor(window), 0xFFF3F4F7u);
}

TEST_F(DesktopPortalTest, AnOldPortalIsReadThroughReadWithNestedVariants) {
    if (!InOwnSessionBus()) return;
    FakePortal portal("old", "u:1");
    ASSERT_TRUE(portal.WaitFor("ready"));
    DesktopAppearance appearance(QDBusConnection::sessionBus());
    ASSERT_TRUE(WaitForFirstReading(appearance));
    EXPECT_TRUE(appearance.PrefersDark());
}

TEST_F(DesktopPortalTest, OddAnswersMeanLight) {
    if (!InOwnSessionBus()) return;
    struct Case {
        const char* what;
        const char* value;
        bool dark;
    };
    const Case cases[] = {
        {"prefer dark", "u:1", true},    {"prefer dark as a signed number", "i:1", true},
        {"no preference", "u:0", false}, {"prefer light", "u:2", false},
        {"unknown value", "u:7", false}, {"a text", "s:1", false},
        {"a boolean", "b:true", false},  {"a wide number", "t:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePortal portal("current", c.value);
        ASSERT_TRUE(portal.WaitFor("ready"));
        DesktopAppearance appearance(QDBusConnection::sessionBus());
        ASSERT_TRUE(WaitForFirstReading(appearance));
        EXPECT_EQ(appearance.PrefersDark(), c.dark);
    }

    // After dark: a change of another key is not the colour scheme, and a value of the wrong type means
    // light.
    FakePortal portal("current", "u:1");
    ASSERT_TRUE(portal.WaitFor("ready"));
    DesktopAppearance appearance(QDBusConnection::sessionBus());
    ASSERT_TRUE(WaitForFirstReading(appearance));
    ASSERT_TRUE(appearance.PrefersDark());
    QSignalSpy changed(&appearance, &DesktopAppearance::prefersDarkChanged);
    portal.Announce("other u:0");
    portal.Announce("s:dark");
    ASSERT_TRUE(changed.wait(WaitMs));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(appearance.PrefersDark());
}

TEST_F(DesktopPortalTest, APortalThatNeverAnswersLeavesLight) {
    if (!InOwnSessionBus()) return;
    FakePortal portal("silent", "u:1");
    ASSERT_TRUE(portal.WaitFor("ready"));
    DesktopAppearance appearance(QDBusConnection::sessionBus());
    ASSERT_TRUE(portal.WaitFor("asked"));
    EXPECT_FALSE(appearance.PrefersDark());
}

}  // namespace
}  // namespace vantle
