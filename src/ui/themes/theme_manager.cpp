/*
 * Turns the user's settings into application resources. ApplyAppearance drives the rest: it
 * requests the theme's variant, chooses an accent, and writes that accent with its shades and
 * brushes. Nothing is kept here; all results land in the ThemeResources passed in, where own
 * entries are looked up before theme dictionaries, so the accent holds whichever variant is
 * active.
 */
#include "ui/themes/theme_manager.h"

#include "common/errors.h"
#include "ui/themes/resource_dictionary.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_resources.h"

namespace vantle {

const ThemeVariant& ThemeManager::HighContrast() {
    // The new variant keeps a copy of Dark as its parent, so a key absent under HighContrast is
    // looked up under Dark next.
    static const ThemeVariant variant(QStringLiteral("HighContrast"), &ThemeVariant::Dark());
    return variant;
}

void ThemeManager::Apply(ThemeResources* app, ThemePreference theme) {
    if (app == nullptr) throw ArgumentNullException("app");
    app->SetRequestedThemeVariant(ThemeCatalog::Get(theme).Variant);
}

std::optional<QString> ThemeManager::EffectiveAccent(const AppSettings* settings,
                                                     const std::optional<QString>& fallback) {
    if (settings == nullptr) throw ArgumentNullException("settings");
    if (AppSettings::IsHexColor(settings->AccentColor)) return QString::fromStdString(settings->AccentColor);
    if (const auto& accent = ThemeCatalog::Get(settings->Theme).Accent) return accent;
    return fallback;
}

void ThemeManager::ApplyAppearance(ThemeResources* app, const AppSettings* settings,
                                   const std::optional<QString>& productAccent) {
    if (settings == nullptr) throw ArgumentNullException("settings");
    // Runs first so that a null app throws before an accent is chosen.
    Apply(app, settings->Theme);
    ApplyAccent(app, EffectiveAccent(settings, productAccent));
}

void ThemeManager::ApplyAccent(ThemeResources* app, const std::optional<QString>& accentText) {
    if (app == nullptr) throw ArgumentNullException("app");
    if (!accentText) return;
    const std::optional<QColor> parsed = ParseColor(*accentText);
    if (!parsed) return;
    const QColor accent = *parsed;

    // Each shade starts from the accent itself, not from the shade before. A channel of 200
    // becomes 170, 140 and 110 in the three dark shades, and 208 and 225 in Light1 and Light3.
    app->SetEntry(QStringLiteral("SystemAccentColor"), accent);
    app->SetEntry(QStringLiteral("SystemAccentColorDark1"), Shade(accent, -0.15));
    app->SetEntry(QStringLiteral("SystemAccentColorDark2"), Shade(accent, -0.30));
    app->SetEntry(QStringLiteral("SystemAccentColorDark3"), Shade(accent, -0.45));
    app->SetEntry(QStringLiteral("SystemAccentColorLight1"), Shade(accent, 0.15));
    app->SetEntry(QStringLiteral("SystemAccentColorLight2"), Shade(accent, 0.30));
    app->SetEntry(QStringLiteral("SystemAccentColorLight3"), Shade(accent, 0.45));
    app->SetEntry(QStringLiteral("Vantle.AccentColor"), accent);
    app->SetEntry(QStringLiteral("Vantle.AccentBrush"), SolidBrush{accent});

    QColor subtle = accent;
    // Alpha 0x24 is 36 of 255, about 14 percent, so what lies behind shows through. Only this copy
    // becomes translucent; accent itself is still needed below.
    subtle.setAlpha(0x24);
    const SolidBrush subtleBrush{subtle};
    for (const char* key :
         {"Vantle.AccentSubtleBrush", "TreeViewItemBackgroundSelected",
          "TreeViewItemBackgroundSelectedPointerOver", "TreeViewItemBackgroundSelectedPressed"}) {
        app->SetEntry(QString::fromLatin1(key), subtleBrush);
    }
    app->SetEntry(QStringLiteral("Vantle.OnAccentBrush"), SolidBrush{OnAccentColor(accent)});
}

}  // namespace vantle
