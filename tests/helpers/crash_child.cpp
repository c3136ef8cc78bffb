// Runs one crash-monitor session in the data root given as the first argument, prints whether the previous
// session crashed, then ends as the second argument asks:
//   clean             ends the session and exits 0
//   throw             throws an exception that nothing catches
//   throw-in-thread   the same on a second thread
//   throw-int         throws an int (not an exception) that nothing catches
//   unobserved        reports a failed background task, then exits cleanly
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/errors.h"
#include "core/diagnostics/crash_monitor.h"

namespace {

[[noreturn]] void Fail() {
    const char* home = std::getenv("HOME");
    throw vantle::IOException(std::string("Upload failed with password=hunter2 for anna@example.com, file ") +
                              (home ? home : "") + "/secret.pdf");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    vantle::CrashMonitor monitor(argv[1], vantle::Logger());
    monitor.BeginSession();
    std::printf("previous=%d\n", monitor.PreviousSessionCrashed() ? 1 : 0);
    std::fflush(stdout);
    const std::string mode = argv[2];
    if (mode == "throw") Fail();
    if (mode == "throw-in-thread") {
        std::thread([] { Fail(); }).join();
    }
    if (mode == "throw-int") throw 42;
    if (mode == "unobserved") {
        try {
            throw std::runtime_error("background work failed, token=abc");
        } catch (...) {
            vantle::CrashMonitor::ReportUnobservedTaskFailure(std::current_exception());
        }
    }
    monitor.EndSession();
    return 0;
}
