// Applies the user's appearance: the requested theme variant and the accent colour with its derived
// resources.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "core/settings/app_settings.h"
#include "ui/themes/theme_variant.h"

namespace vantle {

class ThemeResources;

class ThemeManager {
public:
    // Key "HighContrast", inherits Dark.
    static const ThemeVariant& HighContrast();

    // Requests the variant of the theme's definition (System: Default, which follows the desktop). Throws
    // ArgumentNullException ("app") without resources.
    static void Apply(ThemeResources* app, ThemePreference theme);

    // The user's accent when it is exactly #RRGGBB, else the theme's own accent, else the fallback (which may
    // be nullopt). Throws ArgumentNullException ("settings") without settings.
    static std::optional<QString> EffectiveAccent(const AppSettings* settings,
                                                  const std::optional<QString>& fallback);

    // Apply with the settings' theme, then ApplyAccent with EffectiveAccent(settings, productAccent).
    static void ApplyAppearance(ThemeResources* app, const AppSettings* settings,
                                const std::optional<QString>& productAccent);

    // Writes the accent, its six shades and its brushes into the application's own entries. An accent that is
    // missing or does not parse changes nothing. Throws ArgumentNullException ("app") without resources.
    static void ApplyAccent(ThemeResources* app, const std::optional<QString>& accent);

    // Alpha kept; red, green and blue each moved by Mix.
    static QColor Shade(const QColor& color, double amount);
    // Towards white by the fraction amount (amount >= 0) or towards black by -amount, rounded half to even.
    static int Mix(int channel, double amount);

    // The colour of text on the accent: #14171C when the accent's relative luminance is above 0.6, else
    // white.
    static QColor OnAccentColor(const QColor& accent);
};

}  // namespace vantle
