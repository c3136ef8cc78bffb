// The vocabulary of background jobs: what a job is, the published state of one attempt, and how those states
// are named. Shared by the queue, the job store and the pages that show jobs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/guid.h"
#include "common/time_text.h"

namespace vantle {

// Stored and compared as the number; a higher number is dispatched first.
enum class JobPriority : std::int32_t {
    Low = 0,
    Normal = 1,
    High = 2,
};

// Stored as the number. The member name is what log lines and the "jobstate." text keys use.
enum class JobState : std::int32_t {
    Queued = 0,
    Running = 1,
    Paused = 2,  // the handler still executes, but is held at its next pause point
    Completed = 3,
    Failed = 4,
    Cancelled = 5,
    Interrupted = 6,  // stopped by application shutdown; not finished, picked up again by recovery
};

// "Queued", "Running", ...; "Unknown" for a value outside the enumeration.
std::string_view JobStateName(JobState state);
std::string_view JobPriorityName(JobPriority priority);

// Whether a stored number names a member (rows read back from the database are checked with these).
bool IsDefinedJobState(std::int64_t value);
bool IsDefinedJobPriority(std::int64_t value);

// Completed, Failed and Cancelled. Interrupted is deliberately outside: recovery resumes such jobs.
constexpr bool IsFinishedState(JobState state) {
    return state == JobState::Completed || state == JobState::Failed || state == JobState::Cancelled;
}

// What runs. The constructor takes kind, display name, payload and priority in this order.
struct JobDefinition {
    JobDefinition() = default;
    JobDefinition(std::string kind, std::string displayName, std::string payloadJson,
                  JobPriority priority = JobPriority::Normal,
                  std::optional<std::string> outputFolder = std::nullopt)
        : Kind(std::move(kind)),
          DisplayName(std::move(displayName)),
          PayloadJson(std::move(payloadJson)),
          Priority(priority),
          OutputFolder(std::move(outputFolder)) {}

    std::string Kind;         // matched exactly (case-sensitive) against IJobHandler::Kind()
    std::string DisplayName;  // title shown for the job
    std::string PayloadJson;  // the handler's own description of the work
    JobPriority Priority = JobPriority::Normal;
    // Where the job writes its results; set by the handler that queues it, never stored by the job store.
    std::optional<std::string> OutputFolder;

    bool operator==(const JobDefinition&) const = default;
};

// The published state of one attempt. Never altered once published: every change makes a new copy.
struct JobSnapshot {
    Guid Id;
    JobDefinition Definition;
    JobState State = JobState::Queued;
    double Progress = 0.0;  // 0 to 1
    std::optional<std::string> StatusMessage;
    std::optional<std::string> Error;
    std::int32_t Attempt = 1;
    UtcTime CreatedAt{};
    std::optional<UtcTime> StartedAt;
    std::optional<UtcTime> FinishedAt;        // present exactly when the state is finished
    std::optional<Ticks> EstimatedRemaining;  // only while running with a usable progress value
    std::optional<Guid> OriginJobId;          // the attempt this one retries, duplicates or resumes

    bool IsFinished() const { return IsFinishedState(State); }

    bool operator==(const JobSnapshot&) const = default;
};

}  // namespace vantle
