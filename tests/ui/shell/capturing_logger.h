// A logger that keeps the rendered messages, for tests that check what a service logs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostics/logging.h"

namespace vantle::testing {

class CapturingLogger : public ILogger {
public:
    bool IsEnabled(LogLevel) const override { return true; }
    void Log(LogLevel level, const LogState& state, std::string_view) override {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(level, FormatLogMessage(state));
    }
    std::vector<std::pair<LogLevel, std::string>> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<LogLevel, std::string>> lines_;
};

}  // namespace vantle::testing
