/*
 * Holds the fixed table of selectable themes and turns the named ones into resource dictionaries.
 * State() builds the table on first use, and the accessors hand out references into it that stay
 * valid while the program runs. Register walks the table and gives the application one dictionary
 * per named theme. BuildDictionary makes each from the theme's palette plus control brushes
 * derived from that palette. Get and ForVariant search the same table by preference and by
 * variant.
 */
#include "ui/themes/theme_catalog.h"

#include <QStringList>
#include <algorithm>

#include "common/errors.h"
#include "ui/themes/resource_dictionary.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle {

namespace {

// Plain pointers to literals let the tables be constexpr; MakePalette turns them into QString.
// Colours are #RRGGBB, or #AARRGGBB with the alpha first: "#80272C36" is Nord's chrome colour
// #272C36 at 128/255, about half opaque.
struct PaletteEntry {
    const char* Key;
    const char* Color;
};

// The five palettes list the same 33 keys, so a key added to one belongs in the others too. The
// TreeViewItem entries repeat HoverBrush and TextPrimaryBrush by value. No alias links them, so a
// change to either brush has to be made in both places.
constexpr PaletteEntry NordPalette[] = {
    {"Vantle.WindowBrush", "#242933"},
    {"Vantle.ChromeBrush", "#272C36"},
    {"Vantle.ChromeTranslucentBrush", "#80272C36"},
    {"Vantle.CanvasBrush", "#2E3440"},
    {"Vantle.SurfaceBrush", "#323946"},
    {"Vantle.SurfaceAltBrush", "#3B4252"},
    {"Vantle.SidebarBrush", "#272C36"},
    {"Vantle.BorderBrush", "#3F4757"},
    {"Vantle.BorderStrongBrush", "#4C566A"},
    {"Vantle.TextPrimaryBrush", "#ECEFF4"},
    {"Vantle.TextSecondaryBrush", "#D8DEE9"},
    {"Vantle.TextTertiaryBrush", "#A7B1C2"},
    {"Vantle.HoverBrush", "#12FFFFFF"},
    {"Vantle.PressedBrush", "#1FFFFFFF"},
    {"Vantle.SuccessBrush", "#A3BE8C"},
    {"Vantle.WarningBrush", "#EBCB8B"},
    {"Vantle.ErrorBrush", "#EA9AA1"},
    {"Vantle.InfoBrush", "#88C0D0"},
    {"Vantle.SelectionBrush", "#3B4A63"},
    {"Vantle.FocusBrush", "#88C0D0"},
    {"Vantle.SyntaxKeyBrush", "#88C0D0"},
    {"Vantle.SyntaxStringBrush", "#A3BE8C"},
    {"Vantle.SyntaxNumberBrush", "#DBA391"},
    {"Vantle.SyntaxLiteralBrush", "#C4A7BF"},
    {"Vantle.SyntaxBooleanBrush", "#C4A7BF"},
    {"Vantle.SyntaxNullBrush", "#C4A7BF"},
    {"Vantle.SyntaxBraceBrush", "#9AA5B8"},
    {"Vantle.SyntaxBracketBrush", "#9AA5B8"},
    {"Vantle.SyntaxPunctuationBrush", "#9AA5B8"},
    {"TreeViewItemBackgroundPointerOver", "#12FFFFFF"},
    {"TreeViewItemForegroundSelected", "#ECEFF4"},
    {"TreeViewItemForegroundSelectedPointerOver", "#ECEFF4"},
    {"TreeViewItemForegroundPointerOver", "#ECEFF4"},
};

// Hover and pressed are the primary text colour #073642 at low alpha, 13/255 and 26/255, which
// darkens whatever lies below. The dark palettes use white overlays instead. If the primary text
// changes, these overlays and the tree's hover background need the same change.
constexpr PaletteEntry SolarizedLightPalette[] = {
    {"Vantle.WindowBrush", "#EEE8D5"},
    {"Vantle.ChromeBrush", "#EEE8D5"},
    {"Vantle.ChromeTranslucentBrush", "#99EEE8D5"},
    {"Vantle.CanvasBrush", "#FDF6E3"},
    {"Vantle.SurfaceBrush", "#FFFBF0"},
    {"Vantle.SurfaceAltBrush", "#F5EEDA"},
    {"Vantle.SidebarBrush", "#EEE8D5"},
    {"Vantle.BorderBrush", "#E2DAC2"},
    {"Vantle.BorderStrongBrush", "#CFC5A8"},
    {"Vantle.TextPrimaryBrush", "#073642"},
    {"Vantle.TextSecondaryBrush", "#475B62"},
    {"Vantle.TextTertiaryBrush", "#58696E"},
    {"Vantle.HoverBrush", "#0D073642"},
    {"Vantle.PressedBrush", "#1A073642"},
    {"Vantle.SuccessBrush", "#5C6E00"},
    {"Vantle.WarningBrush", "#866100"},
    {"Vantle.ErrorBrush", "#C22B28"},
    {"Vantle.InfoBrush", "#1C6BA3"},
    {"Vantle.SelectionBrush", "#E8DFC4"},
    {"Vantle.FocusBrush", "#1D6EA8"},
    {"Vantle.SyntaxKeyBrush", "#1D6EA8"},
    {"Vantle.SyntaxStringBrush", "#1F7770"},
    {"Vantle.SyntaxNumberBrush", "#B94414"},
    {"Vantle.SyntaxLiteralBrush", "#5F63AC"},
    {"Vantle.SyntaxBooleanBrush", "#5F63AC"},
    {"Vantle.SyntaxNullBrush", "#BE3175"},
    {"Vantle.SyntaxBraceBrush", "#657B83"},
    {"Vantle.SyntaxBracketBrush", "#657B83"},
    {"Vantle.SyntaxPunctuationBrush", "#657B83"},
    {"TreeViewItemBackgroundPointerOver", "#0D073642"},
    {"TreeViewItemForegroundSelected", "#073642"},
    {"TreeViewItemForegroundSelectedPointerOver", "#073642"},
    {"TreeViewItemForegroundPointerOver", "#073642"},
};

// White overlays at 18/255 for hover and 31/255 for pressed lighten the dark surfaces below them.
// As in the light Solarized table, null has a syntax colour of its own, while literals and
// booleans share one.
constexpr PaletteEntry SolarizedDarkPalette[] = {
    {"Vantle.WindowBrush", "#00212B"},
    {"Vantle.ChromeBrush", "#00252F"},
    {"Vantle.ChromeTranslucentBrush", "#8000252F"},
    {"Vantle.CanvasBrush", "#002B36"},
    {"Vantle.SurfaceBrush", "#03313D"},
    {"Vantle.SurfaceAltBrush", "#073642"},
    {"Vantle.SidebarBrush", "#00252F"},
    {"Vantle.BorderBrush", "#0D4250"},
    {"Vantle.BorderStrongBrush", "#1A5260"},
    {"Vantle.TextPrimaryBrush", "#EEE8D5"},
    {"Vantle.TextSecondaryBrush", "#B5C0BF"},
    {"Vantle.TextTertiaryBrush", "#93A1A1"},
    {"Vantle.HoverBrush", "#12FFFFFF"},
    {"Vantle.PressedBrush", "#1FFFFFFF"},
    {"Vantle.SuccessBrush", "#A3B728"},
    {"Vantle.WarningBrush", "#D9A51A"},
    {"Vantle.ErrorBrush", "#F1746E"},
    {"Vantle.InfoBrush", "#55A8E6"},
    {"Vantle.SelectionBrush", "#0F4A5A"},
    {"Vantle.FocusBrush", "#55A8E6"},
    {"Vantle.SyntaxKeyBrush", "#55A8E6"},
    {"Vantle.SyntaxStringBrush", "#3FAAA2"},
    {"Vantle.SyntaxNumberBrush", "#E38052"},
    {"Vantle.SyntaxLiteralBrush", "#9095D9"},
    {"Vantle.SyntaxBooleanBrush", "#9095D9"},
    {"Vantle.SyntaxNullBrush", "#E475AC"},
    {"Vantle.SyntaxBraceBrush", "#839496"},
    {"Vantle.SyntaxBracketBrush", "#839496"},
    {"Vantle.SyntaxPunctuationBrush", "#839496"},
    {"TreeViewItemBackgroundPointerOver", "#12FFFFFF"},
    {"TreeViewItemForegroundSelected", "#EEE8D5"},
    {"TreeViewItemForegroundSelectedPointerOver", "#EEE8D5"},
    {"TreeViewItemForegroundPointerOver", "#EEE8D5"},
};

// Punctuation differs from braces and brackets here; the other palettes give all three the same
// colour.
constexpr PaletteEntry MidnightPalette[] = {
    {"Vantle.WindowBrush", "#000000"},
    {"Vantle.ChromeBrush", "#05060A"},
    {"Vantle.ChromeTranslucentBrush", "#8005060A"},
    {"Vantle.CanvasBrush", "#0A0B10"},
    {"Vantle.SurfaceBrush", "#101219"},
    {"Vantle.SurfaceAltBrush", "#161923"},
    {"Vantle.SidebarBrush", "#05060A"},
    {"Vantle.BorderBrush", "#1F2335"},
    {"Vantle.BorderStrongBrush", "#2D334B"},
    {"Vantle.TextPrimaryBrush", "#F2F3F7"},
    {"Vantle.TextSecondaryBrush", "#B1B7C9"},
    {"Vantle.TextTertiaryBrush", "#8D94AA"},
    {"Vantle.HoverBrush", "#12FFFFFF"},
    {"Vantle.PressedBrush", "#1FFFFFFF"},
    {"Vantle.SuccessBrush", "#4ADE80"},
    {"Vantle.WarningBrush", "#FACC15"},
    {"Vantle.ErrorBrush", "#FF6B6B"},
    {"Vantle.InfoBrush", "#60A5FA"},
    {"Vantle.SelectionBrush", "#1F2A4D"},
    {"Vantle.FocusBrush", "#A99CFF"},
    {"Vantle.SyntaxKeyBrush", "#82AAFF"},
    {"Vantle.SyntaxStringBrush", "#C3E88D"},
    {"Vantle.SyntaxNumberBrush", "#F78C6C"},
    {"Vantle.SyntaxLiteralBrush", "#C792EA"},
    {"Vantle.SyntaxBooleanBrush", "#C792EA"},
    {"Vantle.SyntaxNullBrush", "#C792EA"},
    {"Vantle.SyntaxBraceBrush", "#89DDFF"},
    {"Vantle.SyntaxBracketBrush", "#89DDFF"},
    {"Vantle.SyntaxPunctuationBrush", "#7E86A3"},
    {"TreeViewItemBackgroundPointerOver", "#12FFFFFF"},
    {"TreeViewItemForegroundSelected", "#F2F3F7"},
    {"TreeViewItemForegroundSelectedPointerOver", "#F2F3F7"},
    {"TreeViewItemForegroundPointerOver", "#F2F3F7"},
};

// The overlays follow the light pattern: primary text #2B2118 at 13/255 and 26/255. The
// translucent chrome is ChromeBrush with alpha 0x99, or 60 percent.
constexpr PaletteEntry PaperPalette[] = {
    {"Vantle.WindowBrush", "#F1EADB"},
    {"Vantle.ChromeBrush", "#EFE6D3"},
    {"Vantle.ChromeTranslucentBrush", "#99EFE6D3"},
    {"Vantle.CanvasBrush", "#F8F3E8"},
    {"Vantle.SurfaceBrush", "#FFFCF5"},
    {"Vantle.SurfaceAltBrush", "#F3ECDD"},
    {"Vantle.SidebarBrush", "#EFE6D3"},
    {"Vantle.BorderBrush", "#E2D8C3"},
    {"Vantle.BorderStrongBrush", "#CDBFA2"},
    {"Vantle.TextPrimaryBrush", "#2B2118"},
    {"Vantle.TextSecondaryBrush", "#5C4D3C"},
    {"Vantle.TextTertiaryBrush", "#6E5F4D"},
    {"Vantle.HoverBrush", "#0D2B2118"},
    {"Vantle.PressedBrush", "#1A2B2118"},
    {"Vantle.SuccessBrush", "#2F6B2F"},
    {"Vantle.WarningBrush", "#8A5A00"},
    {"Vantle.ErrorBrush", "#B3261E"},
    {"Vantle.InfoBrush", "#2B5D8A"},
    {"Vantle.SelectionBrush", "#EADBC0"},
    {"Vantle.FocusBrush", "#8A4B12"},
    {"Vantle.SyntaxKeyBrush", "#1F5F99"},
    {"Vantle.SyntaxStringBrush", "#2F6B2F"},
    {"Vantle.SyntaxNumberBrush", "#A6460F"},
    {"Vantle.SyntaxLiteralBrush", "#7A3E9D"},
    {"Vantle.SyntaxBooleanBrush", "#7A3E9D"},
    {"Vantle.SyntaxNullBrush", "#7A3E9D"},
    {"Vantle.SyntaxBraceBrush", "#6E5F4D"},
    {"Vantle.SyntaxBracketBrush", "#6E5F4D"},
    {"Vantle.SyntaxPunctuationBrush", "#6E5F4D"},
    {"TreeViewItemBackgroundPointerOver", "#0D2B2118"},
    {"TreeViewItemForegroundSelected", "#2B2118"},
    {"TreeViewItemForegroundSelectedPointerOver", "#2B2118"},
    {"TreeViewItemForegroundPointerOver", "#2B2118"},
};
// The control brushes a named theme derives from its palette: target, source when dark, source when light.
struct AliasRow {
    // A palette entry with this key takes precedence over the row.
    const char* Target;
    // Both sources must be palette keys. They are looked up in the palette and not in the
    // dictionary being built, so one alias can't use another alias's target as its source.
    const char* DarkSource;
    const char* LightSource;
};

// Under Nord the control hover brush comes from BorderBrush, #3F4757; under Paper it comes from
// SurfaceAltBrush, #F3ECDD. Pressed and border use BorderStrongBrush in both cases. None of the
// palettes has a key from the target column, so all seven rows apply to each of them.
constexpr AliasRow Aliases[] = {
    {"Vantle.ControlBrush", "Vantle.SurfaceAltBrush", "Vantle.SurfaceBrush"},
    {"Vantle.ControlHoverBrush", "Vantle.BorderBrush", "Vantle.SurfaceAltBrush"},
    {"Vantle.ControlPressedBrush", "Vantle.BorderStrongBrush", "Vantle.BorderStrongBrush"},
    {"Vantle.ControlBorderBrush", "Vantle.BorderStrongBrush", "Vantle.BorderStrongBrush"},
    {"Vantle.MenuBrush", "Vantle.SurfaceAltBrush", "Vantle.SurfaceBrush"},
    {"MenuFlyoutItemBackgroundPointerOver", "Vantle.BorderBrush", "Vantle.SurfaceAltBrush"},
    {"ComboBoxDropDownBackground", "Vantle.SurfaceAltBrush", "Vantle.SurfaceBrush"},
};

// Keeps the table's order. Each call makes a separate palette object, and definitions compare
// palettes by pointer, so two calls with the same entries don't give equal definitions.
std::shared_ptr<const ThemePalette> MakePalette(std::span<const PaletteEntry> entries) {
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(entries.size());
    for (const PaletteEntry& entry : entries) {
        pairs.emplace_back(QString::fromLatin1(entry.Key), QString::fromLatin1(entry.Color));
    }
    return std::make_shared<const ThemePalette>(std::move(pairs));
}

// Six neighbouring arguments of one type: swapping two still compiles and just paints the wrong
// part of the preview.
ThemePreview Preview(const char* window, const char* sidebar, const char* surface, const char* text,
                     const char* secondaryText, const char* accent) {
    return {QString::fromLatin1(window), QString::fromLatin1(sidebar),       QString::fromLatin1(surface),
            QString::fromLatin1(text),   QString::fromLatin1(secondaryText), QString::fromLatin1(accent)};
}

SolidBrush BrushOf(const QString& colorText) {
    // The palettes are fixed data and every text in them parses.
    return SolidBrush{ParseColor(colorText).value_or(QColor())};
}

// Stores the target brush from the source colour unless the palette has its own target value.
void Alias(const VantleThemeDefinition& definition, ResourceDictionary& dictionary, const QString& target,
           const QString& source) {
    // Asks the palette and not the dictionary, so the outcome doesn't depend on what has been
    // stored so far.
    if (definition.Colors->Contains(target)) return;
    // A source missing from the palette leaves the target unset, without an error.
    if (const QString* color = definition.Colors->Find(source)) dictionary.Set(target, BrushOf(*color));
}

QString Bool(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The variants and the empty palette are members with initialisers, so they exist before the
// constructor body copies them into All. Each variant points to the built-in Dark or Light one,
// and that choice must agree with the dark flag passed to add, which picks the alias column.
struct CatalogState {
    ThemeVariant Nord{QStringLiteral("Nord"), &ThemeVariant::Dark()};
    ThemeVariant SolarizedLight{QStringLiteral("SolarizedLight"), &ThemeVariant::Light()};
    ThemeVariant SolarizedDark{QStringLiteral("SolarizedDark"), &ThemeVariant::Dark()};
    ThemeVariant Midnight{QStringLiteral("Midnight"), &ThemeVariant::Dark()};
    ThemeVariant Paper{QStringLiteral("Paper"), &ThemeVariant::Light()};
    // One shared empty palette instead of a null pointer, so readers can call it without a check.
    // Themes using it also compare equal in that field.
    std::shared_ptr<const ThemePalette> None = std::make_shared<const ThemePalette>();
    std::vector<VantleThemeDefinition> All;
    std::vector<QString> AccentPresets;

    CatalogState() {
        // The braces fill the definition by position, so this order must follow the order of its
        // fields.
        const auto add = [this](ThemePreference id, const char* nameKey, const ThemeVariant& variant,
                                bool dark, std::optional<QString> accent, ThemePreview preview,
                                std::shared_ptr<const ThemePalette> colors) {
            All.push_back({id, QString::fromLatin1(nameKey), variant, dark, std::move(accent),
                           std::move(preview), std::move(colors)});
        };
        // Has to stay first, because Get falls back to the front of the list. Its preview mixes
        // two themes: the sidebar and secondary text are the Dark row's window and secondary text
        // colours, the rest are the Light row's. The dark flag is a constant and doesn't follow
        // the platform.
        add(ThemePreference::System, "theme.system", ThemeVariant::Default(), false, std::nullopt,
            Preview("#F3F4F7", "#101216", "#FFFFFF", "#14171C", "#8A929B", "#2F6FEB"), None);
        add(ThemePreference::Light, "theme.light", ThemeVariant::Light(), false, std::nullopt,
            Preview("#F3F4F7", "#FFFFFF", "#FFFFFF", "#14171C", "#656C76", "#2F6FEB"), None);
        add(ThemePreference::Dark, "theme.dark", ThemeVariant::Dark(), true, std::nullopt,
            Preview("#101216", "#14171B", "#1D2026", "#ECEEF2", "#8A929B", "#2F6FEB"), None);
        // This variant belongs to ThemeManager, which is called while the catalogue is still being
        // built. That call must not lead back into State(), since re-entering a static's
        // initialisation is undefined.
        add(ThemePreference::HighContrast, "theme.highContrast", ThemeManager::HighContrast(), true,
            std::nullopt, Preview("#000000", "#000000", "#000000", "#FFFFFF", "#FFFF00", "#1AEBFF"), None);
        // The named rows repeat palette colours in their previews: window, sidebar, surface,
        // primary text and, as the fifth, TextTertiaryBrush. The accent is written twice as well,
        // once as the theme's accent and once for the preview. Changing a palette colour or an
        // accent means changing its copy here.
        add(ThemePreference::Nord, "theme.nord", Nord, true, QStringLiteral("#5E81AC"),
            Preview("#242933", "#272C36", "#323946", "#ECEFF4", "#A7B1C2", "#5E81AC"),
            MakePalette(NordPalette));
        add(ThemePreference::SolarizedLight, "theme.solarizedLight", SolarizedLight, false,
            QStringLiteral("#268BD2"),
            Preview("#EEE8D5", "#EEE8D5", "#FFFBF0", "#073642", "#58696E", "#268BD2"),
            MakePalette(SolarizedLightPalette));
        add(ThemePreference::SolarizedDark, "theme.solarizedDark", SolarizedDark, true,
            QStringLiteral("#268BD2"),
            Preview("#00212B", "#00252F", "#03313D", "#EEE8D5", "#93A1A1", "#268BD2"),
            MakePalette(SolarizedDarkPalette));
        add(ThemePreference::Midnight, "theme.midnight", Midnight, true, QStringLiteral("#8B7CF6"),
            Preview("#000000", "#05060A", "#101219", "#F2F3F7", "#8D94AA", "#8B7CF6"),
            MakePalette(MidnightPalette));
        add(ThemePreference::Paper, "theme.paper", Paper, false, QStringLiteral("#9C5414"),
            Preview("#F1EADB", "#EFE6D3", "#FFFCF5", "#2B2118", "#6E5F4D", "#9C5414"),
            MakePalette(PaperPalette));
        // The order here is the order AccentPresets() returns. Nord's #5E81AC is among them; the
        // accents of the other named themes are not.
        for (const char* accent : {"#2F6FEB", "#0E7C86", "#2DA44E", "#9A6700", "#D1480E", "#CF222E",
                                   "#BF3989", "#8250DF", "#5E81AC", "#6E7781"}) {
            AccentPresets.push_back(QString::fromLatin1(accent));
        }
    }
};

// A static local is built on the first call, even when several threads arrive at once. It also
// avoids depending on the order in which other files initialise their globals.
const CatalogState& State() {
    static const CatalogState state;
    return state;
}

}  // namespace

// Scans from the front, so the first of two equal keys would win. The result points into the
// palette and lasts only as long as it does; null means the key is absent.
const QString* ThemePalette::Find(const QString& key) const {
    const auto it = std::ranges::find_if(entries_, [&](const auto& entry) { return entry.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

QString ThemePreview::ToString() const {
    return QStringLiteral(
               "ThemePreview { Window = %1, Sidebar = %2, Surface = %3, Text = %4, SecondaryText = %5, "
               "Accent = %6 }")
        .arg(Window, Sidebar, Surface, Text, SecondaryText, Accent);
}

size_t qHash(const ThemePreview& preview, size_t seed) {
    return qHashMulti(seed, preview.Window, preview.Sidebar, preview.Surface, preview.Text,
                      preview.SecondaryText, preview.Accent);
}

// Follows operator== in taking the palette by address, so the hash differs between runs and must
// not be stored. has_value() is mixed in because value_or alone would make a missing accent look
// like an empty one.
size_t qHash(const VantleThemeDefinition& definition, size_t seed) {
    return qHashMulti(seed, static_cast<int>(definition.Id), definition.NameKey, definition.Variant.Key(),
                      definition.IsDark, definition.Accent.value_or(QString()), definition.Accent.has_value(),
                      qHash(definition.Preview), static_cast<const void*>(definition.Colors.get()));
}

// Colors compares the pointers, not the entries. Copies of one catalogue entry share their palette
// and stay equal.
bool VantleThemeDefinition::operator==(const VantleThemeDefinition& other) const {
    return Id == other.Id && NameKey == other.NameKey && Variant == other.Variant && IsDark == other.IsDark &&
           Accent == other.Accent && Preview == other.Preview && Colors == other.Colors;
}

// Each arg call fills the lowest markers still open, so the order of the calls matters: the id
// takes %1, the five texts %2 to %6, then the count and the last flag. Nord prints "Colors = 33
// entries"; a null palette prints 0.
QString VantleThemeDefinition::ToString() const {
    return QStringLiteral(
               "VantleThemeDefinition { Id = %1, NameKey = %2, Variant = %3, IsDark = %4, Accent = %5, "
               "Preview = %6, Colors = %7 entries, IsNamed = %8 }")
        .arg(static_cast<int>(Id))
        .arg(NameKey, Variant.Key(), Bool(IsDark), Accent.value_or(QString()), Preview.ToString())
        .arg(Colors ? Colors->Count() : 0)
        .arg(Bool(IsNamed()));
}

const std::vector<VantleThemeDefinition>& ThemeCatalog::All() {
    return State().All;
}
const std::vector<QString>& ThemeCatalog::AccentPresets() {
    return State().AccentPresets;
}
const std::shared_ptr<const ThemePalette>& ThemeCatalog::None() {
    return State().None;
}
const ThemeVariant& ThemeCatalog::NordVariant() {
    return State().Nord;
}
const ThemeVariant& ThemeCatalog::SolarizedLightVariant() {
    return State().SolarizedLight;
}
const ThemeVariant& ThemeCatalog::SolarizedDarkVariant() {
    return State().SolarizedDark;
}
const ThemeVariant& ThemeCatalog::MidnightVariant() {
    return State().Midnight;
}
const ThemeVariant& ThemeCatalog::PaperVariant() {
    return State().Paper;
}

// Never fails: an id that isn't in the table gets the first entry, the System theme.
const VantleThemeDefinition& ThemeCatalog::Get(ThemePreference id) {
    const auto& all = All();
    const auto it = std::ranges::find_if(all, [id](const VantleThemeDefinition& d) { return d.Id == id; });
    return it == all.end() ? all.front() : *it;
}

// Returns null for a null variant and for one that no named theme uses. An unnamed definition is
// passed over even when its variant matches, so callers must handle null.
const VantleThemeDefinition* ThemeCatalog::ForVariant(const ThemeVariant* variant) {
    if (variant == nullptr) return nullptr;
    for (const VantleThemeDefinition& definition : All()) {
        if (definition.IsNamed() && definition.Variant == *variant) return &definition;
    }
    return nullptr;
}

// Throws before anything is registered when app is null. Unnamed themes are skipped, so nothing is
// set for their variants from here.
void ThemeCatalog::Register(ThemeResources* app) {
    if (app == nullptr) throw ArgumentNullException("app");
    for (const VantleThemeDefinition& definition : All()) {
        if (definition.IsNamed()) app->SetThemeDictionary(definition.Variant, BuildDictionary(definition));
    }
}

// For a shipped palette the result has 40 entries: 33 from the palette and 7 aliases.
ResourceDictionary ThemeCatalog::BuildDictionary(const VantleThemeDefinition& definition) {
    ResourceDictionary dictionary;
    // No palette gives an empty dictionary. The shared empty palette ends the same way, since no
    // alias finds its source in it.
    if (!definition.Colors) return dictionary;
    dictionary.Reserve(definition.Colors->Count() + std::size(Aliases));
    for (const auto& [key, color] : definition.Colors->Entries()) dictionary.Set(key, BrushOf(color));
    for (const AliasRow& alias : Aliases) {
        // IsDark picks the column: ControlBrush becomes SurfaceAltBrush #161923 under Midnight,
        // but SurfaceBrush #FFFCF5 under Paper.
        Alias(definition, dictionary, QString::fromLatin1(alias.Target),
              QString::fromLatin1(definition.IsDark ? alias.DarkSource : alias.LightSource));
    }
    return dictionary;
}

}  // namespace vantle
