/*
 * Pins down the rules of the settings record: Normalize returns a corrected copy, writing yields a
 * fixed set of JSON keys, and reading fills gaps with defaults but refuses wrong types. The tests
 * mostly start from a default AppSettings, change a few members and compare whole records, so an
 * unwanted change to another member shows as well. Reading and normalising are separate steps: an
 * undefined theme number passes through reading and is replaced only by Normalize.
 */
#include "core/settings/app_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace vantle {
namespace {

// Both edits start from a fresh default record, so an empty "expected" edit means that the bad
// value falls back to its default.
struct NormalizeCase {
    const char* name;
    std::function<void(AppSettings&)> given;
    std::function<void(AppSettings&)> expected;  // applied to the defaults
};

TEST(AppSettingsTest, NormalizeBringsEveryValueIntoRange) {
    // Two kinds of repair are covered. Limits and seconds that are too large or too small move to
    // the nearest bound, such as 201 to 200 or -5 to 0. Malformed colours and undefined themes
    // have no nearest valid value and go back to the default.
    const NormalizeCase cases[] = {
        {"defaults stay", [](AppSettings&) {}, [](AppSettings&) {}},
        {"jobs above the limit", [](AppSettings& s) { s.MaxConcurrentJobs = 100; },
         [](AppSettings& s) { s.MaxConcurrentJobs = 64; }},
        {"jobs at the limit", [](AppSettings& s) { s.MaxConcurrentJobs = 64; },
         [](AppSettings& s) { s.MaxConcurrentJobs = 64; }},
        {"negative jobs", [](AppSettings& s) { s.MaxConcurrentJobs = -1; }, [](AppSettings&) {}},
        {"recent limit below 0", [](AppSettings& s) { s.RecentItemsLimit = -5; },
         [](AppSettings& s) { s.RecentItemsLimit = 0; }},
        {"recent limit above 200", [](AppSettings& s) { s.RecentItemsLimit = 201; },
         [](AppSettings& s) { s.RecentItemsLimit = 200; }},
        {"clipboard above 600", [](AppSettings& s) { s.SensitiveClipboardClearSeconds = 601; },
         [](AppSettings& s) { s.SensitiveClipboardClearSeconds = 600; }},
        {"clipboard below 0", [](AppSettings& s) { s.SensitiveClipboardClearSeconds = -3; },
         [](AppSettings& s) { s.SensitiveClipboardClearSeconds = 0; }},
        {"lower-case accent upper-cased", [](AppSettings& s) { s.AccentColor = "#a1b2c3"; },
         [](AppSettings& s) { s.AccentColor = "#A1B2C3"; }},
        {"accent with a leading blank", [](AppSettings& s) { s.AccentColor = " #a1b2c3"; },
         [](AppSettings&) {}},
        {"accent without #", [](AppSettings& s) { s.AccentColor = "a1b2c3"; }, [](AppSettings&) {}},
        {"accent with a letter beyond F", [](AppSettings& s) { s.AccentColor = "#a1b2g3"; },
         [](AppSettings&) {}},
        {"short accent", [](AppSettings& s) { s.AccentColor = "#abc"; }, [](AppSettings&) {}},
        {"undefined theme", [](AppSettings& s) { s.Theme = static_cast<ThemePreference>(42); },
         [](AppSettings&) {}},
        {"negative theme", [](AppSettings& s) { s.Theme = static_cast<ThemePreference>(-1); },
         [](AppSettings&) {}},
        {"defined theme kept", [](AppSettings& s) { s.Theme = ThemePreference::Paper; },
         [](AppSettings& s) { s.Theme = ThemePreference::Paper; }},
        {"texts trimmed, Unicode blanks too",
         [](AppSettings& s) {
             // The no-break space U+00A0 and the ideographic space U+3000 lie outside ASCII and
             // take several bytes in UTF-8, so trimming that looks for ASCII blanks alone would
             // leave them in place.
             s.Language = " \t de-DE\u00a0\u3000";
             s.DefaultOutputFolder = "\n/home/u/Out Folder \r\n";
         },
         [](AppSettings& s) {
             s.Language = "de-DE";
             // Only the ends are trimmed; the blank inside "Out Folder" belongs to the path.
             s.DefaultOutputFolder = "/home/u/Out Folder";
         }},
        {"blank texts become empty", [](AppSettings& s) { s.Language = "   "; }, [](AppSettings&) {}},
        {"schema version reset", [](AppSettings& s) { s.SchemaVersion = 9; }, [](AppSettings&) {}},
        {"booleans and shortcuts kept",
         [](AppSettings& s) {
             s.ShowNotifications = false;
             s.RestoreWorkspace = false;
             s.HardwareAcceleration = false;
             // The blanks around the shortcut must survive, unlike those around the language and
             // the folder.
             s.ShortcutOverrides = {{"app.open", " Ctrl+O "}};
         },
         [](AppSettings& s) {
             s.ShowNotifications = false;
             s.RestoreWorkspace = false;
             s.HardwareAcceleration = false;
             s.ShortcutOverrides = {{"app.open", " Ctrl+O "}};
         }},
    };
    for (const auto& c : cases) {
        AppSettings given;
        c.given(given);
        // This copy is taken after the edit and before the call, so the last check can show that
        // Normalize left its own record alone.
        const AppSettings original = given;
        AppSettings expected;
        c.expected(expected);
        EXPECT_EQ(given.Normalize(), expected) << c.name;
        EXPECT_EQ(given, original) << c.name << ": the record itself changed";
    }
}

TEST(AppSettingsTest, IsHexColorAcceptsOnlyHashAndSixHexDigits) {
    // Several wrong texts have the right length of seven, so a length check alone is not enough:
    // "##12345" and "#12 456" fail on a single character, and "0123456" on the missing hash.
    const std::pair<const char*, bool> cases[] = {
        {"#000000", true},  {"#aBcDeF", true},  {"#0123456", false}, {"#12345", false},  {"", false},
        {"0123456", false}, {"#12345g", false}, {"#12 456", false},  {"##12345", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(AppSettings::IsHexColor(text), expected) << text;
}

TEST(AppSettingsTest, EffectiveJobsFollowTheSettingOrHalfTheProcessors) {
    AppSettings settings;
    settings.MaxConcurrentJobs = 5;
    EXPECT_EQ(settings.EffectiveMaxConcurrentJobs(), 5);
    // 0 stands for the automatic choice.
    settings.MaxConcurrentJobs = 0;
    int automatic = settings.EffectiveMaxConcurrentJobs();
    EXPECT_GE(automatic, 1);
    // The bound is half the processors but at least 1: eight give 4, while one gives 1 / 2 = 0,
    // which is raised to 1. hardware_concurrency may also return 0 when the number is unknown, and
    // the same floor covers that.
    EXPECT_LE(automatic, std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2));
}

TEST(AppSettingsTest, JsonHasTheThirteenKeysInOrderWithTheThemeByName) {
    AppSettings settings;
    settings.Theme = ThemePreference::SolarizedDark;
    settings.MaxConcurrentJobs = 3;
    settings.ShortcutOverrides = {{"app.open", "Ctrl+O"}};
    Json json = AppSettingsToJson(settings);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // Comparing vectors checks the order too, so a JSON type that sorts its keys would fail here,
    // with "accentColor" in front.
    EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "theme", "language", "defaultOutputFolder",
                                              "maxConcurrentJobs", "showNotifications", "restoreWorkspace",
                                              "recentItemsLimit", "hardwareAcceleration", "accentColor",
                                              "sensitiveClipboardClearSeconds", "shortcutOverrides",
                                              "effectiveMaxConcurrentJobs"}));
    EXPECT_EQ(json["theme"], "solarizedDark");
    // The last key is computed from the others; here it repeats the explicit setting of 3.
    EXPECT_EQ(json["effectiveMaxConcurrentJobs"], 3);
    EXPECT_EQ(json["shortcutOverrides"]["app.open"], "Ctrl+O");
    // Reading back must give an equal record, although the text also holds the computed key.
    EXPECT_EQ(AppSettingsFromJson(json), settings);
}

TEST(AppSettingsTest, EveryThemeReadsByNameOrNumber) {
    const char* names[] = {"system",         "light",         "dark",     "highContrast", "nord",
                           "solarizedLight", "solarizedDark", "midnight", "paper"};
    // The position in the list is the numeric value of the theme, and a stored number is read by
    // that value. Adding a theme in the middle would change the meaning of numbers already saved,
    // so the order of the members must stay as it is.
    for (int i = 0; i < 9; ++i) {
        AppSettings settings;
        settings.Theme = static_cast<ThemePreference>(i);
        EXPECT_EQ(AppSettingsToJson(settings)["theme"], names[i]);
        EXPECT_EQ(AppSettingsFromJson(Json{{"theme", names[i]}}).Theme, settings.Theme) << names[i];
        EXPECT_EQ(AppSettingsFromJson(Json{{"theme", i}}).Theme, settings.Theme) << i;
    }
    // A number that names no member is read as it is (normalisation replaces it) and written back as a
    // number.
    AppSettings odd = AppSettingsFromJson(Json{{"theme", 42}});
    EXPECT_EQ(static_cast<int>(odd.Theme), 42);
    EXPECT_EQ(AppSettingsToJson(odd)["theme"], 42);
}

TEST(AppSettingsTest, ReadingKeepsDefaultsForMissingKeysAndRefusesWrongTypes) {
    // A null language or shortcut table counts as missing and keeps its default, while null for a
    // number, a boolean or the theme is refused below. The computed 99 is ignored, since it is no
    // setting of its own.
    AppSettings read = AppSettingsFromJson(
        Json::parse(R"({"language": null, "MaxConcurrentJobs": 9, "unknown": [1, {"x": 2}],
                        "effectiveMaxConcurrentJobs": 99, "shortcutOverrides": null, "showNotifications": false})"));
    AppSettings expected;
    expected.ShowNotifications = false;
    EXPECT_EQ(read, expected);  // key matching is case-sensitive: "MaxConcurrentJobs" is unknown

    // 4294967296 is 2 to the power of 32; cut down to 32 bits it would become 0, a valid setting,
    // so the overflow has to be noticed and not wrapped. Likewise 1.5 is not rounded, 1 is not
    // taken for true, and "Dark" does not match the name "dark".
    const char* wrong[] = {
        R"({"maxConcurrentJobs": "4"})",
        R"({"maxConcurrentJobs": null})",
        R"({"maxConcurrentJobs": 1.5})",
        R"({"maxConcurrentJobs": 4294967296})",
        R"({"showNotifications": 1})",
        R"({"showNotifications": null})",
        R"({"theme": "Dark"})",
        R"({"theme": null})",
        R"({"language": 5})",
        R"({"shortcutOverrides": ["a"]})",
        R"({"shortcutOverrides": {"a": 1}})",
    };
    // Each text is well-formed JSON, so the exception comes from reading the settings and not from
    // the parser.
    for (const char* text : wrong)
        EXPECT_THROW(AppSettingsFromJson(Json::parse(text)), JsonException) << text;
}

}  // namespace
}  // namespace vantle
