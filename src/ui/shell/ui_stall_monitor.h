// Watches the UI thread from the first drawn frame on: a timer ticks every 100 ms on that thread, and a tick
// that comes more than 250 ms late means the thread was blocked; that is logged as a warning.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

#include "core/diagnostics/logging.h"

namespace vantle {

class UiStallMonitor final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds Threshold{250};
    static constexpr std::chrono::milliseconds Interval{100};

    // Starts the clock; with start the timer ticks at once on the creating (UI) thread.
    UiStallMonitor(Logger logger, bool start, QObject* parent = nullptr);

    // One measurement at the given time of the monitor's clock: the stall is the time since the previous
    // measurement less one interval; more than Threshold is logged in whole milliseconds. Reads no clock.
    void Observe(std::chrono::nanoseconds now);

    // The monitor's clock: monotonic, started with the monitor.
    std::chrono::nanoseconds Elapsed() const { return std::chrono::nanoseconds(clock_.nsecsElapsed()); }

    // The stall between two measurements (negative when a tick came early).
    static constexpr std::chrono::nanoseconds Stall(std::chrono::nanoseconds previous,
                                                    std::chrono::nanoseconds now) {
        return now - previous - Interval;
    }

private:
    Logger logger_;
    QElapsedTimer clock_;
    std::chrono::nanoseconds lastTick_{0};
    QTimer timer_;
};

}  // namespace vantle
