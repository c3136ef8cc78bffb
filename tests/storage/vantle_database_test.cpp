/*
 * Takes a database file through its life: creation, migration, recovery from damage, backup,
 * restore and use from several threads. The fixture gives each test its own directory and a log
 * sink, whose lines show which migrations or recoveries ran. Results are largely read back with
 * the sqlite3 program, so the code under test does not have to vouch for itself. Initialize comes
 * before rows are written or backups made and restored, because it creates the tables and sets the
 * schema version.
 */
#include "storage/vantle_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <thread>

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

struct LogLine {
    StorageLogLevel level;
    std::string message;
    std::string exception;
};

class VantleDatabaseTest : public ::testing::Test {
protected:
    fs::path DbFile() const { return dir_ / "data" / "vantle.db"; }
    fs::path Backups() const { return dir_ / "backups"; }
    // The sink keeps a pointer to the fixture and appends without a lock, so it must not outlive
    // the test or be called from several threads at once. The test with threads passes no sink.
    StorageLogSink Sink() {
        return [this](StorageLogLevel level, const std::string& message, const std::string& exception) {
            log_.push_back({level, message, exception});
        };
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const auto& line : log_) messages.push_back(line.message);
        return messages;
    }
    // A folder that does not exist counts as empty, so a test can ask before anything was put
    // there. The paths are sorted because directory_iterator promises no order.
    std::vector<fs::path> FilesIn(const fs::path& folder) const {
        std::vector<fs::path> files;
        if (!fs::exists(folder)) return files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    TempDir dir_;
    std::vector<LogLine> log_;
};

// The filter drops SQLite's own entries, such as the sqlite_autoindex ones it makes for primary
// keys. Sorting by type puts the indexes before the tables, as in the expected text.
constexpr const char* SchemaQuery =
    "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name;";
constexpr const char* ExpectedSchema =
    "index ix_job_logs_job\nindex ix_jobs_created\nindex ix_jobs_state\n"
    "table job_logs\ntable jobs\ntable recent_items\ntable settings";

TEST_F(VantleDatabaseTest, FirstStartCreatesTheSchemaAndSecondStartAppliesNothing) {
    {
        VantleDatabase database(DbFile(), {}, Sink());
        EXPECT_EQ(database.Initialize(Backups()), DatabaseOpenOutcome::Created);
        EXPECT_EQ(database.LatestVersion(), 1);
        EXPECT_EQ(database.GetSchemaVersion(), 1);
    }
    EXPECT_THAT(Messages(), ::testing::ElementsAre("Applied migration 1: Platform core tables"));
    EXPECT_EQ(Sqlite3(DbFile(), "PRAGMA user_version;"), "1");
    // WAL mode is recorded in the file itself, which is why a separate program sees it.
    EXPECT_EQ(Sqlite3(DbFile(), "PRAGMA journal_mode;"), "wal");
    EXPECT_EQ(Sqlite3(DbFile(), SchemaQuery), ExpectedSchema);
    // The recent-items key and the defaults of the schema, seen from outside.
    EXPECT_EQ(Sqlite3(DbFile(),
                      "SELECT name || ':' || pk || ':' || IFNULL(dflt_value, '-') "
                      "FROM pragma_table_info('recent_items') ORDER BY cid;"),
              "kind:1:-\npath:2:-\ndisplay_name:0:-\nlast_used_utc:0:-\nis_favorite:0:0");

    // Emptied so that any line found after the second start must come from that start.
    log_.clear();
    VantleDatabase again(DbFile(), {}, Sink());
    EXPECT_EQ(again.Initialize(Backups()), DatabaseOpenOutcome::Opened);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(again.GetSchemaVersion(), 1);
}

TEST_F(VantleDatabaseTest, ConnectionsHaveTheBusyTimeoutAndForeignKeysOn) {
    VantleDatabase database(DbFile());
    database.Initialize(Backups());
    EXPECT_EQ(database.FilePath(), fs::absolute(DbFile()));
    EXPECT_THAT(database.ConnectionString(), HasSubstr("Mode=ReadWriteCreate"));
    EXPECT_THAT(database.ConnectionString(), HasSubstr("Pooling=True"));
    for (int round = 0; round < 2; ++round) {  // a reused pooled connection is set up the same way
        auto connection = database.Open();
        auto busy = connection.Prepare("PRAGMA busy_timeout;");
        ASSERT_TRUE(busy.Step());
        EXPECT_EQ(busy.ColumnInt(0), 5000);
        auto keys = connection.Prepare("PRAGMA foreign_keys;");
        ASSERT_TRUE(keys.Step());
        EXPECT_EQ(keys.ColumnInt(0), 1);
    }
}

TEST_F(VantleDatabaseTest, RandomBytesAreQuarantinedAndReplacedByAWorkingDatabase) {
    std::string garbage(64 * 1024, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(42);
    for (char& c : garbage) c = static_cast<char>(random());
    WriteFile(DbFile(), garbage);
    // The word "stale" marks both planted sidecars; the loop at the end of the test looks for it.
    WriteFile(fs::path(DbFile()) += "-wal", "stale log");
    WriteFile(fs::path(DbFile()) += "-shm", "stale index");

    VantleDatabase database(DbFile(), {}, Sink());
    EXPECT_EQ(database.Initialize(Backups()), DatabaseOpenOutcome::RecoveredFromCorruption);

    auto kept = FilesIn(Backups());
    // Only the damaged main file is kept; a preserved sidecar would make the count larger.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(kept[0].filename().string(), std::regex(R"(corrupt-\d{8}-\d{6}-vantle\.db)")))
        << kept[0];
    EXPECT_EQ(ReadFile(kept[0]), garbage);

    // A lower bound, because lines about migrating the new database may follow. The first two are
    // fixed in order: the warning with the exception text, then the error that names where the
    // file went.
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_[0].level, StorageLogLevel::Warning);
    EXPECT_EQ(log_[0].message, "Database integrity check failed");
    EXPECT_FALSE(log_[0].exception.empty());
    EXPECT_EQ(log_[1].level, StorageLogLevel::Error);
    EXPECT_EQ(log_[1].message, "Database failed integrity check and was moved to " + kept[0].string());

    // The stale sidecars went with the damaged file; the new database is empty, at version 1, and usable.
    EXPECT_EQ(database.GetSchemaVersion(), 1);
    EXPECT_EQ(Sqlite3(DbFile(), "SELECT count(*) FROM settings;"), "0");
    EXPECT_EQ(Sqlite3(DbFile(), SchemaQuery), ExpectedSchema);
    EXPECT_EQ(Sqlite3(DbFile(), "PRAGMA integrity_check;"), "ok");
    for (const char* suffix : {"-wal", "-shm"}) {
        auto sidecar = fs::path(DbFile()) += suffix;
        // The new database may have sidecars of its own under the same names, so their existence
        // proves nothing; only the planted text would.
        EXPECT_TRUE(!fs::exists(sidecar) || ReadFile(sidecar).find("stale") == std::string::npos) << suffix;
    }
}

TEST_F(VantleDatabaseTest, ANewerSchemaIsRefusedAndTheFileLeftUntouched) {
    // The sqlite3 program does not create missing folders, so the data folder has to exist first.
    fs::create_directories(DbFile().parent_path());
    Sqlite3(DbFile(), "CREATE TABLE future(x); PRAGMA user_version = 7;");
    std::string before = ReadFile(DbFile());

    VantleDatabase database(DbFile());
    try {
        database.Initialize(Backups());
        FAIL() << "a newer schema was accepted";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(),
                     "The database schema version (7) is newer than this application supports (1). "
                     "Update the application.");
    }
    EXPECT_EQ(ReadFile(DbFile()), before);
    // "delete" is SQLite's default journal mode. Finding it here shows that the version was
    // checked before any switch to WAL, which would have changed the file.
    EXPECT_EQ(Sqlite3(DbFile(), "PRAGMA journal_mode;"), "delete");
}

TEST_F(VantleDatabaseTest, ProductMigrationsRunInVersionOrderEachInItsOwnTransaction) {
    // 3 needs the table that 2 creates: the list is given out of order on purpose.
    std::vector<Migration> migrations{{3, "Fill notes", "INSERT INTO notes(text) VALUES ('third');"},
                                      {2, "Notes table", "CREATE TABLE notes(text TEXT NOT NULL);"}};
    VantleDatabase database(DbFile(), migrations, Sink());
    // The highest version counts, not the last one in the list, which is 2.
    EXPECT_EQ(database.LatestVersion(), 3);
    EXPECT_EQ(database.Initialize(Backups()), DatabaseOpenOutcome::Created);
    EXPECT_THAT(Messages(), ::testing::ElementsAre("Applied migration 1: Platform core tables",
                                                   "Applied migration 2: Notes table",
                                                   "Applied migration 3: Fill notes"));
    EXPECT_EQ(Sqlite3(DbFile(), "PRAGMA user_version; SELECT text FROM notes;"), "3\nthird");

    // A later start with one more migration applies only that one.
    log_.clear();
    // Running version 2 again would fail, because the notes table already exists.
    migrations.push_back({4, "More notes", "INSERT INTO notes(text) VALUES ('fourth');"});
    VantleDatabase later(DbFile(), migrations, Sink());
    EXPECT_EQ(later.Initialize(Backups()), DatabaseOpenOutcome::Opened);
    EXPECT_THAT(Messages(), ::testing::ElementsAre("Applied migration 4: More notes"));
}

TEST_F(VantleDatabaseTest, DuplicateOrBlankArgumentsAreRefused) {
    try {
        // Version 1 belongs to the platform core tables, so even a list with a single entry can
        // clash.
        VantleDatabase database(DbFile(), {{1, "Clash", "SELECT 1;"}});
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Duplicate migration versions.");
        EXPECT_EQ(e.ParamName(), "productMigrations");
    }
    for (const char* blank : {"", "   "}) {
        try {
            VantleDatabase database(blank);
            FAIL();
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "filePath");
        }
    }
}

TEST_F(VantleDatabaseTest, AFailingMigrationRollsBackAndKeepsTheEarlierOnes) {
    // Version 3 creates its table before its second statement fails, so a missing "half" shows
    // that the whole migration was undone, not just the failing statement. The run stops there:
    // user_version stays at 2 and version 4 is not tried.
    std::vector<Migration> migrations{
        {2, "Good", "CREATE TABLE good(x);"},
        {3, "Bad", "CREATE TABLE half(x);\r\nINSERT INTO missing_table VALUES (1);"},
        {4, "Never", "CREATE TABLE never(x);"}};
    VantleDatabase database(DbFile(), migrations, Sink());
    EXPECT_THROW(database.Initialize(Backups()), SqliteException);
    EXPECT_THAT(Messages(), ::testing::ElementsAre("Applied migration 1: Platform core tables",
                                                   "Applied migration 2: Good"));
    EXPECT_EQ(Sqlite3(DbFile(), "PRAGMA user_version;"), "2");
    // group_concat joins all the names it finds, so "good" alone means that the other two tables
    // are absent.
    EXPECT_EQ(Sqlite3(DbFile(),
                      "SELECT group_concat(name) FROM sqlite_master WHERE name IN ('good','half','never');"),
              "good");

    // The same failure on a database at version 1 leaves it at 1.
    TempDir other;
    VantleDatabase plain(other / "vantle.db");
    plain.Initialize(other / "backups");
    VantleDatabase failing(other / "vantle.db", {{2, "Bad", "INSERT INTO nowhere VALUES (1);"}});
    EXPECT_THROW(failing.Initialize(other / "backups"), SqliteException);
    EXPECT_EQ(Sqlite3(other / "vantle.db", "PRAGMA user_version;"), "1");
}

TEST_F(VantleDatabaseTest, BackupsInTheSameSecondGetDistinctNamesAndHoldTheLoggedContent) {
    VantleDatabase database(DbFile());
    database.Initialize(Backups());
    {
        auto connection = database.Open();
        // No transaction is open here, so the insert commits by itself.
        connection.Prepare("INSERT INTO settings(section, json, updated_utc) VALUES ($s, '{}', 'now')")
            .Bind("$s", "state.kept")
            .Execute();
    }
    // The row is still in the write-ahead log: the backup must carry it all the same.
    auto first = database.Backup(Backups());
    auto second = database.Backup(Backups());
    EXPECT_NE(first, second);
    // Eight date digits and six time digits are the same for two backups made within one second;
    // the 32 hex digits tell them apart.
    const std::regex name(R"(vantle-\d{8}-\d{6}-[0-9a-f]{32}\.db)");
    for (const auto& backup : {first, second}) {
        EXPECT_TRUE(backup.is_absolute());
        EXPECT_EQ(backup.parent_path(), fs::absolute(Backups()));
        EXPECT_TRUE(std::regex_match(backup.filename().string(), name)) << backup;
        // Each copy is opened under its own name, so the row must be in the backup and not only in
        // the log of the live database.
        EXPECT_EQ(Sqlite3(backup, "PRAGMA user_version; SELECT section FROM settings;"), "1\nstate.kept");
    }
}

TEST_F(VantleDatabaseTest, RestoreBringsBackABackupAfterSavingTheCurrentFile) {
    VantleDatabase database(DbFile());
    database.Initialize(Backups());
    Sqlite3(DbFile(), "INSERT INTO recent_items VALUES ('file', '/a.pdf', 'a.pdf', 't', 0);");
    // Saved outside Backups, so that the folder later holds only what RestoreFrom put there and
    // the count of 1 means something.
    auto backup = database.Backup(dir_ / "saved");
    Sqlite3(DbFile(),
            "DELETE FROM recent_items; INSERT INTO recent_items VALUES ('file', '/b.pdf', 'b.pdf', 't', 1);");

    database.RestoreFrom(backup, Backups());
    EXPECT_EQ(Sqlite3(DbFile(), "SELECT path FROM recent_items;"), "/a.pdf");
    auto saved = FilesIn(Backups());
    ASSERT_EQ(saved.size(), 1u);  // the file that was replaced
    // The saved copy has the row written after the backup, so it was taken from the live file
    // before the replacement.
    EXPECT_EQ(Sqlite3(saved[0], "SELECT path FROM recent_items;"), "/b.pdf");
}

TEST_F(VantleDatabaseTest, RestoreRefusesMissingDamagedOrNewerBackupsAndChangesNothing) {
    VantleDatabase database(DbFile());
    database.Initialize(Backups());
    Sqlite3(DbFile(), "INSERT INTO recent_items VALUES ('file', '/live.pdf', 'live.pdf', 't', 0);");

    // A run of x lacks the header that a SQLite file starts with, so this file exists but cannot
    // be read as a database.
    WriteFile(dir_ / "damaged.db", std::string(8192, 'x'));
    fs::create_directories(dir_ / "newer");
    // A sound database whose version 9 is above the supported 1, so it is refused for its version
    // and not as damaged.
    Sqlite3(dir_ / "newer" / "newer.db", "CREATE TABLE settings(section); PRAGMA user_version = 9;");

    struct Case {
        fs::path file;
        std::string message;
    } cases[] = {
        {dir_ / "missing.db", "The selected backup is missing or damaged."},
        {dir_ / "damaged.db", "The selected backup is missing or damaged."},
        {dir_ / "newer" / "newer.db",
         "The database schema version (9) is newer than this application supports (1). Update the "
         "application."},
    };
    for (const auto& c : cases) {
        try {
            database.RestoreFrom(c.file, Backups());
            ADD_FAILURE() << c.file << " was restored";
        } catch (const VantleException& e) {
            EXPECT_EQ(e.what(), c.message) << c.file;
        }
        // An empty folder shows that the backup is checked before the current file is saved; a
        // restore that goes ahead leaves one file here.
        EXPECT_TRUE(FilesIn(Backups()).empty()) << c.file;
        EXPECT_EQ(Sqlite3(DbFile(), "SELECT path FROM recent_items;"), "/live.pdf") << c.file;
        EXPECT_EQ(database.GetSchemaVersion(), 1);
    }
}

TEST_F(VantleDatabaseTest, ConnectionsFromSeveralThreadsWriteWithoutLosingRows) {
    VantleDatabase database(DbFile());
    database.Initialize(Backups());
    // 4 threads with 40 rows each make 160 rows, so the query at the end must print "160|4".
    constexpr int Threads = 4, Rows = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // t is copied because the loop changes it while the threads run. The rest can be captured
        // by reference, since the threads are joined before those locals go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < Rows; ++i) {
                // A new connection and transaction for each row makes the threads compete for the
                // write lock again and again. An exception here, such as a lock wait that ran out,
                // would leave the thread function and end the whole test program.
                auto connection = database.Open();
                auto transaction = connection.BeginTransaction();
                connection.Prepare("INSERT INTO job_logs(job_id, line) VALUES ($j, $l)")
                    .Bind("$j", "job-" + std::to_string(t))
                    .Bind("$l", std::to_string(i))
                    .Execute();
                // Without this the transaction would roll back at the end of the round and its row
                // would be lost.
                transaction.Commit();
            }
        });
    }
    // The rows can be counted only once all threads are done, and destroying a thread that was not
    // joined ends the program.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(Sqlite3(DbFile(), "SELECT count(*), count(DISTINCT job_id) FROM job_logs;"),
              std::to_string(Threads * Rows) + "|" + std::to_string(Threads));

    // Emptying the pool in between does not disturb later operations.
    VantleDatabase::ReleaseConnections();
    EXPECT_EQ(database.GetSchemaVersion(), 1);
}

}  // namespace
}  // namespace vantle
