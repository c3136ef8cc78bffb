// Theme, accent and font changes reach open windows live, through Theme.tokens and Theme.uiFont.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QQuickItem>

#include "core/settings/app_settings.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"

namespace vantle {
namespace {

// Loads small QML windows, then changes theme, accent and fonts from C++ and checks that the items
// already created show the new values. The tests find items by objectName and keep the pointers
// across changes, so an update has to arrive through the bindings. They all work on the object
// ThemeResources::Application() returns, which is why SetUp applies the English fonts and the
// Light theme again before each test.
const QString ProductAccent = QStringLiteral("#D63B3B");

class LiveThemeTest : public testing::QmlTest {
protected:
    void SetUp() override {
        QmlTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to check and
        // stop by itself.
        if (IsSkipped()) return;
        // The host's start-up order: named themes, the interface font, then the stored appearance.
        ThemeCatalog::Register(&App());
        UiFonts::Apply(&App(), QStringLiteral("en"));
        ApplyTheme(ThemePreference::Light);
    }

    static ThemeResources& App() { return ThemeResources::Application(); }

    static void ApplyTheme(ThemePreference theme, std::string accent = {}) {
        // Fresh settings on each call, so an accent given once is not carried into the next call;
        // an empty one means no user accent.
        AppSettings settings;
        settings.Theme = theme;
        settings.AccentColor = std::move(accent);
        ThemeManager::ApplyAppearance(&App(), &settings, ProductAccent);
    }

    QQuickItem* Item(QObject* root, const char* name) {
        auto* item = root->findChild<QQuickItem*>(QString::fromLatin1(name));
        // Only records the failure and still returns null, so callers assert on the pointer before
        // using it.
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
};

// Two squares of 60 by 60 side by side: pixel (30, 30) is the centre of the window colour and (90,
// 30) the centre of the accent.
constexpr char TokenWindow[] = R"(
import QtQuick
import QtQuick.Controls
import Vantle.Theme
ApplicationWindow {
    width: 120; height: 60
    font: Theme.uiFont
    Rectangle {
        objectName: "window"
        x: 0; y: 0; width: 60; height: 60
        color: Theme.tokens["Vantle.WindowBrush"]
    }
    Rectangle {
        objectName: "accent"
        x: 60; y: 0; width: 60; height: 60
        color: Theme.tokens["Vantle.AccentBrush"]
    }
}
)";

TEST_F(LiveThemeTest, WindowColourFollowsTheThemeWithoutAReload) {
    QObject* window = LoadText(TokenWindow);
    ASSERT_NE(window, nullptr);
    QQuickItem* surface = Item(window, "window");
    ASSERT_NE(surface, nullptr);

    struct Step {
        ThemePreference theme;
        QRgb expected;
    };
    for (const Step& step :
         {Step{ThemePreference::Light, 0xFFF3F4F7}, Step{ThemePreference::Dark, 0xFF101216},
          Step{ThemePreference::Nord, 0xFF242933}, Step{ThemePreference::HighContrast, 0xFF000000}}) {
        ApplyTheme(step.theme);
        SCOPED_TRACE(static_cast<int>(step.theme));
        EXPECT_EQ(surface->property("color").value<QColor>().rgba(), step.expected);
        // The property shows that the binding ran, the grabbed pixel that the scene was drawn with
        // it.
        EXPECT_EQ(Grab(window).pixel(30, 30), step.expected);
    }
    // The same item all along: nothing was rebuilt.
    EXPECT_EQ(Item(window, "window"), surface);
}

TEST_F(LiveThemeTest, AnAccentChangeRecoloursAccentBoundItems) {
    QObject* window = LoadText(TokenWindow);
    ASSERT_NE(window, nullptr);
    QQuickItem* accent = Item(window, "accent");
    ASSERT_NE(accent, nullptr);
    EXPECT_EQ(accent->property("color").value<QColor>().rgba(), 0xFFD63B3B);  // Light: the product's accent

    ApplyTheme(ThemePreference::Light, "#2DA44E");
    EXPECT_EQ(accent->property("color").value<QColor>().rgba(), 0xFF2DA44E);
    EXPECT_EQ(Grab(window).pixel(90, 30), 0xFF2DA44Eu);

    ApplyTheme(ThemePreference::Nord);  // no user accent: Nord's own
    EXPECT_EQ(accent->property("color").value<QColor>().rgba(), 0xFF5E81AC);

    // Text that is no colour leaves the accent in force, here Nord's, rather than clearing it or
    // going back to the product's.
    ThemeManager::ApplyAccent(&App(), QStringLiteral("not a colour"));
    EXPECT_EQ(accent->property("color").value<QColor>().rgba(), 0xFF5E81AC);
}

// "large" sets only its pixel size and takes the rest from the window's font, while "mono" binds a
// whole font of its own.
constexpr char FontWindow[] = R"(
import QtQuick
import QtQuick.Controls
import Vantle.Theme
ApplicationWindow {
    width: 200; height: 60
    font: Theme.uiFont
    Label { objectName: "plain"; text: "Plain" }
    Label { objectName: "large"; y: 20; text: "Large"; font.pixelSize: 20 }
    Label { objectName: "mono"; y: 40; text: "{ }"; font: Theme.monoFont }
}
)";

TEST_F(LiveThemeTest, LabelsTakeTheLanguagesFontStackLiveAndKeepTheirOwnSize) {
    QObject* window = LoadText(FontWindow);
    ASSERT_NE(window, nullptr);
    QQuickItem* plain = Item(window, "plain");
    QQuickItem* large = Item(window, "large");
    ASSERT_TRUE(plain && large);

    UiFonts::Apply(&App(), QStringLiteral("ja-JP"));
    for (QQuickItem* label : {plain, large}) {
        const QStringList families = label->property("font").value<QFont>().families();
        // Guards the two index accesses below.
        ASSERT_GE(families.size(), 2);
        EXPECT_EQ(families[0], "Inter");
        EXPECT_EQ(families[1], "Yu Gothic UI");
    }
    EXPECT_EQ(large->property("font").value<QFont>().pixelSize(), 20);
    EXPECT_EQ(plain->property("font").value<QFont>().pixelSize(), 13);
    // fontconfig resolves the stacks to Debian's faces.
    EXPECT_EQ(QFontInfo(plain->property("font").value<QFont>()).family(), "Inter");
    QQuickItem* mono = Item(window, "mono");
    ASSERT_NE(mono, nullptr);
    // QFontInfo names the face really matched, whereas QFont repeats the request, so this depends
    // on the fonts installed.
    EXPECT_EQ(QFontInfo(mono->property("font").value<QFont>()).family(), "DejaVu Sans Mono");

    UiFonts::Apply(&App(), QStringLiteral("de"));
    const QStringList german = large->property("font").value<QFont>().families();
    // Comparing the whole list also proves that the Japanese family is gone after the switch.
    EXPECT_EQ(german, (QStringList{"Inter", "Segoe UI Variable Text", "Segoe UI", "SF Pro Text", "Ubuntu",
                                   "sans-serif"}));
    EXPECT_EQ(large->property("font").value<QFont>().pixelSize(), 20);
}

}  // namespace
}  // namespace vantle
