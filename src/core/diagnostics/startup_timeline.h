// Named moments of the start-up with their time since the process started, logged once the first frame is up.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantle {

class StartupTimeline {
public:
    using Entry = std::pair<std::string, double>;  // name, milliseconds since the process started

    // Records a mark now; safe from any thread.
    static void Mark(std::string_view name);
    static std::vector<Entry> Snapshot();
    // "name 12 ms, other 30 ms": milliseconds rounded half away from zero; empty without marks.
    static std::string Describe();
    static std::string Describe(std::span<const Entry> marks);
    // Time from the process's start (as the kernel recorded it) to now.
    static std::chrono::duration<double, std::milli> SinceProcessStart();
};

}  // namespace vantle
