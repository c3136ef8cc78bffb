// The platform's background job queue: accepts job definitions, runs attempts on its own threads up to a
// limit (highest priority first, then queue order), pauses, resumes, cancels, retries and duplicates them,
// estimates the remaining time, and persists every published snapshot and log line through the job store on
// one background thread, so that no caller ever waits for the database.
//
// JobUpdated is emitted synchronously on the thread that made the change, often a job thread: receivers that
// live on the UI thread get it through a queued connection (the default for a receiver in another thread).
#pragma once

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/guid.h"
#include "common/time_text.h"
#include "core/diagnostics/logging.h"
#include "jobs/job_context.h"
#include "jobs/job_model.h"
#include "jobs/job_store.h"

namespace vantle {

class JobQueue : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<UtcTime()>;
    // Applied to every log line before it is stored (the sensitive-data redactor in the application).
    using Redactor = std::function<std::string(std::string_view)>;

    static constexpr std::chrono::milliseconds DefaultShutdownTimeout{5000};

    // handlers: one per kind (a null handler is an ArgumentNullException, two of one kind an
    // ArgumentException). store: may be null, then nothing is persisted or recovered. logger: the queue's own
    // category; a default Logger discards everything. maxConcurrency below 1 counts as 1. clock: the system
    // clock when empty. redact: lines are stored as they are when empty.
    JobQueue(std::vector<std::shared_ptr<IJobHandler>> handlers, std::shared_ptr<IJobStore> store,
             Logger logger, int maxConcurrency, Clock clock = {}, Redactor redact = {},
             QObject* parent = nullptr);
    // Disposes the queue (see Dispose) if that has not happened yet; never throws.
    ~JobQueue() override;

    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Queues attempt 1 of a new job. InvalidOperationException for a kind without handler or after shutdown.
    Guid Enqueue(const JobDefinition& definition);

    // False for an unknown or finished job. A queued job is cancelled at once; a running or paused one is
    // signalled (its stop token) and ends later as Cancelled.
    bool Cancel(const Guid& id);
    // Cancels every job that is not finished, oldest first.
    void CancelAll();

    // Only a running job whose handler supports pausing.
    bool Pause(const Guid& id);
    // Only a paused job.
    bool Resume(const Guid& id);
    bool CanPause(const Guid& id) const;

    // A failed, cancelled or interrupted job again, as the next attempt pointing back to it.
    std::optional<Guid> Retry(const Guid& id);
    // Any known job again, as attempt 1 pointing back to it.
    std::optional<Guid> Duplicate(const Guid& id);

    // Forgets every finished job (the store keeps their rows); returns how many.
    int ClearFinished();

    // Every job this process knows, oldest first.
    std::vector<JobSnapshot> Snapshot() const;
    std::optional<JobSnapshot> Get(const Guid& id) const;
    // Jobs that are not finished (queued, running, paused, interrupted).
    int ActiveCount() const;

    int MaxConcurrency() const;
    // Follows the setting: values below 1 count as 1. Raising it starts waiting jobs at once; lowering it
    // stops nothing, it only holds back new starts until fewer jobs run.
    void SetMaxConcurrency(int value);

    // Picks up the jobs the previous session left unfinished; returns how many were queued again. A job still
    // queued keeps its id; a running, paused or interrupted one is closed as cancelled and queued as its next
    // attempt; one whose kind has no handler is closed as failed. Blocks on the store.
    int Recover(std::stop_token cancellation = {});
    QCoro::Task<int> RecoverAsync(std::stop_token cancellation = {});

    // Stops accepting and starting jobs, stops running and paused ones (they end as Interrupted), waits at
    // most timeout for them and at most timeout more for the pending records to be written (TimeoutException
    // when they are not). An attempt that does not end in time stays recorded as running.
    void Shutdown(std::chrono::milliseconds timeout = DefaultShutdownTimeout);
    QCoro::Task<> ShutdownAsync(std::chrono::milliseconds timeout = DefaultShutdownTimeout);

    // Shutdown with the default time, then ends the persistence thread (waiting at most the default time for
    // it; TimeoutException when it does not end). Only the first call does anything.
    void Dispose();
    QCoro::Task<> DisposeAsync();

    // Waits until every record queued so far has been handed to the store; false when timeout passed first.
    bool Flush(std::chrono::milliseconds timeout);

signals:
    void JobUpdated(const vantle::JobSnapshot& snapshot);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace vantle

Q_DECLARE_METATYPE(vantle::JobSnapshot)
