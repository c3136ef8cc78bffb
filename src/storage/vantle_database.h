// The platform's SQLite database file: how connections are opened, start-up integrity check with quarantine
// of a damaged file, ordered schema migrations by user version, online backup and restore.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "storage/sqlite.h"
#include "storage/storage_log.h"

namespace vantle {

struct Migration {
    int Version = 0;          // the schema version the migration produces; unique within the combined list
    std::string Description;  // written to the log when applied
    std::string Sql;          // one or more statements, run as one command in one transaction

    bool operator==(const Migration&) const = default;
};

enum class DatabaseOpenOutcome {
    Opened = 0,                   // an existing healthy file
    Created = 1,                  // no file existed
    RecoveredFromCorruption = 2,  // the file was damaged and moved aside; a new one was created
};

class VantleDatabase {
public:
    // Fails with ArgumentException naming "filePath" for a blank path and "Duplicate migration versions."
    // naming "productMigrations" when two migrations share a version.
    explicit VantleDatabase(const std::filesystem::path& filePath,
                            std::vector<Migration> productMigrations = {}, StorageLogSink logger = {});

    const std::filesystem::path& FilePath() const { return filePath_; }
    std::string ConnectionString() const { return options_.ToConnectionString(); }
    const SqliteOpenOptions& ConnectionOptions() const { return options_; }
    int LatestVersion() const { return migrations_.empty() ? 0 : migrations_.back().Version; }
    const std::vector<Migration>& Migrations() const { return migrations_; }

    // Creates the folder, quarantines a damaged file into backupFolder, switches to write-ahead logging and
    // migrates to LatestVersion. A schema newer than LatestVersion is an InvalidOperationException and leaves
    // the file untouched; a failing migration rolls back and its error passes on (earlier ones stay
    // committed).
    DatabaseOpenOutcome Initialize(const std::filesystem::path& backupFolder);

    // A pooled connection with the 5000 ms busy time-out set; the caller closes it (or lets it go out of
    // scope).
    SqliteConnection Open() const;

    // The stored user_version.
    int GetSchemaVersion() const;

    // An online backup of the whole database (write-ahead log included) into a new file of its own in folder;
    // returns its full path. Blocking: call it from a pool thread.
    std::filesystem::path Backup(const std::filesystem::path& folder) const;

    // Replaces the database with a backup, after saving the current file into backupFolder. A missing or
    // damaged backup is an InvalidDataException, a backup with a schema newer than LatestVersion an
    // InvalidOperationException; in both cases nothing is changed.
    void RestoreFrom(const std::filesystem::path& backupFile, const std::filesystem::path& backupFolder);

    // Closes every pooled SQLite connection of the process. Call only when no store operation runs.
    static void ReleaseConnections();

    static const std::vector<Migration>& PlatformMigrations();

private:
    bool IsHealthy() const;
    void Quarantine(const std::filesystem::path& backupFolder) const;
    void DeleteSidecars() const;
    void Migrate(SqliteConnection& connection) const;
    void Log(StorageLogLevel level, const std::string& message, const std::string& exceptionText = {}) const;
    std::string NewerSchemaMessage(int current) const;

    std::filesystem::path filePath_;
    SqliteOpenOptions options_;
    std::vector<Migration> migrations_;
    StorageLogSink logger_;
};

// Helpers shared by the stores.
int GetUserVersion(SqliteConnection& connection);

}  // namespace vantle
