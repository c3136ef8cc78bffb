/*
 * Checks how application settings are loaded, saved, migrated, imported, exported and peeked at,
 * against a real database file. The fixture records Changed signals and log messages, so a test
 * can tell whether listeners heard of a change and whether a failure was reported, besides what
 * was stored. Earlier formats and damaged rows are planted through Sqlite3 in a second process,
 * and the stored JSON is read back the same way. Since announcements pile up over a test, several
 * tests clear the list before the step they want to count.
 */
#include "storage/settings_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "core/async.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ReadFile;
using testing::Sqlite3;
using testing::TempDir;
using testing::WriteFile;

class SettingsServiceTest : public ::testing::Test {
protected:
    SettingsServiceTest() : database_(dir_ / "data" / "vantle.db") {
        database_.Initialize(dir_ / "backups");
        // Connected without a context object, the lambda runs directly in the emitting thread, so
        // announced_ is already filled when the emitting call returns and no event loop is needed.
        QObject::connect(&service_, &SettingsService::Changed,
                         [this](const AppSettings& settings) { announced_.push_back(settings); });
    }
    fs::path DbFile() const { return database_.FilePath(); }
    // INSERT OR REPLACE overwrites the one 'app' row, so a loop can plant a new value in each
    // round. The third column holds a word instead of a time, which does not keep Load from
    // reading the row.
    void StoreRow(const std::string& json) {
        // Written from outside, as an older version or a damaged disk would leave it.
        Sqlite3(DbFile(), "INSERT OR REPLACE INTO settings VALUES ('app', " + Quote(json) + ", 'then');");
    }
    // Turns text into an SQL literal by doubling single quotes: it's becomes 'it''s'. The command
    // line program takes a whole statement as text, so there is no parameter to bind here.
    static std::string Quote(const std::string& text) {
        std::string quoted = "'";
        for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return quoted + "'";
    }
    // Runs the action and compares the text of the InvalidDataException it must throw. An
    // exception of another type is not caught here and fails the test by escaping. Because message
    // is a std::string, EXPECT_EQ compares characters and not pointers.
    template <typename F>
    void ExpectInvalidData(F action, const std::string& message) {
        try {
            action();
            // Reached when the action returns normally. The failure is not fatal, so a loop in the
            // caller goes on to its next case.
            ADD_FAILURE() << "no failure, expected: " << message;
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(e.what(), message);
        }
    }

    TempDir dir_;
    VantleDatabase database_;
    std::vector<std::string> log_;
    // Declared after database_ and log_ because it is built from the first and its callback
    // appends to the second; both have to exist before it and outlast it.
    SettingsService service_{database_,
                             [this](StorageLogLevel, const std::string& message, const std::string& e) {
                                 log_.push_back(message + " | " + e);
                             }};
    std::vector<AppSettings> announced_;
};

TEST_F(SettingsServiceTest, AnEmptyDatabaseLoadsTheDefaultsWithoutAnnouncing) {
    AppSettings loaded = service_.Load();
    EXPECT_EQ(loaded, AppSettings{});
    EXPECT_EQ(service_.Current(), AppSettings{});
    // Zero is the stored default and leaves the number to be worked out: the effective value is at
    // least 1 while the setting itself stays 0.
    EXPECT_EQ(loaded.MaxConcurrentJobs, 0);
    EXPECT_GE(loaded.EffectiveMaxConcurrentJobs(), 1);
    EXPECT_TRUE(announced_.empty());
    EXPECT_FALSE(service_.LoadError());
    // Loading the defaults must not write them, so the table is still empty.
    EXPECT_EQ(Sqlite3(DbFile(), "SELECT count(*) FROM settings;"), "0");
}

TEST_F(SettingsServiceTest, SaveNormalisesWritesTheRowAndAnnouncesOnce) {
    AppSettings settings;
    // Values outside their range are pulled to the nearest bound: 100 becomes 64, -5 becomes 0 and
    // 601 becomes 600. The colour is put in upper case.
    settings.MaxConcurrentJobs = 100;
    settings.RecentItemsLimit = -5;
    settings.SensitiveClipboardClearSeconds = 601;
    settings.AccentColor = "#a1b2c3";
    // The cast makes a value that no enumerator has; it is stored as "system" instead of failing
    // the save.
    settings.Theme = static_cast<ThemePreference>(42);
    // Values travel as bound parameters: quotes and SQL in a value are stored as they are.
    settings.Language = "x'); DROP TABLE settings; --";
    service_.Save(settings);

    // The sqlite3 program separates columns with a bar, so seven extracted values come back as one
    // line in the order of the query.
    EXPECT_EQ(Sqlite3(DbFile(),
                      "SELECT json_extract(json, '$.maxConcurrentJobs'), json_extract(json, "
                      "'$.recentItemsLimit'), json_extract(json, '$.sensitiveClipboardClearSeconds'), "
                      "json_extract(json, '$.accentColor'), json_extract(json, '$.theme'), "
                      "json_extract(json, '$.language'), json_extract(json, '$.schemaVersion') "
                      "FROM settings WHERE section = 'app';"),
              "64|0|600|#A1B2C3|system|x'); DROP TABLE settings; --|1");
    std::string updated = Sqlite3(DbFile(), "SELECT updated_utc FROM settings;");
    EXPECT_TRUE(std::regex_match(updated, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}\+00:00)")))
        << updated;

    // Save leaves the caller's record as it was, so the expected value has to be normalised here
    // before it is compared.
    AppSettings normalized = settings.Normalize();
    EXPECT_EQ(service_.Current(), normalized);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0], normalized);

    // The stored form reads back as the same record through a fresh service.
    SettingsService fresh(database_);
    // The second service starts with no record of the save, so equality shows that the row alone
    // carries the whole of it.
    EXPECT_EQ(fresh.Load(), normalized);
}

TEST_F(SettingsServiceTest, StoredRowIsIndentedCamelCaseJson) {
    AppSettings settings;
    settings.ShortcutOverrides = {{"app.open", "Ctrl+O"}};
    settings.MaxConcurrentJobs = 2;
    service_.Save(settings);
    EXPECT_EQ(Sqlite3(DbFile(), "SELECT json FROM settings;"),
              "{\n"
              "  \"schemaVersion\": 1,\n"
              "  \"theme\": \"system\",\n"
              "  \"language\": \"\",\n"
              "  \"defaultOutputFolder\": \"\",\n"
              "  \"maxConcurrentJobs\": 2,\n"
              "  \"showNotifications\": true,\n"
              "  \"restoreWorkspace\": true,\n"
              "  \"recentItemsLimit\": 20,\n"
              "  \"hardwareAcceleration\": true,\n"
              "  \"accentColor\": \"\",\n"
              "  \"sensitiveClipboardClearSeconds\": 30,\n"
              "  \"shortcutOverrides\": {\n"
              "    \"app.open\": \"Ctrl\\u002BO\"\n"
              "  },\n"
              "  \"effectiveMaxConcurrentJobs\": 2\n"
              "}");
}

TEST_F(SettingsServiceTest, EarlierFormatsAreMigratedWhenRead) {
    // A row without a version, or with version 0, has its old "concurrency" moved to
    // "maxConcurrentJobs", unless the new key already holds a value; null counts as no value. At
    // version 1 the old key is ignored and the default 0 stays. Normalising comes after migrating,
    // so 300 ends as 64.
    const std::pair<const char*, int> cases[] = {
        {R"({"concurrency": 3})", 3},
        {R"({"concurrency": 3, "maxConcurrentJobs": 5})", 5},
        {R"({"concurrency": 3, "maxConcurrentJobs": null})", 3},
        {R"({"schemaVersion": 1, "concurrency": 3})", 0},
        {R"({"schemaVersion": 0, "concurrency": 300})", 64},
    };
    for (const auto& [json, expected] : cases) {
        StoreRow(json);
        EXPECT_EQ(service_.Load().MaxConcurrentJobs, expected) << json;
    }
    Json object = Json::parse(R"({"concurrency": 3, "theme": "dark"})");
    // Migrate edits the object in place: the old key disappears, the version is added and the
    // unrelated theme is left alone.
    SettingsService::Migrate(object);
    EXPECT_EQ(object, Json::parse(R"({"theme": "dark", "maxConcurrentJobs": 3, "schemaVersion": 1})"));
}

TEST_F(SettingsServiceTest, AnUnreadableRowFallsBackToTheDefaultsAndIsReported) {
    AppSettings saved;
    saved.Language = "fr";
    service_.Save(saved);
    // Three different failures: text that does not parse, a value of the wrong type, and valid
    // JSON whose root is not an object.
    for (const char* damaged : {"{not json", R"({"maxConcurrentJobs": "many"})", "[1, 2]"}) {
        StoreRow(damaged);
        // Emptied in each round so that the count of one below belongs to this load and not to an
        // earlier one.
        log_.clear();
        EXPECT_EQ(service_.Load(), AppSettings{}) << damaged;
        EXPECT_EQ(service_.Current(), AppSettings{});
        ASSERT_TRUE(service_.LoadError()) << damaged;
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_THAT(log_[0], HasSubstr("Settings could not be read; the defaults are used"));
        // The damaged row is kept for inspection until the next save replaces it.
        EXPECT_EQ(Sqlite3(DbFile(), "SELECT json FROM settings;"), damaged);
    }
    // A successful save replaces the damaged row and also clears the remembered load error; the
    // load after it must not bring the error back.
    service_.Save(saved);
    EXPECT_FALSE(service_.LoadError());
    EXPECT_EQ(service_.Load().Language, "fr");
    EXPECT_FALSE(service_.LoadError());
}

TEST_F(SettingsServiceTest, ImportAcceptsCommentsAndTrailingCommasAndRefusesBadFiles) {
    // The text starts with a UTF-8 byte order mark and has both comment styles and trailing commas
    // in the inner and the outer object. The hex escape ends at the brace, since a brace is not a
    // hex digit.
    WriteFile(dir_ / "commented.json",
              "\xEF\xBB\xBF{\n  // the user's own note\n  \"theme\": \"nord\", /* dark */\n"
              "  \"maxConcurrentJobs\": 4,\n  \"shortcutOverrides\": {\"a\": \"B\",},\n}\n");
    AppSettings imported = service_.Import(dir_ / "commented.json");
    EXPECT_EQ(imported.Theme, ThemePreference::Nord);
    EXPECT_EQ(imported.MaxConcurrentJobs, 4);
    EXPECT_EQ(service_.Current(), imported);
    EXPECT_EQ(announced_.size(), 1u);

    // Builds a file with the given number of nested arrays under an unknown key. The enclosing
    // object is one level more, so 15 arrays make 16 levels, which is accepted, and 16 make 17,
    // which is refused. The language after them shows that the unknown key was skipped and reading
    // went on.
    auto nested = [](int arrays) {
        return R"({"unknown": )" + std::string(arrays, '[') + std::string(arrays, ']') +
               R"(, "language": "de"})";
    };
    WriteFile(dir_ / "depth16.json", nested(15));  // 16 levels in all
    EXPECT_EQ(service_.Import(dir_ / "depth16.json").Language, "de");
    announced_.clear();

    std::string padded = R"({"language": "big"})";
    // Trailing spaces are valid JSON, so they bring the file to exactly MaxImportBytes without
    // changing its meaning. The same text with one more space is the refused large.json below.
    padded += std::string(SettingsService::MaxImportBytes - padded.size(), ' ');
    WriteFile(dir_ / "limit.json", padded);
    EXPECT_EQ(service_.Import(dir_ / "limit.json").Language, "big");
    announced_.clear();
    // The row as the last good import left it. Each refused file is followed by a comparison with
    // this text, so a partial write would show.
    std::string before = Sqlite3(DbFile(), "SELECT json FROM settings;");

    WriteFile(dir_ / "depth17.json", nested(16));
    WriteFile(dir_ / "array.json", "[]");
    WriteFile(dir_ / "large.json", padded + " ");
    // The closing brace is missing.
    WriteFile(dir_ / "syntax.json", R"({"language": "x")");
    WriteFile(dir_ / "type.json", R"({"hardwareAcceleration": "yes"})");
    const std::pair<fs::path, std::string> refused[] = {
        {dir_ / "depth17.json", "The settings file is not valid JSON."},
        {dir_ / "array.json", "Settings must be a JSON object."},
        {dir_ / "large.json", "The settings file is missing or too large."},
        {dir_ / "missing.json", "The settings file is missing or too large."},
        {dir_ / "syntax.json", "The settings file is not valid JSON."},
        {dir_ / "type.json", "The settings file is not valid JSON."},
    };
    for (const auto& [file, message] : refused) {
        ExpectInvalidData([&] { service_.Import(file); }, message);
        EXPECT_EQ(Sqlite3(DbFile(), "SELECT json FROM settings;"), before) << file;
    }
    EXPECT_TRUE(announced_.empty());
    // The record in memory is still the one from limit.json, just as the row is.
    EXPECT_EQ(service_.Current().Language, "big");

    std::stop_source stop;
    stop.request_stop();
    // The same file was imported without trouble at the start of the test, so the exception comes
    // from the stop request and not from the content.
    EXPECT_THROW(service_.Import(dir_ / "commented.json", stop.get_token()), OperationCanceledException);
    EXPECT_EQ(Sqlite3(DbFile(), "SELECT json FROM settings;"), before);
}

TEST_F(SettingsServiceTest, InvalidJsonCarriesTheUnderlyingError) {
    try {
        SettingsService::Deserialize(R"({"maxConcurrentJobs": "many"})");
        FAIL();
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "The settings file is not valid JSON.");
        // The wrapper must carry the parser's exception inside it. Were nothing nested,
        // rethrow_if_nested would return quietly and this expectation would fail.
        EXPECT_THROW(std::rethrow_if_nested(e), JsonException);
    }
}

TEST_F(SettingsServiceTest, ImportHonoursAUtf16ByteOrderMark) {
    std::u16string text = u"{\"language\": \"\u00e9s\"}";
    std::string bytes = "\xFF\xFE";
    // Writes the low byte of each unit first, matching the FF FE mark: U+00E9 becomes E9 00. The
    // import must hand it back as ordinary narrow text.
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    WriteFile(dir_ / "utf16.json", bytes);
    EXPECT_EQ(service_.Import(dir_ / "utf16.json").Language, "\u00e9s");
}

TEST_F(SettingsServiceTest, ExportedFileImportsBackAndItsComputedKeyIsIgnored) {
    AppSettings settings;
    settings.Theme = ThemePreference::HighContrast;
    settings.MaxConcurrentJobs = 7;
    settings.AccentColor = "#00FF7F";
    settings.ShortcutOverrides = {{"pdf.print", "Ctrl+Shift+P"}};
    service_.Save(settings);
    auto file = dir_ / "export" / "settings.json";
    fs::create_directories(file.parent_path());
    // The target already exists, so the export has to replace it.
    WriteFile(file, "old content");

    WaitFor(service_.ExportAsync(file));
    std::string exported = ReadFile(file);
    EXPECT_THAT(exported, HasSubstr("\"effectiveMaxConcurrentJobs\": 7"));
    EXPECT_THAT(exported, HasSubstr("\"theme\": \"highContrast\""));
    // One entry in the folder means that the export left no temporary file beside the result.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    // An exported file whose computed value disagrees still imports with the stored setting.
    std::string edited = std::regex_replace(exported, std::regex("\"effectiveMaxConcurrentJobs\": 7"),
                                            "\"effectiveMaxConcurrentJobs\": 1");
    WriteFile(file, edited);
    // Moves the current record away from the exported one. Otherwise the comparison after the
    // import could pass on what the earlier save left behind.
    service_.RestoreDefaults();
    EXPECT_EQ(service_.Current(), AppSettings{});
    // Drops the announcements of the save and the restore, so the count of one below is the
    // import's own.
    announced_.clear();
    AppSettings imported = WaitFor(service_.ImportAsync(file));
    EXPECT_EQ(imported, settings.Normalize());
    // The edited file claims 1, but the value is worked out again from maxConcurrentJobs, which is
    // still 7.
    EXPECT_EQ(imported.EffectiveMaxConcurrentJobs(), 7);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0], imported);
}

TEST_F(SettingsServiceTest, UpdateSavesTheChangedCurrentRecord) {
    service_.Update([](AppSettings s) {
        s.RestoreWorkspace = false;
        return s;
    });
    EXPECT_FALSE(service_.Current().RestoreWorkspace);
    // SQLite has no boolean type, so json_extract gives a JSON false as 0.
    EXPECT_EQ(Sqlite3(DbFile(), "SELECT json_extract(json, '$.restoreWorkspace') FROM settings;"), "0");
}

TEST_F(SettingsServiceTest, PeekReadsWithoutCreatingOrChangingAnything) {
    // Sorted because directory_iterator gives entries in no set order, and the listings are
    // compared as vectors.
    auto listing = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    TempDir empty;
    EXPECT_EQ(SettingsService::Peek(empty / "vantle.db"), AppSettings{});
    EXPECT_EQ(SettingsService::Peek(empty / "missing" / "vantle.db"), AppSettings{});
    // Neither the database nor the missing parent folder may come into being through a peek.
    EXPECT_TRUE(listing(empty.Path()).empty());

    std::string garbage(4096, '\0');
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (char& c : garbage) c = static_cast<char>(random());
    WriteFile(empty / "damaged.db", garbage);
    EXPECT_EQ(SettingsService::Peek(empty / "damaged.db"), AppSettings{});
    // No journal or other side file may appear next to a file that is not a database.
    EXPECT_EQ(listing(empty.Path()), std::vector<std::string>{"damaged.db"});
    EXPECT_EQ(ReadFile(empty / "damaged.db"), garbage);

    // A database that is not ours (no settings table) and one with a bad row give the defaults as well.
    Sqlite3(empty / "other.db", "CREATE TABLE t(x);");
    EXPECT_EQ(SettingsService::Peek(empty / "other.db"), AppSettings{});
    Sqlite3(empty / "badrow.db",
            "CREATE TABLE settings(section TEXT PRIMARY KEY, json TEXT, updated_utc TEXT);"
            "INSERT INTO settings VALUES ('app', '{oops', 'then');");
    EXPECT_EQ(SettingsService::Peek(empty / "badrow.db"), AppSettings{});

    // A real database: the stored value is seen.
    AppSettings settings;
    settings.HardwareAcceleration = false;
    service_.Save(settings);
    EXPECT_FALSE(SettingsService::Peek(DbFile()).HardwareAcceleration);  // the row is still in the -wal file
    // SQLite moves the -wal content into the main file when the last connection closes. The copy
    // made below takes just the main file, so the row has to be there by then.
    VantleDatabase::ReleaseConnections();
    auto before = listing(DbFile().parent_path());
    EXPECT_FALSE(SettingsService::Peek(DbFile()).HardwareAcceleration);
    // Reading must not leave new -wal or -shm files behind either.
    EXPECT_EQ(listing(DbFile().parent_path()), before);

    // Folder names that mean something in a URI.
    auto odd = empty / "a b?#%.d" / "vantle.db";
    fs::create_directories(odd.parent_path());
    fs::copy_file(DbFile(), odd);
    // In a URI, ? starts the query, # the fragment and % an escape. Passed on unescaped, this path
    // would name another file and the default true would come back.
    EXPECT_FALSE(SettingsService::Peek(odd).HardwareAcceleration);
    EXPECT_EQ(listing(odd.parent_path()), std::vector<std::string>{"vantle.db"});
}

}  // namespace
}  // namespace vantle
