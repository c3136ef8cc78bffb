#include "ui/shell/ui_stall_monitor.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "ui/shell/capturing_logger.h"
#include "ui/shell/shell_test_support.h"

namespace vantle {
namespace {

using namespace std::chrono_literals;
using testing::CapturingLogger;
using testing::PumpUntil;

TEST(UiStallMonitorTest, ObserveLogsOnlyStallsAboveTheThreshold) {
    struct Step {
        std::chrono::nanoseconds sinceLast;
        const char* logged;  // nullptr: nothing
    };
    const Step steps[] = {
        {100ms, nullptr},                                   // on time
        {60ms, nullptr},                                    // early
        {350ms, nullptr},                                   // exactly the threshold
        {350ms + 1ns, "UI thread was blocked for 250 ms"},  // just above, fraction dropped
        {451'900us, "UI thread was blocked for 351 ms"},
        {100ms + 2ns, nullptr},
        {5100ms, "UI thread was blocked for 5000 ms"},
    };
    auto sink = std::make_shared<CapturingLogger>();
    UiStallMonitor monitor(Logger(sink), false);
    std::chrono::nanoseconds now = monitor.Elapsed() + 100ms;
    monitor.Observe(now);
    ASSERT_TRUE(sink->Lines().empty());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sinceLast.count());
        now += step.sinceLast;
        const std::size_t before = sink->Lines().size();
        monitor.Observe(now);
        const auto lines = sink->Lines();
        if (!step.logged) {
            EXPECT_EQ(lines.size(), before);
            continue;
        }
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back().first, LogLevel::Warning);
        EXPECT_EQ(lines.back().second, step.logged);
    }
    EXPECT_EQ(UiStallMonitor::Stall(1s, 1s + 100ms), 0ns);
}

TEST(UiStallMonitorTest, ARealBlockOfTheUiThreadIsLogged) {
    auto sink = std::make_shared<CapturingLogger>();
    UiStallMonitor monitor(Logger(sink), true);
    auto* timer = monitor.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 100);

    // Right after the monitor's own handler of the second tick, the UI thread blocks for 400 ms; the tick
    // after it comes at least 300 ms late, whatever else the machine does. (How late exactly, and whether a
    // busy machine adds stalls of its own, is not this test's to say: the arithmetic is checked above.)
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, &monitor, [&] {
        if (++ticks == 2) std::this_thread::sleep_for(400ms);
    });
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));

    const auto lines = sink->Lines();
    ASSERT_FALSE(lines.empty());
    int longest = 0;
    for (const auto& [level, text] : lines) {
        EXPECT_EQ(level, LogLevel::Warning);
        int ms = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "UI thread was blocked for %d ms", &ms), 1) << text;
        longest = std::max(longest, ms);
    }
    EXPECT_GE(longest, 300);
}

}  // namespace
}  // namespace vantle
