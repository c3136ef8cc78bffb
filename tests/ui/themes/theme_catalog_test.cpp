// The theme catalog: lookups, the named themes' dictionaries and the derived control brushes.
#include "ui/themes/theme_catalog.h"

#include <gtest/gtest.h>

#include <variant>

#include "ui/support/qt_print.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle {
namespace {

// Returns the brush as 0xAARRGGBB, or 0 for a missing key. That equals a fully transparent black
// brush, so absence is tested with Contains instead. A value of another type makes std::get throw,
// which fails the test.
QRgb BrushIn(const ResourceDictionary& dictionary, const char* key) {
    const TokenValue* value = dictionary.Find(QString::fromLatin1(key));
    return value ? std::get<SolidBrush>(*value).Color.rgba() : 0;
}

TEST(ThemeCatalogTest, LookupsFindDefinitionsByIdAndNamedVariant) {
    const auto& all = ThemeCatalog::All();
    ASSERT_EQ(all.size(), 9u);
    // The entries must stand in the order of their enum values, so that an id is also an index.
    // Inserting a theme in the middle of one list and not the other breaks this.
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(all[i].Id), i);

    const VantleThemeDefinition& paper = ThemeCatalog::Get(ThemePreference::Paper);
    EXPECT_EQ(paper.Accent, QStringLiteral("#9C5414"));
    EXPECT_FALSE(paper.IsDark);
    EXPECT_TRUE(paper.IsNamed());
    // Nine entries make 0 to 8 the valid ids. A value just past either end falls back to System
    // instead of reading outside the list.
    EXPECT_EQ(ThemeCatalog::Get(static_cast<ThemePreference>(9)).Id, ThemePreference::System);
    EXPECT_EQ(ThemeCatalog::Get(static_cast<ThemePreference>(-1)).Id, ThemePreference::System);

    // Addresses are compared, so the lookup has to return the catalog's own entry and not a copy.
    EXPECT_EQ(ThemeCatalog::ForVariant(&ThemeCatalog::NordVariant()),
              &ThemeCatalog::Get(ThemePreference::Nord));
    // This is a separate variant object with the same key, so a match shows that variants are
    // found by key and not by identity.
    const ThemeVariant sameKey(QStringLiteral("Midnight"));
    EXPECT_EQ(ThemeCatalog::ForVariant(&sameKey), &ThemeCatalog::Get(ThemePreference::Midnight));
    EXPECT_EQ(ThemeCatalog::ForVariant(&ThemeVariant::Dark()), nullptr);
    EXPECT_EQ(ThemeCatalog::ForVariant(&ThemeManager::HighContrast()), nullptr);
    EXPECT_EQ(ThemeCatalog::ForVariant(nullptr), nullptr);

    // Being named, having an accent and having a palette of 33 colours must go together. The
    // conditional keeps the colour count from being read for themes without a palette of their
    // own.
    for (const VantleThemeDefinition& definition : all) {
        EXPECT_EQ(definition.IsNamed(), definition.Accent.has_value()) << definition.ToString().toStdString();
        EXPECT_EQ(definition.IsNamed() ? definition.Colors->Count() : 0u, definition.IsNamed() ? 33u : 0u);
        EXPECT_EQ(definition.Colors == ThemeCatalog::None(), !definition.IsNamed());
    }
    EXPECT_EQ(ThemeCatalog::AccentPresets().size(), 10u);
    EXPECT_EQ(ThemeCatalog::AccentPresets()[0], all[0].Preview.Accent);
    EXPECT_EQ(ThemeCatalog::AccentPresets()[8], ThemeCatalog::Get(ThemePreference::Nord).Accent);

    // Value equality: a copy equals, another palette object does not.
    VantleThemeDefinition copy = paper;
    EXPECT_EQ(copy, paper);
    EXPECT_EQ(qHash(copy), qHash(paper));
    EXPECT_NE(ThemeCatalog::Get(ThemePreference::Nord), ThemeCatalog::Get(ThemePreference::SolarizedDark));
    // The new palette holds the same entries, so nothing but the identity of the object differs
    // from the original.
    copy.Colors = std::make_shared<const ThemePalette>(paper.Colors->Entries());
    EXPECT_NE(copy, paper);
}

TEST(ThemeCatalogTest, RegisterDerivesControlBrushesAndReplacesOnASecondCall) {
    ThemeResources app;
    ThemeCatalog::Register(&app);
    ThemeCatalog::Register(&app);
    // Four of the nine definitions are not named, which leaves five dictionaries. A second call
    // that added instead of replacing would give more.
    EXPECT_EQ(app.ThemeDictionaryCount(), 5u);

    for (const VantleThemeDefinition& definition : ThemeCatalog::All()) {
        if (!definition.IsNamed()) continue;
        const ResourceDictionary* dictionary = app.ThemeDictionary(definition.Variant);
        ASSERT_NE(dictionary, nullptr);
        // The count is the palette's 33 colours plus 7 derived brushes.
        EXPECT_EQ(dictionary->Count(), 40u) << definition.NameKey.toStdString();
    }
    const ResourceDictionary& nord = *app.ThemeDictionary(ThemeCatalog::NordVariant());
    EXPECT_EQ(BrushIn(nord, "Vantle.ControlBrush"), 0xFF3B4252u);
    EXPECT_EQ(BrushIn(nord, "Vantle.ControlPressedBrush"), 0xFF4C566Au);
    EXPECT_EQ(BrushIn(nord, "MenuFlyoutItemBackgroundPointerOver"), 0xFF3F4757u);
    const ResourceDictionary& solarizedLight = *app.ThemeDictionary(ThemeCatalog::SolarizedLightVariant());
    EXPECT_EQ(BrushIn(solarizedLight, "Vantle.MenuBrush"), 0xFFFFFBF0u);
    EXPECT_EQ(BrushIn(solarizedLight, "ComboBoxDropDownBackground"), 0xFFFFFBF0u);
    // The alpha of 0x0D is about 5 percent, so this also checks that translucent palette entries
    // keep their alpha.
    EXPECT_EQ(BrushIn(solarizedLight, "Vantle.HoverBrush"), 0x0D073642u);
}

TEST(ThemeCatalogTest, APalettesOwnValueStandsAndAMissingSourceDerivesNothing) {
    // This is a copy, so giving it another palette leaves the catalog's Nord entry as it was.
    VantleThemeDefinition custom = ThemeCatalog::Get(ThemePreference::Nord);
    custom.Colors = std::make_shared<const ThemePalette>(std::vector<std::pair<QString, QString>>{
        {"Vantle.ControlBrush", "#010203"},
        {"Vantle.SurfaceAltBrush", "#AABBCC"},
        {"Vantle.BorderBrush", "#112233"},
    });
    const ResourceDictionary dictionary = ThemeCatalog::BuildDictionary(custom);
    EXPECT_EQ(BrushIn(dictionary, "Vantle.ControlBrush"), 0xFF010203u);
    // The hover brush takes the border colour, and the menu brush below takes the alternate
    // surface colour.
    EXPECT_EQ(BrushIn(dictionary, "Vantle.ControlHoverBrush"), 0xFF112233u);
    EXPECT_EQ(BrushIn(dictionary, "Vantle.MenuBrush"), 0xFFAABBCCu);
    // The sources of these two brushes are not among the three entries, so the keys must be
    // absent. BrushIn could not tell that from a transparent brush.
    EXPECT_FALSE(dictionary.Contains("Vantle.ControlPressedBrush"));
    EXPECT_FALSE(dictionary.Contains("Vantle.ControlBorderBrush"));
    // Of the 7 brushes that can be derived, one is supplied by the palette itself and two have no
    // source, which leaves 4.
    EXPECT_EQ(dictionary.Count(), 3u + 4u);
}

}  // namespace
}  // namespace vantle
