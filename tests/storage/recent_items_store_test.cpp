/*
 * Exercises the recent items list over a real SQLite file in a temporary folder: ordering,
 * trimming, favourites, rollback and quoting. The fixture creates the schema before a test body
 * starts, and the tests then change rows through the store. Several expectations are checked
 * twice, through the store's own listing and through Sqlite3, which opens the same file from a
 * second process and so sees what was committed.
 */
#include "storage/recent_items_store.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

using testing::Sqlite3;
using testing::TempDir;

class RecentItemsStoreTest : public ::testing::Test {
protected:
    RecentItemsStoreTest() : database_(dir_ / "vantle.db"), store_(database_) {
        database_.Initialize(dir_ / "backups");
    }
    std::vector<std::string> Paths(std::string_view kind = RecentItemsStore::FileKind) const {
        std::vector<std::string> paths;
        for (const auto& item : store_.List(kind)) paths.push_back(item.Path);
        return paths;
    }
    void TouchFile(const std::string& path, int keep = 20) {
        store_.Touch(RecentItemsStore::FileKind, path, std::nullopt, keep);
    }

    // Members are built in this order and destroyed in reverse: the folder exists before the
    // database path is formed from it, and the store goes before the database it was given.
    TempDir dir_;
    VantleDatabase database_;
    RecentItemsStore store_;
};

TEST_F(RecentItemsStoreTest, TouchingAgainMovesTheItemUpAndKeepsItsFavouriteFlag) {
    store_.Touch("file", "/docs/a.pdf", std::nullopt, 20);
    TouchFile("/docs/b.pdf");
    auto first = store_.List("file");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Path, "/docs/b.pdf");
    EXPECT_EQ(first[1].DisplayName, "a.pdf");  // the file name when none is given
    EXPECT_FALSE(first[1].IsFavorite);

    store_.SetFavorite("file", "/docs/a.pdf", true);
    store_.Touch("file", "/docs/a.pdf", std::string("Renamed"), 20);
    auto second = store_.List("file");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].Path, "/docs/a.pdf");
    EXPECT_EQ(second[0].DisplayName, "Renamed");
    EXPECT_TRUE(second[0].IsFavorite);
    // Both values belong to /docs/a.pdf, before and after the second touch, so this shows that the
    // time was renewed and not merely that the order changed.
    EXPECT_GT(second[0].LastUsed, first[1].LastUsed);

    std::string stored =
        Sqlite3(database_.FilePath(), "SELECT last_used_utc FROM recent_items ORDER BY path;");
    // Fixed width, seven decimals and a zero offset make text order equal to time order, which
    // ORDER BY last_used_utc relies on.
    const std::regex roundTrip(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}\+00:00\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}\+00:00)");
    EXPECT_TRUE(std::regex_match(stored, roundTrip)) << stored;
    EXPECT_EQ(Sqlite3(database_.FilePath(), "SELECT count(*) FROM recent_items;"), "2");
}

TEST_F(RecentItemsStoreTest, ListsFavouritesFirstThenNewestAndTrimsOnlyOthers) {
    for (int i = 0; i < 3; ++i) TouchFile("/fav" + std::to_string(i) + ".pdf");
    for (int i = 0; i < 3; ++i) store_.SetFavorite("file", "/fav" + std::to_string(i) + ".pdf", true);
    // With the limit of 20, the 25 files lose doc0 to doc4; the three favourites do not count
    // towards the limit, so 23 rows remain.
    for (int i = 0; i < 25; ++i) TouchFile("/doc" + std::to_string(i) + ".pdf");

    std::vector<std::string> expected{"/fav2.pdf", "/fav1.pdf", "/fav0.pdf"};
    for (int i = 24; i >= 5; --i) expected.push_back("/doc" + std::to_string(i) + ".pdf");
    EXPECT_EQ(Paths(), expected);
    // The same order, seen from outside with the store's ordering rule.
    std::string outside = Sqlite3(
        database_.FilePath(), "SELECT path FROM recent_items ORDER BY is_favorite DESC, last_used_utc DESC;");
    std::string joined;
    for (const auto& path : expected) joined += (joined.empty() ? "" : "\n") + path;
    EXPECT_EQ(outside, joined);

    // Other kinds are neither listed nor trimmed with the files.
    store_.Touch(RecentItemsStore::ProjectKind, "/p", std::nullopt, 1);
    // The project was touched with a limit of 1. Had that limit reached across kinds, the 20 plain
    // files would have been cut down.
    EXPECT_EQ(Paths(RecentItemsStore::ProjectKind), std::vector<std::string>{"/p"});
    EXPECT_EQ(Paths().size(), 23u);
}

TEST_F(RecentItemsStoreTest, KeepingNoneRemovesEveryNonFavouriteIncludingTheNewOne) {
    TouchFile("/fav.pdf");
    store_.SetFavorite("file", "/fav.pdf", true);
    TouchFile("/old.pdf");
    // Zero and a negative limit act alike: the new row is inserted and then trimmed within the
    // same call. /old.pdf goes in the first round.
    for (int keep : {0, -3}) {
        TouchFile("/new.pdf", keep);
        EXPECT_EQ(Paths(), std::vector<std::string>{"/fav.pdf"}) << keep;
    }
}

TEST_F(RecentItemsStoreTest, AFailedTrimLeavesTheTableUnchanged) {
    TouchFile("/a.pdf");
    // Make the trimming statement fail: the insert before it must be rolled back with it.
    Sqlite3(
        database_.FilePath(),
        "CREATE TRIGGER no_delete BEFORE DELETE ON recent_items BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // A limit of 1 makes /a.pdf surplus once /b.pdf is in, so the trim has a row to delete and the
    // trigger fires.
    EXPECT_THROW(TouchFile("/b.pdf", 1), SqliteException);
    EXPECT_EQ(Paths(), std::vector<std::string>{"/a.pdf"});
    EXPECT_EQ(Sqlite3(database_.FilePath(), "SELECT group_concat(path) FROM recent_items;"), "/a.pdf");
}

TEST_F(RecentItemsStoreTest, FavouritesRemovalAndClearing) {
    TouchFile("/a.pdf");
    TouchFile("/b.pdf");
    TouchFile("/c.pdf");
    store_.SetFavorite("file", "/a.pdf", true);
    store_.SetFavorite("file", "/missing.pdf", true);  // an absent item stays absent
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/a.pdf", "/c.pdf", "/b.pdf"}));

    store_.Remove("file", "/c.pdf");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/a.pdf", "/b.pdf"}));
    // With false the favourite /a.pdf survives while /b.pdf goes.
    store_.Clear("file", false);
    EXPECT_EQ(Paths(), std::vector<std::string>{"/a.pdf"});
    store_.SetFavorite("file", "/a.pdf", false);
    EXPECT_FALSE(store_.List("file")[0].IsFavorite);
    TouchFile("/d.pdf");
    store_.Clear("file", true);
    EXPECT_TRUE(Paths().empty());
}

TEST_F(RecentItemsStoreTest, PathsWithQuotesAndSqlAreStoredVerbatim) {
    // Pasted into a statement, the quotes would end the literal and the rest would run as SQL.
    const std::string path = "/tmp/it's \"here\"); DELETE FROM recent_items; --.pdf";
    TouchFile("/keep.pdf");
    TouchFile(path);
    auto items = store_.List("file");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Path, path);
    EXPECT_EQ(items[0].DisplayName, "it's \"here\"); DELETE FROM recent_items; --.pdf");
    store_.Remove("file", path);
    EXPECT_EQ(Paths(), std::vector<std::string>{"/keep.pdf"});
}

}  // namespace
}  // namespace vantle
