// Running the independent tools that check our outputs from outside (qpdf, poppler-utils, openssl, sqlite3).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vantle::testing {

struct ToolResult {
    int exitCode = -1;   // -1 when the tool timed out or was killed by a signal
    std::string output;  // standard output, then standard error
};

// Runs a program found on PATH with the arguments as they are (no shell), adding the environment variables
// given; a tool that runs longer than two minutes is stopped.
ToolResult RunTool(const std::vector<std::string>& arguments,
                   const std::vector<std::pair<std::string, std::string>>& environment = {});

// Runs a tool, fails the test when it does not exit with 0, and returns its standard output alone.
std::string RunToolChecked(const std::vector<std::string>& arguments);

}  // namespace vantle::testing
