/*
 * Runs jobs on detached threads, at most maxConcurrency at once, and passes their changes of state
 * to subscribers and the store. An attempt goes from Enqueue into pending, is picked by Dispatch,
 * executes its handler in Run and is closed by End, which calls Dispatch again to fill the freed
 * slot. Impl is shared with the attempt threads, so it outlasts the JobQueue object when a handler
 * ends late. Snapshots change under the gate, while handlers execute without it. Shutdown stops
 * the active attempts; Dispose does the same and then closes the persistence thread.
 */
#include "jobs/job_queue.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "common/errors.h"
#include "core/async.h"
#include "jobs/job_persistence.h"

namespace vantle {

// One attempt. Its snapshot, pending and execution flags are guarded by the queue's gate.
struct JobQueueEntry {
    JobSnapshot Snapshot;
    std::shared_ptr<IJobHandler> Handler;
    std::int64_t Sequence = 0;
    std::stop_source Cancellation;
    bool Announced = false;  // its Queued snapshot has been announced; only then may it be dispatched
    // Atomic because Shutdown sets it and Run reads it without the gate.
    std::atomic<bool> ShutdownRequested{false};

    // Guarded by the queue's done mutex.
    bool ExecutionEnded = false;

    // The pause gate: open unless the job is paused.
    void ClosePauseGate() {
        std::lock_guard lock(pauseMutex_);
        paused_ = true;
    }
    void OpenPauseGate() {
        {
            std::lock_guard lock(pauseMutex_);
            paused_ = false;
        }
        pauseChanged_.notify_all();
    }
    void WaitIfPaused(std::stop_token token) {
        std::unique_lock lock(pauseMutex_);
        // The wait returns the predicate's value, so it is false only when the token was stopped
        // with the gate still closed. If the gate is open, this returns normally even with a
        // stopped token.
        if (!pauseChanged_.wait(lock, token, [this] { return !paused_; })) throw OperationCanceledException();
    }

private:
    // Separate from the queue's gate, so a handler held at its pause point does not block the rest
    // of the queue.
    std::mutex pauseMutex_;
    std::condition_variable_any pauseChanged_;
    bool paused_ = false;
};

// Derives from enable_shared_from_this so that Start can give each attempt thread its own share of
// this object.
struct JobQueue::Impl : std::enable_shared_from_this<JobQueue::Impl> {
    using EntryPtr = std::shared_ptr<JobQueueEntry>;

    // Filled in the constructor and not changed afterwards, which is why Enqueue and Recover read
    // it without the gate.
    std::map<std::string, std::shared_ptr<IJobHandler>> handlers;
    // Kept beside persistence because Recover reads from the store directly.
    std::shared_ptr<IJobStore> store;
    Logger logger;
    Clock clock;

    // Guards entries, pending, running, maxConcurrency, shuttingDown and every entry's snapshot. Re-entrant
    // so that a subscriber called inside it may read the queue on the same thread.
    mutable std::recursive_mutex gate;
    // Holds ended attempts as well, until ClearFinished removes them, so they can still be shown,
    // retried or duplicated.
    std::map<Guid, EntryPtr> entries;
    // Attempts waiting for a slot, in no useful order; Dispatch searches for the next one.
    std::vector<EntryPtr> pending;
    std::atomic<std::int64_t> sequence{0};
    int maxConcurrency = 1;
    // Slots in use, counted from the choice in Dispatch to End. A paused attempt keeps its slot.
    int running = 0;
    bool shuttingDown = false;

    std::unique_ptr<JobPersistence> persistence;

    // The announcement target; cleared when the queue object goes away while a late attempt still runs. No
    // lock is held while a subscriber runs (subscribers call back into the queue, which takes the gate, and
    // the gate is held around some announcements); the owner's destructor waits for announcements in flight.
    std::mutex ownerMutex;
    std::condition_variable announcementsEnded;
    JobQueue* owner = nullptr;
    int announcing = 0;

    // Signals the end of attempt threads (ExecutionEnded).
    std::mutex doneMutex;
    std::condition_variable doneChanged;

    std::mutex disposeMutex;
    bool disposed = false;

    UtcTime Now() const { return clock ? clock() : UtcNow(); }

    void Announce(const JobSnapshot& snapshot) {
        JobQueue* target;
        {
            std::lock_guard lock(ownerMutex);
            if (!owner) return;
            // Stays valid after the lock is released: the raised count makes ForgetOwner wait
            // before the owner can be destroyed.
            target = owner;
            ++announcing;
        }
        // An exception that escaped here would skip the decrement below and leave ForgetOwner
        // waiting for good.
        try {
            emit target->JobUpdated(snapshot);
        } catch (...) {
            logger.LogWarning(std::current_exception(), "A job update subscriber failed");
        }
        {
            std::lock_guard lock(ownerMutex);
            --announcing;
        }
        announcementsEnded.notify_all();
    }

    void ForgetOwner() {
        std::unique_lock lock(ownerMutex);
        // Cleared before the wait, so no new announcement can begin while the ones in flight run
        // out.
        owner = nullptr;
        announcementsEnded.wait(lock, [this] { return announcing == 0; });
    }

    // Pause, resume and cancel announce inside the gate at once, so they can overtake a snapshot that was
    // taken under the gate and is announced after it. Should that happen, the current snapshot follows,
    // announced inside the gate, so the last announcement of a job is always its current state.
    void CatchUp(JobQueueEntry& entry, const JobSnapshot& announced) {
        // Compares whole snapshots, so a change of progress or message counts as well as a change
        // of state.
        if (entry.Snapshot == announced) return;
        JobSnapshot current = entry.Snapshot;  // a subscriber may replace the entry's snapshot meanwhile
        Announce(current);
    }
    void AnnounceAndCatchUp(JobQueueEntry& entry, const JobSnapshot& snapshot) {
        Announce(snapshot);
        std::lock_guard lock(gate);
        CatchUp(entry, snapshot);
    }

    // Called under the gate at the moment of a change, so the store receives each job's snapshots in the
    // order they changed, whatever order the announcements on different threads reach their subscribers.
    void Replace(JobQueueEntry& entry, JobSnapshot snapshot) {
        entry.Snapshot = std::move(snapshot);
        // Only queues the write, so the gate is not held while the store works.
        persistence->Save(entry.Snapshot);
    }

    EntryPtr Find(const Guid& id) const {
        auto it = entries.find(id);
        return it == entries.end() ? nullptr : it->second;
    }

    Guid Enqueue(const JobDefinition& definition, std::int32_t attempt,
                 std::optional<Guid> origin = std::nullopt, std::optional<Guid> id = std::nullopt,
                 std::optional<UtcTime> createdAt = std::nullopt) {
        auto handler = handlers.find(definition.Kind);
        if (handler == handlers.end()) {
            throw InvalidOperationException("No job handler registered for kind '" + definition.Kind + "'.");
        }
        auto entry = std::make_shared<JobQueueEntry>();
        entry->Handler = handler->second;
        entry->Sequence = ++sequence;  // taken before the lock: a refused entry still uses up its number
        JobSnapshot snapshot;
        snapshot.Id = id.value_or(Guid::NewGuid());
        snapshot.Definition = definition;
        snapshot.State = JobState::Queued;
        snapshot.Attempt = attempt;
        snapshot.OriginJobId = origin;
        // A recovered job brings its earlier creation time and so keeps its place in the list that
        // Snapshot returns.
        snapshot.CreatedAt = createdAt.value_or(Now());
        {
            std::lock_guard lock(gate);
            if (shuttingDown) throw InvalidOperationException("The job queue is shutting down.");
            if (auto old = Find(snapshot.Id)) std::erase(pending, old);  // never run one id twice
            entries[snapshot.Id] = entry;
            pending.push_back(entry);
            Replace(*entry, snapshot);
        }
        // Announced before the Announced flag is set, so subscribers hear of the job as queued
        // before any thread can dispatch it and announce it as running.
        Announce(snapshot);
        {
            std::lock_guard lock(gate);
            entry->Announced = true;
            // A cancel that reached the job before its Queued announcement went out announced nothing.
            CatchUp(*entry, snapshot);
        }
        // Needed even when a slot is free and another thread is dispatching: that thread passes
        // over the entry until its flag is set.
        Dispatch();
        return snapshot.Id;
    }

    void Dispatch() {
        std::vector<EntryPtr> chosen;
        {
            std::lock_guard lock(gate);
            while (!shuttingDown && running < maxConcurrency) {
                auto best = pending.end();
                for (auto it = pending.begin(); it != pending.end(); ++it) {
                    if (!(*it)->Announced) continue;
                    // Higher priority wins, then the lower sequence number. With Normal 4, High 6
                    // and High 5 pending, best moves from 4 to 6 and ends at 5.
                    if (best == pending.end() ||
                        (*it)->Snapshot.Definition.Priority > (*best)->Snapshot.Definition.Priority ||
                        ((*it)->Snapshot.Definition.Priority == (*best)->Snapshot.Definition.Priority &&
                         (*it)->Sequence < (*best)->Sequence)) {
                        best = it;
                    }
                }
                if (best == pending.end()) break;
                // Copied before the erase, which destroys the element that best points to.
                EntryPtr entry = *best;
                pending.erase(best);
                // The slot is taken and the state set in the same locked step as the choice, so
                // two threads dispatching together can neither pick the same entry nor exceed the
                // limit.
                ++running;
                JobSnapshot next = entry->Snapshot;
                next.State = JobState::Running;
                next.StartedAt = Now();
                Replace(*entry, std::move(next));
                chosen.push_back(std::move(entry));
            }
        }
        for (const auto& entry : chosen) {
            JobSnapshot current;
            {
                // Read again because the state may have moved on since the choice: with two
                // entries chosen, a subscriber told of the first may already have paused the
                // second.
                std::lock_guard lock(gate);
                current = entry->Snapshot;
            }
            AnnounceAndCatchUp(*entry, current);
            Start(entry);
        }
    }

    void Start(const EntryPtr& entry) {
        try {
            // The thread holds shares of both Impl and the entry, so neither ClearFinished nor the
            // destruction of the queue can free them while the handler works.
            std::thread([self = shared_from_this(), entry] { self->Run(entry); }).detach();
        } catch (const std::system_error& e) {
            // The slot was taken in Dispatch, so a thread that cannot be created must still go
            // through End, which gives the slot back and records the failure.
            End(entry, JobState::Failed, e.what());
        }
    }

    void Run(const EntryPtr& entry) {
        JobSnapshot start;
        {
            std::lock_guard lock(gate);
            start = entry->Snapshot;
        }
        std::stop_token token = entry->Cancellation.get_token();
        // The callbacks hold plain references to this and the entry, which is enough because the
        // thread that called Run keeps both alive until it returns.
        JobContext context(
            start.Id, start.Definition,
            [this, &entry](double progress, const std::optional<std::string>& message) {
                OnProgress(*entry, progress, message);
            },
            [this, &entry](std::string_view line) { AppendLog(*entry, line); },
            [&entry](std::stop_token waitToken) { entry->WaitIfPaused(std::move(waitToken)); }, token);

        AppendLog(*entry, "Started attempt " + std::to_string(start.Attempt) + ".");
        JobState finalState = JobState::Completed;
        std::string error;
        // Called inside a catch block: the failure being handled goes into the log entry.
        auto fail = [&](std::string message) {
            finalState = JobState::Failed;
            error = std::move(message);
            logger.LogError(std::current_exception(), "Job {JobId} ({Kind}) failed", start.Id.ToStringD(),
                            start.Definition.Kind);
        };
        try {
            entry->Handler->Execute(context);
            // A handler that finished its work although it was cancelled still counts as cancelled.
            if (token.stop_requested()) throw OperationCanceledException();
        } catch (const OperationCanceledException& e) {
            // The exception alone does not prove a cancellation. Thrown while the token is not
            // stopped, it is recorded as a failure.
            if (token.stop_requested()) {
                finalState = entry->ShutdownRequested ? JobState::Interrupted : JobState::Cancelled;
            } else {
                fail(e.what());
            }
        } catch (const std::exception& e) {
            // Applies even when the token is stopped: a handler that answers a cancellation with
            // some other exception ends as Failed.
            fail(e.what());
        } catch (...) {
            fail("The job failed with an unknown error.");
        }
        AppendLog(*entry, "Finished: " + std::string(JobStateName(finalState)) +
                              (error.empty() ? "" : " - " + error));
        End(entry, finalState, error);
    }

    void End(const EntryPtr& entry, JobState finalState, const std::string& error) {
        JobSnapshot end;
        {
            std::lock_guard lock(gate);
            // Matches the increment in Dispatch, so End must run exactly once for each chosen
            // entry.
            --running;
            JobSnapshot next = entry->Snapshot;
            next.State = finalState;
            next.Error = finalState == JobState::Failed ? std::optional<std::string>(error) : std::nullopt;
            // A handler need not report its last step. In the other end states the progress stays
            // where it was.
            if (finalState == JobState::Completed) next.Progress = 1.0;
            // An interrupted attempt is not finished and gets no end time; recovery resumes it
            // later.
            next.FinishedAt =
                finalState == JobState::Interrupted ? std::nullopt : std::optional<UtcTime>(Now());
            next.EstimatedRemaining.reset();
            Replace(*entry, next);
            end = std::move(next);
        }
        Announce(end);
        Dispatch();
        {
            // Set after Replace has queued the final record, so the Flush that follows the wait in
            // Shutdown covers that record too.
            std::lock_guard lock(doneMutex);
            entry->ExecutionEnded = true;
        }
        doneChanged.notify_all();
    }

    void OnProgress(JobQueueEntry& entry, double progress, const std::optional<std::string>& message) {
        JobSnapshot next;
        {
            std::lock_guard lock(gate);
            UtcTime now = Now();
            UtcTime start = entry.Snapshot.StartedAt.value_or(now);
            // A clock that was set back would give a negative span; it counts as 0.
            double elapsedSeconds = std::max(0.0, std::chrono::duration<double>(now - start).count());
            next = entry.Snapshot;
            next.Progress = progress;
            if (message) next.StatusMessage = message;
            next.EstimatedRemaining.reset();
            // Only a running job has an estimate: a paused one is not getting any nearer to its end.
            if (next.State == JobState::Running && progress > 0.01 && progress < 1.0) {
                // Assumes the rest goes at the average pace so far: 0.25 done after 30 seconds
                // gives 0.75 * 30 / 0.25 = 90 seconds, or 900,000,000 ticks.
                double remainingSeconds = (1.0 - progress) * elapsedSeconds / progress;
                next.EstimatedRemaining = Ticks(static_cast<std::int64_t>(remainingSeconds * 10'000'000.0));
            }
            // Bypasses Replace, which would queue a write for every report. The value still
            // reaches the store with the next state change, because Replace saves the whole
            // snapshot.
            entry.Snapshot = next;  // progress reports are announced but never written
        }
        AnnounceAndCatchUp(entry, next);
    }

    void AppendLog(JobQueueEntry& entry, std::string_view line) {
        if (!persistence->HasStore()) return;
        Guid id;
        {
            std::lock_guard lock(gate);
            id = entry.Snapshot.Id;
        }
        persistence->AppendLog(id, Now(), line);
    }

    bool Cancel(const Guid& id) {
        EntryPtr toCancel;
        {
            std::lock_guard lock(gate);
            EntryPtr entry = Find(id);
            if (!entry) return false;
            switch (entry->Snapshot.State) {
                case JobState::Queued: {
                    // Taken out of pending under the gate, so Dispatch cannot start it any more.
                    // No thread exists yet, so the job is closed here and not by End.
                    std::erase(pending, entry);
                    JobSnapshot next = entry->Snapshot;
                    next.State = JobState::Cancelled;
                    next.FinishedAt = Now();
                    next.EstimatedRemaining.reset();
                    Replace(*entry, next);
                    // Not yet announced as queued: its enqueuer announces the cancellation after that.
                    if (entry->Announced) Announce(next);
                    return true;
                }
                case JobState::Running:
                case JobState::Paused:
                    // The state is left as it is. The attempt's own thread sets the final one when
                    // the handler returns, so true means that the stop was requested, not that the
                    // job has ended.
                    toCancel = entry;
                    break;
                default:
                    return false;  // finished, or interrupted by shutdown: its run is over
            }
        }
        // Outside the gate: stop callbacks a handler registered run here and may call back into the queue.
        StopAndWake(*toCancel);
        return true;
    }

    // The token is stopped before the pause gate opens, so a handler that wakes from its pause point always
    // finds its token stopped when it checks it.
    static void StopAndWake(JobQueueEntry& entry) {
        entry.Cancellation.request_stop();
        entry.OpenPauseGate();
    }

    bool Pause(const Guid& id) {
        std::lock_guard lock(gate);
        EntryPtr entry = Find(id);
        if (!entry || entry->Snapshot.State != JobState::Running || !entry->Handler->SupportsPause())
            return false;
        // Closed before the announcement: a subscriber may call Resume from inside it, and closing
        // the gate afterwards would undo that and hold the handler.
        entry->ClosePauseGate();
        JobSnapshot next = entry->Snapshot;
        next.State = JobState::Paused;
        next.EstimatedRemaining.reset();
        Replace(*entry, next);
        Announce(next);
        return true;
    }

    bool Resume(const Guid& id) {
        std::lock_guard lock(gate);
        EntryPtr entry = Find(id);
        if (!entry || entry->Snapshot.State != JobState::Paused) return false;
        entry->OpenPauseGate();
        JobSnapshot next = entry->Snapshot;
        // The estimate was cleared by Pause and stays empty until the next progress report.
        next.State = JobState::Running;
        Replace(*entry, next);
        Announce(next);
        return true;
    }

    std::optional<JobSnapshot> Get(const Guid& id) const {
        std::lock_guard lock(gate);
        EntryPtr entry = Find(id);
        if (!entry) return std::nullopt;
        return entry->Snapshot;
    }

    std::vector<JobSnapshot> Snapshot() const {
        std::vector<std::pair<std::int64_t, JobSnapshot>> ordered;
        {
            std::lock_guard lock(gate);
            for (const auto& [id, entry] : entries) ordered.emplace_back(entry->Sequence, entry->Snapshot);
        }
        // Sorted after the gate is released, on copies. The sequence number decides between jobs
        // created at the same moment.
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            if (a.second.CreatedAt != b.second.CreatedAt) return a.second.CreatedAt < b.second.CreatedAt;
            return a.first < b.first;
        });
        std::vector<JobSnapshot> result;
        result.reserve(ordered.size());
        for (auto& item : ordered) result.push_back(std::move(item.second));
        return result;
    }

    int Recover(std::stop_token cancellation) {
        if (!store) return 0;
        return RecoverUnfinishedJobs(
            *store, [this](const std::string& kind) { return handlers.contains(kind); },
            [this] { return Now(); },
            [this](const JobAttempt& job) {
                // Goes through the normal Enqueue, so recovered jobs are announced and dispatched
                // like new ones, and an exception from it ends the recovery.
                Enqueue(job.Definition, job.Attempt, job.OriginJobId, job.Id, job.CreatedAt);
            },
            std::move(cancellation));
    }

    void Shutdown(std::chrono::milliseconds timeout) {
        std::vector<EntryPtr> active;
        {
            std::lock_guard lock(gate);
            // From here on Enqueue refuses and Dispatch chooses nothing. Jobs still queued are
            // left in that state, which recovery takes up under the same id.
            shuttingDown = true;
            for (const auto& [id, entry] : entries) {
                if (entry->Snapshot.State == JobState::Running || entry->Snapshot.State == JobState::Paused) {
                    active.push_back(entry);
                }
            }
        }
        for (const auto& entry : active) {
            // Set before the token is stopped, because Run reads it after seeing the stop to tell
            // Interrupted from Cancelled.
            entry->ShutdownRequested = true;
            StopAndWake(*entry);
        }
        if (!active.empty()) {
            std::unique_lock lock(doneMutex);
            // Running out of time here is not an error: a handler that ignores its token is left
            // to its thread. Flush below then gets the full timeout again.
            doneChanged.wait_for(lock, timeout, [&] {
                return std::all_of(active.begin(), active.end(),
                                   [](const EntryPtr& e) { return e->ExecutionEnded; });
            });
        }
        if (!persistence->Flush(timeout)) throw TimeoutException("The job records were not written in time.");
    }

    void Dispose() {
        {
            std::lock_guard lock(disposeMutex);
            if (disposed) return;
            // Set before the work starts, so later calls return at once and the shutdown is run a
            // single time.
            disposed = true;
        }
        std::exception_ptr shutdownError;
        try {
            Shutdown(DefaultShutdownTimeout);
        } catch (...) {
            // Kept for later so that the persistence thread is closed even when Shutdown fails. If
            // closing also times out, that exception is thrown instead.
            shutdownError = std::current_exception();
        }
        if (!persistence->Close(DefaultShutdownTimeout))
            throw TimeoutException("The job records were not written in time.");
        if (shutdownError) std::rethrow_exception(shutdownError);
    }
};

JobQueue::JobQueue(std::vector<std::shared_ptr<IJobHandler>> handlers, std::shared_ptr<IJobStore> store,
                   Logger logger, int maxConcurrency, Clock clock, Redactor redact, QObject* parent)
    : QObject(parent), impl_(std::make_shared<Impl>()) {
    // Qt needs the type registered to carry JobUpdated across threads in a queued connection, and
    // attempts emit from their own threads.
    qRegisterMetaType<vantle::JobSnapshot>();
    for (auto& handler : handlers) {
        if (!handler) throw ArgumentNullException("handlers");
        // Read before the handler is moved into the map, and kept for the message below.
        std::string kind = handler->Kind();
        if (!impl_->handlers.emplace(kind, std::move(handler)).second) {
            throw ArgumentException("A job handler for the kind '" + kind + "' is already registered.",
                                    "handlers");
        }
    }
    impl_->store = store;
    impl_->logger = std::move(logger);
    // The store pointer and the logger were copied into Impl first, since both are still used
    // there; store is moved from on this line.
    impl_->persistence = std::make_unique<JobPersistence>(std::move(store), impl_->logger, std::move(redact));
    impl_->clock = std::move(clock);
    // With a limit of 0 Dispatch would not start anything.
    impl_->maxConcurrency = std::max(1, maxConcurrency);
    impl_->owner = this;
}

JobQueue::~JobQueue() {
    try {
        // Comes before ForgetOwner, so subscribers still hear how the stopped attempts end.
        // Exceptions are caught because one leaving a destructor terminates the program.
        impl_->Dispose();
    } catch (...) {
        impl_->logger.LogWarning(std::current_exception(), "The job queue did not shut down cleanly");
    }
    impl_->ForgetOwner();
}

Guid JobQueue::Enqueue(const JobDefinition& definition) {
    return impl_->Enqueue(definition, 1);
}

bool JobQueue::Cancel(const Guid& id) {
    return impl_->Cancel(id);
}

void JobQueue::CancelAll() {
    // Works on a copy, so the gate is not held across the cancellations. A job that ends meanwhile
    // just makes Cancel return false, and one queued after the copy is not touched.
    for (const JobSnapshot& snapshot : impl_->Snapshot()) {
        if (!snapshot.IsFinished()) impl_->Cancel(snapshot.Id);
    }
}

bool JobQueue::Pause(const Guid& id) {
    return impl_->Pause(id);
}

bool JobQueue::Resume(const Guid& id) {
    return impl_->Resume(id);
}

bool JobQueue::CanPause(const Guid& id) const {
    // The answer may be out of date once the gate is released; Pause checks the same conditions
    // again.
    std::lock_guard lock(impl_->gate);
    auto entry = impl_->Find(id);
    return entry && entry->Handler->SupportsPause() && entry->Snapshot.State == JobState::Running;
}

std::optional<Guid> JobQueue::Retry(const Guid& id) {
    std::optional<JobSnapshot> snapshot = impl_->Get(id);
    if (!snapshot) return std::nullopt;
    // A completed job cannot be retried, nor one still waiting or running; Duplicate accepts any
    // state.
    if (snapshot->State != JobState::Failed && snapshot->State != JobState::Cancelled &&
        snapshot->State != JobState::Interrupted) {
        return std::nullopt;
    }
    // The retry is a new job with its own id: retrying a failed attempt 2 queues attempt 3 with
    // the old id as its origin. The old entry remains.
    return impl_->Enqueue(snapshot->Definition, snapshot->Attempt + 1, id);
}

std::optional<Guid> JobQueue::Duplicate(const Guid& id) {
    std::optional<JobSnapshot> snapshot = impl_->Get(id);
    if (!snapshot) return std::nullopt;
    // Counts from attempt 1 again, whatever the attempt of the job it copies, but still records
    // that job as the origin.
    return impl_->Enqueue(snapshot->Definition, 1, id);
}

int JobQueue::ClearFinished() {
    std::lock_guard lock(impl_->gate);
    // Drops the queue's own share of the entries. An attempt thread still on its way out holds
    // another, so its entry stays valid.
    return static_cast<int>(
        std::erase_if(impl_->entries, [](const auto& item) { return item.second->Snapshot.IsFinished(); }));
}

std::vector<JobSnapshot> JobQueue::Snapshot() const {
    return impl_->Snapshot();
}

std::optional<JobSnapshot> JobQueue::Get(const Guid& id) const {
    return impl_->Get(id);
}

int JobQueue::ActiveCount() const {
    std::lock_guard lock(impl_->gate);
    return static_cast<int>(std::count_if(impl_->entries.begin(), impl_->entries.end(), [](const auto& item) {
        // Interrupted attempts are counted too, as IsFinished does not include them.
        return !item.second->Snapshot.IsFinished();
    }));
}

int JobQueue::MaxConcurrency() const {
    std::lock_guard lock(impl_->gate);
    return impl_->maxConcurrency;
}

void JobQueue::SetMaxConcurrency(int value) {
    {
        std::lock_guard lock(impl_->gate);
        // A lower limit stops nothing that runs. With 3 running and a new limit of 1, nothing
        // starts until all 3 have ended; a higher limit is used at once by the Dispatch below.
        impl_->maxConcurrency = std::max(1, value);
    }
    impl_->Dispatch();
}

int JobQueue::Recover(std::stop_token cancellation) {
    return impl_->Recover(std::move(cancellation));
}

QCoro::Task<int> JobQueue::RecoverAsync(std::stop_token cancellation) {
    // Captures the shared Impl and not this, so the work on the pool does not depend on the
    // JobQueue object staying alive.
    return RunOnPool([impl = impl_, cancellation] { return impl->Recover(cancellation); });
}

void JobQueue::Shutdown(std::chrono::milliseconds timeout) {
    impl_->Shutdown(timeout);
}

QCoro::Task<> JobQueue::ShutdownAsync(std::chrono::milliseconds timeout) {
    return RunOnPool([impl = impl_, timeout] { impl->Shutdown(timeout); });
}

void JobQueue::Dispose() {
    impl_->Dispose();
}

QCoro::Task<> JobQueue::DisposeAsync() {
    return RunOnPool([impl = impl_] { impl->Dispose(); });
}

bool JobQueue::Flush(std::chrono::milliseconds timeout) {
    // Covers what was queued for the store up to this call; it does not wait for running jobs.
    return impl_->persistence->Flush(timeout);
}

}  // namespace vantle
