// The job store over the platform database: one row per job attempt in "jobs" and the attempt's log lines in
// "job_logs", at most a fixed number of lines per job. Every operation opens its own pooled connection and
// blocks until it is done; the queue calls it from its persistence thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/time_text.h"
#include "jobs/job_store.h"
#include "storage/storage_log.h"
#include "storage/vantle_database.h"

namespace vantle {

class SqliteJobStore : public IJobStore {
public:
    static constexpr int DefaultMaxLogLinesPerJob = 5000;

    // The database must outlive the store.
    explicit SqliteJobStore(const VantleDatabase& database, int maxLogLinesPerJob = DefaultMaxLogLinesPerJob,
                            StorageLogSink logger = {});

    // The first save of an id writes the whole row; later saves change only the state, progress, status
    // message, error and the start and finish times. The estimate and the output folder are never stored.
    void Save(const JobSnapshot& snapshot, std::stop_token cancellation = {}) override;

    // Queued, Running, Paused and Interrupted rows, oldest first. A row that cannot be read (a damaged id,
    // time or state) is skipped and reported as a warning, so that it cannot stop the recovery of the others.
    std::vector<JobSnapshot> LoadUnfinished(std::stop_token cancellation = {}) override;

    // The newest rows first, at most maxCount; unreadable rows are skipped as above.
    std::vector<JobSnapshot> LoadHistory(int maxCount) override;

    // Keeps the line unless the job already has maxLogLinesPerJob lines: the first lines are kept, later ones
    // are dropped without error.
    void AppendLog(const Guid& jobId, std::string_view line, std::stop_token cancellation = {}) override;

    std::vector<std::string> GetLog(const Guid& jobId, std::stop_token cancellation = {}) override;

    // Deletes finished jobs (Completed, Failed, Cancelled) created longer than age ago, with their log lines,
    // in one transaction; returns the number of job rows deleted.
    int PurgeHistory(Ticks age);

    int MaxLogLinesPerJob() const { return maxLogLinesPerJob_; }

private:
    std::vector<JobSnapshot> Query(const std::string& sql, std::optional<int> count);

    const VantleDatabase& database_;
    int maxLogLinesPerJob_;
    StorageLogSink logger_;
};

}  // namespace vantle
