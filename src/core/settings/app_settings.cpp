/*
 * Reads, cleans and writes the application settings. AppSettingsFromJson checks types through
 * small readers that throw a JsonException naming the key, but leaves most values as they came.
 * Normalize is a separate step for the caller, which brings ranges, texts and the accent colour
 * into form on a copy. AppSettingsToJson writes the fields under the same keys, and one name table
 * serves the theme in both directions.
 */
#include "core/settings/app_settings.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <limits>
#include <thread>

#include "common/text.h"

namespace vantle {

namespace {

// The position of a name is the numeric value of its ThemePreference, so the order must follow the
// enum and a new theme needs its entry here.
constexpr std::array<std::string_view, 9> ThemeNames{"system",        "light",    "dark",
                                                     "highContrast",  "nord",     "solarizedLight",
                                                     "solarizedDark", "midnight", "paper"};

// Counts the processors this thread may run on, which can be fewer than the machine has, for
// instance under taskset. If the mask cannot be read, the hardware count is used; that may be 0
// for unknown, hence the minimum of 1.
int LogicalProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

[[noreturn]] void TypeError(const std::string& key, const std::string& expected) {
    throw JsonException("The JSON value of \"" + key + "\" could not be converted to " + expected + ".");
}

// Signed and unsigned numbers are checked apart, so that a large unsigned value is not turned
// negative before the comparison. 3000000000 is above 2147483647 and falls through to the error,
// as does a fraction such as 1.5.
int ReadInt32(const Json& value, const std::string& key) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                return static_cast<int>(number);
        } else {
            auto number = value.get<std::int64_t>();
            if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
                return static_cast<int>(number);
        }
    }
    TypeError(key, "a 32-bit integer");
}

bool ReadBool(const Json& value, const std::string& key) {
    if (!value.is_boolean()) TypeError(key, "a boolean");
    return value.get<bool>();
}

std::string ReadText(const Json& value, const std::string& key) {
    if (value.is_null()) return {};  // an absent text; normalisation makes it empty anyway
    if (!value.is_string()) TypeError(key, "a string");
    return value.get<std::string>();
}

// An unknown name is an error, but an integer is taken without checking that a theme has that
// value. Normalize later turns an undefined one into System.
ThemePreference ReadTheme(const Json& value) {
    if (value.is_string()) {
        auto text = value.get<std::string>();
        for (std::size_t i = 0; i < ThemeNames.size(); ++i)
            if (ThemeNames[i] == text) return static_cast<ThemePreference>(i);
        TypeError("theme", "a theme");
    }
    if (value.is_number_integer()) return static_cast<ThemePreference>(ReadInt32(value, "theme"));
    TypeError("theme", "a theme");
}

}  // namespace

bool IsDefinedThemePreference(ThemePreference theme) {
    int value = static_cast<int>(theme);
    return value >= 0 && value < static_cast<int>(ThemeNames.size());
}

// A positive setting is used as it is; 0 means automatic, half the available processors. Eight
// processors give 4, and a single one gives 1 / 2 = 0, raised to 1 so that work can proceed.
int AppSettings::EffectiveMaxConcurrentJobs() const {
    if (MaxConcurrentJobs > 0) return MaxConcurrentJobs;
    return std::max(1, LogicalProcessors() / 2);
}

// The length is tested first, so text[0] is not touched on an empty text. "#abc" fails because the
// short form has only 4 characters.
bool AppSettings::IsHexColor(std::string_view text) {
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
               return HexDigits.find(c) != std::string_view::npos;
           });
}

// The object itself stays unchanged. The switches and shortcut overrides are copied as they are.
AppSettings AppSettings::Normalize() const {
    AppSettings copy = *this;
    // The version read from a file is replaced, so saved settings carry the current one.
    copy.SchemaVersion = CurrentSchemaVersion;
    if (!IsDefinedThemePreference(copy.Theme)) copy.Theme = ThemePreference::System;
    copy.Language = TrimWhiteSpace(copy.Language);
    copy.DefaultOutputFolder = TrimWhiteSpace(copy.DefaultOutputFolder);
    // The lower bound is 0 and not 1 because 0 stands for the automatic choice; -3 becomes 0 too.
    copy.MaxConcurrentJobs = std::clamp(copy.MaxConcurrentJobs, 0, MaxConcurrentJobsLimit);
    copy.RecentItemsLimit = std::clamp(copy.RecentItemsLimit, 0, 200);
    if (IsHexColor(copy.AccentColor)) {
        // Upper case gives equal colours one spelling; a malformed colour becomes empty instead of
        // failing.
        copy.AccentColor = ToUpperAscii(copy.AccentColor);
    } else {
        copy.AccentColor.clear();
    }
    copy.SensitiveClipboardClearSeconds = std::clamp(copy.SensitiveClipboardClearSeconds, 0, 600);
    return copy;
}

Json AppSettingsToJson(const AppSettings& settings) {
    Json json = Json::object();
    json["schemaVersion"] = settings.SchemaVersion;
    // An undefined theme has no entry in the name table and indexing with it would run outside the
    // array, so its number is written. ReadTheme accepts that number again.
    if (IsDefinedThemePreference(settings.Theme))
        json["theme"] = std::string(ThemeNames[static_cast<std::size_t>(settings.Theme)]);
    else
        json["theme"] = static_cast<int>(settings.Theme);
    json["language"] = settings.Language;
    json["defaultOutputFolder"] = settings.DefaultOutputFolder;
    json["maxConcurrentJobs"] = settings.MaxConcurrentJobs;
    json["showNotifications"] = settings.ShowNotifications;
    json["restoreWorkspace"] = settings.RestoreWorkspace;
    json["recentItemsLimit"] = settings.RecentItemsLimit;
    json["hardwareAcceleration"] = settings.HardwareAcceleration;
    json["accentColor"] = settings.AccentColor;
    json["sensitiveClipboardClearSeconds"] = settings.SensitiveClipboardClearSeconds;
    Json shortcuts = Json::object();
    for (const auto& [command, gesture] : settings.ShortcutOverrides) shortcuts[command] = gesture;
    json["shortcutOverrides"] = std::move(shortcuts);
    // Derived from the job setting and this machine's processors, so it is written for information
    // and not read back.
    json["effectiveMaxConcurrentJobs"] = settings.EffectiveMaxConcurrentJobs();
    return json;
}

// A key that is absent keeps the default of a fresh AppSettings. One value of the wrong type
// throws, and no partly filled settings are returned.
AppSettings AppSettingsFromJson(const Json& object) {
    if (!object.is_object()) throw JsonException("Settings must be a JSON object.");
    AppSettings settings;
    for (const auto& [key, value] : object.items()) {
        if (key == "schemaVersion")
            settings.SchemaVersion = ReadInt32(value, key);
        else if (key == "theme")
            settings.Theme = ReadTheme(value);
        else if (key == "language")
            settings.Language = ReadText(value, key);
        else if (key == "defaultOutputFolder")
            settings.DefaultOutputFolder = ReadText(value, key);
        else if (key == "maxConcurrentJobs")
            settings.MaxConcurrentJobs = ReadInt32(value, key);
        else if (key == "showNotifications")
            settings.ShowNotifications = ReadBool(value, key);
        else if (key == "restoreWorkspace")
            settings.RestoreWorkspace = ReadBool(value, key);
        else if (key == "recentItemsLimit")
            settings.RecentItemsLimit = ReadInt32(value, key);
        else if (key == "hardwareAcceleration")
            settings.HardwareAcceleration = ReadBool(value, key);
        else if (key == "accentColor")
            settings.AccentColor = ReadText(value, key);
        else if (key == "sensitiveClipboardClearSeconds")
            settings.SensitiveClipboardClearSeconds = ReadInt32(value, key);
        else if (key == "shortcutOverrides") {
            // Cleared first so that only the entries of this object remain; null therefore means
            // no overrides. A null gesture is kept as an empty text, and a wrong one is reported
            // under "shortcutOverrides", not under its command.
            settings.ShortcutOverrides.clear();
            if (value.is_null()) continue;
            if (!value.is_object()) TypeError(key, "an object of strings");
            for (const auto& [command, gesture] : value.items())
                settings.ShortcutOverrides[command] = ReadText(gesture, key);
        }
        // Unknown keys, and the computed "effectiveMaxConcurrentJobs", are ignored.
    }
    return settings;
}

}  // namespace vantle
