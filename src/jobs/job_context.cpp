/*
 * Hands a handler's progress, log lines and pause checks to the callbacks given at construction,
 * and turns a stopped token into an exception.
 */
#include "jobs/job_context.h"

#include <cmath>
#include <utility>

#include "common/errors.h"

namespace vantle {

JobContext::JobContext(Guid jobId, JobDefinition definition, ProgressCallback progress, LogCallback log,
                       PauseWaitCallback pauseWait, std::stop_token cancellation)
    : jobId_(jobId),
      definition_(std::move(definition)),
      progress_(std::move(progress)),
      log_(std::move(log)),
      pauseWait_(std::move(pauseWait)),
      cancellation_(std::move(cancellation)) {}

void JobContext::ReportProgress(double progress, std::optional<std::string> message) {
    // NaN compares false with every number, so without its own test it would pass both range
    // checks unchanged.
    if (std::isnan(progress) || progress < 0.0) {
        progress = 0.0;
    } else if (progress > 1.0) {
        progress = 1.0;
    }
    // Calling an empty std::function throws, so a callback that was not supplied is skipped.
    if (progress_) progress_(progress, message);
}

void JobContext::Log(std::string_view line) {
    if (log_) log_(line);
}

void JobContext::WaitIfPaused() {
    if (pauseWait_) pauseWait_(cancellation_);
}

void JobContext::ThrowIfCancellationRequested() const {
    if (cancellation_.stop_requested()) throw OperationCanceledException();
}

}  // namespace vantle
