// Tests that need a real X server (the clipboard against xclip, windows) start one of their own: the test runs
// itself again inside xvfb-run on the xcb platform, and that run's outcome is the test's.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "core/async.h"
#include "support/run_tool.h"

namespace vantle::testing {

inline bool OnX11() {
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// Runs the current test again inside a fresh X server; the outcome is that run's.
inline void RunInsideXvfb() {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const ToolResult run =
        RunTool({"xvfb-run", "-a", "-s", "-nolisten tcp", self, filter}, {{"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

// Runs xclip on the clipboard selection with the arguments ({"-o"} reads it), on a pool thread while the event
// loop goes on serving our side of the selection.
inline ToolResult Xclip(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"xclip", "-selection", "clipboard"});
    auto reading = RunOnPool([arguments] { return RunTool(arguments); });
    return WaitFor(std::move(reading));
}

}  // namespace vantle::testing
