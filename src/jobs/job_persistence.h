// The job queue's side that talks to the store: records and log lines written in order on one thread of their
// own, so that no caller ever waits for the database, and the recovery of what the previous session left
// unfinished.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "common/guid.h"
#include "common/time_text.h"
#include "core/diagnostics/logging.h"
#include "jobs/job_model.h"
#include "jobs/job_store.h"

namespace vantle {

class PersistenceChannel;

class JobPersistence {
public:
    using Redactor = std::function<std::string(std::string_view)>;

    // store: may be null, then nothing is written. redact: applied to every log line (none when empty).
    JobPersistence(std::shared_ptr<IJobStore> store, Logger logger, Redactor redact);
    // Stops taking work without waiting: what is queued is still written by the thread, which ends by itself.
    ~JobPersistence();

    JobPersistence(const JobPersistence&) = delete;
    JobPersistence& operator=(const JobPersistence&) = delete;

    bool HasStore() const { return store_ != nullptr; }

    // Queues the record. The caller holds the lock under which the snapshot changed, so each job's records
    // reach the store in the order they changed.
    void Save(const JobSnapshot& snapshot);
    // Queues "HH:mm:ss <line>" (UTC, redacted) as a log line of the job.
    void AppendLog(const Guid& jobId, UtcTime now, std::string_view line);

    // Waits until everything queued so far has been handed to the store; false when timeout passed first.
    // True at once after Close.
    bool Flush(std::chrono::milliseconds timeout);

    // Stops taking work and waits at most timeout for what is queued; false when the store did not finish in
    // time (the thread is then left to end by itself). Only the first call waits.
    bool Close(std::chrono::milliseconds timeout);

private:
    std::shared_ptr<IJobStore> store_;
    Redactor redact_;
    std::shared_ptr<PersistenceChannel> channel_;
    std::thread thread_;
};

// An attempt to put into the queue.
struct JobAttempt {
    JobDefinition Definition;
    std::int32_t Attempt = 1;
    std::optional<Guid> OriginJobId;
    std::optional<Guid> Id;  // a job still queued keeps its id; otherwise a new one
    std::optional<UtcTime> CreatedAt;
};

// Picks up the jobs the previous session left unfinished (the store's LoadUnfinished) and returns how many
// were queued again through requeue. A job still queued is queued as it was; a running, paused or
// interrupted one is saved as cancelled and queued as its next attempt; one whose kind has no handler is
// saved as failed. Blocks on the store.
int RecoverUnfinishedJobs(IJobStore& store, const std::function<bool(const std::string& kind)>& hasHandler,
                          const std::function<UtcTime()>& now,
                          const std::function<void(const JobAttempt&)>& requeue,
                          std::stop_token cancellation);

}  // namespace vantle
