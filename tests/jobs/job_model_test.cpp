#include "jobs/job_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/errors.h"
#include "jobs/job_context.h"

namespace vantle {
namespace {

TEST(JobModelTest, OnlyCompletedFailedAndCancelledAreFinished) {
    struct Case {
        JobState state;
        bool finished;
        std::string_view name;
    };
    const Case cases[] = {
        {JobState::Queued, false, "Queued"},
        {JobState::Running, false, "Running"},
        {JobState::Paused, false, "Paused"},
        {JobState::Completed, true, "Completed"},
        {JobState::Failed, true, "Failed"},
        {JobState::Cancelled, true, "Cancelled"},
        {JobState::Interrupted, false, "Interrupted"},
    };
    for (const auto& c : cases) {
        JobSnapshot snapshot;
        snapshot.State = c.state;
        EXPECT_EQ(snapshot.IsFinished(), c.finished) << c.name;
        EXPECT_EQ(JobStateName(c.state), c.name);
    }
}

TEST(JobContextTest, ProgressIsClampedAndNoMessageKeepsThePreviousOne) {
    struct Case {
        double reported;
        std::optional<std::string> message;
        double expected;
    };
    const Case cases[] = {
        {-0.5, std::nullopt, 0.0},
        {1.7, "almost", 1.0},
        {0.25, "a quarter", 0.25},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, 0.0},
    };
    for (const auto& c : cases) {
        double seen = -1;
        std::optional<std::string> seenMessage = "unset";
        JobContext context(Guid::NewGuid(), JobDefinition{"k", "n", "{\"a\":1}", JobPriority::Low},
                           [&](double p, const std::optional<std::string>& m) {
                               seen = p;
                               seenMessage = m;
                           },
                           nullptr, nullptr, {});
        context.ReportProgress(c.reported, c.message);
        EXPECT_EQ(seen, c.expected) << c.reported;
        EXPECT_EQ(seenMessage, c.message);
        EXPECT_EQ(context.PayloadJson(), "{\"a\":1}");
    }
}

TEST(JobContextTest, WaitIfPausedHandsItsOwnTokenToTheQueue) {
    std::stop_source source;
    std::stop_token seen;
    JobContext context(
        Guid::NewGuid(), JobDefinition{"k", "n", "{}", JobPriority::Normal}, nullptr, nullptr,
        [&](std::stop_token token) { seen = token; }, source.get_token());
    context.WaitIfPaused();
    EXPECT_NO_THROW(context.ThrowIfCancellationRequested());
    source.request_stop();
    EXPECT_TRUE(seen.stop_requested());
    EXPECT_THROW(context.ThrowIfCancellationRequested(), OperationCanceledException);
}

}  // namespace
}  // namespace vantle
