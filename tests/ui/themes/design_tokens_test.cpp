// The theme dictionaries and their resolution: the token dictionary, the named themes' dictionaries, the
// accent defaults, in one table of keys resolved under each variant.
#include "ui/themes/design_tokens.h"

#include <gtest/gtest.h>

#include <QColor>
#include <optional>
#include <string>
#include <variant>

#include "ui/themes/icon_geometries.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle {
namespace {

// The resolved value as text: a colour as #AARRGGBB, a shadow list as its count, "-" for no value.
std::string Describe(const std::optional<TokenValue>& value) {
    // An absent key gives "-", so the table below can expect a missing token in the same way as a
    // value.
    if (!value) return "-";
    // A brush prints only its colour, in the same form as a plain QColor. A row in the table
    // therefore checks the colour but not which of the two types the key holds. Qt writes the hex
    // digits in lower case, hence toUpper.
    if (const auto* brush = std::get_if<SolidBrush>(&*value))
        return brush->Color.name(QColor::HexArgb).toUpper().toStdString();
    if (const auto* color = std::get_if<QColor>(&*value))
        return color->name(QColor::HexArgb).toUpper().toStdString();
    if (const auto* shadows = std::get_if<BoxShadows>(&*value)) {
        // An empty list is still a value: "no shadow" means the key was found, where "-" means it
        // was not.
        return shadows->Shadows.empty() ? "no shadow" : std::to_string(shadows->Shadows.size()) + " shadow";
    }
    // The cast drops any fraction, so 16.0 and 16.5 would both print as "16".
    if (const auto* number = std::get_if<double>(&*value)) return std::to_string(static_cast<int>(*number));
    // Thickness, CornerRadius and FontFamily values end up here. The second test reads those with
    // their own types.
    return "other";
}

// Counts pin the size of each dictionary first, then the table checks which dictionary answers for
// a key. Adding or removing a token means changing the matching count.
TEST(DesignTokensTest, DictionariesHoldTheirEntriesAndResolveInOrder) {
    const TokenDictionary& tokens = DesignTokens();
    // The icon geometries live in the root beside the fixed tokens. A new icon moves both sides of
    // this check, while any other new root token needs RootTokenCount raised.
    EXPECT_EQ(tokens.Root.Count(), RootTokenCount + IconGeometries().size());
    ASSERT_EQ(tokens.ThemeDictionaries.size(), 3u);
    EXPECT_EQ(tokens.ThemeDictionaries.at("Light").Count(), 72u);
    EXPECT_EQ(tokens.ThemeDictionaries.at("Dark").Count(), 67u);
    EXPECT_EQ(tokens.ThemeDictionaries.at("HighContrast").Count(), 63u);
    // A key held both in the root and under a variant would make its value depend on which is
    // searched first, so the two sets must stay disjoint.
    for (const auto& [variant, dictionary] : tokens.ThemeDictionaries) {
        for (const auto& [key, value] : dictionary.Entries()) {
            EXPECT_FALSE(tokens.Root.Contains(key))
                << key.toStdString() << " is in the root and in " << variant.toStdString();
        }
    }

    // A local instance keeps this test apart from the application's resources. No accent is
    // applied to it, which the accent rows below rely on.
    ThemeResources app;
    ThemeCatalog::Register(&app);
    // Midnight: the 33 palette keys and the 7 derived ones.
    ASSERT_NE(app.ThemeDictionary(ThemeCatalog::MidnightVariant()), nullptr);
    EXPECT_EQ(app.ThemeDictionary(ThemeCatalog::MidnightVariant())->Count(), 40u);
    // This matches the five catalogue variants used in the table; Light, Dark and HighContrast are
    // not counted here.
    EXPECT_EQ(app.ThemeDictionaryCount(), 5u);

    const ThemeVariant& light = ThemeVariant::Light();
    const ThemeVariant& dark = ThemeVariant::Dark();
    const ThemeVariant& highContrast = ThemeManager::HighContrast();
    struct Case {
        const char* what;
        const ThemeVariant& variant;
        const char* key;
        const char* expected;
    };
    // The rows come in groups that pin the fallback chain. Nord has its own window brush,
    // #FF242933, but no scrim, so that key falls through to Dark's #80000000; Paper and
    // SolarizedLight fall back to Light instead. HighContrast also falls back to Dark, yet Dark
    // does not fall back to Light: ComboBoxBackground gives "-" there. A missing spacing step
    // gives no value rather than a neighbouring one.
    const Case cases[] = {
        {"window under Light", light, "Vantle.WindowBrush", "#FFF3F4F7"},
        {"window under Dark", dark, "Vantle.WindowBrush", "#FF101216"},
        {"window under HighContrast", highContrast, "Vantle.WindowBrush", "#FF000000"},
        {"window under Nord", ThemeCatalog::NordVariant(), "Vantle.WindowBrush", "#FF242933"},
        {"HighContrast takes menu items from Dark", highContrast, "MenuFlyoutItemBackgroundPointerOver",
         "#FF2F343D"},
        {"HighContrast takes menu press from Dark", highContrast, "MenuFlyoutItemBackgroundPressed",
         "#FF363C46"},
        {"HighContrast takes drop-down from Dark", highContrast, "ComboBoxDropDownBackground", "#FF23272E"},
        {"HighContrast takes drop-down border from Dark", highContrast, "ComboBoxDropDownBorderBrush",
         "#FF3A414B"},
        {"combo face only under Light", light, "ComboBoxBackground", "#FFFFFFFF"},
        {"no combo face under Dark", dark, "ComboBoxBackground", "-"},
        {"no combo face under HighContrast", highContrast, "ComboBoxBorderBrushPointerOver", "-"},
        {"Light shadow", light, "Vantle.ControlShadow", "1 shadow"},
        {"HighContrast has no shadow", highContrast, "Vantle.ControlShadow", "no shadow"},
        {"Nord scrim from Dark", ThemeCatalog::NordVariant(), "Vantle.ScrimBrush", "#80000000"},
        {"Midnight tone from Dark", ThemeCatalog::MidnightVariant(), "Vantle.Tone.BlueBrush", "#FF60A5FA"},
        {"SolarizedDark scrim from Dark", ThemeCatalog::SolarizedDarkVariant(), "Vantle.ScrimBrush",
         "#80000000"},
        {"SolarizedLight scrim from Light", ThemeCatalog::SolarizedLightVariant(), "Vantle.ScrimBrush",
         "#4D0B0E13"},
        {"Paper tone from Light", ThemeCatalog::PaperVariant(), "Vantle.Tone.BlueBrush", "#FF2563EB"},
        {"Nord shadow from Dark", ThemeCatalog::NordVariant(), "Vantle.ControlShadow", "1 shadow"},
        {"Midnight hover from its border", ThemeCatalog::MidnightVariant(), "Vantle.ControlHoverBrush",
         "#FF1F2335"},
        {"Paper hover from its alternate surface", ThemeCatalog::PaperVariant(), "Vantle.ControlHoverBrush",
         "#FFF3ECDD"},
        {"Nord keeps translucent alpha", ThemeCatalog::NordVariant(), "Vantle.ChromeTranslucentBrush",
         "#80272C36"},
        {"accent default under Light", light, "Vantle.AccentBrush", "#FF2F6FEB"},
        {"accent default under HighContrast", highContrast, "Vantle.AccentBrush", "#FF2F6FEB"},
        {"accent default under Nord", ThemeCatalog::NordVariant(), "Vantle.AccentColor", "#FF2F6FEB"},
        {"subtle default under Dark", dark, "Vantle.AccentSubtleBrush", "#1F2F6FEB"},
        {"on-accent default under Paper", ThemeCatalog::PaperVariant(), "Vantle.OnAccentBrush", "#FFFFFFFF"},
        {"spacing step 4", light, "Vantle.Space4", "16"},
        {"no spacing step 5", light, "Vantle.Space5", "-"},
        {"no spacing step 7", dark, "Vantle.Space7", "-"},
        {"accent shades need ApplyAccent", light, "SystemAccentColorDark1", "-"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's text names the one that
    // failed.
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(app.Resolve(QString::fromLatin1(c.key), c.variant)), c.expected) << c.what;
    }
}

// std::get throws when the stored type differs, so each line checks the type as well as the value.
// The keys must exist, because the result of Find is dereferenced unchecked.
TEST(DesignTokensTest, RootValuesKeepTheirTypes) {
    const ResourceDictionary& root = DesignTokens().Root;
    EXPECT_EQ(std::get<Thickness>(*root.Find("Vantle.PagePadding")), (Thickness{28, 22, 28, 22}));
    EXPECT_EQ(std::get<CornerRadius>(*root.Find("OverlayCornerRadius")), (CornerRadius{10, 10, 10, 10}));
    // Only the preferred family is pinned; the fallbacks after it may change freely.
    EXPECT_EQ(std::get<FontFamily>(*root.Find("Vantle.MonoFont")).Families().first(), "Cascadia Code");
    EXPECT_EQ(std::get<FontFamily>(*root.Find("Vantle.UiFont")).Families().first(), "Inter");
    const BoxShadows shadow =
        std::get<BoxShadows>(*DesignTokens().ThemeDictionaries.at("Light").Find("Vantle.ControlShadow"));
    // This must stop the test on failure, since the next line indexes the first shadow.
    ASSERT_EQ(shadow.Shadows.size(), 1u);
    // fromRgba keeps the alpha in the top byte, here 0x14, or 20 of 255. Building the QColor
    // straight from the number would make it opaque and the comparison would fail.
    EXPECT_EQ(shadow.Shadows[0], (BoxShadow{0, 1, 2, 0, QColor::fromRgba(0x1414171C)}));
}

}  // namespace
}  // namespace vantle
