// A small RAII layer over the SQLite C interface: connections (optionally taken from a process-wide pool),
// prepared statements with named parameters, and transactions. Values reach SQL only through Bind; the SQL
// texts themselves are constants of the calling code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vantle {

// A failure reported by SQLite. Code() is the primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...),
// ExtendedCode() the extended one.
class SqliteException : public VantleException {
public:
    SqliteException(const std::string& message, int code, int extendedCode)
        : VantleException(message), code_(code), extendedCode_(extendedCode) {}
    int Code() const noexcept { return code_; }
    int ExtendedCode() const noexcept { return extendedCode_; }

private:
    int code_;
    int extendedCode_;
};

enum class SqliteOpenMode {
    ReadOnly,
    ReadWrite,        // the file must exist
    ReadWriteCreate,  // the file is created when missing
};

// How a connection is opened. ToConnectionString() gives the readable form ("Data Source=...;Mode=...").
struct SqliteOpenOptions {
    std::filesystem::path dataSource;
    SqliteOpenMode mode = SqliteOpenMode::ReadWriteCreate;
    bool privateCache = true;
    bool pooling = true;
    bool foreignKeys = true;
    // Read the file as one that nothing changes (SQLite's "immutable" URI parameter): no lock, no journal and
    // no -wal or -shm file is touched or created. Only for read-only looks at a file that no one writes.
    bool immutable = false;

    std::string ToConnectionString() const;
    bool operator==(const SqliteOpenOptions&) const = default;
};

// The storage class of a result column.
enum class SqliteType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

class SqliteStatement {
public:
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Binds a named parameter ("$name", ":name" or "@name" as written in the SQL). A name the statement does
    // not hold is an ArgumentException: a misspelt parameter would otherwise silently stay NULL.
    SqliteStatement& Bind(std::string_view name, std::string_view text);
    SqliteStatement& Bind(std::string_view name,
                          const char* text);  // keeps literals away from the int overload
    SqliteStatement& Bind(std::string_view name, const std::string& text);
    SqliteStatement& Bind(std::string_view name, std::int64_t value);
    SqliteStatement& Bind(std::string_view name, int value);
    SqliteStatement& Bind(std::string_view name, double value);
    SqliteStatement& BindNull(std::string_view name);
    // Binds the text, or NULL when absent.
    SqliteStatement& Bind(std::string_view name, const std::optional<std::string>& text);

    // Advances to the next row; false when the statement has finished.
    bool Step();
    // Runs the statement to its end and returns the number of rows it changed.
    int Execute();
    // Makes the statement runnable again; bindings are kept.
    void Reset();

    int ColumnCount() const;
    SqliteType ColumnType(int column) const;
    bool IsNull(int column) const { return ColumnType(column) == SqliteType::Null; }
    std::string ColumnText(int column) const;
    std::optional<std::string> ColumnOptionalText(int column) const;  // absent for NULL
    std::int64_t ColumnInt64(int column) const;
    int ColumnInt(int column) const;
    double ColumnDouble(int column) const;

private:
    friend class SqliteConnection;
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    int ParameterIndex(std::string_view name) const;
    void Check(int result) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    bool done_ = false;
};

class SqliteTransaction;

// One open database connection. A pooled connection goes back to its pool when destroyed or closed (a
// transaction left open is rolled back first); an unpooled one is closed.
class SqliteConnection {
public:
    // Opens a connection; with pooling on, an idle pooled connection with the same options is reused.
    static SqliteConnection Open(const SqliteOpenOptions& options);

    SqliteConnection() = default;
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    bool IsOpen() const { return db_ != nullptr; }
    void Close();

    // Prepares exactly one statement; text after it (other than white space and comments) is refused.
    SqliteStatement Prepare(std::string_view sql);
    // Runs a constant SQL text that may hold several statements and takes no parameters.
    void Execute(std::string_view sql);

    // Begins a transaction; immediate by default so that a writer takes its lock up front instead of failing
    // with a busy error when it later upgrades from reading.
    SqliteTransaction BeginTransaction(bool deferred = false);

    bool InTransaction() const;
    std::int64_t LastInsertRowId() const;
    sqlite3* Handle() const { return db_; }

    // The SQLite pool shared by the process: closes every idle pooled connection and makes connections now in
    // use close, instead of returning to the pool, when they are released.
    static void ClearAllPools();

private:
    SqliteConnection(sqlite3* db, std::optional<SqliteOpenOptions> poolKey, std::uint64_t generation)
        : db_(db), poolKey_(std::move(poolKey)), generation_(generation) {}
    void Release() noexcept;

    sqlite3* db_ = nullptr;
    std::optional<SqliteOpenOptions> poolKey_;  // set for pooled connections
    std::uint64_t generation_ = 0;
};

// Rolls back on destruction unless committed.
class SqliteTransaction {
public:
    SqliteTransaction(SqliteTransaction&& other) noexcept;
    SqliteTransaction& operator=(SqliteTransaction&&) = delete;
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();

    void Commit();
    void Rollback();

private:
    friend class SqliteConnection;
    explicit SqliteTransaction(SqliteConnection& connection) : connection_(&connection) {}
    SqliteConnection* connection_;
    bool finished_ = false;
};

// Throws SqliteException for a result code other than OK, ROW and DONE, with the connection's message.
void ThrowIfSqliteError(sqlite3* db, int result, std::string_view context = {});

}  // namespace vantle
