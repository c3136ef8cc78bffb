/*
 * Gives job states and priorities their fixed English names and checks whether stored numbers fall
 * inside the enumerations.
 */
#include "jobs/job_model.h"

namespace vantle {

std::string_view JobStateName(JobState state) {
    switch (state) {
        case JobState::Queued:
            return "Queued";
        case JobState::Running:
            return "Running";
        case JobState::Paused:
            return "Paused";
        case JobState::Completed:
            return "Completed";
        case JobState::Failed:
            return "Failed";
        case JobState::Cancelled:
            return "Cancelled";
        case JobState::Interrupted:
            return "Interrupted";
    }
    // Reached by a number cast to the enumeration that matches no member. The switch has no
    // default, so compilers can warn when a new state lacks a name.
    return "Unknown";
}

std::string_view JobPriorityName(JobPriority priority) {
    switch (priority) {
        case JobPriority::Low:
            return "Low";
        case JobPriority::Normal:
            return "Normal";
        case JobPriority::High:
            return "High";
    }
    return "Unknown";
}

bool IsDefinedJobState(std::int64_t value) {
    // The range test is enough because the members run from 0 to 6 without gaps: 6 passes, -1 and
    // 7 do not.
    return value >= static_cast<std::int64_t>(JobState::Queued) &&
           value <= static_cast<std::int64_t>(JobState::Interrupted);
}

bool IsDefinedJobPriority(std::int64_t value) {
    return value >= static_cast<std::int64_t>(JobPriority::Low) &&
           value <= static_cast<std::int64_t>(JobPriority::High);
}

}  // namespace vantle
