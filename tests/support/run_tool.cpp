#include "support/run_tool.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/process.h"

namespace vantle::testing {

namespace {
ProcessResult Run(const std::vector<std::string>& arguments,
                  const std::vector<std::pair<std::string, std::string>>& environment) {
    ProcessOptions options;
    options.arguments = arguments;
    // Tesseract's OpenMP threads spin while they wait for each other; on a machine busy with parallel tests that
    // turns seconds into minutes. The product runs it with one thread too.
    options.environmentChanges.emplace_back("OMP_THREAD_LIMIT", "1");
    for (const auto& [name, value] : environment) options.environmentChanges.emplace_back(name, value);
    options.timeout = std::chrono::minutes(2);
    return RunProcess(options);
}
}  // namespace

ToolResult RunTool(const std::vector<std::string>& arguments,
                   const std::vector<std::pair<std::string, std::string>>& environment) {
    ProcessResult result = Run(arguments, environment);
    return {result.timedOut || result.termSignal != 0 ? -1 : result.exitCode,
            result.standardOutput + result.standardError};
}

std::string RunToolChecked(const std::vector<std::string>& arguments) {
    ProcessResult result = Run(arguments, {});
    EXPECT_TRUE(result.Succeeded()) << arguments[0] << (arguments.size() > 1 ? " " + arguments[1] : "")
                                    << ": " << result.standardError;
    return result.standardOutput;
}

}  // namespace vantle::testing
