/*
 * Wraps SQLite handles so that each is released exactly once and failures surface as
 * SqliteException. Open takes an idle handle from the process-wide pool or opens a new one;
 * Prepare and BeginTransaction then hand out objects that work on that connection. Release,
 * reached from the destructor, Close and move assignment, decides whether the handle returns to
 * the pool or is closed. Statements and transactions must end before their connection does: a live
 * statement keeps the handle out of the pool, and a transaction holds a pointer to the connection
 * object.
 */
#include "storage/sqlite.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <vector>

namespace vantle {

namespace {

// Idle connections kept per distinct set of options; more are closed when released.
constexpr std::size_t MaxIdlePerPool = 16;

// The gate guards both the generation and the idle lists. A handle in a list belongs to the pool
// alone; Open removes it before handing it out.
struct Pool {
    std::mutex gate;
    std::uint64_t generation = 0;  // raised by ClearAllPools; older connections are closed on release
    // Keyed by the text of ToConnectionString, so only connections with equal options share a
    // list.
    std::map<std::string, std::vector<sqlite3*>> idle;
};

Pool& ThePool() {
    static Pool* pool = new Pool();  // never destroyed: connections may be released during static destruction
    return *pool;
}

std::string ModeName(SqliteOpenMode mode) {
    switch (mode) {
        case SqliteOpenMode::ReadOnly:
            return "ReadOnly";
        case SqliteOpenMode::ReadWrite:
            return "ReadWrite";
        case SqliteOpenMode::ReadWriteCreate:
            break;
    }
    return "ReadWriteCreate";
}

// The low byte of an extended code is its primary code: 2067 & 0xff gives 19, shown as "SQLite
// Error 19". With a handle the text is that of its latest error, so this must run before another
// call on the handle replaces it.
std::string Message(sqlite3* db, int result, std::string_view context) {
    std::string message = "SQLite Error " + std::to_string(result & 0xff) + ": '";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    message += "'.";
    if (!context.empty()) {
        message += " (";
        message += context;
        message += ")";
    }
    return message;
}

// "file:" URI of a path with every byte outside the unreserved set and "/" percent-encoded.
std::string FileUri(const std::filesystem::path& path, bool immutable) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    // Encoding keeps a "?" in a file name from starting the query part: /data/a?b.db becomes
    // file:/data/a%3Fb.db, and ?immutable=1 is added after that.
    for (unsigned char c : std::filesystem::absolute(path).string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    if (immutable) uri += "?immutable=1";
    return uri;
}

// Accepts " ; -- done" but returns false for "; SELECT 2" on reaching the S.
bool OnlyTrivia(const char* text, const char* end) {
    // White space and SQL comments may follow the one statement of Prepare.
    while (text < end) {
        if (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == ';') {
            ++text;
        } else if (end - text >= 2 && text[0] == '-' && text[1] == '-') {
            while (text < end && *text != '\n') ++text;
        } else if (end - text >= 2 && text[0] == '/' && text[1] == '*') {
            text += 2;
            while (end - text >= 2 && !(text[0] == '*' && text[1] == '/')) ++text;
            // A block comment without an end runs to the end of the text and still counts as
            // trivia.
            text = end - text >= 2 ? text + 2 : end;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// ROW and DONE are normal outcomes of a step, not errors. With a handle the extended code is read
// from it, so call this directly after the SQLite call that gave the result.
void ThrowIfSqliteError(sqlite3* db, int result, std::string_view context) {
    if (result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE) return;
    int extended = db ? sqlite3_extended_errcode(db) : result;
    throw SqliteException(Message(db, result, context), result & 0xff, extended);
}

// Also serves as the pool key, so an option that affects how a connection is opened must appear in
// it, or unlike connections would be mixed. The path enters as given: a relative and an absolute
// spelling of one file have separate pools.
std::string SqliteOpenOptions::ToConnectionString() const {
    std::string text = "Data Source=" + dataSource.string() + ";Mode=" + ModeName(mode);
    text += privateCache ? ";Cache=Private" : ";Cache=Shared";
    text += pooling ? ";Pooling=True" : ";Pooling=False";
    text += foreignKeys ? ";Foreign Keys=True" : ";Foreign Keys=False";
    if (immutable) text += ";Immutable=True";
    return text;
}

// ---- statements ----

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(other.statement_), done_(other.done_) {
    // The emptied source finalises nothing, leaving this object as the only owner.
    other.statement_ = nullptr;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalised first; its handle would otherwise be lost when
        // overwritten.
        if (statement_) sqlite3_finalize(statement_);
        db_ = other.db_;
        statement_ = other.statement_;
        done_ = other.done_;
        other.statement_ = nullptr;
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    if (statement_) sqlite3_finalize(statement_);
}

void SqliteStatement::Check(int result) const {
    // The statement's SQL goes into the message as context, which shows which statement failed.
    ThrowIfSqliteError(db_, result, sqlite3_sql(statement_));
}

// SQLite expects a zero-terminated name, hence the copy of the view. Valid positions start at 1,
// which leaves 0 to mean not found.
int SqliteStatement::ParameterIndex(std::string_view name) const {
    int index = sqlite3_bind_parameter_index(statement_, std::string(name).c_str());
    if (index == 0)
        throw ArgumentException("The statement has no parameter named " + std::string(name) + ".", "name");
    return index;
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
    // away before Step. SQLite takes bindings only before the first Step or after a Reset.
    Check(sqlite3_bind_text64(statement_, ParameterIndex(name), text.data(), text.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, const char* text) {
    return text ? Bind(name, std::string_view(text)) : BindNull(name);
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, const std::string& text) {
    return Bind(name, std::string_view(text));
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_, ParameterIndex(name), value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, int value) {
    return Bind(name, static_cast<std::int64_t>(value));
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, double value) {
    Check(sqlite3_bind_double(statement_, ParameterIndex(name), value));
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(std::string_view name) {
    Check(sqlite3_bind_null(statement_, ParameterIndex(name)));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, const std::optional<std::string>& text) {
    return text ? Bind(name, std::string_view(*text)) : BindNull(name);
}

// Returns true once per row and remembers the end in done_. Without that flag, another
// sqlite3_step after the end would start the statement over, and an INSERT would run a second
// time.
bool SqliteStatement::Step() {
    if (done_) return false;
    int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) {
        done_ = true;
        return false;
    }
    Check(result);
    return false;
}

// Rows are stepped over and discarded. SQLite's count belongs to the latest INSERT, UPDATE or
// DELETE completed on the connection, so it is meaningful only after a statement of that kind.
int SqliteStatement::Execute() {
    while (Step()) {
    }
    return sqlite3_changes(db_);
}

void SqliteStatement::Reset() {
    // The result is not checked because sqlite3_reset repeats the error of the last step, which
    // Step has already thrown.
    sqlite3_reset(statement_);
    done_ = false;
}

int SqliteStatement::ColumnCount() const {
    return sqlite3_column_count(statement_);
}

SqliteType SqliteStatement::ColumnType(int column) const {
    // The cast depends on SqliteType having the same numbers as SQLite's own type codes, 1 to 5.
    return static_cast<SqliteType>(sqlite3_column_type(statement_, column));
}

std::string SqliteStatement::ColumnText(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    // The size is asked for after the text, because fetching the text may convert the value; it
    // then counts the bytes of the UTF-8 form, embedded zero bytes included.
    int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                : std::string();
}

// Keeps NULL apart from an empty text, which ColumnText returns alike.
std::optional<std::string> SqliteStatement::ColumnOptionalText(int column) const {
    if (IsNull(column)) return std::nullopt;
    return ColumnText(column);
}

std::int64_t SqliteStatement::ColumnInt64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

int SqliteStatement::ColumnInt(int column) const {
    // SQLite keeps only the low 32 bits here, so 4294967297 is read as 1; use ColumnInt64 for
    // larger values.
    return sqlite3_column_int(statement_, column);
}

double SqliteStatement::ColumnDouble(int column) const {
    return sqlite3_column_double(statement_, column);
}

// ---- connections ----

SqliteConnection SqliteConnection::Open(const SqliteOpenOptions& options) {
    std::string key = options.ToConnectionString();
    std::uint64_t generation = 0;
    if (options.pooling) {
        Pool& pool = ThePool();
        std::lock_guard lock(pool.gate);
        // Read even when no idle connection is found: if ClearAllPools runs while the new one is
        // being opened, the older number makes Release close it.
        generation = pool.generation;
        auto it = pool.idle.find(key);
        if (it != pool.idle.end() && !it->second.empty()) {
            sqlite3* db = it->second.back();
            it->second.pop_back();
            return SqliteConnection(db, options, generation);
        }
    }
    int flags = SQLITE_OPEN_NOMUTEX;  // one thread at a time uses a connection
    flags |= options.privateCache ? SQLITE_OPEN_PRIVATECACHE : SQLITE_OPEN_SHAREDCACHE;
    switch (options.mode) {
        case SqliteOpenMode::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
        case SqliteOpenMode::ReadWrite:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case SqliteOpenMode::ReadWriteCreate:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
    }
    std::string name = options.dataSource.string();
    if (options.immutable) {
        // URI parsing is requested only for immutable files, as the parameter can be passed in no
        // other way here.
        flags |= SQLITE_OPEN_URI;
        name = FileUri(options.dataSource, true);
    }
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite may return a handle even when opening fails. The message and the extended code
        // live in it, so both are fetched before it is closed.
        std::string message = Message(db, result, options.dataSource.string());
        int extended = db ? sqlite3_extended_errcode(db) : result;
        sqlite3_close_v2(db);
        throw SqliteException(message, result & 0xff, extended);
    }
    // From here on results arrive as extended codes, which is why they are masked with 0xff
    // wherever the primary code is needed.
    sqlite3_extended_result_codes(db, 1);
    SqliteConnection connection(db, options.pooling ? std::optional(options) : std::nullopt, generation);
    if (options.mode != SqliteOpenMode::ReadOnly)
        connection.Execute(options.foreignKeys ? "PRAGMA foreign_keys = 1;" : "PRAGMA foreign_keys = 0;");
    return connection;
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : db_(other.db_), poolKey_(std::move(other.poolKey_)), generation_(other.generation_) {
    other.db_ = nullptr;
    // A moved-from optional still counts as set, so it is cleared explicitly.
    other.poolKey_.reset();
}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    if (this != &other) {
        Release();
        db_ = other.db_;
        poolKey_ = std::move(other.poolKey_);
        generation_ = other.generation_;
        other.db_ = nullptr;
        other.poolKey_.reset();
    }
    return *this;
}

SqliteConnection::~SqliteConnection() {
    Release();
}

void SqliteConnection::Close() {
    Release();
}

void SqliteConnection::Release() noexcept {
    if (!db_) return;
    sqlite3* db = db_;
    // Cleared first, so that a second Release, such as the destructor after Close, does nothing.
    db_ = nullptr;
    if (poolKey_) {
        // Calls SQLite directly because Execute can throw, which would end the process in a
        // noexcept function. The outcome is judged by the autocommit test that follows.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        // A connection still holding statements, or one left inside a transaction, is not trusted to the
        // pool.
        bool clean = sqlite3_get_autocommit(db) && sqlite3_next_stmt(db, nullptr) == nullptr;
        Pool& pool = ThePool();
        std::unique_lock lock(pool.gate);
        auto& idle = pool.idle[poolKey_->ToConnectionString()];
        if (clean && generation_ == pool.generation && idle.size() < MaxIdlePerPool) {
            // The list never grows beyond MaxIdlePerPool: with 16 handles idle, a 17th fails the
            // test above and is closed.
            idle.push_back(db);
            poolKey_.reset();
            return;
        }
        // The gate is given up before closing, which can involve file work that other threads
        // should not wait for.
        lock.unlock();
        poolKey_.reset();
    }
    // With statements still alive, sqlite3_close_v2 puts off the actual close until the last one
    // is finalised.
    sqlite3_close_v2(db);
}

void SqliteConnection::ClearAllPools() {
    std::vector<sqlite3*> closing;
    {
        Pool& pool = ThePool();
        std::lock_guard lock(pool.gate);
        // Raised under the same lock that empties the lists: a connection opened at generation 0
        // finds 1 on release and is closed, so none from before the call slips back in.
        ++pool.generation;
        for (auto& [key, idle] : pool.idle) closing.insert(closing.end(), idle.begin(), idle.end());
        pool.idle.clear();
    }
    for (sqlite3* db : closing) sqlite3_close_v2(db);
}

SqliteStatement SqliteConnection::Prepare(std::string_view sql) {
    if (!db_) throw InvalidOperationException("The connection is not open.");
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int result = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, &tail);
    ThrowIfSqliteError(db_, result, sql);
    // Wrapped before the two checks below, so that the statement is finalised when either throws.
    SqliteStatement prepared(db_, statement);
    // SQLite reports success with a null statement for a text that is empty or holds only
    // comments.
    if (!statement) throw ArgumentException("The SQL text holds no statement.", "sql");
    if (tail && !OnlyTrivia(tail, sql.data() + sql.size()))
        throw ArgumentException("The SQL text holds more than one statement.", "sql");
    return prepared;
}

void SqliteConnection::Execute(std::string_view sql) {
    if (!db_) throw InvalidOperationException("The connection is not open.");
    // sqlite3_exec needs a zero-terminated text, which a view does not promise. It stops at the
    // first failing statement; earlier ones keep their effect unless a surrounding transaction is
    // rolled back.
    std::string text(sql);
    char* error = nullptr;
    int result = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    // The separate copy of the message is only freed, as ThrowIfSqliteError reads the text from
    // the connection.
    if (error) sqlite3_free(error);
    ThrowIfSqliteError(db_, result);
}

// The result stores the address of this connection, which must therefore be neither moved nor
// destroyed while the transaction lives.
SqliteTransaction SqliteConnection::BeginTransaction(bool deferred) {
    Execute(deferred ? "BEGIN;" : "BEGIN IMMEDIATE;");
    return SqliteTransaction(*this);
}

bool SqliteConnection::InTransaction() const {
    // SQLite turns autocommit off from BEGIN until the transaction ends, including when an error
    // makes it roll back by itself.
    return db_ && !sqlite3_get_autocommit(db_);
}

std::int64_t SqliteConnection::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

// ---- transactions ----

SqliteTransaction::SqliteTransaction(SqliteTransaction&& other) noexcept
    : connection_(other.connection_), finished_(other.finished_) {
    // Marks the source as finished, so that only the new object can commit or roll back.
    other.finished_ = true;
}

SqliteTransaction::~SqliteTransaction() {
    if (finished_ || !connection_->InTransaction()) return;
    // The result is ignored, since a destructor must not throw.
    sqlite3_exec(connection_->Handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
    if (finished_) throw InvalidOperationException("The transaction has already finished.");
    connection_->Execute("COMMIT;");
    // Set only after COMMIT has succeeded. If it fails, for instance because the database is busy,
    // Commit can be called again, or the destructor rolls back.
    finished_ = true;
}

void SqliteTransaction::Rollback() {
    if (finished_) throw InvalidOperationException("The transaction has already finished.");
    // Set before the ROLLBACK, so the destructor does not try again if that throws.
    finished_ = true;
    // A failed statement may already have ended the transaction; then there is nothing to roll back.
    if (connection_->InTransaction()) connection_->Execute("ROLLBACK;");
}

}  // namespace vantle
