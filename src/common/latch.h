// A one-shot signal that other threads wait for with a time limit (std::latch has no timed wait).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantle {

class Latch {
public:
    void Set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }
    // False when the time passed before the latch was set.
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return set_; });
    }
    bool IsSet() {
        std::lock_guard lock(mutex_);
        return set_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

}  // namespace vantle
