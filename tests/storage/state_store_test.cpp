/*
 * Checks that state saved as JSON lands in the settings table and reads back equal. The fixture
 * makes a fresh database for each test, which then looks at it from two sides: through the store
 * with WindowContract, and through the sqlite3 program with plain SQL. The SQL side also plants
 * rows that do not fit the contract, to see how reading copes with them.
 */
#include "storage/state_store.h"

#include <gtest/gtest.h>

#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

using testing::Sqlite3;
using testing::TempDir;

struct WindowState {
    int Width = 0;
    bool Maximized = false;
    std::string Page;
    bool operator==(const WindowState&) const = default;
};

const JsonContract<WindowState> WindowContract{
    [](const WindowState& s) {
        return Json{{"width", s.Width}, {"maximized", s.Maximized}, {"page", s.Page}};
    },
    [](const Json& j) {
        // at() throws for a missing key and get() for a wrong type. Get has to turn both into an
        // absent value, as the test of misfit rows expects.
        return WindowState{j.at("width").get<int>(), j.at("maximized").get<bool>(),
                           j.at("page").get<std::string>()};
    }};

class StateStoreTest : public ::testing::Test {
protected:
    StateStoreTest() : database_(dir_ / "vantle.db"), store_(database_) {
        // Creates the settings table, so it has to run before a test touches the store.
        database_.Initialize(dir_ / "backups");
    }
    std::string Row(const std::string& section) {
        // The section is pasted into the SQL text, so it must not contain a single quote.
        return Sqlite3(database_.FilePath(), "SELECT json FROM settings WHERE section = '" + section + "';");
    }

    // The order of these members matters: the database path is built from dir_, and the store from
    // database_.
    TempDir dir_;
    VantleDatabase database_;
    StateStore store_;
};

TEST_F(StateStoreTest, SetWritesTheRowUnderStateAndGetReadsItBack) {
    WindowState state{1280, true, "reader"};
    store_.Set("shell", state, WindowContract);
    EXPECT_EQ(store_.Get("shell", WindowContract), state);
    // The exact text pins the two-space indent and the key order in which the contract lists the
    // fields.
    EXPECT_EQ(Row("state.shell"), "{\n  \"width\": 1280,\n  \"maximized\": true,\n  \"page\": \"reader\"\n}");

    state.Width = 800;
    store_.Set("shell", state, WindowContract);
    EXPECT_EQ(store_.Get("shell", WindowContract), state);
    // The second Set replaced the row; it did not add another.
    EXPECT_EQ(Sqlite3(database_.FilePath(), "SELECT count(*) FROM settings;"), "1");
}

TEST_F(StateStoreTest, SectionNamesArePrefixedAsGiven) {
    const std::pair<const char*, const char*> cases[] = {
        {"App", "state.App"},
        {"state.defaultApp", "state.state.defaultApp"},
        {"pdf.session", "state.pdf.session"},
        {"x' OR '1'='1", "state.x' OR '1'='1"},  // a bound value, not SQL
    };
    for (const auto& [name, row] : cases) {
        // The name doubles as the page, so a read that hit another section's row would show.
        store_.Set(name, WindowState{1, false, name}, WindowContract);
        EXPECT_EQ(store_.Get(name, WindowContract)->Page, name);
    }
    // SQLite compares text by bytes here, so the capital A sorts before p, s and x.
    EXPECT_EQ(Sqlite3(database_.FilePath(), "SELECT section FROM settings ORDER BY section;"),
              "state.App\nstate.pdf.session\nstate.state.defaultApp\nstate.x' OR '1'='1");
}

TEST_F(StateStoreTest, RefusesTheSettingsRowBlankNamesAndMissingContracts) {
    for (const char* name : {"app", "", "  "}) {
        try {
            // The match on "app" is case-sensitive: "App" is accepted in the test above.
            store_.Set(name, WindowState{}, WindowContract);
            ADD_FAILURE() << name;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "section");
            if (std::string(name) == "app") {
                EXPECT_STREQ(e.what(), "Use SettingsService for application settings.");
            }
        }
        EXPECT_THROW(store_.Get(name, WindowContract), ArgumentException);
    }
    try {
        store_.Get("shell", JsonContract<WindowState>{});
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "type");
    }
    EXPECT_THROW(store_.Set("shell", WindowState{}, JsonContract<WindowState>{}), ArgumentNullException);
    EXPECT_EQ(Sqlite3(database_.FilePath(), "SELECT count(*) FROM settings;"), "0");
}

TEST_F(StateStoreTest, RowsThatDoNotFitTheContractReadAsAbsent) {
    EXPECT_FALSE(store_.Get("never", WindowContract));
    const std::pair<const char*, const char*> rows[] = {
        {"wrongtype", R"('{"width": "wide", "maximized": true, "page": "p"}')"},
        {"missingkey", R"('{"width": 3}')"},
        {"syntax", R"('{"width": ')"},
        {"notext", "x'7b7d'"},  // a blob, not text
    };
    for (const auto& [name, value] : rows) {
        // Each value carries its own SQL quoting, so the blob literal is stored as a blob and the
        // others as text.
        Sqlite3(database_.FilePath(),
                std::string("INSERT INTO settings VALUES ('state.") + name + "', " + value + ", 't');");
    }
    for (const auto& [name, value] : rows) {
        EXPECT_FALSE(store_.Get(name, WindowContract)) << name;
    }
    // The reader accepts comments and trailing commas, as the settings do.
    Sqlite3(
        database_.FilePath(),
        R"(INSERT INTO settings VALUES ('state.lenient', '{"width": 2, /* c */ "maximized": false, "page": "q",}', 't');)");
    EXPECT_EQ(store_.Get("lenient", WindowContract), (WindowState{2, false, "q"}));
}

}  // namespace
}  // namespace vantle
