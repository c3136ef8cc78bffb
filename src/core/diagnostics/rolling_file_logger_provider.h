// The rolling file log: every entry is formatted and redacted on the caller's thread, offered to a bounded
// queue (the oldest pending entry is dropped when 10,000 wait) and appended to "<prefix>.log" by one writer
// thread. The current file rolls over to "<prefix>.1.log" ... "<prefix>.<RetainedFiles>.log" when it reaches
// MaxFileBytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "core/diagnostics/logging.h"

namespace vantle {

struct FileLoggerOptions {
    std::filesystem::path Directory;
    std::string FilePrefix = "vantle";
    LogLevel MinimumLevel = LogLevel::Information;
    std::int64_t MaxFileBytes = 5'242'880;
    std::int32_t RetainedFiles = 10;

    bool operator==(const FileLoggerOptions&) const = default;
};

class RollingFileLoggerProvider final : public ILoggerProvider {
    struct Shared;

public:
    static constexpr std::size_t QueueCapacity = 10'000;
    static constexpr std::chrono::seconds DisposeTimeout{3};

    class FileLogger final : public ILogger {
    public:
        // A logger keeps the provider's queue alive, so it stays safe to call after the provider is gone.
        FileLogger(std::string categoryName, std::shared_ptr<Shared> shared)
            : categoryName_(std::move(categoryName)), shared_(std::move(shared)) {}
        bool IsEnabled(LogLevel level) const override;
        void Log(LogLevel level, const LogState& state, std::string_view exceptionText) override;
        const std::string& CategoryName() const { return categoryName_; }
        static std::string_view Short(LogLevel level) { return LogLevelCode(level); }

    private:
        std::string categoryName_;
        std::shared_ptr<Shared> shared_;
    };

    // Creates Directory (with its parents) and starts the writer. Throws ArgumentException for an empty
    // Directory and IOException when the folder cannot be created.
    explicit RollingFileLoggerProvider(FileLoggerOptions options);
    ~RollingFileLoggerProvider() override;  // disposes

    std::shared_ptr<ILogger> CreateLogger(std::string_view categoryName) override;

    LogLevel MinimumLevel() const;
    void SetMinimumLevel(LogLevel level);
    std::filesystem::path CurrentFilePath() const;
    const FileLoggerOptions& Options() const { return options_; }

    // Offers one finished entry; never blocks on the file and never fails.
    void Enqueue(std::string line);

    // Refuses further entries and waits at most three seconds for the writer to write what is queued.
    void Dispose();

    // One entry as it appears in the file (before redaction): the local time "yyyy-MM-dd HH:mm:ss.fff zzz",
    // " [", the level code, "] ", the category, ": ", the message and, when given, "\n" and the exception
    // text.
    static std::string BuildEntry(std::chrono::system_clock::time_point time, LogLevel level,
                                  std::string_view category, std::string_view message,
                                  std::string_view exceptionText);
    static std::string FormatTimestamp(std::chrono::system_clock::time_point time);

private:
    FileLoggerOptions options_;
    std::shared_ptr<Shared> shared_;
    mutable std::mutex loggersMutex_;
    std::unordered_map<std::string, std::shared_ptr<FileLogger>> loggers_;
    std::thread writer_;
};

}  // namespace vantle
