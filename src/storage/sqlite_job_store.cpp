/*
 * Stores job snapshots and their log lines in SQLite and turns rows back into snapshots. Save and
 * AppendLog write; LoadUnfinished and LoadHistory only build SQL and pass it to Query, which sends
 * each row through Read. The helpers ahead of the class translate between column values and typed
 * fields, and report a value they reject with an InvalidDataException that Query catches row by
 * row. Times are kept as UTC text in one fixed layout, which the sorting and the purge rely on
 * because SQLite compares them as plain strings.
 */
#include "storage/sqlite_job_store.h"

#include <optional>
#include <string>

#include "common/errors.h"

namespace vantle {

namespace {

// Every query reads the columns in this order.
constexpr const char* JobColumns =
    "SELECT id, kind, display_name, payload_json, priority, state, progress, status_message, error, attempt, "
    "origin_id, created_utc, started_utc, finished_utc FROM jobs";

// Positions in the SELECT list of JobColumns, counted from 0: Id is 0 and FinishedUtc is 13. A
// column added to one must be added at the same place in the other, or Read takes its values from
// the wrong columns.
enum Column {
    Id,
    Kind,
    DisplayName,
    PayloadJson,
    Priority,
    State,
    Progress,
    StatusMessage,
    Error,
    Attempt,
    OriginId,
    CreatedUtc,
    StartedUtc,
    FinishedUtc,
};

// The state numbers joined by ", ", written into the SQL text (they are constants, never outside input).
std::string StateList(std::initializer_list<JobState> states) {
    std::string text;
    for (JobState state : states) {
        // The text is empty only before the first number, so no separator leads the list.
        if (!text.empty()) text += ", ";
        text += std::to_string(static_cast<int>(state));
    }
    return text;
}

// The single form in which this store writes times. ORDER BY created_utc and the cut-off in
// PurgeHistory compare these strings character by character, so a second layout or another offset
// in the same column would break both.
std::string Format(UtcTime time) {
    return FormatRoundTrip(time, UtcSuffix::Offset);
}

// A job that has not started or finished has no time to format, and the absence is handed on
// instead of a placeholder text.
std::optional<std::string> Format(const std::optional<UtcTime>& time) {
    if (!time) return std::nullopt;
    return Format(*time);
}

// The column name serves only the error message, which reaches the log through Query.
UtcTime ParseTime(const SqliteStatement& row, int column, const char* name) {
    if (row.ColumnType(column) != SqliteType::Text)
        throw InvalidDataException(std::string(name) + " is not a time");
    std::string text = row.ColumnText(column);
    auto time = TryParseRoundTrip(text);
    if (!time) throw InvalidDataException(std::string(name) + " '" + text + "' is not a time");
    return *time;
}

// NULL is a valid value here and means that the time is not set; text that does not parse still
// throws.
std::optional<UtcTime> ParseOptionalTime(const SqliteStatement& row, int column, const char* name) {
    if (row.IsNull(column)) return std::nullopt;
    return ParseTime(row, column, name);
}

Guid ParseId(const SqliteStatement& row, int column, const char* name) {
    std::string text = row.ColumnText(column);
    auto id = Guid::TryParse(text);
    if (!id) throw InvalidDataException(std::string(name) + " '" + text + "' is not a GUID");
    return *id;
}

// SQLite converts values on request, so text such as "abc" read as an integer would come back as
// 0. Testing the stored type first turns that into an error instead of a plausible number.
std::int64_t ReadInteger(const SqliteStatement& row, int column, const char* name) {
    if (row.ColumnType(column) != SqliteType::Integer)
        throw InvalidDataException(std::string(name) + " is not a number");
    return row.ColumnInt64(column);
}

// Builds a snapshot from the current row, or throws InvalidDataException at the first value that
// fails its check, so a caller does not receive a half-filled one.
JobSnapshot Read(const SqliteStatement& row) {
    JobSnapshot snapshot;
    snapshot.Id = ParseId(row, Column::Id, "id");
    std::int64_t priority = ReadInteger(row, Column::Priority, "priority");
    // The number is checked before the cast further down, since casting an unknown number to the
    // enum would succeed silently.
    if (!IsDefinedJobPriority(priority))
        throw InvalidDataException("priority " + std::to_string(priority) + " is unknown");
    snapshot.Definition =
        JobDefinition(row.ColumnText(Column::Kind), row.ColumnText(Column::DisplayName),
                      row.ColumnText(Column::PayloadJson), static_cast<JobPriority>(priority));
    std::int64_t state = ReadInteger(row, Column::State, "state");
    if (!IsDefinedJobState(state))
        throw InvalidDataException("state " + std::to_string(state) + " is unknown");
    snapshot.State = static_cast<JobState>(state);
    snapshot.Progress = row.ColumnDouble(Column::Progress);
    snapshot.StatusMessage = row.ColumnOptionalText(Column::StatusMessage);
    snapshot.Error = row.ColumnOptionalText(Column::Error);
    snapshot.Attempt = static_cast<std::int32_t>(ReadInteger(row, Column::Attempt, "attempt"));
    // A NULL origin leaves OriginJobId as the snapshot was constructed; a present but malformed
    // one makes the row unreadable.
    if (!row.IsNull(Column::OriginId)) snapshot.OriginJobId = ParseId(row, Column::OriginId, "origin_id");
    snapshot.CreatedAt = ParseTime(row, Column::CreatedUtc, "created_utc");
    snapshot.StartedAt = ParseOptionalTime(row, Column::StartedUtc, "started_utc");
    snapshot.FinishedAt = ParseOptionalTime(row, Column::FinishedUtc, "finished_utc");
    return snapshot;
}

}  // namespace

SqliteJobStore::SqliteJobStore(const VantleDatabase& database, int maxLogLinesPerJob, StorageLogSink logger)
    : database_(database), maxLogLinesPerJob_(maxLogLinesPerJob), logger_(std::move(logger)) {}

void SqliteJobStore::Save(const JobSnapshot& snapshot, std::stop_token) {
    auto connection = database_.Open();
    // A single upsert covers both the first and later saves, so the caller need not know whether
    // the row exists. A field that may change after the first save has to be listed in the DO
    // UPDATE part too, otherwise its new value is dropped without an error.
    auto statement = connection.Prepare(
        "INSERT INTO jobs(id, kind, display_name, payload_json, priority, state, progress, status_message, "
        "error, "
        "attempt, origin_id, created_utc, started_utc, finished_utc)\n"
        "VALUES ($id, $kind, $name, $payload, $prio, $state, $progress, $msg, $err, $attempt, $origin, "
        "$created, "
        "$started, $finished)\n"
        "ON CONFLICT(id) DO UPDATE SET state = excluded.state, progress = excluded.progress, "
        "status_message = excluded.status_message,\n"
        "    error = excluded.error, started_utc = excluded.started_utc, finished_utc = "
        "excluded.finished_utc");
    statement.Bind("$id", snapshot.Id.ToStringD())
        .Bind("$kind", snapshot.Definition.Kind)
        .Bind("$name", snapshot.Definition.DisplayName)
        .Bind("$payload", snapshot.Definition.PayloadJson)
        .Bind("$prio", static_cast<int>(snapshot.Definition.Priority))
        .Bind("$state", static_cast<int>(snapshot.State))
        .Bind("$progress", snapshot.Progress)
        .Bind("$msg", snapshot.StatusMessage)
        .Bind("$err", snapshot.Error)
        .Bind("$attempt", snapshot.Attempt)
        .Bind("$origin", snapshot.OriginJobId ? std::optional<std::string>(snapshot.OriginJobId->ToStringD())
                                              : std::nullopt)
        .Bind("$created", Format(snapshot.CreatedAt))
        .Bind("$started", Format(snapshot.StartedAt))
        .Bind("$finished", Format(snapshot.FinishedAt));
    statement.Execute();
}

// The selected states are those that PurgeHistory leaves alone, so a job awaiting recovery is not
// purged whatever its age.
std::vector<JobSnapshot> SqliteJobStore::LoadUnfinished(std::stop_token) {
    return Query(
        std::string(JobColumns) + " WHERE state IN (" +
            StateList({JobState::Queued, JobState::Running, JobState::Paused, JobState::Interrupted}) +
            ") ORDER BY created_utc",
        std::nullopt);
}

std::vector<JobSnapshot> SqliteJobStore::LoadHistory(int maxCount) {
    return Query(std::string(JobColumns) + " ORDER BY created_utc DESC LIMIT $n", maxCount);
}

// Runs a SELECT that starts with JobColumns and collects the readable rows in the order SQLite
// returns them. Pass count exactly when the SQL contains $n.
std::vector<JobSnapshot> SqliteJobStore::Query(const std::string& sql, std::optional<int> count) {
    auto connection = database_.Open();
    auto statement = connection.Prepare(sql);
    if (count) statement.Bind("$n", *count);
    std::vector<JobSnapshot> result;
    while (statement.Step()) {
        // The try block sits inside the loop, so a bad row costs only itself. Failures of other
        // kinds, and those raised by Step, leave the method.
        try {
            result.push_back(Read(statement));
        } catch (const InvalidDataException& e) {
            if (logger_) {
                // The id is reported as raw column text because the id itself may be what failed
                // to parse.
                logger_(StorageLogLevel::Warning,
                        "Skipped an unreadable job row " + statement.ColumnText(Column::Id), e.what());
            }
        }
    }
    return result;
}

void SqliteJobStore::AppendLog(const Guid& jobId, std::string_view line, std::stop_token) {
    auto connection = database_.Open();
    // The SELECT yields one row while the job is below its limit and none afterwards, so the
    // INSERT adds one line or nothing. With a limit of 5000, a job holding 4999 lines still gets
    // one more and a job holding 5000 does not. Counting and inserting in one statement leaves no
    // gap for another writer to slip in between.
    auto statement = connection.Prepare(
        "INSERT INTO job_logs(job_id, line)\n"
        "SELECT $id, $line WHERE (SELECT COUNT(*) FROM job_logs WHERE job_id = $id) < $max");
    statement.Bind("$id", jobId.ToStringD()).Bind("$line", line).Bind("$max", maxLogLinesPerJob_);
    statement.Execute();
}

std::vector<std::string> SqliteJobStore::GetLog(const Guid& jobId, std::stop_token) {
    auto connection = database_.Open();
    // seq is an AUTOINCREMENT key, so it reflects the order in which lines were appended. A job
    // without lines gives an empty list.
    auto statement = connection.Prepare("SELECT line FROM job_logs WHERE job_id = $id ORDER BY seq");
    statement.Bind("$id", jobId.ToStringD());
    std::vector<std::string> lines;
    while (statement.Step()) lines.push_back(statement.ColumnText(0));
    return lines;
}

int SqliteJobStore::PurgeHistory(Ticks age) {
    // Computed once, so that both deletes below select the same jobs.
    std::string cutOff = Format(UtcNow() - age);
    std::string states = StateList({JobState::Completed, JobState::Failed, JobState::Cancelled});
    auto connection = database_.Open();
    auto transaction = connection.BeginTransaction();
    // Log lines go first: the subquery finds them through their job rows, and once those were
    // deleted the lines could no longer be matched.
    auto logs =
        connection.Prepare("DELETE FROM job_logs WHERE job_id IN (SELECT id FROM jobs WHERE state IN (" +
                           states + ") AND created_utc < $c)");
    logs.Bind("$c", cutOff);
    logs.Execute();
    auto jobs = connection.Prepare("DELETE FROM jobs WHERE state IN (" + states + ") AND created_utc < $c");
    jobs.Bind("$c", cutOff);
    // The returned count comes from this statement alone; deleted log lines are not included.
    int deleted = jobs.Execute();
    transaction.Commit();
    return deleted;
}

}  // namespace vantle
