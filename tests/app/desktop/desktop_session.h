// The real program on a real X server, for the desktop tests: each test starts an X server of its own
// (xvfb-run) and runs itself there again, optionally under a window manager (openbox); windows are found and
// checked from outside with xdotool, xprop and xwininfo. The programs run from the build's bin folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/process.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::testing {

inline constexpr const char* TestAppTitle = "^Folvary - Test Host$";
inline constexpr const char* ProgramTitle = "^Folvary - PDF Workspace$";
// Only reached when something is broken.
inline constexpr auto GenerousWait = std::chrono::seconds(60);

// Whether this run is the one inside the test's own X server.
bool InsideXvfb();
// Runs the current test again inside a fresh X server of 1600 x 1000; the outcome is that run's.
void RunInsideXvfb();

std::filesystem::path BinFolder();
std::vector<std::string> ReadLines(const std::filesystem::path& file);
std::string ReadText(const std::filesystem::path& file);
std::string Trim(std::string text);

// Waits for a condition on what a child does (its windows, the files it writes); false when the generous
// limit passed first.
template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + GenerousWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The mapped windows whose name matches the pattern: under load a search has been seen to list several
// unmapped windows under the main window's title besides the one on screen.
std::vector<std::string> Windows(const char* title);
// Whether exactly one window shows the title, once the program's start has settled; a failure prints the
// window tree, to say what the others were.
::testing::AssertionResult ShowsOneWindow(const char* title);
// Blocks until one window with the title exists and still answers (a search may fail while a program's helper
// windows come and go, and a loaded machine has been seen to list a window that was gone before it could be
// asked about).
std::string AwaitWindow(const char* title);
void PressKeys(const std::string& window, const std::string& keys);
// "Absolute upper-left X:  200" -> 200; -1 (and a failure) when xwininfo does not say.
int WindowInfo(const std::string& window, const std::string& field);
// The window with the focus, as a decimal id; empty when none.
std::string ActiveWindow();
std::string Property(const std::string& window, const std::string& name);
// A window manager (openbox) on the test's X server, for what only a window manager honours.
ChildProcess StartWindowManager();
// The size limits a window gives the window manager (WM_NORMAL_HINTS); -1 where it gives none.
struct SizeHints {
    int MinWidth = -1;
    int MinHeight = -1;
    int MaxWidth = -1;
    int MaxHeight = -1;
};
SizeHints NormalHints(const std::string& window);
// A real pointer click (button 1) at a point of the window, in its own pixels.
void Click(const std::string& window, int x, int y);
// The whole screen as a PNG file.
void SaveScreenshot(const std::filesystem::path& png);

// One data root and journal for the program or the test app; each Start is another process over them.
class DesktopSession {
public:
    explicit DesktopSession(std::string program);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    ChildProcess& Start(std::vector<std::string> arguments = {},
                        std::vector<std::pair<std::string, std::string>> env = {});
    // Runs a start to its end (a hand-off); its exit code.
    int RunToEnd(std::vector<std::string> arguments);

    std::filesystem::path Journal() const { return dir_ / "journal.txt"; }
    std::vector<std::string> Lines() const { return ReadLines(Journal()); }
    int Count(const std::string& line) const;
    bool AwaitLine(const std::string& line, int count = 1) const;
    std::filesystem::path Root(const std::string& productId) const { return dir_ / "data" / productId; }
    const TempDir& Dir() const { return dir_; }

private:
    std::filesystem::path program_;
    TempDir dir_;
    std::deque<ChildProcess> children_;  // references stay valid as starts are added
};

}  // namespace vantle::testing
