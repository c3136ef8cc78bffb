// The user's preferences: one immutable record, stored as camelCase JSON in the settings row "app".
#pragma once

#include <QMetaType>
#include <map>
#include <string>
#include <string_view>

#include "common/json.h"

namespace vantle {

enum class ThemePreference {
    System = 0,
    Light = 1,
    Dark = 2,
    HighContrast = 3,
    Nord = 4,
    SolarizedLight = 5,
    SolarizedDark = 6,
    Midnight = 7,
    Paper = 8,
};

// A value record: copies are handed out, and a change is a new record (see SettingsService::Save).
struct AppSettings {
    static constexpr int CurrentSchemaVersion = 1;
    static constexpr int MaxConcurrentJobsLimit = 64;
    static constexpr std::string_view HexDigits = "0123456789abcdefABCDEF";

    int SchemaVersion = CurrentSchemaVersion;
    ThemePreference Theme = ThemePreference::System;
    std::string Language;             // UI culture name; empty selects the localizer's default
    std::string DefaultOutputFolder;  // empty means next to the source file
    int MaxConcurrentJobs = 0;        // 0 means automatic
    bool ShowNotifications = true;
    bool RestoreWorkspace = true;
    int RecentItemsLimit = 20;
    bool HardwareAcceleration = true;                      // applies after a restart
    std::string AccentColor;                               // "#RRGGBB"; empty means automatic
    int SensitiveClipboardClearSeconds = 30;               // 0 means never
    std::map<std::string, std::string> ShortcutOverrides;  // shell command id -> key gesture text

    // MaxConcurrentJobs when above 0, else half the logical processors available to the process, at least 1.
    int EffectiveMaxConcurrentJobs() const;

    // A copy with every value brought into its allowed range; the record itself is left as it is.
    AppSettings Normalize() const;

    // "#" followed by exactly six characters of HexDigits.
    static bool IsHexColor(std::string_view text);

    bool operator==(const AppSettings&) const = default;
};

bool IsDefinedThemePreference(ThemePreference theme);

// The settings JSON: the thirteen keys in their fixed order, the theme by its camelCase name (its number when
// it is not a defined member), the computed "effectiveMaxConcurrentJobs" included.
Json AppSettingsToJson(const AppSettings& settings);

// Binds a JSON object to a record: keys matched exactly, unknown keys ignored, a missing key keeps its
// default, "effectiveMaxConcurrentJobs" ignored. A value of the wrong type (a string or null for a number, a
// fraction, a number outside 32 bits, an unknown theme name) is a JsonException. The result is not
// normalised.
AppSettings AppSettingsFromJson(const Json& object);

}  // namespace vantle

Q_DECLARE_METATYPE(vantle::AppSettings)
