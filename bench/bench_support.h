// What the benchmarks share: the program they start, durations in milliseconds, medians, the tools they check
// with, and long files made from a manual kept in the repository. Each benchmark is one executable, so this
// stays header-only.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/process.h"

namespace vantle::bench {

// The program built beside the benchmarks; the worker benchmarks start it with "--pdf-worker".
inline std::filesystem::path Program() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "folvary";
}

inline double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What a command-line tool (qpdf, pdftotext) writes to its output; a tool that fails ends the benchmark.
inline std::string ToolOutput(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess({arguments});
    if (!result.Succeeded()) throw std::runtime_error(arguments.front() + " failed: " + result.standardError);
    return result.standardOutput;
}

// The fontconfig manual (15 pages) repeated to the number of pages, written by qpdf into the folder under that
// name.
inline std::filesystem::path ManualPages(const std::filesystem::path& folder, int pages, const std::string& name) {
    const std::filesystem::path manual =
        std::filesystem::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian/fontconfig-user.pdf";
    std::vector<std::string> arguments{"qpdf", "--empty", "--pages"};
    for (int left = pages; left > 0; left -= 15) {
        arguments.push_back(manual.string());
        arguments.push_back(left >= 15 ? "1-z" : "1-" + std::to_string(left));
    }
    const std::filesystem::path output = folder / name;
    arguments.insert(arguments.end(), {"--", output.string()});
    ToolOutput(arguments);
    return output;
}

}  // namespace vantle::bench
