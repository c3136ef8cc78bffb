/*
 * Checks how jobs and their log lines are kept in SQLite, first through the store alone and at the
 * end with a JobQueue running over it. Snapshots are saved through the store and compared either
 * with what it loads or with the raw columns read by Sqlite3 in a second process. Damaged rows are
 * inserted past the store, and the sink collects the warnings that loading them produces. The last
 * test follows one job from a session that ended in the middle, through recovery, to its completed
 * second attempt.
 */
#include "storage/sqlite_job_store.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "jobs/job_queue.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Sqlite3;
using testing::TempDir;

class SqliteJobStoreTest : public ::testing::Test {
protected:
    SqliteJobStoreTest() { database_.Initialize(dir_ / "backups"); }

    // Gives the store a callback that appends to warnings_. The lock is needed because the queue
    // test has worker threads using the store, so a message may come from another thread than the
    // test's own.
    StorageLogSink Sink() {
        return [this](StorageLogLevel level, const std::string& message, const std::string& exception) {
            std::lock_guard lock(logMutex_);
            warnings_.push_back({level, message + " | " + exception});
        };
    }

    // Builds a snapshot with a new id. The fixed kind matches QuickHandler, and the high priority
    // appears as 2 in the priority column.
    static JobSnapshot Snapshot(JobState state, UtcTime created, std::string name = "Compress") {
        JobSnapshot s;
        s.Id = Guid::NewGuid();
        s.Definition =
            JobDefinition("pdf.batch", std::move(name), R"({"action":"compress"})", JobPriority::High);
        s.State = state;
        s.CreatedAt = created;
        return s;
    }

    static UtcTime At(std::string_view text) { return ParseRoundTrip(text); }

    TempDir dir_;
    VantleDatabase database_{dir_ / "data" / "vantle.db"};
    std::mutex logMutex_;
    std::vector<std::pair<StorageLogLevel, std::string>> warnings_;
};

TEST_F(SqliteJobStoreTest, ALaterSaveChangesOnlyTheProgressOfTheRow) {
    SqliteJobStore store(database_);
    JobSnapshot queued = Snapshot(JobState::Queued, At("2025-03-01T09:30:00Z"), "A");
    store.Save(queued);

    // The same id with nearly everything changed. Kind, name, attempt and creation time must stay
    // as first saved, while state, progress, message and start time must follow.
    JobSnapshot running = queued;
    running.Definition.DisplayName = "B";
    running.Definition.Kind = "other";
    running.Attempt = 9;
    running.CreatedAt = At("2030-01-01T00:00:00Z");
    running.State = JobState::Running;
    running.Progress = 0.25;
    running.StatusMessage = "page 3";
    running.StartedAt = At("2025-03-01T09:30:01.1234567Z");
    store.Save(running);

    // quote() prints a missing value as NULL, where the plain column would print nothing. In the
    // expected line, 2 is the priority, the 1 after it the running state, and the 1 after the
    // message the attempt, which the second save's 9 did not change.
    EXPECT_EQ(Sqlite3(database_.FilePath(),
                      "SELECT id, kind, display_name, priority, state, progress, status_message, attempt, "
                      "created_utc, started_utc, quote(finished_utc), quote(origin_id) FROM jobs;"),
              queued.Id.ToStringD() +
                  "|pdf.batch|A|2|1|0.25|page 3|1|2025-03-01T09:30:00.0000000+00:00|"
                  "2025-03-01T09:30:01.1234567+00:00|NULL|NULL");
}

TEST_F(SqliteJobStoreTest, ASnapshotReadBackHasNeitherEstimateNorOutputFolder) {
    SqliteJobStore store(database_);
    // Given with an offset of one hour, so the stored text has to read 09:30 and not 10:30.
    JobSnapshot saved = Snapshot(JobState::Paused, At("2025-03-01T10:30:00+01:00"));
    saved.Definition.OutputFolder = "/home/ann/out";
    saved.Progress = 0.5;
    saved.StatusMessage = "Half way";
    saved.Error = std::nullopt;
    saved.Attempt = 3;
    saved.OriginJobId = Guid::NewGuid();
    // The last of seven decimals is a single 100 nanosecond step, so rounding on the way to the
    // database or back would break the comparison.
    saved.StartedAt = At("2025-03-01T09:31:00.0000001Z");
    saved.EstimatedRemaining = Ticks(std::chrono::seconds(30));
    store.Save(saved);

    auto loaded = store.LoadUnfinished();
    ASSERT_EQ(loaded.size(), 1u);
    // The output folder and the time estimate are not stored, so they are taken out of the
    // expected record; the other fields must come back unchanged.
    JobSnapshot expected = saved;
    expected.Definition.OutputFolder.reset();
    expected.EstimatedRemaining.reset();
    EXPECT_EQ(loaded[0], expected);
    // The instant is kept and written with offset zero.
    EXPECT_EQ(Sqlite3(database_.FilePath(), "SELECT created_utc FROM jobs;"),
              "2025-03-01T09:30:00.0000000+00:00");
}

TEST_F(SqliteJobStoreTest, LoadsUnfinishedJobsOldestFirst) {
    SqliteJobStore store(database_);
    UtcTime base = At("2025-03-01T09:00:00Z");
    // Saved out of time order, one per state.
    struct Row {
        JobState state;
        int minutes;
    };
    // By minute the unfinished ones are Running 10, Paused 20, Queued 40 and Interrupted 50.
    // Completed, Failed and Cancelled must be left out, although Failed and Completed are the
    // oldest.
    const Row rows[] = {{JobState::Interrupted, 50}, {JobState::Completed, 5}, {JobState::Queued, 40},
                        {JobState::Failed, 1},       {JobState::Running, 10},  {JobState::Cancelled, 30},
                        {JobState::Paused, 20}};
    for (const Row& row : rows) store.Save(Snapshot(row.state, base + std::chrono::minutes(row.minutes)));

    std::vector<JobState> states;
    for (const auto& s : store.LoadUnfinished()) states.push_back(s.State);
    EXPECT_EQ(states, (std::vector<JobState>{JobState::Running, JobState::Paused, JobState::Queued,
                                             JobState::Interrupted}));

    // History runs the other way, newest first and whatever the state: minutes 50, 40 and 30.
    auto history = store.LoadHistory(3);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].State, JobState::Interrupted);
    EXPECT_EQ(history[1].State, JobState::Queued);
    EXPECT_EQ(history[2].State, JobState::Cancelled);
}

TEST_F(SqliteJobStoreTest, KeepsTheFirstLinesOfAJobUpToTheLimit) {
    SqliteJobStore store(database_);
    ASSERT_EQ(store.MaxLogLinesPerJob(), 5000);
    Guid busy = Guid::NewGuid();
    Guid other = Guid::NewGuid();
    // Lines of the second job come before and after the busy one's, so a limit counted over the
    // whole table would refuse "other 2".
    store.AppendLog(other, "other 1");
    for (int i = 1; i <= 5001; ++i) store.AppendLog(busy, "line " + std::to_string(i));
    store.AppendLog(other, "other 2");

    auto lines = store.GetLog(busy);
    ASSERT_EQ(lines.size(), 5000u);
    EXPECT_EQ(lines.front(), "line 1");
    EXPECT_EQ(lines[2499], "line 2500");
    EXPECT_EQ(lines.back(), "line 5000");
    EXPECT_EQ(store.GetLog(other), (std::vector<std::string>{"other 1", "other 2"}));
    EXPECT_TRUE(store.GetLog(Guid::NewGuid()).empty());
    EXPECT_EQ(Sqlite3(database_.FilePath(), "SELECT COUNT(*) FROM job_logs;"), "5002");
}

TEST_F(SqliteJobStoreTest, PurgeRemovesOldFinishedJobsWithTheirLogs) {
    SqliteJobStore store(database_);
    UtcTime now = UtcNow();
    // No finish time is set in these snapshots, so the creation time is what puts them 8 days and
    // 1 day back. Against the limit of 7 days just this one is both finished and old enough.
    JobSnapshot oldFinished = Snapshot(JobState::Completed, now - std::chrono::days(8));
    JobSnapshot oldQueued = Snapshot(JobState::Queued, now - std::chrono::days(8));
    JobSnapshot recentFailed = Snapshot(JobState::Failed, now - std::chrono::days(1));
    for (const auto& s : {oldFinished, oldQueued, recentFailed}) {
        store.Save(s);
        store.AppendLog(s.Id, "09:30:00 Started attempt 1.");
    }

    EXPECT_EQ(store.PurgeHistory(std::chrono::days(7)), 1);

    EXPECT_TRUE(store.GetLog(oldFinished.Id).empty());
    EXPECT_EQ(store.GetLog(oldQueued.Id).size(), 1u);
    EXPECT_EQ(store.GetLog(recentFailed.Id).size(), 1u);
    // The queued job (0) stays despite its age because it is unfinished, and the failed one (4)
    // because it is recent.
    EXPECT_EQ(Sqlite3(database_.FilePath(), "SELECT state FROM jobs ORDER BY state;"), "0\n4");
}

TEST_F(SqliteJobStoreTest, UnreadableRowsAreSkippedAndReported) {
    SqliteJobStore store(database_, SqliteJobStore::DefaultMaxLogLinesPerJob, Sink());
    JobSnapshot good = Snapshot(JobState::Running, At("2025-03-01T09:30:00Z"));
    store.Save(good);
    const std::string values = "'pdf.batch', 'x', '{}', 1, ";
    // Four rows with one fault apiece: an id that is not a GUID, a state of 9, a creation time
    // that cannot be parsed and an origin id that is not a GUID. One bad row must not keep the
    // good one from being loaded.
    Sqlite3(database_.FilePath(),
            "INSERT INTO jobs(id, kind, display_name, payload_json, priority, state, progress, attempt, "
            "origin_id, "
            "created_utc) VALUES "
            "('not-a-guid', " +
                values +
                "0, 0, 1, NULL, '2025-03-01T09:00:00.0000000+00:00'),"
                "('" +
                Guid::NewGuid().ToStringD() + "', " + values +
                "9, 0, 1, NULL, '2025-03-01T09:01:00.0000000+00:00'),"
                "('" +
                Guid::NewGuid().ToStringD() + "', " + values +
                "1, 0, 1, NULL, 'yesterday'),"
                "('" +
                Guid::NewGuid().ToStringD() + "', " + values +
                "2, 0, 1, 'nope', '2025-03-01T09:02:00.0000000+00:00');");

    auto loaded = store.LoadUnfinished();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Id, good.Id);
    EXPECT_EQ(store.LoadHistory(10).size(), 1u);  // every damaged row is skipped there
    std::lock_guard lock(logMutex_);
    // Loading the unfinished jobs reports three rows and loading the history four, so a row is
    // reported again in each listing that meets it.
    ASSERT_EQ(warnings_.size(), 3u + 4u);  // the row with state 9 is not among the unfinished ones
    for (const auto& [level, text] : warnings_) {
        EXPECT_EQ(level, StorageLogLevel::Warning);
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix.
        EXPECT_EQ(text.rfind("Skipped an unreadable job row ", 0), 0u) << text;
    }
    // The row with the bad id has the earliest creation time, so loading oldest first meets it
    // before the others. The warning names the id as stored, which lets the row be found.
    EXPECT_NE(warnings_[0].second.find("not-a-guid"), std::string::npos) << warnings_[0].second;
}

// A handler that finishes at once, for the queue running over the real store.
class QuickHandler : public IJobHandler {
public:
    // The same kind as in Snapshot, which is how the queue matches the recovered job to this
    // handler.
    std::string Kind() const override { return "pdf.batch"; }
    bool SupportsPause() const override { return false; }
    void Execute(JobContext& context) override { context.Log("did the work"); }
};

TEST_F(SqliteJobStoreTest, QueueRecoversAJobThatWasRunningWhenTheLastSessionEnded) {
    // Shared with the queue, so the store is still there for the checks after the queue is gone.
    auto store =
        std::make_shared<SqliteJobStore>(database_, SqliteJobStore::DefaultMaxLogLinesPerJob, Sink());
    // Saved as running while no queue exists, which is the state a session leaves when it ends in
    // the middle of a job.
    JobSnapshot interrupted = Snapshot(JobState::Running, At("2025-03-01T09:30:00Z"));
    interrupted.StartedAt = At("2025-03-01T09:30:01Z");
    store->Save(interrupted);
    Sqlite3(database_.FilePath(),
            "INSERT INTO jobs(id, kind, display_name, payload_json, priority, state, progress, attempt, "
            "created_utc) VALUES ('damaged', 'pdf.batch', 'x', '{}', 1, 0, 0, 1, '2025-03-01T09:00:00Z');");

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<JobSnapshot> completed;
    {
        JobQueue queue({std::make_shared<QuickHandler>()}, store, Logger(), 2);
        // The direct connection runs the lambda in the thread that emits the signal, so no event
        // loop has to turn while the test waits. For the same reason completed is guarded by the
        // mutex.
        QObject::connect(
            &queue, &JobQueue::JobUpdated, &queue,
            [&](const JobSnapshot& s) {
                if (s.State != JobState::Completed) return;
                std::lock_guard lock(mutex);
                completed = s;
                changed.notify_all();
            },
            Qt::DirectConnection);
        // One job comes back; the damaged row is reported and not counted.
        EXPECT_EQ(queue.Recover(), 1);
        std::unique_lock lock(mutex);
        // The job may finish before the wait begins. The condition is tested first, so a
        // notification sent earlier is not missed.
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return completed.has_value(); }));
    }  // the queue's disposal writes everything still pending

    // Recovery runs the job as a new one, with its own id, the next attempt number and a link to
    // the old job.
    EXPECT_EQ(completed->Attempt, 2);
    EXPECT_EQ(completed->OriginJobId, interrupted.Id);
    // Two rows remain: the first attempt closed with state 5 and the reason, the second completed
    // (3) with an empty error.
    EXPECT_EQ(Sqlite3(database_.FilePath(),
                      "SELECT state || '|' || attempt || '|' || ifnull(error, '') FROM jobs "
                      "WHERE id <> 'damaged' ORDER BY attempt;"),
              "5|1|Interrupted by application shutdown.\n3|2|");
    auto log = store->GetLog(completed->Id);
    ASSERT_EQ(log.size(), 3u);
    // Cuts off the eight characters of the time, as in 09:30:00. The handler's line stands between
    // two others written around its run.
    EXPECT_EQ(log[1].substr(8), " did the work");
    // The old row no longer counts as unfinished, so another recovery would not start the job
    // again.
    EXPECT_TRUE(store->LoadUnfinished().empty());
    std::lock_guard lock(logMutex_);
    ASSERT_EQ(warnings_.size(), 2u);  // the damaged row, at recovery and at the final check
}

}  // namespace
}  // namespace vantle
