#include "core/diagnostics/startup_timeline.h"

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

namespace vantle {

namespace {

std::mutex gate;
std::vector<StartupTimeline::Entry>& Marks() {
    static std::vector<StartupTimeline::Entry> marks;
    return marks;
}

double BootClockMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process's start on the boot clock, from field 22 of /proc/self/stat (clock ticks since boot). Where
// that cannot be read, the first use stands in for the start.
double ProcessStartMilliseconds() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name (field 2) may hold blanks and parentheses: count fields after its closing ")".
    const auto close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 1));
        std::string field;
        for (int index = 3; fields >> field; ++index) {
            if (index == 22) {
                const long ticks = sysconf(_SC_CLK_TCK);
                if (ticks > 0) return std::stod(field) * 1000.0 / static_cast<double>(ticks);
                break;
            }
        }
    }
    return BootClockMilliseconds();
}

}  // namespace

std::chrono::duration<double, std::milli> StartupTimeline::SinceProcessStart() {
    static const double start = ProcessStartMilliseconds();
    return std::chrono::duration<double, std::milli>(BootClockMilliseconds() - start);
}

void StartupTimeline::Mark(std::string_view name) {
    const double milliseconds = SinceProcessStart().count();
    std::lock_guard lock(gate);
    Marks().emplace_back(std::string(name), milliseconds);
}

std::vector<StartupTimeline::Entry> StartupTimeline::Snapshot() {
    std::lock_guard lock(gate);
    return Marks();
}

std::string StartupTimeline::Describe() {
    const auto marks = Snapshot();
    return Describe(marks);
}

std::string StartupTimeline::Describe(std::span<const Entry> marks) {
    std::string out;
    for (const auto& [name, milliseconds] : marks) {
        if (!out.empty()) out += ", ";
        out += name;
        out += ' ';
        out += std::to_string(static_cast<long long>(std::round(milliseconds)));
        out += " ms";
    }
    return out;
}

}  // namespace vantle
