/*
 * Builds the design tokens on the first call of DesignTokens and hands out the same constant
 * object afterwards. A static table holds one row per themed key with its three variant values
 * side by side; Build walks it once per variant, turns colours into brushes and shadow texts into
 * box shadows, and leaves out the keys a variant lacks. Values shared by the variants go into the
 * root dictionary, followed by the icon geometries. The positions 0, 1 and 2 tie a row's values to
 * the variant names and to the reserve counts, so all of them must keep the same order.
 */
#include "ui/themes/design_tokens.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/themes/icon_geometries.h"

namespace vantle {

namespace {

// One key of the theme dictionaries with its value under Light, Dark and HighContrast; a missing value means
// the variant's dictionary does not hold the key.
struct VariantRow {
    // A view of a string literal in the table below, so it stays valid for the whole program.
    std::string_view Key;
    // Index 0 is Light, 1 is Dark and 2 is HighContrast, as in VariantKeys. The optional is needed
    // because 0 would be a real colour, fully transparent black.
    std::array<std::optional<std::uint32_t>, 3> Colors;  // ARGB
    // An empty text means that there is no shadow, and Build then looks at the colour instead. A
    // variant that holds the key but draws nothing therefore says "none"; an empty text would drop
    // the key from its dictionary.
    std::array<std::string_view, 3> Shadows;             // only for a shadow row
};

// Makes a colour row. The shadow texts stay empty, which is what sends Build to the colour branch.
// The top two hex digits are the opacity: 0x33FFFF00 is yellow at 51 of 255, or 20 percent.
constexpr VariantRow Brushes(std::string_view key, std::optional<std::uint32_t> light,
                             std::optional<std::uint32_t> dark, std::optional<std::uint32_t> highContrast) {
    return {key, {light, dark, highContrast}, {}};
}

// Makes a shadow row, whose colours all stay without a value.
constexpr VariantRow Shadows(std::string_view key, std::string_view light, std::string_view dark,
                             std::string_view highContrast) {
    return {key, {}, {light, dark, highContrast}};
}

// In dictionary order: surfaces, borders, text, controls with the shadow and the menu, the toolkit's
// menu-item and combo-box keys, washes, severities with the find highlights and rule colours between them,
// tones, selection, focus and scrim, syntax colours, the toolkit's tree-view keys.
constexpr VariantRow VariantRows[] = {
    Brushes("Vantle.WindowBrush", 0xFFF3F4F7, 0xFF101216, 0xFF000000),
    Brushes("Vantle.ChromeBrush", 0xFFEEF0F4, 0xFF14171B, 0xFF000000),
    Brushes("Vantle.ChromeTranslucentBrush", 0x99EEF0F4, 0x8014171B, 0xFF000000),
    Brushes("Vantle.CanvasBrush", 0xFFFAFBFC, 0xFF181B20, 0xFF000000),
    Brushes("Vantle.SurfaceBrush", 0xFFFFFFFF, 0xFF1D2026, 0xFF000000),
    Brushes("Vantle.SurfaceAltBrush", 0xFFF3F4F7, 0xFF24282F, 0xFF000000),
    Brushes("Vantle.SidebarBrush", 0xFFFFFFFF, 0xFF14171B, 0xFF000000),
    Brushes("Vantle.BorderBrush", 0xFFE3E6EC, 0xFF2A2F37, 0xFFFFFFFF),
    Brushes("Vantle.BorderStrongBrush", 0xFFCDD2DA, 0xFF3A414B, 0xFFFFFFFF),
    Brushes("Vantle.TextPrimaryBrush", 0xFF14171C, 0xFFECEEF2, 0xFFFFFFFF),
    Brushes("Vantle.TextSecondaryBrush", 0xFF545D6B, 0xFFA3ABB7, 0xFFFFFFFF),
    Brushes("Vantle.TextTertiaryBrush", 0xFF656C76, 0xFF8A929B, 0xFFFFFFFF),
    Brushes("Vantle.ControlBrush", 0xFFFFFFFF, 0xFF262A31, 0xFF000000),
    Brushes("Vantle.ControlHoverBrush", 0xFFF6F8FB, 0xFF2D323A, 0x33FFFF00),
    Brushes("Vantle.ControlPressedBrush", 0xFFECF0F5, 0xFF343A43, 0x55FFFF00),
    Brushes("Vantle.ControlBorderBrush", 0xFFD6DBE2, 0xFF3A414B, 0xFFFFFFFF),
    Shadows("Vantle.ControlShadow", "0 1 2 0 #1414171C", "0 1 2 0 #40000000", "none"),
    Brushes("Vantle.MenuBrush", 0xFFFFFFFF, 0xFF23272E, 0xFF000000),
    Brushes("MenuFlyoutItemBackgroundPointerOver", 0xFFF1F4F9, 0xFF2F343D, std::nullopt),
    Brushes("MenuFlyoutItemBackgroundPressed", 0xFFE8EDF4, 0xFF363C46, std::nullopt),
    Brushes("ComboBoxDropDownBackground", 0xFFFFFFFF, 0xFF23272E, std::nullopt),
    Brushes("ComboBoxDropDownBorderBrush", 0xFFE3E6EC, 0xFF3A414B, std::nullopt),
    Brushes("ComboBoxBackground", 0xFFFFFFFF, std::nullopt, std::nullopt),
    Brushes("ComboBoxBackgroundPointerOver", 0xFFF6F8FB, std::nullopt, std::nullopt),
    Brushes("ComboBoxBackgroundPressed", 0xFFECF0F5, std::nullopt, std::nullopt),
    Brushes("ComboBoxBorderBrush", 0xFFD6DBE2, std::nullopt, std::nullopt),
    Brushes("ComboBoxBorderBrushPointerOver", 0xFFC3C9D2, std::nullopt, std::nullopt),
    Brushes("Vantle.HoverBrush", 0x0D14171C, 0x12FFFFFF, 0x33FFFF00),
    Brushes("Vantle.PressedBrush", 0x1A14171C, 0x1FFFFFFF, 0x55FFFF00),
    Brushes("Vantle.SuccessBrush", 0xFF197C36, 0xFF3FB950, 0xFF3FF23F),
    Brushes("Vantle.WarningBrush", 0xFF926200, 0xFFD29922, 0xFFFFFF00),
    Brushes("Vantle.FindMatchBrush", 0x59FFD54F, 0x4DE3B341, 0x66FFFF00),
    Brushes("Vantle.FindCurrentBrush", 0xB3FFC107, 0xA6B98300, 0xB3008B8B),
    Brushes("Vantle.FindCurrentBorderBrush", 0xFFE08A00, 0xFFFFC657, 0xFF00FFFF),
    Brushes("Vantle.RuleRedBrush", 0x2EE5484D, 0x40F85149, 0x66FF0000),
    Brushes("Vantle.RuleAmberBrush", 0x38F5A524, 0x40D29922, 0x66FFA500),
    Brushes("Vantle.RuleGreenBrush", 0x2E2DA44E, 0x403FB950, 0x6600FF00),
    Brushes("Vantle.RuleBlueBrush", 0x2E3B82F6, 0x4058A6FF, 0x660080FF),
    Brushes("Vantle.RulePurpleBrush", 0x2E8B5CF6, 0x40BC8CFF, 0x66FF00FF),
    Brushes("Vantle.RuleGrayBrush", 0x26737B87, 0x3D8B949E, 0x66808080),
    Brushes("Vantle.RuleRedSwatchBrush", 0xFFD93036, 0xFFF85149, 0xFFFF3030),
    Brushes("Vantle.RuleAmberSwatchBrush", 0xFFE09B13, 0xFFE3B341, 0xFFFFA500),
    Brushes("Vantle.RuleGreenSwatchBrush", 0xFF2DA44E, 0xFF3FB950, 0xFF3FF23F),
    Brushes("Vantle.RuleBlueSwatchBrush", 0xFF3B82F6, 0xFF58A6FF, 0xFF1AEBFF),
    Brushes("Vantle.RulePurpleSwatchBrush", 0xFF8B5CF6, 0xFFBC8CFF, 0xFFFF9BF5),
    Brushes("Vantle.RuleGraySwatchBrush", 0xFF8B949E, 0xFFA0A8B3, 0xFFC0C0C0),
    Brushes("Vantle.ErrorBrush", 0xFFCF222E, 0xFFF85A52, 0xFFFF6B6B),
    Brushes("Vantle.InfoBrush", 0xFF0969DA, 0xFF58A6FF, 0xFF1AEBFF),
    Brushes("Vantle.Tone.BlueBrush", 0xFF2563EB, 0xFF60A5FA, 0xFFFFFFFF),
    Brushes("Vantle.Tone.GreenBrush", 0xFF15803D, 0xFF4ADE80, 0xFFFFFFFF),
    Brushes("Vantle.Tone.RedBrush", 0xFFDC2626, 0xFFF87171, 0xFFFFFFFF),
    Brushes("Vantle.Tone.AmberBrush", 0xFFC27803, 0xFFFBBF24, 0xFFFFFFFF),
    Brushes("Vantle.Tone.PurpleBrush", 0xFF7C3AED, 0xFFA78BFA, 0xFFFFFFFF),
    Brushes("Vantle.Tone.TealBrush", 0xFF0F8A80, 0xFF2DD4BF, 0xFFFFFFFF),
    Brushes("Vantle.Tone.OrangeBrush", 0xFFEA580C, 0xFFFB923C, 0xFFFFFFFF),
    Brushes("Vantle.Tone.PinkBrush", 0xFFDB2777, 0xFFF472B6, 0xFFFFFFFF),
    Brushes("Vantle.SelectionBrush", 0xFFD6E4FF, 0xFF243B63, 0xFF1AEBFF),
    Brushes("Vantle.FocusBrush", 0xFF0B57D0, 0xFF7AA7FF, 0xFFFFFF00),
    Brushes("Vantle.ScrimBrush", 0x4D0B0E13, 0x80000000, 0xCC000000),
    Brushes("Vantle.SyntaxKeyBrush", 0xFF0B57D0, 0xFF7CC4FF, 0xFF1AEBFF),
    Brushes("Vantle.SyntaxStringBrush", 0xFF18794E, 0xFFA5D6A7, 0xFF3FF23F),
    Brushes("Vantle.SyntaxNumberBrush", 0xFFB4441B, 0xFFF5A97F, 0xFFFFFF00),
    Brushes("Vantle.SyntaxLiteralBrush", 0xFF8250DF, 0xFFC6A0F6, 0xFFFF9BF5),
    Brushes("Vantle.SyntaxBooleanBrush", 0xFF8250DF, 0xFFC6A0F6, 0xFFFF9BF5),
    Brushes("Vantle.SyntaxNullBrush", 0xFF8250DF, 0xFFC6A0F6, 0xFFFF9BF5),
    Brushes("Vantle.SyntaxBraceBrush", 0xFF57606A, 0xFF8B95A3, 0xFFFFFFFF),
    Brushes("Vantle.SyntaxBracketBrush", 0xFF57606A, 0xFF8B95A3, 0xFFFFFFFF),
    Brushes("Vantle.SyntaxPunctuationBrush", 0xFF57606A, 0xFF8B95A3, 0xFFFFFFFF),
    Brushes("TreeViewItemBackgroundPointerOver", 0x0D14171C, 0x12FFFFFF, 0x33FFFF00),
    Brushes("TreeViewItemForegroundSelected", 0xFF14171C, 0xFFECEEF2, 0xFFFFFFFF),
    Brushes("TreeViewItemForegroundSelectedPointerOver", 0xFF14171C, 0xFFECEEF2, 0xFFFFFFFF),
    Brushes("TreeViewItemForegroundPointerOver", 0xFF14171C, 0xFFECEEF2, 0xFFFFFFFF),
};

// The names under which Build files the dictionaries. The map compares them case-sensitively, so a
// lookup needs this exact spelling.
constexpr const char* VariantKeys[] = {"Light", "Dark", "HighContrast"};
// The number of keys per variant, used to reserve room. All 72 rows have a Light value; five
// ComboBox rows have nothing else, which leaves 67 for Dark; four more menu and drop-down rows
// lack HighContrast, which leaves 63. Adding a row or blanking a value changes these numbers.
constexpr std::size_t VariantCounts[] = {72, 67, 63};

// Opaque, as the top byte is 0xFF. The subtle accent brush below repeats the same red, green and
// blue digits by hand, so a new accent has to be entered in both places.
constexpr std::uint32_t DefaultAccent = 0xFF2F6FEB;

// Passes the length along, because a string_view does not promise a terminating zero.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

CornerRadius Uniform(double radius) {
    return {radius, radius, radius, radius};
}

// Sets the 27 entries that RootTokenCount states in the header; adding or removing one here means
// changing that constant too. The plain sizes are all written as doubles, so a new one should be
// 20.0 rather than 20 to be passed to Set with the same type.
void AddRootEntries(ResourceDictionary& root) {
    root.Set(QStringLiteral("Vantle.Space1"), 4.0);
    root.Set(QStringLiteral("Vantle.Space2"), 8.0);
    root.Set(QStringLiteral("Vantle.Space3"), 12.0);
    root.Set(QStringLiteral("Vantle.Space4"), 16.0);
    root.Set(QStringLiteral("Vantle.Space6"), 24.0);
    root.Set(QStringLiteral("Vantle.Space8"), 32.0);
    root.Set(QStringLiteral("Vantle.PagePadding"), Thickness{28, 22, 28, 22});
    root.Set(QStringLiteral("Vantle.CardPadding"), Thickness{18, 14, 18, 14});
    root.Set(QStringLiteral("Vantle.RadiusSmall"), Uniform(6));
    root.Set(QStringLiteral("Vantle.RadiusMedium"), Uniform(8));
    root.Set(QStringLiteral("Vantle.RadiusLarge"), Uniform(12));
    // These two keys carry no "Vantle." prefix. The first repeats the value of RadiusSmall, while
    // 10 lies between RadiusMedium and RadiusLarge and has no counterpart among them.
    root.Set(QStringLiteral("ControlCornerRadius"), Uniform(6));
    root.Set(QStringLiteral("OverlayCornerRadius"), Uniform(10));
    root.Set(QStringLiteral("Vantle.FontSizeCaption"), 12.0);
    root.Set(QStringLiteral("Vantle.FontSizeBody"), 13.0);
    root.Set(QStringLiteral("Vantle.FontSizeSubtitle"), 15.0);
    root.Set(QStringLiteral("Vantle.FontSizeTitle"), 22.0);
    root.Set(QStringLiteral("Vantle.FontSizeDisplay"), 30.0);
    root.Set(
        QStringLiteral("Vantle.UiFont"),
        FontFamily{QStringLiteral("fonts:Inter#Inter, Segoe UI Variable Text, Segoe UI, SF Pro Text, Ubuntu, "
                                  "sans-serif")});
    root.Set(QStringLiteral("Vantle.MonoFont"),
             FontFamily{
                 QStringLiteral("Cascadia Code, Cascadia Mono, JetBrains Mono, Consolas, Menlo, DejaVu Sans "
                                "Mono, monospace")});
    root.Set(QStringLiteral("Vantle.TitleBarHeight"), 44.0);
    root.Set(QStringLiteral("Vantle.SidebarWidth"), 228.0);
    root.Set(QStringLiteral("Vantle.SidebarCollapsedWidth"), 56.0);
    // The accent is stored both as a bare colour and as a brush, from one constant, so that the
    // two agree.
    root.Set(QStringLiteral("Vantle.AccentColor"), QColor::fromRgba(DefaultAccent));
    root.Set(QStringLiteral("Vantle.AccentBrush"), SolidBrush{QColor::fromRgba(DefaultAccent)});
    // The accent at alpha 0x1F, 31 of 255 or about 12 percent. fromRgba keeps that alpha, whereas
    // the QColor constructor that takes a QRgb ignores it.
    root.Set(QStringLiteral("Vantle.AccentSubtleBrush"), SolidBrush{QColor::fromRgba(0x1F2F6FEB)});
    root.Set(QStringLiteral("Vantle.OnAccentBrush"), SolidBrush{QColor::fromRgba(0xFFFFFFFF)});
}

TokenDictionary Build() {
    TokenDictionary tokens;
    const std::span<const IconGeometryEntry> icons = IconGeometries();
    // Makes room for both groups of root entries at once.
    tokens.Root.Reserve(RootTokenCount + icons.size());
    // The index selects from four arrays alike: Colors and Shadows of a row, VariantCounts and
    // VariantKeys.
    for (std::size_t variant = 0; variant < 3; ++variant) {
        ResourceDictionary dictionary;
        dictionary.Reserve(VariantCounts[variant]);
        for (const VariantRow& row : VariantRows) {
            // The shadow text decides first. "Vantle.ControlShadow" has "none" under HighContrast,
            // which is not empty, so it is parsed and the key exists there too. A row with neither
            // value is skipped, as "ComboBoxBackground" is under Dark.
            if (!row.Shadows[variant].empty()) {
                dictionary.Set(Text(row.Key), BoxShadows::Parse(Text(row.Shadows[variant])));
            } else if (row.Colors[variant]) {
                dictionary.Set(Text(row.Key), SolidBrush{QColor::fromRgba(*row.Colors[variant])});
            }
        }
        // The dictionary can be moved because the next pass starts with a fresh one. The map sorts
        // by name, so iterating over it gives Dark, HighContrast, Light and not the order of
        // building.
        tokens.ThemeDictionaries.emplace(QString::fromLatin1(VariantKeys[variant]), std::move(dictionary));
    }
    // Has to run before the icon loop, since the icon header states that the icons follow the root
    // table.
    AddRootEntries(tokens.Root);
    for (const IconGeometryEntry& icon : icons) {
        tokens.Root.Set(QString::fromUtf8(icon.Key), Geometry{QString::fromUtf8(icon.PathData)});
    }
    return tokens;
}

}  // namespace

// The first caller pays for the whole build. C++ initialises a local static once even when several
// threads arrive together, and the reference stays valid until the program exits.
const TokenDictionary& DesignTokens() {
    static const TokenDictionary tokens = Build();
    return tokens;
}

}  // namespace vantle
