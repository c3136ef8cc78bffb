/*
 * Owns the life of the SQLite file: opening, health check, quarantine, migration, backup and
 * restore. Initialize is the startup path and has to run before the tables are used, since Open
 * alone applies no migration. The schema version lives in the file's user_version; Migrate raises
 * it step by step, and files with a higher version than the known migrations are refused. Pooled
 * connections can keep the file open, so the paths that move or overwrite it call
 * ReleaseConnections first.
 */
#include "storage/vantle_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>

#include "common/guid.h"
#include "common/text.h"
#include "common/time_text.h"

namespace vantle {

namespace {

// The same wait is written out as SQL text in Open; change both together.
constexpr int BusyTimeoutMilliseconds = 5000;

// The platform's schema. One text with CRLF line ends, run as one command.
constexpr const char* PlatformCoreTablesSql =
    "CREATE TABLE settings (\r\n"
    "    section TEXT PRIMARY KEY NOT NULL,\r\n"
    "    json TEXT NOT NULL,\r\n"
    "    updated_utc TEXT NOT NULL\r\n"
    ");\r\n"
    "CREATE TABLE recent_items (\r\n"
    "    kind TEXT NOT NULL,\r\n"
    "    path TEXT NOT NULL,\r\n"
    "    display_name TEXT NOT NULL,\r\n"
    "    last_used_utc TEXT NOT NULL,\r\n"
    "    is_favorite INTEGER NOT NULL DEFAULT 0,\r\n"
    "    PRIMARY KEY (kind, path)\r\n"
    ");\r\n"
    "CREATE TABLE jobs (\r\n"
    "    id TEXT PRIMARY KEY NOT NULL,\r\n"
    "    kind TEXT NOT NULL,\r\n"
    "    display_name TEXT NOT NULL,\r\n"
    "    payload_json TEXT NOT NULL,\r\n"
    "    priority INTEGER NOT NULL,\r\n"
    "    state INTEGER NOT NULL,\r\n"
    "    progress REAL NOT NULL,\r\n"
    "    status_message TEXT NULL,\r\n"
    "    error TEXT NULL,\r\n"
    "    attempt INTEGER NOT NULL,\r\n"
    "    origin_id TEXT NULL,\r\n"
    "    created_utc TEXT NOT NULL,\r\n"
    "    started_utc TEXT NULL,\r\n"
    "    finished_utc TEXT NULL\r\n"
    ");\r\n"
    "CREATE INDEX ix_jobs_state ON jobs(state);\r\n"
    "CREATE INDEX ix_jobs_created ON jobs(created_utc);\r\n"
    "CREATE TABLE job_logs (\r\n"
    "    seq INTEGER PRIMARY KEY AUTOINCREMENT,\r\n"
    "    job_id TEXT NOT NULL,\r\n"
    "    line TEXT NOT NULL\r\n"
    ");\r\n"
    "CREATE INDEX ix_job_logs_job ON job_logs(job_id);";

// "yyyyMMdd-HHmmss" of the current UTC time.
std::string FileTimeStamp() {
    std::string text = FormatRoundTrip(UtcNow());  // yyyy-MM-ddTHH:mm:ss.fffffff+00:00
    return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2) + "-" + text.substr(11, 2) +
           text.substr(14, 2) + text.substr(17, 2);
}

void MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (!error) return;
    // A rename cannot cross file systems, so only that error falls through to copy and delete;
    // others are thrown.
    if (error != std::errc::cross_device_link)
        ThrowSystemError(error.value(), "Cannot move " + from.string());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    // Runs only after the copy succeeded, because copy_file throws on failure and the source then
    // stays in place.
    std::filesystem::remove(from);
}

// The suffix is appended to the file name itself, so "a.db" becomes "a.db-wal"; the / operator
// would name a child of the file instead.
std::filesystem::path Sidecar(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path path = file;
    path += suffix;
    return path;
}

}  // namespace

// SQLite reports 0 for a database whose version was never set, which makes every migration
// numbered 1 or higher due.
int GetUserVersion(SqliteConnection& connection) {
    auto statement = connection.Prepare("PRAGMA user_version;");
    return statement.Step() ? statement.ColumnInt(0) : 0;
}

// Migrate skips versions a file already has, so editing the text of version 1 would not reach
// existing databases. A schema change needs an entry with a new number.
const std::vector<Migration>& VantleDatabase::PlatformMigrations() {
    static const std::vector<Migration> migrations{{1, "Platform core tables", PlatformCoreTablesSql}};
    return migrations;
}

VantleDatabase::VantleDatabase(const std::filesystem::path& filePath,
                               std::vector<Migration> productMigrations, StorageLogSink logger)
    : logger_(std::move(logger)) {
    if (filePath.empty() || IsBlank(filePath.string()))
        throw ArgumentException("The database file path must not be empty.", "filePath");
    // Made absolute once, so a later change of the working directory does not point the object at
    // another file.
    filePath_ = std::filesystem::absolute(filePath);

    migrations_ = PlatformMigrations();
    migrations_.insert(migrations_.end(), std::make_move_iterator(productMigrations.begin()),
                       std::make_move_iterator(productMigrations.end()));
    // Migrate applies the list from front to back, so it must ascend by version. Sorting also puts
    // equal versions side by side, which lets the loop below find duplicates by comparing
    // neighbours. A product migration numbered 1 collides with the platform's own and is refused.
    std::stable_sort(migrations_.begin(), migrations_.end(),
                     [](const Migration& a, const Migration& b) { return a.Version < b.Version; });
    for (std::size_t i = 1; i < migrations_.size(); ++i) {
        if (migrations_[i].Version == migrations_[i - 1].Version)
            throw ArgumentException("Duplicate migration versions.", "productMigrations");
    }

    options_.dataSource = filePath_;
    options_.mode = SqliteOpenMode::ReadWriteCreate;
    options_.privateCache = true;
    options_.pooling = true;
    options_.foreignKeys = true;
}

void VantleDatabase::Log(StorageLogLevel level, const std::string& message,
                         const std::string& exceptionText) const {
    // An empty sink is allowed, and calling an empty std::function would throw.
    if (logger_) logger_(level, message, exceptionText);
}

SqliteConnection VantleDatabase::Open() const {
    auto connection = SqliteConnection::Open(options_);
    // The timeout belongs to a connection, not to the file, so it is set on each open. A locked
    // database is then retried for up to five seconds before the call fails.
    connection.Execute("PRAGMA busy_timeout=5000;");
    return connection;
}

DatabaseOpenOutcome VantleDatabase::Initialize(const std::filesystem::path& backupFolder) {
    // SQLite creates a missing file but not its folder.
    if (filePath_.has_parent_path()) std::filesystem::create_directories(filePath_.parent_path());

    DatabaseOpenOutcome outcome = DatabaseOpenOutcome::Created;
    // This has to be tested before Open, which creates the file and would make a new database look
    // like an existing one.
    if (std::filesystem::exists(filePath_)) {
        outcome = DatabaseOpenOutcome::Opened;
        if (!IsHealthy()) {
            Quarantine(backupFolder);
            outcome = DatabaseOpenOutcome::RecoveredFromCorruption;
        }
    }

    // After a quarantine the path is free, so this creates an empty database that Migrate fills
    // from the first version on.
    auto connection = Open();
    // A file from a newer application is refused before anything (the journal mode included) is written to
    // it.
    int current = GetUserVersion(connection);
    if (LatestVersion() < current) throw InvalidOperationException(NewerSchemaMessage(current));
    // WAL mode is recorded in the database file, so later connections find it already set.
    connection.Execute("PRAGMA journal_mode=WAL;");
    connection.Execute("PRAGMA synchronous=NORMAL;");
    Migrate(connection);
    return outcome;
}

// Asks SQLite to verify the whole file, so the time taken grows with its size. A SqliteException
// on the way is logged and answered with false instead of being passed on.
bool VantleDatabase::IsHealthy() const {
    SqliteOpenOptions options = options_;
    // Without the create flag, a missing file is an error here and not a new, empty and therefore
    // healthy database.
    options.mode = SqliteOpenMode::ReadWrite;
    // A pooled connection could keep the file open while Quarantine tries to move it.
    options.pooling = false;
    try {
        auto connection = SqliteConnection::Open(options);
        sqlite3_busy_timeout(connection.Handle(), BusyTimeoutMilliseconds);
        auto statement = connection.Prepare("PRAGMA integrity_check;");
        // A sound database gives one row with the text "ok"; otherwise the rows describe the
        // problems, so the first row is enough to decide.
        if (!statement.Step() || statement.ColumnType(0) != SqliteType::Text) return false;
        return EqualsIgnoringAsciiCase(statement.ColumnText(0), "ok");
    } catch (const SqliteException& e) {
        Log(StorageLogLevel::Warning, "Database integrity check failed", e.what());
        return false;
    }
}

void VantleDatabase::Quarantine(const std::filesystem::path& backupFolder) const {
    ReleaseConnections();
    std::filesystem::create_directories(backupFolder);
    auto target = backupFolder / ("corrupt-" + FileTimeStamp() + "-" + filePath_.filename().string());
    MoveReplacing(filePath_, target);
    // A write-ahead log left behind would lie beside the new database created under the same name,
    // and SQLite could take it for that database's own. It is removed after the move, so a failed
    // move leaves the set of files together.
    DeleteSidecars();
    Log(StorageLogLevel::Error, "Database failed integrity check and was moved to " + target.string());
}

void VantleDatabase::DeleteSidecars() const {
    for (const char* suffix : {"-wal", "-shm"}) {
        auto sidecar = Sidecar(filePath_, suffix);
        if (std::filesystem::exists(sidecar)) std::filesystem::remove(sidecar);
    }
}

std::string VantleDatabase::NewerSchemaMessage(int current) const {
    return "The database schema version (" + std::to_string(current) +
           ") is newer than this application supports (" + std::to_string(LatestVersion()) +
           "). Update the application.";
}

void VantleDatabase::Migrate(SqliteConnection& connection) const {
    int current = GetUserVersion(connection);
    if (LatestVersion() < current) throw InvalidOperationException(NewerSchemaMessage(current));

    for (const Migration& migration : migrations_) {
        // With versions 1, 2 and 3 known and a file at 1, this skips the first and applies the
        // other two in order.
        if (migration.Version <= current) continue;
        // Each migration commits together with its version number. If version 3 fails after 2 was
        // committed, the file stays at 2 and the next run starts again with 3.
        auto transaction = connection.BeginTransaction();
        connection.Execute(migration.Sql);
        // PRAGMA takes no parameters; the version is an integer of our own migration list.
        connection.Execute("PRAGMA user_version = " + std::to_string(migration.Version) + ";");
        transaction.Commit();
        Log(StorageLogLevel::Information,
            "Applied migration " + std::to_string(migration.Version) + ": " + migration.Description);
    }
}

int VantleDatabase::GetSchemaVersion() const {
    auto connection = Open();
    return GetUserVersion(connection);
}

std::filesystem::path VantleDatabase::Backup(const std::filesystem::path& folder) const {
    std::filesystem::create_directories(folder);
    // The time stamp has a resolution of one second; the GUID keeps two backups made within the
    // same second apart.
    auto path = std::filesystem::absolute(folder) /
                ("vantle-" + FileTimeStamp() + "-" + Guid::NewGuid().ToStringN() + ".db");

    auto source = Open();
    SqliteOpenOptions destinationOptions = options_;
    destinationOptions.dataSource = path;
    destinationOptions.pooling = false;
    auto destination = SqliteConnection::Open(destinationOptions);

    // Copying through SQLite's backup interface includes committed changes that are still in the
    // write-ahead log, which a plain copy of the main file would miss. The pointer is declared
    // after both connections, so on an early exit it is finished before they are destroyed.
    std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup*)> backup(
        sqlite3_backup_init(destination.Handle(), "main", source.Handle(), "main"), sqlite3_backup_finish);
    if (!backup) ThrowIfSqliteError(destination.Handle(), sqlite3_errcode(destination.Handle()), "backup");
    // A page count of -1 copies everything in a single step, so any result other than SQLITE_DONE
    // is a failure.
    int result = sqlite3_backup_step(backup.get(), -1);
    if (result != SQLITE_DONE) {
        backup.reset();
        ThrowIfSqliteError(destination.Handle(), result, "backup");
    }
    // release hands over the pointer so that its deleter does not finish the backup a second time.
    // Calling finish by hand also makes its result available for the check.
    result = sqlite3_backup_finish(backup.release());
    ThrowIfSqliteError(destination.Handle(), result, "backup");
    return path;
}

void VantleDatabase::RestoreFrom(const std::filesystem::path& backupFile,
                                 const std::filesystem::path& backupFolder) {
    const std::string damaged = "The selected backup is missing or damaged.";
    if (!std::filesystem::exists(backupFile)) throw InvalidDataException(damaged);
    // Used only to check the backup file; the constructor does not open it.
    VantleDatabase candidate(backupFile);
    if (!candidate.IsHealthy()) throw InvalidDataException(damaged);

    // Refuse a backup from a newer application before anything is replaced: once copied over the live file it
    // could no longer be opened, and the user would be left without a working database.
    int backupVersion = 0;
    {
        SqliteOpenOptions readOnly = candidate.options_;
        readOnly.mode = SqliteOpenMode::ReadOnly;
        readOnly.pooling = false;
        auto connection = SqliteConnection::Open(readOnly);
        backupVersion = GetUserVersion(connection);
    }
    // The limit is that of this object, because candidate was built without the product migrations
    // and would report too low a version.
    if (backupVersion > LatestVersion()) throw InvalidOperationException(NewerSchemaMessage(backupVersion));

    // The live data is saved before anything is removed, and a failure here ends the restore with
    // the live file untouched. It also has to precede ReleaseConnections, since Backup opens a
    // pooled connection of its own.
    if (std::filesystem::exists(filePath_)) Backup(backupFolder);
    ReleaseConnections();
    // The old write-ahead log belongs to the file being replaced and must not be applied to the
    // restored one.
    DeleteSidecars();
    std::filesystem::copy_file(backupFile, filePath_, std::filesystem::copy_options::overwrite_existing);

    auto connection = Open();
    // An older backup is brought up to date at once: one at version 1 receives each later
    // migration before the method returns.
    Migrate(connection);
}

void VantleDatabase::ReleaseConnections() {
    // No file is passed, so the call is not limited to the connections of one database.
    SqliteConnection::ClearAllPools();
}

}  // namespace vantle
