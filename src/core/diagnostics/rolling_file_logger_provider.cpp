/*
 * Writes log entries to a file from a background thread and rolls that file over to numbered ones
 * when it reaches a size limit. A FileLogger formats and redacts an entry on the calling thread
 * and puts it in a bounded queue; the writer thread drains the queue in bursts. Queue, level and
 * completion flags live in Shared, which the provider, its loggers and the thread own jointly, so
 * it outlasts whichever of them goes first. Dispose marks the queue completed and waits a limited
 * time for the writer to finish what is queued.
 */
#include "core/diagnostics/rolling_file_logger_provider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <system_error>

#include "common/errors.h"
#include "common/unique_fd.h"
#include "core/diagnostics/sensitive_data_redactor.h"

namespace vantle {

namespace fs = std::filesystem;

struct RollingFileLoggerProvider::Shared {
    // The level is read from the member, not from the parameter, which has already been moved
    // from; options must therefore stay declared before minimumLevel.
    explicit Shared(FileLoggerOptions o) : options(std::move(o)), minimumLevel(options.MinimumLevel) {}

    const FileLoggerOptions options;
    std::atomic<LogLevel> minimumLevel;

    std::mutex mutex;
    std::condition_variable available;  // an entry arrived or the queue was completed
    std::condition_variable finished;   // the writer loop ended
    std::deque<std::string> queue;
    // Once set, new entries are ignored, while those already queued can still be written. Guarded
    // by mutex, like queue and writerDone.
    bool completed = false;
    bool writerDone = false;

    fs::path CurrentPath() const { return options.Directory / (options.FilePrefix + ".log"); }
    // Higher numbers are older: with the prefix "app", "app.log" is current and "app.1.log" is the
    // one before it.
    fs::path RolledPath(long n) const {
        return options.Directory / (options.FilePrefix + "." + std::to_string(n) + ".log");
    }

    void Offer(std::string line) {
        {
            std::lock_guard lock(mutex);
            if (completed) return;
            // A full queue gives up its oldest entry, so callers never wait for the disk and the
            // newest entries survive.
            if (queue.size() >= QueueCapacity) queue.pop_front();
            queue.push_back(std::move(line));
        }
        available.notify_one();
    }

    // Takes one entry per lock, leaving the queue open to callers while the writer is busy with
    // the file.
    bool TryTake(std::string& line) {
        std::lock_guard lock(mutex);
        if (queue.empty()) return false;
        line = std::move(queue.front());
        queue.pop_front();
        return true;
    }

    static std::int64_t RegularFileSize(const fs::path& path, bool& exists) {
        struct stat info {};
        exists = ::stat(path.c_str(), &info) == 0;
        // Anything but a regular file, such as a device, counts as size 0.
        return exists && S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
    }

    void RotateIfNeeded() {
        bool exists = false;
        const std::int64_t size = RegularFileSize(CurrentPath(), exists);
        if (!exists || size < options.MaxFileBytes) return;
        // Runs from the oldest down so that no file is overwritten before it has moved. With
        // RetainedFiles 3, 2 becomes 3 (replacing the old 3), 1 becomes 2, and the current file
        // becomes 1.
        for (long n = static_cast<long>(options.RetainedFiles) - 1; n >= 1; --n) {
            const fs::path from = RolledPath(n);
            if (fs::exists(from)) fs::rename(from, RolledPath(n + 1));
        }
        fs::rename(CurrentPath(), RolledPath(1));
        // Matters when RetainedFiles is 0: the loop does not run, the current file becomes 1, and
        // that file is removed here.
        fs::remove(RolledPath(static_cast<long>(options.RetainedFiles) + 1));
    }

    static void WriteAll(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                ThrowSystemError(errno, "Cannot write the log file");
            }
            // write may accept only part of the bytes; the loop goes on with the remainder.
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    // One burst: as many files as the queued entries need.
    void WriteBurst() {
        bool more = true;
        std::string line;
        while (more) {
            RotateIfNeeded();
            UniqueFd fd(::open(CurrentPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
            if (!fd) ThrowSystemError(errno, "Cannot open the log file");
            more = false;
            while (TryTake(line)) {
                line += '\n';
                WriteAll(fd.Get(), line);
                struct stat info {};
                if (::fstat(fd.Get(), &info) != 0)
                    ThrowSystemError(errno, "Cannot read the log file's length");
                // The size is checked after the write, so an entry is not split between files and
                // the last one may pass the limit. With a limit of 100 bytes, a 30-byte line added
                // to 90 leaves 120, and the next pass rotates before opening a new file.
                if (static_cast<std::int64_t>(info.st_size) >= options.MaxFileBytes) {
                    more = true;
                    break;
                }
            }
            if (!fd.Close()) ThrowSystemError(errno, "Cannot close the log file");
        }
    }

    void WriteLoop() {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                available.wait(lock, [&] { return !queue.empty() || completed; });
                // Completion alone does not end the loop: entries queued before Dispose are
                // written first.
                if (queue.empty() && completed) break;
            }
            try {
                WriteBurst();
            } catch (const IOException&) {
                // The loop carries on after this, so the next entry tries the file again.
                Discard();
            } catch (const UnauthorizedAccessException&) {
                Discard();
            } catch (const fs::filesystem_error&) {
                Discard();
            } catch (...) {
                break;  // anything else ends the writer; entries then stay queued, never written
            }
        }
        {
            std::lock_guard lock(mutex);
            writerDone = true;
        }
        finished.notify_all();
    }

    // A failed pass loses what is still queued: the log must never back up behind a broken disk.
    void Discard() {
        std::lock_guard lock(mutex);
        queue.clear();
    }
};

RollingFileLoggerProvider::RollingFileLoggerProvider(FileLoggerOptions options)
    : options_(std::move(options)) {
    if (options_.Directory.empty()) throw ArgumentNullException("options");
    std::error_code error;
    fs::create_directories(options_.Directory, error);
    if (error) ThrowSystemError(error.value(), "Cannot create the log folder " + options_.Directory.string());
    // The folder has to exist before the writer starts, because opening the log creates the file
    // but not its directory.
    shared_ = std::make_shared<Shared>(options_);
    // The thread captures the shared state rather than this, so it can go on running after the
    // provider is destroyed.
    writer_ = std::thread([shared = shared_] { shared->WriteLoop(); });
}

RollingFileLoggerProvider::~RollingFileLoggerProvider() {
    Dispose();
}

std::shared_ptr<ILogger> RollingFileLoggerProvider::CreateLogger(std::string_view categoryName) {
    std::lock_guard lock(loggersMutex_);
    std::string key(categoryName);
    auto it = loggers_.find(key);
    // One logger per category, handed out again on later requests.
    if (it == loggers_.end()) it = loggers_.emplace(key, std::make_shared<FileLogger>(key, shared_)).first;
    return it->second;
}

LogLevel RollingFileLoggerProvider::MinimumLevel() const {
    return shared_->minimumLevel.load();
}
void RollingFileLoggerProvider::SetMinimumLevel(LogLevel level) {
    // Loggers read this value on each check, so a change also applies to those already handed out.
    shared_->minimumLevel.store(level);
}
fs::path RollingFileLoggerProvider::CurrentFilePath() const {
    return shared_->CurrentPath();
}
void RollingFileLoggerProvider::Enqueue(std::string line) {
    shared_->Offer(std::move(line));
}

void RollingFileLoggerProvider::Dispose() {
    // After a join or detach the thread is no longer joinable, which makes a second call, such as
    // the destructor's, do nothing.
    if (!writer_.joinable()) return;
    std::unique_lock lock(shared_->mutex);
    shared_->completed = true;
    shared_->available.notify_all();
    // The wait releases the mutex, which the writer needs to take the remaining entries and to set
    // writerDone.
    const bool done = shared_->finished.wait_for(lock, DisposeTimeout, [&] { return shared_->writerDone; });
    lock.unlock();
    // A writer stuck in the file system keeps running on its own; it owns its share of the state.
    if (done) {
        writer_.join();
    } else {
        writer_.detach();
    }
}

bool RollingFileLoggerProvider::FileLogger::IsEnabled(LogLevel level) const {
    // Relaxed order is enough, since no other data is published through the level.
    return level != LogLevel::None && level >= shared_->minimumLevel.load(std::memory_order_relaxed);
}

void RollingFileLoggerProvider::FileLogger::Log(LogLevel level, const LogState& state,
                                                std::string_view exceptionText) {
    if (!IsEnabled(level)) return;
    try {
        // The text is built before returning because the state only views the caller's template
        // and arguments. Redaction covers the whole entry, exception text included.
        std::string entry = BuildEntry(std::chrono::system_clock::now(), level, categoryName_,
                                       FormatLogMessage(state), exceptionText);
        shared_->Offer(SensitiveDataRedactor::Redact(entry));
    } catch (...) {
        // Logging never fails its caller.
    }
}

std::string RollingFileLoggerProvider::FormatTimestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    auto millis = duration_cast<milliseconds>(sinceEpoch - seconds).count();
    // The cast to seconds truncates towards zero, so times before the epoch leave a negative rest:
    // -250 ms gives 0 s and -250, corrected to -1 s and 750.
    if (millis < 0) {
        millis += 1000;
        seconds -= std::chrono::seconds(1);
    }
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&t, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    // The sign is printed separately from the absolute value, so an offset of -30 minutes reads
    // "-00:30" and does not lose its sign; 330 minutes reads "+05:30".
    const long absOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d %c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(millis), offsetMinutes < 0 ? '-' : '+', absOffset / 60,
                  absOffset % 60);
    return buffer;
}

std::string RollingFileLoggerProvider::BuildEntry(std::chrono::system_clock::time_point time, LogLevel level,
                                                  std::string_view category, std::string_view message,
                                                  std::string_view exceptionText) {
    std::string entry;
    entry.reserve(256 + message.size() + exceptionText.size());
    entry += FormatTimestamp(time);
    entry += " [";
    entry += LogLevelCode(level);
    entry += "] ";
    entry += category;
    entry += ": ";
    entry += message;
    // Exception text starts on a line of its own. The entry has no final line break; WriteBurst
    // adds it.
    if (!exceptionText.empty()) {
        entry += '\n';
        entry += exceptionText;
    }
    return entry;
}

}  // namespace vantle
