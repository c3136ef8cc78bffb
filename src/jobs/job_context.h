// What a running handler receives for one attempt: its identity, its definition, its stop token, and the ways
// back to the queue (progress, log lines, the pause point).
#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "common/guid.h"
#include "jobs/job_model.h"

namespace vantle {

class JobContext {
public:
    // The fraction (already clamped into 0..1) and the message; no message keeps the previous status message.
    using ProgressCallback = std::function<void(double, const std::optional<std::string>&)>;
    using LogCallback = std::function<void(std::string_view)>;
    // Blocks while the job is paused; given the context's token so that a cancellation ends the wait.
    using PauseWaitCallback = std::function<void(std::stop_token)>;

    JobContext(Guid jobId, JobDefinition definition, ProgressCallback progress, LogCallback log,
               PauseWaitCallback pauseWait, std::stop_token cancellation);

    const Guid& JobId() const { return jobId_; }
    const JobDefinition& Definition() const { return definition_; }
    const std::string& PayloadJson() const { return definition_.PayloadJson; }

    // Stopped when the job is cancelled (alone or with all others) or when the application shuts down.
    const std::stop_token& CancellationToken() const { return cancellation_; }

    // Values below 0 count as 0 and above 1 as 1 (NaN as 0).
    void ReportProgress(double progress, std::optional<std::string> message = std::nullopt);

    // One line for the job's log; the queue stamps it with the time and stores it.
    void Log(std::string_view line);

    // Returns at once unless the job is paused; while paused, blocks until it is resumed. A cancellation
    // while waiting ends the wait either normally or with OperationCanceledException (the queue opens the
    // pause gate and stops the token at nearly the same moment), so check the token after this returns.
    void WaitIfPaused();

    // Throws OperationCanceledException when the token has been stopped; a shorthand for handlers.
    void ThrowIfCancellationRequested() const;

private:
    Guid jobId_;
    JobDefinition definition_;
    ProgressCallback progress_;
    LogCallback log_;
    PauseWaitCallback pauseWait_;
    std::stop_token cancellation_;
};

// One object per job kind, supplied by a product. Execute runs on a pool thread of the queue and may block.
class IJobHandler {
public:
    virtual ~IJobHandler() = default;

    // The kind it runs; matched exactly. Two handlers of one kind cannot be registered together.
    virtual std::string Kind() const = 0;

    // Whether a running job of this kind may be paused; the queue refuses to pause it otherwise.
    virtual bool SupportsPause() const = 0;

    // Runs one attempt to its end. Returning means success; throwing means failure (the message becomes the
    // job's error); OperationCanceledException thrown while the context's token is stopped means
    // cancellation. A well-behaved handler checks the token and calls WaitIfPaused between units of work.
    virtual void Execute(JobContext& context) = 0;
};

}  // namespace vantle
