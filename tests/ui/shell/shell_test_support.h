// Shared pieces of the shell tests: a small product module with a job kind that runs until it is stopped, and
// event-loop helpers that wait for a condition rather than for a time.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "ui/shell/product_module.h"

namespace vantle::testing {

// Only reached when something is broken.
inline constexpr std::chrono::milliseconds kGenerousWait{15000};

// Runs the event loop until the condition holds; false when the generous limit passed first.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = kGenerousWait) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

class Signal {
public:
    void Set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        cv_.notify_all();
    }
    bool Wait(std::chrono::milliseconds limit = kGenerousWait) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [this] { return set_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

// A job kind "test.wait" that reports when it started and runs until its stop token is triggered.
class WaitingHandler : public IJobHandler {
public:
    std::string Kind() const override { return "test.wait"; }
    bool SupportsPause() const override { return false; }
    void Execute(JobContext& context) override {
        started.Set();
        std::mutex mutex;
        std::condition_variable_any cv;
        std::unique_lock lock(mutex);
        cv.wait(lock, context.CancellationToken(), [] { return false; });
        context.ThrowIfCancellationRequested();
    }
    Signal started;
};

class TestModule : public IProductModule {
public:
    TestModule() {
        product_.Id = "folvary-test";
        product_.DisplayName = "Folvary Test";
        product_.Version = ProductVersion{1, 2, 3};
        product_.AccentColor = "#2B6CB0";
    }
    const ProductInfo& Product() const override { return product_; }
    std::string StringsAssembly() const override { return {}; }
    std::vector<Migration> Migrations() const override { return {}; }
    std::vector<std::shared_ptr<IJobHandler>> CreateJobHandlers() override { return {handler}; }

    std::shared_ptr<WaitingHandler> handler = std::make_shared<WaitingHandler>();

private:
    ProductInfo product_;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vantle::testing
