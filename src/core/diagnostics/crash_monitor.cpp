/*
 * Detects an unclean end of the previous run by a marker file and writes redacted crash files.
 * BeginSession looks for the old marker, replaces it and publishes the object in activeMonitor,
 * the process-wide pointer through which the terminate handler and ReportUnobservedTaskFailure
 * reach it. Both then go through Record, which swallows its own failures. EndSession removes the
 * marker, and the destructor withdraws the pointer.
 */
#include "core/diagnostics/crash_monitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "common/errors.h"
#include "common/guid.h"
#include "common/time_text.h"
#include "common/unique_fd.h"
#include "core/diagnostics/sensitive_data_redactor.h"

namespace vantle {

namespace fs = std::filesystem;

namespace {

// Set by the latest BeginSession and not owned; null while no monitor is active.
std::atomic<CrashMonitor*> activeMonitor{nullptr};
std::terminate_handler previousTerminate = nullptr;
std::once_flag installOnce;

[[noreturn]] void OnTerminate() {
    // Only the first thread to get here records; another thread terminating meanwhile just waits to die.
    static std::atomic<bool> entered{false};
    if (!entered.exchange(true)) {
        // Null when terminate was called with no exception in flight, for example by destroying a
        // joinable thread; nothing is recorded then.
        if (std::exception_ptr exception = std::current_exception()) {
            bool isException = false;
            try {
                std::rethrow_exception(exception);
            } catch (const std::exception&) {
                isException = true;
            } catch (...) {
            }
            // A thrown object that is not an exception is not recorded.
            if (CrashMonitor* monitor = activeMonitor.load(); monitor != nullptr && isException)
                monitor->Record(exception, CrashMonitor::UnhandledSource);
        }
    }
    // Passes control on to the handler that was installed before; abort covers a missing handler
    // or one that returns.
    if (previousTerminate != nullptr) previousTerminate();
    std::abort();
}

// The stamp is in UTC, and the GUID keeps records of the same second apart.
std::string CrashFileName(UtcTime now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(now));
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return "crash-" + std::string(stamp) + "-" + Guid::NewGuid().ToStringN() + ".txt";
}

void WriteNewFile(const fs::path& path, std::string_view content) {
    // O_EXCL makes the call fail if the path exists, so an earlier file is never overwritten.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) ThrowSystemError(errno, "Cannot create " + path.string());
    while (!content.empty()) {
        const ssize_t written = ::write(fd.Get(), content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, "Cannot write " + path.string());
        }
        // write may take only part of the data; the loop goes on with the rest.
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

CrashMonitor::CrashMonitor(fs::path rootFolder, Logger logger) : logger_(std::move(logger)) {
    if (rootFolder.empty()) throw ArgumentNullException("rootFolder");
    markerPath_ = rootFolder / "session.marker";
    crashFolder_ = rootFolder / "crashes";
}

CrashMonitor::~CrashMonitor() {
    // A failed exchange overwrites its first argument, hence the local copy. If another monitor
    // has begun a session since, its pointer stays.
    CrashMonitor* self = this;
    activeMonitor.compare_exchange_strong(self, nullptr);
}

void CrashMonitor::BeginSession() {
    // Must be read before the new marker is written, or this run's own marker would look like a
    // crash.
    previousSessionCrashed_ = fs::exists(markerPath_);
    fs::create_directories(markerPath_.parent_path());
    const std::string text = FormatRoundTrip(UtcNow(), UtcSuffix::Offset);
    // Written beside the marker and then renamed, so a half-written text never stands under the
    // marker's name. A leftover temporary has to go first because WriteNewFile refuses an existing
    // file.
    const fs::path temporary = markerPath_.string() + ".tmp";
    fs::remove(temporary);
    WriteNewFile(temporary, text);
    fs::rename(temporary, markerPath_);

    activeMonitor.store(this);
    // Installing twice would store OnTerminate as its own predecessor, and it would then call
    // itself without end.
    std::call_once(installOnce, [] { previousTerminate = std::set_terminate(OnTerminate); });
}

void CrashMonitor::EndSession() {
    std::error_code ignored;
    fs::remove(markerPath_, ignored);
}

void CrashMonitor::ReportUnobservedTaskFailure(const std::exception_ptr& exception) {
    if (CrashMonitor* monitor = activeMonitor.load()) monitor->Record(exception, UnobservedTaskSource);
}

void CrashMonitor::Record(const std::exception_ptr& exception, std::string_view source) {
    if (!exception) return;
    try {
        // Logged first, so the failure can still reach the log when the crash file cannot be
        // written.
        logger_.LogCritical(exception, "Unhandled exception from {Source}", source);
        fs::create_directories(crashFolder_);
        std::string content = "Source: ";
        content += source;
        content += '\n';
        content += DescribeException(exception);
        WriteNewFile(crashFolder_ / CrashFileName(UtcNow()), SensitiveDataRedactor::Redact(content));
    } catch (...) {
        // Recording runs while the process is failing: losing the record is better than failing again.
    }
}

}  // namespace vantle
