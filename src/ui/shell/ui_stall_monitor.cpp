#include "ui/shell/ui_stall_monitor.h"

namespace vantle {

UiStallMonitor::UiStallMonitor(Logger logger, bool start, QObject* parent)
    : QObject(parent), logger_(std::move(logger)), timer_(this) {
    clock_.start();
    lastTick_ = Elapsed();
    if (!start) return;
    // A precise timer keeps the tick period close to the interval, so lateness is the only thing measured.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(Interval);
    connect(&timer_, &QTimer::timeout, this, [this] { Observe(Elapsed()); });
    timer_.start();
}

void UiStallMonitor::Observe(std::chrono::nanoseconds now) {
    const auto stall = Stall(lastTick_, now);
    lastTick_ = now;
    if (stall > Threshold)
        logger_.LogWarning("UI thread was blocked for {Ms} ms",
                           std::chrono::duration_cast<std::chrono::milliseconds>(stall).count());
}

}  // namespace vantle
