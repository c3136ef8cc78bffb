// Tells whether the previous run ended without a clean shutdown (a session marker that a clean exit deletes)
// and writes a redacted crash record for every exception that nothing in the process caught.
#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/diagnostics/logging.h"

namespace vantle {

class CrashMonitor {
public:
    static constexpr std::string_view UnhandledSource = "AppDomain";
    static constexpr std::string_view UnobservedTaskSource = "UnobservedTask";

    // Throws ArgumentNullException ("rootFolder") for an empty folder. Touches no file.
    CrashMonitor(std::filesystem::path rootFolder, Logger logger);
    ~CrashMonitor();
    CrashMonitor(const CrashMonitor&) = delete;
    CrashMonitor& operator=(const CrashMonitor&) = delete;

    // Notes whether a marker was left behind, writes a fresh one and starts recording unhandled exceptions
    // (through std::terminate). Failures to write the marker propagate.
    void BeginSession();
    // Deletes the marker; an I/O failure is ignored (the next start then reports a crash).
    void EndSession();

    // Writes one crash record; does nothing for a null exception. Never throws: an I/O failure loses the
    // record.
    void Record(const std::exception_ptr& exception, std::string_view source);

    // For background work whose failure nobody will observe (fire-and-forget tasks): records it under the
    // "UnobservedTask" source with the monitor whose session is running, if any.
    static void ReportUnobservedTaskFailure(const std::exception_ptr& exception);

    bool PreviousSessionCrashed() const { return previousSessionCrashed_; }
    const std::filesystem::path& CrashFolder() const { return crashFolder_; }
    const std::filesystem::path& MarkerPath() const { return markerPath_; }

private:
    std::filesystem::path markerPath_;
    std::filesystem::path crashFolder_;
    Logger logger_;
    bool previousSessionCrashed_ = false;
};

}  // namespace vantle
