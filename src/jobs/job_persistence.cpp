/*
 * Writes job records and log lines to the store on one background thread, and recovers jobs left
 * unfinished earlier. Save and AppendLog wrap the write in a closure holding its own copies and
 * put it on the channel. Flush sends a marker through the same channel and waits for it, while
 * Close ends the intake and waits for the rest. RecoverUnfinishedJobs bypasses the channel and
 * calls the store directly on the caller's thread.
 */
#include "jobs/job_persistence.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "common/errors.h"
#include "common/latch.h"

namespace vantle {

// An unbounded queue of persistence work with one reader thread. Items run one at a time in the order
// offered; a failing item is logged and the next one is tried.
class PersistenceChannel {
public:
    explicit PersistenceChannel(Logger logger) : logger_(std::move(logger)) {}

    bool Offer(std::function<void()> item) {
        {
            std::lock_guard lock(mutex_);
            // Checked under the same lock that guards items_, so nothing is added once the reader
            // may have seen an empty, completed queue and left.
            if (completed_) return false;
            items_.push_back(std::move(item));
        }
        itemsChanged_.notify_one();
        return true;
    }

    void Complete() {
        {
            std::lock_guard lock(mutex_);
            completed_ = true;
        }
        itemsChanged_.notify_all();
    }

    // Waits for Loop to report its end instead of joining, because a join has no time limit.
    bool WaitEnded(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return endedChanged_.wait_for(lock, timeout, [this] { return ended_; });
    }

    void Loop() {
        for (;;) {
            std::function<void()> item;
            {
                std::unique_lock lock(mutex_);
                itemsChanged_.wait(lock, [this] { return completed_ || !items_.empty(); });
                // The wait also ends while items remain after Complete. Empty here therefore means
                // completed and drained, so work queued before Complete is still run.
                if (items_.empty()) {
                    ended_ = true;
                    endedChanged_.notify_all();
                    return;
                }
                item = std::move(items_.front());
                items_.pop_front();
            }
            // Runs without the lock, so a slow store does not hold up threads that call Offer.
            try {
                item();
            } catch (...) {
                logger_.LogWarning(std::current_exception(), "Failed to persist job state");
            }
        }
    }

private:
    Logger logger_;
    std::mutex mutex_;
    std::condition_variable itemsChanged_;
    std::condition_variable endedChanged_;
    std::deque<std::function<void()>> items_;
    bool completed_ = false;
    bool ended_ = false;
};

namespace {

// "HH:mm:ss" of a UTC time.
std::string FormatClockTime(UtcTime time) {
    // Skips the ten characters of the date and the separator: 2031-05-04T13:45:07 gives 13:45:07.
    return FormatRoundTrip(time).substr(11, 8);
}

JobSnapshot Closed(const JobSnapshot& stored, JobState state, std::string error, UtcTime now) {
    JobSnapshot closed = stored;
    closed.State = state;
    closed.Error = std::move(error);
    closed.FinishedAt = now;
    closed.EstimatedRemaining.reset();
    return closed;
}

}  // namespace

JobPersistence::JobPersistence(std::shared_ptr<IJobStore> store, Logger logger, Redactor redact)
    : store_(std::move(store)),
      redact_(std::move(redact)),
      channel_(std::make_shared<PersistenceChannel>(std::move(logger))) {
    // The thread owns a share of the channel and does not capture this, so it can go on after the
    // object is destroyed.
    thread_ = std::thread([channel = channel_] { channel->Loop(); });
}

JobPersistence::~JobPersistence() {
    channel_->Complete();
    // A std::thread destroyed while still joinable terminates the program.
    if (thread_.joinable()) thread_.detach();
}

void JobPersistence::Save(const JobSnapshot& snapshot) {
    if (!store_) return;
    channel_->Offer([store = store_, snapshot] { store->Save(snapshot); });
}

void JobPersistence::AppendLog(const Guid& jobId, UtcTime now, std::string_view line) {
    if (!store_) return;
    std::string text = FormatClockTime(now) + " " + std::string(line);
    // Redaction happens on the caller's thread, before the text enters the queue, and sees the
    // time prefix too.
    if (redact_) text = redact_(text);
    channel_->Offer([store = store_, jobId, text = std::move(text)] { store->AppendLog(jobId, text); });
}

bool JobPersistence::Flush(std::chrono::milliseconds timeout) {
    // Shared with the queued marker, which may still set it after this call has timed out and
    // returned.
    auto latch = std::make_shared<Latch>();
    if (!channel_->Offer([latch] { latch->Set(); })) return true;
    return latch->WaitFor(timeout);
}

bool JobPersistence::Close(std::chrono::milliseconds timeout) {
    // Not joinable means an earlier call has already joined or detached the thread.
    if (!thread_.joinable()) return true;
    channel_->Complete();
    // A store that hangs must not hang the exit: the thread keeps its channel alive on its own.
    if (!channel_->WaitEnded(timeout)) {
        thread_.detach();
        return false;
    }
    thread_.join();
    return true;
}

int RecoverUnfinishedJobs(IJobStore& store, const std::function<bool(const std::string& kind)>& hasHandler,
                          const std::function<UtcTime()>& now,
                          const std::function<void(const JobAttempt&)>& requeue,
                          std::stop_token cancellation) {
    if (cancellation.stop_requested()) throw OperationCanceledException();
    int count = 0;
    for (const JobSnapshot& stored : store.LoadUnfinished(cancellation)) {
        if (!hasHandler(stored.Definition.Kind)) {
            store.Save(Closed(stored, JobState::Failed, "No handler is available for this job type.", now()),
                       cancellation);
            continue;
        }
        if (stored.State == JobState::Queued) {
            // Keeps id, attempt number and creation time, so the job continues under its existing
            // record.
            requeue({stored.Definition, stored.Attempt, stored.OriginJobId, stored.Id, stored.CreatedAt});
        } else {
            store.Save(Closed(stored, JobState::Cancelled, "Interrupted by application shutdown.", now()),
                       cancellation);
            // The old id becomes the origin and no id is passed on: a job interrupted in attempt 2
            // is closed as cancelled, and attempt 3 is queued as a new job pointing back to it.
            requeue({stored.Definition, stored.Attempt + 1, stored.Id, std::nullopt, now()});
        }
        ++count;
    }
    return count;
}

}  // namespace vantle
