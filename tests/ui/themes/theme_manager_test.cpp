// The accent: its shades (rows worked by hand), its resources, and which accent a set of settings selects.
#include "ui/themes/theme_manager.h"

#include <gtest/gtest.h>

#include <QColor>
#include <optional>
#include <string>
#include <variant>

#include "common/errors.h"
#include "ui/support/qt_print.h"
#include "ui/themes/resource_dictionary.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_resources.h"

namespace vantle {
namespace {

// Resolves a key through the application's resources and accepts a brush or a bare colour, as the
// accent is stored in both forms. A missing key or a value of another type gives 0.
QRgb ColorOf(const ThemeResources& app, const char* key) {
    const std::optional<TokenValue> value = app.Resolve(QString::fromLatin1(key));
    if (!value) return 0;
    if (const auto* brush = std::get_if<SolidBrush>(&*value)) return brush->Color.rgba();
    if (const auto* color = std::get_if<QColor>(&*value)) return color->rgba();
    return 0;
}

TEST(ThemeManagerTest, ShadeRows) {
    struct Row {
        int channel;
        double amount;
        int expected;
    };
    // Lighter: amount * (255 - c) + c; darker: (amount + 1) * c; then to the nearest whole number, a half to
    // the even neighbour.
    for (const Row& row : {Row{0, 0.30, 76},      // 76.5: the even neighbour
                           Row{5, 0.45, 118},     // 0.45 * 250 + 5 = 117.5: the even neighbour
                           Row{45, -0.30, 31},    // 0.7 * 45 = 31.499999999999996 in doubles
                           Row{200, 0.15, 208},   // 0.15 * 55 + 200 = 208.25
                           Row{128, 0.30, 166},   // 0.3 * 127 + 128 = 166.1
                           Row{255, -0.15, 217},  // 0.85 * 255 = 216.75
                           Row{101, -0.45, 56},   // 0.55 * 101 = 55.55
                           Row{255, 0.45, 255}, Row{0, -0.45, 0}, Row{0, 0.15, 38}}) {
        // The order of the arithmetic matters. Written as c + amount * c, the row for 45 would
        // give 45 - 13.5 = 31.5 and round to 32, where the form above gives 31. The rows for 255
        // and 0 show that the formula stays within 0 to 255 at the ends.
        EXPECT_EQ(ThemeManager::Mix(row.channel, row.amount), row.expected)
            << row.channel << " by " << row.amount;
    }
    // The accent's channels are 47, 111 and 235. Darkened by 0.15 they become 39.95, 94.35 and
    // 199.75, which round to 40, 94 and 200, or 28, 5E and C8 in hex.
    const QColor accent = QColor::fromRgba(0xFF2F6FEB);
    EXPECT_EQ(ThemeManager::Shade(accent, -0.15).rgba(), 0xFF285EC8);
    EXPECT_EQ(ThemeManager::Shade(accent, -0.30).rgba(), 0xFF214EA4);
    EXPECT_EQ(ThemeManager::Shade(accent, -0.45).rgba(), 0xFF1A3D81);
    EXPECT_EQ(ThemeManager::Shade(accent, 0.15).rgba(), 0xFF4E85EE);
    EXPECT_EQ(ThemeManager::Shade(accent, 0.30).rgba(), 0xFF6D9AF1);
    EXPECT_EQ(ThemeManager::Shade(accent, 0.45).rgba(), 0xFF8DB0F4);
    // A shade changes the colour channels and carries the alpha over.
    EXPECT_EQ(ThemeManager::Shade(QColor::fromRgba(0x80FF0000), 0.30).alpha(), 0x80);
}

TEST(ThemeManagerTest, ApplyAccentWritesTheAccentResources) {
    // The test uses its own resources and not the application's, so nothing it writes reaches
    // other tests.
    ThemeResources app;
    ThemeManager::ApplyAccent(&app, QStringLiteral("#2F6FEB"));
    EXPECT_EQ(ColorOf(app, "SystemAccentColor"), 0xFF2F6FEBu);
    EXPECT_EQ(ColorOf(app, "SystemAccentColorDark1"), 0xFF285EC8u);
    EXPECT_EQ(ColorOf(app, "SystemAccentColorDark3"), 0xFF1A3D81u);
    EXPECT_EQ(ColorOf(app, "SystemAccentColorLight1"), 0xFF4E85EEu);
    EXPECT_EQ(ColorOf(app, "SystemAccentColorLight3"), 0xFF8DB0F4u);
    EXPECT_EQ(ColorOf(app, "Vantle.AccentColor"), 0xFF2F6FEBu);
    EXPECT_EQ(ColorOf(app, "Vantle.AccentBrush"), 0xFF2F6FEBu);
    // These four keys share one value: the accent's colour with the alpha 0x24, which is 36 of 255
    // or about 14 percent.
    for (const char* key :
         {"Vantle.AccentSubtleBrush", "TreeViewItemBackgroundSelected",
          "TreeViewItemBackgroundSelectedPointerOver", "TreeViewItemBackgroundSelectedPressed"}) {
        EXPECT_EQ(ColorOf(app, key), 0x242F6FEBu) << key;
    }
    EXPECT_EQ(ColorOf(app, "Vantle.OnAccentBrush"), 0xFFFFFFFFu);  // luminance about 0.417

    ThemeManager::ApplyAccent(&app, QStringLiteral("#FFFF00"));
    EXPECT_EQ(ColorOf(app, "Vantle.OnAccentBrush"), 0xFF14171Cu);  // about 0.928
    // Red and green are already at 255 and stay there, so the three light shades differ in blue
    // alone: 38.25, 76.5 and 114.75 become 38, 76 and 115.
    EXPECT_EQ(ColorOf(app, "SystemAccentColorLight1"), 0xFFFFFF26u);
    EXPECT_EQ(ColorOf(app, "SystemAccentColorLight2"), 0xFFFFFF4Cu);
    EXPECT_EQ(ColorOf(app, "SystemAccentColorLight3"), 0xFFFFFF73u);

    // Alpha given directly stays in the accent and its shades; the subtle brush has its own alpha.
    ThemeManager::ApplyAccent(&app, QStringLiteral("#80FF0000"));
    // Eight digits are read with the alpha first, so 80 is the alpha and FF the red channel.
    EXPECT_EQ(ColorOf(app, "SystemAccentColor"), 0x80FF0000u);
    EXPECT_EQ(ColorOf(app, "SystemAccentColorDark2"), 0x80B20000u);  // 178.5: the even neighbour
    EXPECT_EQ(ColorOf(app, "Vantle.AccentBrush"), 0x80FF0000u);
    EXPECT_EQ(ColorOf(app, "Vantle.AccentSubtleBrush"), 0x24FF0000u);
    EXPECT_EQ(ColorOf(app, "Vantle.OnAccentBrush"), 0xFFFFFFFFu);

    // Nothing that does not parse changes anything.
    for (const std::optional<QString>& bad :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>("#12345"),
          std::optional<QString>("accent"), std::optional<QString>("#GGGGGG")}) {
        // The list covers no value, a null string, five digits, a word and six characters that are
        // not hex digits. The check relies on the accent set just before: its brush must still be
        // there after each attempt, and the call must not throw.
        EXPECT_NO_THROW(ThemeManager::ApplyAccent(&app, bad));
        EXPECT_EQ(ColorOf(app, "Vantle.AccentBrush"), 0x80FF0000u);
    }
}

TEST(ThemeManagerTest, OnAccentTextTurnsDarkOnlyAboveSixTenths) {
    // Grey 153 gives a luminance of exactly 0.6 in doubles: still white.
    EXPECT_EQ(ThemeManager::OnAccentColor(QColor(153, 153, 153)).rgba(), 0xFFFFFFFFu);
    // The luminance of a grey is its level divided by 255, as the channel weights add up to one.
    // Level 153 gives 0.6 and 154 gives about 0.604, so these two neighbours pin down both the
    // limit and the strict comparison.
    EXPECT_EQ(ThemeManager::OnAccentColor(QColor(154, 154, 154)).rgba(), 0xFF14171Cu);
    EXPECT_EQ(ThemeManager::OnAccentColor(QColor::fromRgba(0x00FFFF00)).rgba(),
              0xFF14171Cu);  // alpha plays no part
}

TEST(ThemeManagerTest, EffectiveAccentPrefersTheUsersThenTheThemesThenTheProducts) {
    struct Case {
        ThemePreference theme;
        const char* accent;
        std::optional<QString> fallback;
        std::optional<QString> expected;
    };
    // A user's accent counts when it is a hash sign and six hex digits, and it is returned in the
    // spelling given. "red", the three-digit form and the eight-digit form are passed over,
    // although ApplyAccent itself accepts eight digits. The theme's accent comes next and then the
    // fallback, which may be empty. Theme 42 is out of range and behaves like System, which has no
    // accent.
    const std::optional<QString> product = QStringLiteral("#D63B3B");
    const Case cases[] = {
        {ThemePreference::Nord, "", product, QStringLiteral("#5E81AC")},
        {ThemePreference::Light, "", product, product},
        {ThemePreference::Paper, "#CF222E", product, QStringLiteral("#CF222E")},
        {ThemePreference::Light, "#cf222e", product, QStringLiteral("#cf222e")},
        {ThemePreference::Midnight, "red", product, QStringLiteral("#8B7CF6")},
        {ThemePreference::Dark, "#FFF", product, product},
        {ThemePreference::Dark, "#FF2F6FEB", product, product},
        {ThemePreference::System, "", std::nullopt, std::nullopt},
        {static_cast<ThemePreference>(42), "", product, product},
    };
    for (const Case& c : cases) {
        AppSettings settings;
        settings.Theme = c.theme;
        settings.AccentColor = c.accent;
        EXPECT_EQ(ThemeManager::EffectiveAccent(&settings, c.fallback), c.expected)
            << static_cast<int>(c.theme) << " " << c.accent;
    }
}

TEST(ThemeManagerTest, ApplyRequestsTheThemesVariant) {
    ThemeResources app;
    struct Case {
        ThemePreference theme;
        const char* requested;
    };
    for (const Case& c :
         {Case{ThemePreference::Dark, "Dark"}, Case{ThemePreference::HighContrast, "HighContrast"},
          Case{ThemePreference::SolarizedLight, "SolarizedLight"},
          Case{static_cast<ThemePreference>(9), "Default"}, Case{ThemePreference::Light, "Light"},
          Case{ThemePreference::System, "Default"}}) {
        // The same resources are used for the whole list, so each request must replace the one
        // before. System has to stay the last case, because the checks after the loop depend on
        // the "Default" it leaves behind.
        ThemeManager::Apply(&app, c.theme);
        EXPECT_EQ(app.RequestedThemeVariant().Key(), c.requested);
    }
    // System stands for the desktop's preference: light unless it says dark.
    EXPECT_EQ(app.ActualThemeVariant().Key(), "Light");
    // Apply is not called again: while "Default" is requested, the actual variant has to follow
    // the platform's preference by itself.
    app.SetPlatformPrefersDark(true);
    EXPECT_EQ(app.ActualThemeVariant().Key(), "Dark");
    EXPECT_EQ(ThemeManager::HighContrast().InheritVariant()->Key(), "Dark");
}

TEST(ThemeManagerTest, MissingArgumentsAreNamed) {
    ThemeResources app;
    AppSettings settings;
    // Runs a call and returns the parameter named by the exception. The text for a call that does
    // not throw matches no parameter name, so the comparison fails visibly. Exceptions of other
    // types pass through and fail the test.
    const auto paramOf = [](const auto& call) {
        try {
            call();
        } catch (const ArgumentNullException& e) {
            return e.ParamName();
        }
        return std::string("no failure");
    };
    EXPECT_EQ(paramOf([] { ThemeManager::Apply(nullptr, ThemePreference::Dark); }), "app");
    EXPECT_EQ(paramOf([] { ThemeManager::ApplyAccent(nullptr, QStringLiteral("#2F6FEB")); }), "app");
    EXPECT_EQ(paramOf([] { ThemeManager::EffectiveAccent(nullptr, std::nullopt); }), "settings");
    // One argument is null in each of these two calls, so the reported name shows which one was
    // checked.
    EXPECT_EQ(paramOf([&] { ThemeManager::ApplyAppearance(&app, nullptr, std::nullopt); }), "settings");
    EXPECT_EQ(paramOf([&] { ThemeManager::ApplyAppearance(nullptr, &settings, std::nullopt); }), "app");
    EXPECT_EQ(paramOf([] { ThemeCatalog::Register(nullptr); }), "app");
    // The resources were handed to ApplyAppearance together with null settings. They must still
    // hold neither a requested variant nor an accent, so arguments have to be checked before
    // anything is written.
    EXPECT_EQ(app.RequestedThemeVariant().Key(), "Default");
    EXPECT_EQ(app.Entry(QStringLiteral("SystemAccentColor")), nullptr);
}

}  // namespace
}  // namespace vantle
