// Deterministic helpers for the job tests: a latch, a handler driven by a function, an in-memory store and a
// recorder of announcements.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/latch.h"
#include "jobs/job_queue.h"
#include "support/qt/thread_sanitizer.h"

namespace vantle::testing {

using namespace std::chrono_literals;

// Generous: only reached when something is broken.
inline constexpr std::chrono::milliseconds kWait = 10s;

// The shared latch, waiting the generous time unless told otherwise.
class Latch : public vantle::Latch {
public:
    bool Wait(std::chrono::milliseconds timeout = kWait) { return WaitFor(timeout); }
};

class FunctionHandler : public IJobHandler {
public:
    FunctionHandler(std::string kind, bool supportsPause, std::function<void(JobContext&)> body)
        : kind_(std::move(kind)), supportsPause_(supportsPause), body_(std::move(body)) {}
    std::string Kind() const override { return kind_; }
    bool SupportsPause() const override { return supportsPause_; }
    void Execute(JobContext& context) override {
        if (body_) body_(context);
    }

private:
    std::string kind_;
    bool supportsPause_;
    std::function<void(JobContext&)> body_;
};

// Keeps everything in memory; can be told to fail saves.
class MemoryJobStore : public IJobStore {
public:
    void Save(const JobSnapshot& snapshot, std::stop_token) override {
        std::lock_guard lock(mutex_);
        if (failSaves_) {
            failSaves_ = false;
            throw std::runtime_error("disk full");
        }
        saves_.push_back(snapshot);
    }
    std::vector<JobSnapshot> LoadUnfinished(std::stop_token) override {
        std::lock_guard lock(mutex_);
        return unfinished_;
    }
    std::vector<JobSnapshot> LoadHistory(int) override { return {}; }
    void AppendLog(const Guid& jobId, std::string_view line, std::stop_token) override {
        std::lock_guard lock(mutex_);
        logs_[jobId].emplace_back(line);
    }
    std::vector<std::string> GetLog(const Guid& jobId, std::stop_token) override {
        std::lock_guard lock(mutex_);
        auto it = logs_.find(jobId);
        return it == logs_.end() ? std::vector<std::string>{} : it->second;
    }

    void SetUnfinished(std::vector<JobSnapshot> jobs) {
        std::lock_guard lock(mutex_);
        unfinished_ = std::move(jobs);
    }
    void FailNextSave() {
        std::lock_guard lock(mutex_);
        failSaves_ = true;
    }
    std::vector<JobSnapshot> Saves() {
        std::lock_guard lock(mutex_);
        return saves_;
    }
    std::vector<JobSnapshot> SavesOf(const Guid& id) {
        std::lock_guard lock(mutex_);
        std::vector<JobSnapshot> result;
        for (const auto& s : saves_) {
            if (s.Id == id) result.push_back(s);
        }
        return result;
    }

private:
    std::mutex mutex_;
    std::vector<JobSnapshot> saves_;
    std::vector<JobSnapshot> unfinished_;
    std::map<Guid, std::vector<std::string>> logs_;
    bool failSaves_ = false;
};

// Collects every announcement (connected directly, so on the announcing thread). The connection lives as long
// as the queue and shares the recorded state, so an announcement that comes late (a job interrupted while the
// queue is disposed) never reaches a recorder that is gone.
class EventRecorder {
public:
    explicit EventRecorder(JobQueue& queue) : state_(std::make_shared<State>()) {
        QObject::connect(
            &queue, &JobQueue::JobUpdated, &queue,
            [state = state_](const JobSnapshot& snapshot) {
                std::lock_guard lock(state->mutex);
                state->events.push_back(snapshot);
                state->cv.notify_all();
            },
            Qt::DirectConnection);
    }

    // Waits until some announcement of the job satisfies the predicate.
    std::optional<JobSnapshot> WaitFor(const Guid& id, std::function<bool(const JobSnapshot&)> predicate,
                                       std::chrono::milliseconds timeout = kWait) {
        std::unique_lock lock(state_->mutex);
        std::optional<JobSnapshot> found;
        state_->cv.wait_for(lock, timeout, [&] {
            for (const auto& e : state_->events) {
                if (e.Id == id && predicate(e)) {
                    found = e;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::optional<JobSnapshot> WaitForState(const Guid& id, JobState state) {
        return WaitFor(id, [state](const JobSnapshot& s) { return s.State == state; });
    }
    // The job's announced states, repeats of one state (progress reports) folded.
    std::vector<JobState> StatesOf(const Guid& id) {
        std::lock_guard lock(state_->mutex);
        std::vector<JobState> states;
        for (const auto& e : state_->events) {
            if (e.Id == id && (states.empty() || states.back() != e.State)) states.push_back(e.State);
        }
        return states;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<JobSnapshot> events;
    };
    std::shared_ptr<State> state_;
};

// Keeps every log entry the queue writes.
class RecordingLogger : public ILogger {
public:
    struct Entry {
        LogLevel level;
        std::string message;
        std::string exception;
    };
    bool IsEnabled(LogLevel) const override { return true; }
    void Log(LogLevel level, const LogState& state, std::string_view exceptionText) override {
        std::lock_guard lock(mutex_);
        entries_.push_back({level, FormatLogMessage(state), std::string(exceptionText)});
    }
    std::vector<Entry> Entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

inline JobDefinition Definition(std::string kind, JobPriority priority = JobPriority::Normal,
                                std::string name = "job") {
    return JobDefinition{std::move(kind), std::move(name), "{}", priority};
}

}  // namespace vantle::testing
