// links: folvary_common
// Cold start to the first frame of the real program: ten starts, each with a fresh data root, under one X
// server (the program starts itself inside xvfb-run when there is no display), with Qt Quick's default scene
// graph and with the software one. Each start's "Startup timeline" log line gives the time of every mark
// since the process started; the report is the median of each mark and the machine's load while measuring.
// Beside it, in the same run and alternating with it, a bare Qt Quick window of the same size
// (bare_quick_window) is started as often and timed the same way: from its process's start to its first
// frame.
//
//   bench_startup [runs]     (the programs are taken from this benchmark's folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "common/process.h"

namespace {

using vantle::bench::Median;

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "main 12 ms, framework 30 ms, ..." -> (name, ms) in order.
std::vector<std::pair<std::string, double>> ParseTimeline(const std::string& log) {
    std::vector<std::pair<std::string, double>> marks;
    const auto at = log.find("Startup timeline: ");
    if (at == std::string::npos) return marks;
    const std::string line = log.substr(at + 18, log.find('\n', at) - at - 18);
    std::stringstream parts(line);
    for (std::string part; std::getline(parts, part, ',');) {
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        const auto ms = part.rfind(" ms");
        const auto space = part.rfind(' ', ms - 1);
        if (ms == std::string::npos || space == std::string::npos) continue;
        marks.emplace_back(part.substr(0, space), std::stod(part.substr(space + 1, ms - space - 1)));
    }
    return marks;
}

std::string LoadAverage() {
    std::string text = ReadText("/proc/loadavg");
    return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

// One start: waits for the timeline line in the fresh root's log, then ends the process.
std::vector<std::pair<std::string, double>> StartOnce(const fs::path& program, const std::string& backend) {
    const fs::path root = fs::temp_directory_path() / ("folvary-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    vantle::ProcessOptions options;
    options.arguments = {program.string()};
    options.environmentChanges = {{"VANTLE_DATA_ROOT", root.string()}, {"QT_QPA_PLATFORM", "xcb"}};
    if (!backend.empty()) options.environmentChanges.emplace_back("QT_QUICK_BACKEND", backend);
    auto child = vantle::ChildProcess::Start(options, {.input = true, .output = false, .error = false});
    const fs::path log = root / "pdf-vantle" / "logs" / "pdf-vantle.log";
    std::vector<std::pair<std::string, double>> marks;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (marks.empty() && std::chrono::steady_clock::now() < deadline && !child.HasExited()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        marks = ParseTimeline(ReadText(log));
    }
    child.Kill(15);
    child.Wait();
    fs::remove_all(root);
    return marks;
}

// One start of the bare window: the time it prints, or a negative number when it printed none.
double StartBareOnce(const fs::path& program, const std::string& backend) {
    vantle::ProcessOptions options;
    options.arguments = {program.string()};
    options.environmentChanges = {{"QT_QPA_PLATFORM", "xcb"}};
    if (!backend.empty()) options.environmentChanges.emplace_back("QT_QUICK_BACKEND", backend);
    options.timeout = std::chrono::seconds(60);
    const auto result = vantle::RunProcess(options);
    const auto at = result.standardOutput.find("first frame ");
    if (at == std::string::npos) return -1;
    return std::stod(result.standardOutput.substr(at + 12));
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    if (!std::getenv("DISPLAY")) {
        vantle::ProcessOptions wrapped;
        wrapped.arguments = {"xvfb-run", "-a", "-s", "-screen 0 1600x1000x24 -nolisten tcp", self.string()};
        for (int i = 1; i < argc; ++i) wrapped.arguments.emplace_back(argv[i]);
        auto child = vantle::ChildProcess::Start(wrapped, {.input = true, .output = false, .error = false});
        return child.Wait();
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const fs::path program = self.parent_path() / "folvary";
    const fs::path bare = self.parent_path() / "bare_quick_window";
    std::printf("Cold start to first frame, %d starts each, fresh data root per start; load before: %s\n",
                runs, LoadAverage().c_str());
    for (const char* backend : {"", "software"}) {
        std::vector<std::string> order;
        std::map<std::string, std::vector<double>> times;
        std::vector<double> bareTimes;
        int failed = 0;
        for (int i = 0; i < runs; ++i) {
            const auto marks = StartOnce(program, backend);
            if (marks.empty()) ++failed;
            for (const auto& [name, ms] : marks) {
                if (!times.count(name)) order.push_back(name);
                times[name].push_back(ms);
            }
            if (const double ms = StartBareOnce(bare, backend); ms >= 0) bareTimes.push_back(ms);
        }
        std::printf("\nscene graph: %s%s\n", *backend == 0 ? "default" : backend,
                    failed ? (" (" + std::to_string(failed) + " starts without a timeline)").c_str() : "");
        double previous = 0;
        for (const auto& name : order) {
            const double median = Median(times[name]);
            std::printf("  %-15s median %7.1f ms  (+%6.1f ms)\n", name.c_str(), median, median - previous);
            previous = median;
        }
        const auto frame = times.find("first frame");
        if (frame != times.end()) {
            const double median = Median(frame->second);
            std::printf("  first frame median %.3f s (goal under 0.5 s: %s)\n", median / 1000,
                        median < 500 ? "met" : "missed");
            if (!bareTimes.empty()) {
                const double bareMedian = Median(bareTimes);
                std::printf(
                    "  bare Qt Quick window: first frame median %.1f ms (%zu starts); the program takes "
                    "%.2fx\n",
                    bareMedian, bareTimes.size(), median / bareMedian);
            }
        }
    }
    std::printf("\nload after: %s\n", LoadAverage().c_str());
    return 0;
}
