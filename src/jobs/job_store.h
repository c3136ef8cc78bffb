// Persistence of job snapshots and job log lines. The queue calls it from its single persistence thread and,
// at start-up, from its recovery; the jobs page reads a job's log. Every operation blocks until it is done
// and reports failures by throwing.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/guid.h"
#include "jobs/job_model.h"

namespace vantle {

class IJobStore {
public:
    virtual ~IJobStore() = default;

    // Inserts the attempt's row, or updates the changing part of it (state, progress, status, error, times).
    virtual void Save(const JobSnapshot& snapshot, std::stop_token cancellation = {}) = 0;

    // Queued, Running, Paused and Interrupted attempts, oldest first.
    virtual std::vector<JobSnapshot> LoadUnfinished(std::stop_token cancellation = {}) = 0;

    // The newest attempts first, at most maxCount of them.
    virtual std::vector<JobSnapshot> LoadHistory(int maxCount) = 0;

    // Keeps the line unless the job already has the store's maximum number of lines.
    virtual void AppendLog(const Guid& jobId, std::string_view line, std::stop_token cancellation = {}) = 0;

    // The job's lines in the order they were appended; empty for an unknown job.
    virtual std::vector<std::string> GetLog(const Guid& jobId, std::stop_token cancellation = {}) = 0;
};

}  // namespace vantle
