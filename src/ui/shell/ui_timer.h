// One-shot timers of the UI thread behind a small factory, so that tests decide when a toast's time is up.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace vantle {

class IUiTimerFactory {
public:
    virtual ~IUiTimerFactory() = default;
    // Calls action once on the UI thread after the delay, unless owner is gone by then.
    virtual void StartOneShot(std::chrono::milliseconds delay, QObject* owner,
                              std::function<void()> action) = 0;
};

class QtUiTimerFactory final : public IUiTimerFactory {
public:
    void StartOneShot(std::chrono::milliseconds delay, QObject* owner,
                      std::function<void()> action) override {
        QTimer::singleShot(delay, owner, std::move(action));
    }
};

}  // namespace vantle
