#include "jobs/job_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "core/async.h"
#include "core/diagnostics/sensitive_data_redactor.h"
#include "job_test_support.h"

namespace vantle {
namespace {

using namespace std::chrono_literals;
using testing::Definition;
using testing::EventRecorder;
using testing::FunctionHandler;
using testing::kWait;
using testing::Latch;
using testing::MemoryJobStore;

// A clock that only moves when told to; starts at 2025-03-01T09:30:00Z.
class ManualClock {
public:
    UtcTime Now() const { return UtcTime(Ticks(ticks_.load())); }
    void Advance(Ticks by) { ticks_ += by.count(); }
    JobQueue::Clock AsClock() {
        return [this] { return Now(); };
    }

private:
    std::atomic<std::int64_t> ticks_{ParseRoundTrip("2025-03-01T09:30:00Z").time_since_epoch().count()};
};

// Blocks until the token is stopped, then reports the cancellation the way a cooperative handler does.
void WaitForStop(JobContext& context) {
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    cv.wait(lock, context.CancellationToken(), [] { return false; });
    context.ThrowIfCancellationRequested();
}

class JobQueueTest : public ::testing::Test {
protected:
    std::unique_ptr<JobQueue> MakeQueue(std::vector<std::shared_ptr<IJobHandler>> handlers,
                                        int maxConcurrency, JobQueue::Redactor redact = {}) {
        return std::make_unique<JobQueue>(std::move(handlers), store, Logger(log), maxConcurrency,
                                          clock.AsClock(), std::move(redact));
    }

    std::shared_ptr<MemoryJobStore> store = std::make_shared<MemoryJobStore>();
    std::shared_ptr<testing::RecordingLogger> log = std::make_shared<testing::RecordingLogger>();
    ManualClock clock;
};

TEST_F(JobQueueTest, HigherPriorityStartsFirstThenQueueOrder) {
    Latch releaseBlocker;
    std::mutex orderMutex;
    std::vector<std::string> order;
    auto handler = std::make_shared<FunctionHandler>("test", false, [&](JobContext& context) {
        {
            std::lock_guard lock(orderMutex);
            order.push_back(context.Definition().DisplayName);
        }
        if (context.Definition().DisplayName == "blocker") releaseBlocker.Wait();
    });
    auto queue = MakeQueue({handler}, 1);
    EventRecorder events(*queue);

    Guid blocker = queue->Enqueue(Definition("test", JobPriority::Low, "blocker"));
    ASSERT_TRUE(events.WaitForState(blocker, JobState::Running));
    std::vector<Guid> waiting = {
        queue->Enqueue(Definition("test", JobPriority::Normal, "normal-1")),
        queue->Enqueue(Definition("test", JobPriority::Low, "low")),
        queue->Enqueue(Definition("test", JobPriority::Normal, "normal-2")),
        queue->Enqueue(Definition("test", JobPriority::High, "high")),
    };
    for (const Guid& id : waiting) EXPECT_EQ(queue->Get(id)->State, JobState::Queued);
    releaseBlocker.Set();
    for (const Guid& id : waiting) ASSERT_TRUE(events.WaitForState(id, JobState::Completed));

    std::lock_guard lock(orderMutex);
    EXPECT_EQ(order, (std::vector<std::string>{"blocker", "high", "normal-1", "normal-2", "low"}));
}

TEST_F(JobQueueTest, ConcurrencyFollowsTheLimitWhileJobsRun) {
    std::map<std::string, Latch> release;
    for (const char* name : {"a", "b", "c", "d"}) release[name];
    auto handler = std::make_shared<FunctionHandler>(
        "test", false, [&](JobContext& context) { release.at(context.Definition().DisplayName).Wait(); });
    auto queue = MakeQueue({handler}, 1);
    EventRecorder events(*queue);
    std::map<std::string, Guid> ids;
    for (const char* name : {"a", "b", "c", "d"})
        ids[name] = queue->Enqueue(Definition("test", JobPriority::Normal, name));
    ASSERT_TRUE(events.WaitForState(ids["a"], JobState::Running));
    EXPECT_EQ(queue->Get(ids["b"])->State, JobState::Queued);

    // Raising the limit starts waiting jobs at once.
    queue->SetMaxConcurrency(3);
    EXPECT_EQ(queue->MaxConcurrency(), 3);
    ASSERT_TRUE(events.WaitForState(ids["b"], JobState::Running));
    ASSERT_TRUE(events.WaitForState(ids["c"], JobState::Running));
    EXPECT_EQ(queue->Get(ids["d"])->State, JobState::Queued);

    // Lowering it (0 counts as 1) stops nothing, but holds back new starts until fewer than one job runs.
    queue->SetMaxConcurrency(0);
    EXPECT_EQ(queue->MaxConcurrency(), 1);
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(queue->Get(ids[name])->State, JobState::Running);
    release["a"].Set();
    ASSERT_TRUE(events.WaitForState(ids["a"], JobState::Completed));
    release["b"].Set();
    ASSERT_TRUE(events.WaitForState(ids["b"], JobState::Completed));
    EXPECT_EQ(queue->Get(ids["d"])->State, JobState::Queued);
    release["c"].Set();
    ASSERT_TRUE(events.WaitForState(ids["d"], JobState::Running));
    release["d"].Set();
    ASSERT_TRUE(events.WaitForState(ids["d"], JobState::Completed));

    queue->SetMaxConcurrency(-4);
    EXPECT_EQ(queue->MaxConcurrency(), 1);
}

// A pausable handler: it reports that it started, waits for "go", passes the pause point, then waits for
// "finish" (or for its stop token).
struct SteppedHandler {
    Latch started, go, passedPausePoint, finish;

    std::shared_ptr<IJobHandler> Make(bool supportsPause = true) {
        return std::make_shared<FunctionHandler>("stepped", supportsPause, [this](JobContext& context) {
            started.Set();
            go.Wait();
            context.WaitIfPaused();
            context.ThrowIfCancellationRequested();
            passedPausePoint.Set();
            finish.Wait();
        });
    }
};

TEST_F(JobQueueTest, PausedJobIsHeldAtItsPausePointUntilResumed) {
    SteppedHandler stepped;
    auto queue = MakeQueue({stepped.Make()}, 1);
    EventRecorder events(*queue);
    Latch blockQueue;
    Guid id = queue->Enqueue(Definition("stepped"));
    ASSERT_TRUE(stepped.started.Wait());
    ASSERT_TRUE(events.WaitForState(id, JobState::Running));

    Guid queued = queue->Enqueue(Definition("stepped"));
    EXPECT_FALSE(queue->Pause(queued));  // not running yet
    EXPECT_FALSE(queue->Resume(id));     // not paused
    EXPECT_TRUE(queue->CanPause(id));
    EXPECT_TRUE(queue->Pause(id));
    EXPECT_FALSE(queue->Pause(id));
    EXPECT_FALSE(queue->CanPause(id));
    EXPECT_EQ(queue->Get(id)->State, JobState::Paused);
    EXPECT_FALSE(queue->Get(id)->EstimatedRemaining.has_value());

    stepped.go.Set();
    EXPECT_FALSE(stepped.passedPausePoint.Wait(50ms));
    EXPECT_TRUE(queue->Resume(id));
    EXPECT_EQ(queue->Get(id)->State, JobState::Running);
    ASSERT_TRUE(stepped.passedPausePoint.Wait());
    EXPECT_TRUE(queue->Cancel(queued));
    stepped.finish.Set();
    auto done = events.WaitForState(id, JobState::Completed);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->Progress, 1.0);
    EXPECT_TRUE(done->FinishedAt.has_value());
    EXPECT_EQ(events.StatesOf(id),
              (std::vector<JobState>{JobState::Queued, JobState::Running, JobState::Paused, JobState::Running,
                                     JobState::Completed}));
    ASSERT_TRUE(queue->Flush(kWait));
    std::vector<JobState> saved;
    for (const auto& s : store->SavesOf(id)) saved.push_back(s.State);
    EXPECT_EQ(saved, events.StatesOf(id));
}

TEST_F(JobQueueTest, JobCancelledWhilePausedWakesAndEndsCancelled) {
    SteppedHandler stepped;
    auto queue = MakeQueue({stepped.Make()}, 1);
    EventRecorder events(*queue);
    Guid id = queue->Enqueue(Definition("stepped"));
    ASSERT_TRUE(stepped.started.Wait());
    ASSERT_TRUE(queue->Pause(id));
    stepped.go.Set();

    EXPECT_TRUE(queue->Cancel(id));
    auto cancelled = events.WaitForState(id, JobState::Cancelled);
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(cancelled->Error.has_value());
    EXPECT_TRUE(cancelled->FinishedAt.has_value());
    EXPECT_FALSE(stepped.passedPausePoint.IsSet());
    EXPECT_FALSE(queue->Cancel(id));

    ASSERT_TRUE(queue->Flush(kWait));
    EXPECT_EQ(store->GetLog(id, {}),
              (std::vector<std::string>{"09:30:00 Started attempt 1.", "09:30:00 Finished: Cancelled"}));
}

// Pause, resume and cancel announce at once; a snapshot taken before them and announced after them must not
// stay the last word. Each row changes the job from a subscriber connected ahead of the recorder, while an
// earlier snapshot of it is being announced (the same overtaking that another thread can cause).
TEST_F(JobQueueTest, AChangeThatOvertakesAnAnnouncementIsAnnouncedLast) {
    struct Row {
        const char* name;
        const char* payload;  // "progress": the handler reports half its work before its pause point
        std::function<bool(const JobSnapshot&)> during;
        bool (JobQueue::*change)(const Guid&);
        JobState expected;
    };
    const std::vector<Row> rows = {
        {"cancelled while its queuing is announced", "{}",
         [](const JobSnapshot& s) { return s.State == JobState::Queued; }, &JobQueue::Cancel,
         JobState::Cancelled},
        {"paused while its start is announced", "{}",
         [](const JobSnapshot& s) { return s.State == JobState::Running; }, &JobQueue::Pause,
         JobState::Paused},
        {"paused while a progress report is announced", "progress",
         [](const JobSnapshot& s) { return s.State == JobState::Running && s.Progress == 0.5; },
         &JobQueue::Pause, JobState::Paused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Latch atPausePoint;
        auto handler = std::make_shared<FunctionHandler>("test", true, [&](JobContext& context) {
            if (context.PayloadJson() == "progress") context.ReportProgress(0.5);
            atPausePoint.Set();
            context.WaitIfPaused();
            context.ThrowIfCancellationRequested();
        });
        auto queue = MakeQueue({handler}, 1);
        std::atomic<bool> changed = false;
        QObject::connect(
            queue.get(), &JobQueue::JobUpdated, queue.get(),
            [&, queuePtr = queue.get()](const JobSnapshot& snapshot) {
                if (row.during(snapshot) && !changed.exchange(true)) {
                    EXPECT_TRUE((queuePtr->*row.change)(snapshot.Id));
                }
            },
            Qt::DirectConnection);
        EventRecorder events(*queue);

        Guid id = queue->Enqueue(JobDefinition("test", "job", row.payload));
        if (row.expected != JobState::Cancelled) {
            ASSERT_TRUE(atPausePoint.Wait());
        }
        ASSERT_TRUE(changed);
        EXPECT_EQ(queue->Get(id)->State, row.expected);
        EXPECT_EQ(events.StatesOf(id).back(), row.expected);
    }
}

TEST_F(JobQueueTest, HandlerWithoutPauseSupportCannotBePaused) {
    SteppedHandler stepped;
    auto queue = MakeQueue({stepped.Make(false)}, 1);
    Guid id = queue->Enqueue(Definition("stepped"));
    ASSERT_TRUE(stepped.started.Wait());
    EXPECT_FALSE(queue->CanPause(id));
    EXPECT_FALSE(queue->Pause(id));
    stepped.go.Set();
    stepped.finish.Set();
}

TEST_F(JobQueueTest, CancelRetryAndDuplicate) {
    Latch releaseBlocker;
    auto handler = std::make_shared<FunctionHandler>("test", false, [&](JobContext& context) {
        if (context.Definition().DisplayName == "blocker") releaseBlocker.Wait();
    });
    auto queue = MakeQueue({handler}, 1);
    EventRecorder events(*queue);
    Guid blocker = queue->Enqueue(Definition("test", JobPriority::Normal, "blocker"));
    ASSERT_TRUE(events.WaitForState(blocker, JobState::Running));

    JobDefinition waitingDefinition = Definition("test", JobPriority::High, "waiting");
    waitingDefinition.OutputFolder = "/out";
    Guid waiting = queue->Enqueue(waitingDefinition);
    EXPECT_TRUE(queue->Cancel(waiting));
    auto cancelled = queue->Get(waiting);
    EXPECT_EQ(cancelled->State, JobState::Cancelled);
    EXPECT_TRUE(cancelled->FinishedAt.has_value());
    EXPECT_FALSE(queue->Cancel(waiting));

    auto retried = queue->Retry(waiting);
    ASSERT_TRUE(retried);
    auto retry = queue->Get(*retried);
    EXPECT_EQ(retry->Attempt, 2);
    EXPECT_EQ(retry->OriginJobId, waiting);
    EXPECT_EQ(retry->Definition, waitingDefinition);
    EXPECT_EQ(retry->State, JobState::Queued);

    releaseBlocker.Set();
    ASSERT_TRUE(events.WaitForState(*retried, JobState::Completed));
    ASSERT_TRUE(events.WaitForState(blocker, JobState::Completed));
    EXPECT_FALSE(queue->Retry(blocker));
    auto duplicated = queue->Duplicate(blocker);
    ASSERT_TRUE(duplicated);
    auto duplicate = events.WaitForState(*duplicated, JobState::Completed);
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->Attempt, 1);
    EXPECT_EQ(duplicate->OriginJobId, blocker);

    Guid unknown = Guid::NewGuid();
    EXPECT_FALSE(queue->Cancel(unknown));
    EXPECT_FALSE(queue->Pause(unknown));
    EXPECT_FALSE(queue->Resume(unknown));
    EXPECT_FALSE(queue->CanPause(unknown));
    EXPECT_FALSE(queue->Retry(unknown));
    EXPECT_FALSE(queue->Duplicate(unknown));
    EXPECT_FALSE(queue->Get(unknown));

    EXPECT_EQ(queue->Snapshot().size(), 4u);
    EXPECT_EQ(queue->ActiveCount(), 0);
    EXPECT_EQ(queue->ClearFinished(), 4);
    EXPECT_TRUE(queue->Snapshot().empty());
}

TEST_F(JobQueueTest, HowAnAttemptEnds) {
    struct Case {
        std::string name;
        bool cancelWhileRunning;
        std::function<void(JobContext&, Latch&)> body;
        JobState expected;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"returns", false, [](JobContext&, Latch&) {}, JobState::Completed, std::nullopt},
        {"throws", false, [](JobContext&, Latch&) { throw InvalidDataException("boom"); }, JobState::Failed,
         "boom"},
        {"cancelled cooperatively", true, [](JobContext& c, Latch&) { WaitForStop(c); }, JobState::Cancelled,
         std::nullopt},
        // Finishing the work anyway does not turn a cancellation into success.
        {"ignores cancellation", true, [](JobContext&, Latch& release) { release.Wait(); },
         JobState::Cancelled, std::nullopt},
        // A cancellation the job was never asked for is a failure like any other.
        {"cancels itself", false, [](JobContext&, Latch&) { throw OperationCanceledException(); },
         JobState::Failed, "The operation was canceled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log = std::make_shared<testing::RecordingLogger>();
        Latch started, release;
        auto handler = std::make_shared<FunctionHandler>("test", false, [&](JobContext& context) {
            started.Set();
            c.body(context, release);
        });
        auto queue = MakeQueue({handler}, 1);
        EventRecorder events(*queue);
        Guid id = queue->Enqueue(Definition("test"));
        ASSERT_TRUE(started.Wait());
        if (c.cancelWhileRunning) {
            EXPECT_TRUE(queue->Cancel(id));
        }
        release.Set();
        auto end = events.WaitFor(id, [](const JobSnapshot& s) { return s.IsFinished(); });
        ASSERT_TRUE(end);
        EXPECT_EQ(end->State, c.expected);
        EXPECT_EQ(end->Error, c.error);
        EXPECT_EQ(end->Progress, c.expected == JobState::Completed ? 1.0 : 0.0);
        ASSERT_TRUE(queue->Flush(kWait));
        auto lines = store->GetLog(id, {});
        ASSERT_FALSE(lines.empty());
        std::string last = "09:30:00 Finished: " + std::string(JobStateName(c.expected));
        if (c.error) last += " - " + *c.error;
        EXPECT_EQ(lines.back(), last);
        auto errors = log->Entries();
        if (c.expected == JobState::Failed) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].level, LogLevel::Error);
            EXPECT_EQ(errors[0].message, "Job " + id.ToStringD() + " (test) failed");
            EXPECT_NE(errors[0].exception.find(*c.error), std::string::npos) << errors[0].exception;
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

TEST_F(JobQueueTest, ProgressUpdatesTheEstimateButIsNeverStored) {
    JobQueue* queuePtr = nullptr;
    struct Seen {
        double progress;
        std::optional<Ticks> estimate;
        std::optional<std::string> status;
    };
    std::vector<Seen> seen;
    auto handler = std::make_shared<FunctionHandler>("test", false, [&](JobContext& context) {
        auto report = [&](Ticks advance, double progress, std::optional<std::string> message) {
            clock.Advance(advance);
            context.ReportProgress(progress, message);
            auto now = queuePtr->Get(context.JobId());
            seen.push_back({now->Progress, now->EstimatedRemaining, now->StatusMessage});
        };
        report(10s, 0.5, "half");         // 10 s for the first half: 10 s to go
        report(0s, 0.01, std::nullopt);   // too little progress to say
        report(10s, 0.25, std::nullopt);  // 20 s for a quarter: 60 s to go
        report(0s, 1.0, "done");          // nothing left to estimate
    });
    auto queue = MakeQueue({handler}, 1);
    queuePtr = queue.get();
    EventRecorder events(*queue);
    Guid id = queue->Enqueue(Definition("test"));
    auto completed = events.WaitForState(id, JobState::Completed);
    ASSERT_TRUE(completed);
    EXPECT_FALSE(completed->EstimatedRemaining.has_value());

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].estimate, Ticks(std::chrono::seconds(10)));
    EXPECT_EQ(seen[0].status, "half");
    EXPECT_EQ(seen[1].progress, 0.01);
    EXPECT_FALSE(seen[1].estimate);
    EXPECT_EQ(seen[1].status, "half");
    EXPECT_EQ(seen[2].estimate, Ticks(std::chrono::seconds(60)));
    EXPECT_FALSE(seen[3].estimate);
    EXPECT_EQ(seen[3].status, "done");

    ASSERT_TRUE(queue->Flush(kWait));
    std::vector<JobState> saved;
    for (const auto& s : store->SavesOf(id)) saved.push_back(s.State);
    EXPECT_EQ(saved, (std::vector<JobState>{JobState::Queued, JobState::Running, JobState::Completed}));
}

TEST_F(JobQueueTest, RecoveryPicksUpEachStoredState) {
    UtcTime now = clock.Now();
    auto stored = [&](std::string kind, JobState state, int attempt, Ticks age) {
        JobSnapshot s;
        s.Id = Guid::NewGuid();
        s.Definition = JobDefinition{std::move(kind), "stored", "{\"n\":1}", JobPriority::Normal};
        s.State = state;
        s.Attempt = attempt;
        s.Progress = state == JobState::Queued ? 0.0 : 0.4;
        s.CreatedAt = now - age;
        if (state != JobState::Queued) s.StartedAt = now - age + Ticks(1s);
        s.OriginJobId = attempt > 1 ? std::optional<Guid>(Guid::NewGuid()) : std::nullopt;
        return s;
    };
    std::vector<JobSnapshot> unfinished = {
        stored("test", JobState::Queued, 2, 5h),  stored("test", JobState::Running, 1, 4h),
        stored("test", JobState::Paused, 3, 3h),  stored("test", JobState::Interrupted, 1, 2h),
        stored("gone", JobState::Running, 1, 1h),
    };
    store->SetUnfinished(unfinished);
    Latch release;
    auto handler = std::make_shared<FunctionHandler>("test", false, [&](JobContext&) { release.Wait(); });
    auto queue = MakeQueue({handler}, 1);
    EventRecorder events(*queue);

    EXPECT_EQ(queue->Recover(), 4);

    std::vector<JobSnapshot> inQueue = queue->Snapshot();
    ASSERT_EQ(inQueue.size(), 4u);
    // Still queued: queued again as it was, under its old id.
    const JobSnapshot& queued = unfinished[0];
    EXPECT_EQ(inQueue[0].Id, queued.Id);
    EXPECT_EQ(inQueue[0].Attempt, 2);
    EXPECT_EQ(inQueue[0].OriginJobId, queued.OriginJobId);
    EXPECT_EQ(inQueue[0].CreatedAt, queued.CreatedAt);
    EXPECT_EQ(inQueue[0].Definition, queued.Definition);

    ASSERT_TRUE(queue->Flush(kWait));
    for (int i = 1; i <= 3; ++i) {
        const JobSnapshot& old = unfinished[i];
        SCOPED_TRACE(std::string(JobStateName(old.State)));
        auto closing = store->SavesOf(old.Id);
        ASSERT_EQ(closing.size(), 1u);
        EXPECT_EQ(closing[0].State, JobState::Cancelled);
        EXPECT_EQ(closing[0].Error, "Interrupted by application shutdown.");
        EXPECT_EQ(closing[0].FinishedAt, now);
        EXPECT_EQ(closing[0].Attempt, old.Attempt);
        EXPECT_TRUE(events.StatesOf(old.Id).empty());  // the old record is not announced

        const JobSnapshot& resumed = inQueue[i];
        EXPECT_NE(resumed.Id, old.Id);
        EXPECT_EQ(resumed.OriginJobId, old.Id);
        EXPECT_EQ(resumed.Attempt, old.Attempt + 1);
        EXPECT_EQ(resumed.CreatedAt, now);
        EXPECT_EQ(resumed.Definition, old.Definition);
        EXPECT_EQ(resumed.Progress, 0.0);
    }
    auto gone = store->SavesOf(unfinished[4].Id);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].State, JobState::Failed);
    EXPECT_EQ(gone[0].Error, "No handler is available for this job type.");
    EXPECT_EQ(gone[0].FinishedAt, now);
    release.Set();
}

TEST_F(JobQueueTest, ShutdownInterruptsRunningAndPausedJobsAndKeepsQueuedOnes) {
    auto cooperative = std::make_shared<FunctionHandler>("wait", true, [](JobContext& c) { WaitForStop(c); });
    auto quick = std::make_shared<FunctionHandler>("quick", false, [](JobContext&) {});
    auto queue = MakeQueue({cooperative, quick}, 2);
    EventRecorder events(*queue);
    Guid done = queue->Enqueue(Definition("quick"));
    ASSERT_TRUE(events.WaitForState(done, JobState::Completed));
    Guid running = queue->Enqueue(Definition("wait"));
    Guid paused = queue->Enqueue(Definition("wait"));
    ASSERT_TRUE(events.WaitForState(paused, JobState::Running));
    ASSERT_TRUE(queue->Pause(paused));
    Guid queued = queue->Enqueue(Definition("wait"));

    auto begin = std::chrono::steady_clock::now();
    queue->Shutdown(5s);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 4s);

    for (const Guid& id : {running, paused}) {
        auto snapshot = queue->Get(id);
        EXPECT_EQ(snapshot->State, JobState::Interrupted);
        EXPECT_FALSE(snapshot->FinishedAt.has_value());
        EXPECT_FALSE(snapshot->Error.has_value());
        EXPECT_EQ(store->SavesOf(id).back().State, JobState::Interrupted);
    }
    EXPECT_EQ(queue->Get(queued)->State, JobState::Queued);
    EXPECT_EQ(store->SavesOf(queued).back().State, JobState::Queued);

    try {
        queue->Enqueue(Definition("quick"));
        FAIL() << "accepted a job after shutdown";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "The job queue is shutting down.");
    }
    EXPECT_EQ(queue->ActiveCount(), 3);
    EXPECT_EQ(queue->ClearFinished(), 1);  // interrupted jobs are not finished
    EXPECT_EQ(queue->Snapshot().size(), 3u);
}

TEST_F(JobQueueTest, ShutdownGivesUpOnAStubbornJobAfterTheTimeLimit) {
    Latch started, release;
    auto stubborn = std::make_shared<FunctionHandler>("stubborn", false, [&](JobContext&) {
        started.Set();
        release.Wait();
    });
    auto queue = MakeQueue({stubborn}, 1);
    EventRecorder events(*queue);
    Guid id = queue->Enqueue(Definition("stubborn"));
    ASSERT_TRUE(started.Wait());

    auto begin = std::chrono::steady_clock::now();
    queue->Shutdown(150ms);
    auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(elapsed, 150ms);
    EXPECT_LT(elapsed, 3s);
    // Still recorded as running: the next start's recovery resumes it.
    EXPECT_EQ(queue->Get(id)->State, JobState::Running);
    EXPECT_EQ(store->SavesOf(id).back().State, JobState::Running);

    release.Set();
    ASSERT_TRUE(events.WaitForState(id, JobState::Interrupted));
}

TEST_F(JobQueueTest, PersistenceFailureIsLoggedAndLaterRecordsAreStillWritten) {
    store->FailNextSave();
    auto handler = std::make_shared<FunctionHandler>(
        "test", false, [](JobContext& c) { c.Log("retrying https://ann:hunter2@example.com/upload"); });
    auto queue =
        MakeQueue({handler}, 1, [](std::string_view line) { return SensitiveDataRedactor::Redact(line); });
    EventRecorder events(*queue);
    Guid id = queue->Enqueue(Definition("test"));
    ASSERT_TRUE(events.WaitForState(id, JobState::Completed));
    ASSERT_TRUE(queue->Flush(kWait));

    std::vector<JobState> saved;
    for (const auto& s : store->SavesOf(id)) saved.push_back(s.State);
    EXPECT_EQ(saved,
              (std::vector<JobState>{JobState::Running, JobState::Completed}));  // the first save failed
    auto entries = log->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Warning);
    EXPECT_EQ(entries[0].message, "Failed to persist job state");
    EXPECT_NE(entries[0].exception.find("disk full"), std::string::npos) << entries[0].exception;

    auto lines = store->GetLog(id, {});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("09:30:00 retrying https://", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].find("hunter2"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("example.com/upload"), std::string::npos) << lines[1];
}

TEST_F(JobQueueTest, AnnouncementsReachTheUiThreadThroughQueuedSignals) {
    SKIP_WHERE_QT_HANDS_OVER_BETWEEN_THREADS();
    auto handler =
        std::make_shared<FunctionHandler>("test", false, [](JobContext& c) { c.ReportProgress(0.5); });
    auto queue = MakeQueue({handler}, 1);
    QObject receiver;
    std::vector<QThread*> threads;
    std::vector<JobState> states;
    QEventLoop loop;
    QObject::connect(queue.get(), &JobQueue::JobUpdated, &receiver, [&](const JobSnapshot& snapshot) {
        threads.push_back(QThread::currentThread());
        states.push_back(snapshot.State);
        if (snapshot.State == JobState::Completed) loop.quit();
    });
    QTimer::singleShot(kWait, &loop, &QEventLoop::quit);
    queue->Enqueue(Definition("test"));
    loop.exec();

    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), JobState::Completed);
    for (QThread* thread : threads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(JobQueueTest, RejectsBadHandlersAndUnknownKinds) {
    auto a = std::make_shared<FunctionHandler>("same", false, nullptr);
    auto b = std::make_shared<FunctionHandler>("same", true, nullptr);
    try {
        JobQueue queue({a, b}, store, Logger(), 1);
        FAIL() << "two handlers of one kind were accepted";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "handlers");
    }
    EXPECT_THROW(JobQueue({a, nullptr}, store, Logger(), 1), ArgumentNullException);

    JobQueue queue({a}, nullptr, Logger(), 1);
    try {
        queue.Enqueue(Definition("Same"));  // kinds match case-sensitively
        FAIL() << "a job without handler was accepted";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "No job handler registered for kind 'Same'.");
    }
    EXPECT_TRUE(queue.Snapshot().empty());
    EXPECT_EQ(queue.Recover(), 0);  // nothing to recover without a store
}

TEST_F(JobQueueTest, AsyncFormsRunOnThePoolAndResumeTheCaller) {
    SKIP_WHERE_QT_HANDS_OVER_BETWEEN_THREADS();
    JobSnapshot stored;
    stored.Id = Guid::NewGuid();
    stored.Definition = Definition("test");
    stored.CreatedAt = clock.Now();
    store->SetUnfinished({stored});
    auto handler = std::make_shared<FunctionHandler>("test", false, [](JobContext&) {});
    auto queue = MakeQueue({handler}, 1);
    EventRecorder events(*queue);

    EXPECT_EQ(WaitFor(queue->RecoverAsync()), 1);
    ASSERT_TRUE(events.WaitForState(stored.Id, JobState::Completed));
    WaitFor(queue->DisposeAsync());
    EXPECT_THROW(queue->Enqueue(Definition("test")), InvalidOperationException);
}

}  // namespace
}  // namespace vantle
