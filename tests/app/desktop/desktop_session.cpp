/*
 * Re-runs a GUI test on a private X server, starts the programs under test and observes them
 * through command-line X tools and a journal file. A test is expected to check InsideXvfb first
 * and call RunInsideXvfb when it is false; the second run then does the real work. There,
 * DesktopSession starts processes that share one directory, while the free functions turn window
 * ids from Windows or AwaitWindow into input, properties and sizes. Waiting is done by polling
 * with WaitUntil, since the programs run in parallel with the test.
 */
#include "app/desktop/desktop_session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vantle::testing {

namespace fs = std::filesystem;

namespace {

// Set by RunInsideXvfb for the nested run; only its presence is tested, not its value.
constexpr const char* InsideVariable = "FOLVARY_TEST_IN_XVFB";

}  // namespace

bool InsideXvfb() {
    return std::getenv(InsideVariable) != nullptr && std::getenv("DISPLAY") != nullptr;
}

void RunInsideXvfb() {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The current test info is null when no test is running, so this has to be called from within
    // a test.
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // A server number of this process's own: "-a" picks the first free number, and two tests picking at once
    // may end up on one server, where each sees the other's windows.
    const std::string server = std::to_string(1000 + ::getpid() % 50000);
    // Process id 73456 gives server 24456: 73456 % 50000 is 23456, plus 1000. The numbers stay
    // within 1000 to 50999.
    const ToolResult run =
        RunTool({"xvfb-run", "-n", server, "-s", "-screen 0 1600x1000x24 -nolisten tcp", self, filter},
                {{InsideVariable, "1"}, {"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Exit code 0 alone is not enough: googletest also returns it when the test was skipped, and
    // the summary then reports 0 tests passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

fs::path BinFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// A file that cannot be opened gives no lines, so a journal not yet written simply counts as empty
// while polling.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Strips newlines and spaces from the end only; leading ones stay.
std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::vector<std::string> Windows(const char* title) {
    // The title is a regular expression, hence the ^ and $ in the title constants. No match is an
    // empty list, not a test failure.
    const ToolResult found = RunTool({"xdotool", "search", "--onlyvisible", "--name", title});
    std::vector<std::string> ids;
    std::istringstream lines(found.output);
    for (std::string id; std::getline(lines, id);)
        if (!id.empty()) ids.push_back(id);
    return ids;
}

::testing::AssertionResult ShowsOneWindow(const char* title) {
    // Lives outside the lambda so that the failure message can report the count of the last poll.
    std::size_t count = 0;
    const bool one = WaitUntil([&] {
        count = Windows(title).size();
        return count == 1;
    });
    if (one) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " windows titled " << title << "\n"
                                         << RunTool({"xwininfo", "-root", "-tree"}).output;
}

std::string AwaitWindow(const char* title) {
    std::string id;
    EXPECT_TRUE(WaitUntil([&] {
        const auto found = Windows(title);
        // Reset on each poll, so an id from an earlier search is not kept once the search finds
        // none or several.
        id = found.size() == 1 ? found.front() : std::string();
        return !id.empty() && RunTool({"xwininfo", "-id", id}).exitCode == 0;
    })) << title
        << ": " << Windows(title).size() << " windows";
    return id;
}

void PressKeys(const std::string& window, const std::string& keys) {
    // The keys go to whichever window has the focus, so the focus change must have taken effect
    // first; --sync waits for it.
    RunTool({"xdotool", "windowfocus", "--sync", window});
    const ToolResult pressed = RunTool({"xdotool", "key", "--clearmodifiers", keys});
    EXPECT_EQ(pressed.exitCode, 0) << pressed.output;
}

DesktopSession::DesktopSession(std::string program) : program_(BinFolder() / program) {}

// The body runs before the members are destroyed, so programs still running are killed while dir_
// exists.
DesktopSession::~DesktopSession() {
    for (auto& child : children_)
        if (!child.HasExited()) child.Kill();
}

ChildProcess& DesktopSession::Start(std::vector<std::string> arguments,
                                    std::vector<std::pair<std::string, std::string>> env) {
    ProcessOptions options;
    options.arguments = {program_.string()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.workingDirectory = dir_.Path();
    options.environmentChanges = {{"VANTLE_DATA_ROOT", (dir_ / "data").string()},
                                  {"FOLVARY_TEST_JOURNAL", Journal().string()},
                                  {"QT_QPA_PLATFORM", "xcb"}};
    for (auto& [name, value] : env) options.environmentChanges.emplace_back(name, value);
    children_.push_back(ChildProcess::Start(options, {.input = true, .output = false, .error = false}));
    return children_.back();
}

int DesktopSession::RunToEnd(std::vector<std::string> arguments) {
    ChildProcess& child = Start(std::move(arguments));
    // A child that outlasts the wait gives -1 and stays in children_, where the destructor kills
    // it.
    const auto code = child.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait));
    return code.value_or(-1);
}

int DesktopSession::Count(const std::string& line) const {
    const auto lines = Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Counts over the whole journal, which all starts share: to await a line that the first start
// already wrote once, pass 2 for the second start.
bool DesktopSession::AwaitLine(const std::string& line, int count) const {
    return WaitUntil([&] { return Count(line) >= count; });
}

int WindowInfo(const std::string& window, const std::string& field) {
    const ToolResult info = RunTool({"xwininfo", "-id", window});
    const auto at = info.output.find(field + ":");
    EXPECT_NE(at, std::string::npos) << info.output;
    // With field "Width", "Width: 800" is read from just after the colon; stoi skips the spaces
    // and stops after 800. A coordinate can really be -1, so only the failed expectation marks a
    // missing field.
    return at == std::string::npos ? -1 : std::stoi(info.output.substr(at + field.size() + 1));
}

// Relies on a window manager that publishes the active window, such as the one from
// StartWindowManager.
std::string ActiveWindow() {
    return Trim(RunTool({"xdotool", "getactivewindow"}).output);
}

// Returns xprop's output with the property's name and type, not the bare value.
std::string Property(const std::string& window, const std::string& name) {
    return Trim(RunTool({"xprop", "-id", window, name}).output);
}

// The caller holds the process; it belongs to no DesktopSession. Returns without waiting for
// openbox to be ready.
ChildProcess StartWindowManager() {
    ProcessOptions options;
    options.arguments = {"openbox", "--sm-disable"};
    return ChildProcess::Start(options, {.input = true, .output = false, .error = false});
}

SizeHints NormalHints(const std::string& window) {
    SizeHints hints;
    const std::string text = RunTool({"xprop", "-id", window, "WM_NORMAL_HINTS"}).output;
    // "program specified minimum size: 620 by 521"
    const auto read = [&](const std::string& label, int& width, int& height) {
        // For "620 by 521" the stream reads 620, the word "by", then 521. A missing label leaves
        // both fields at -1.
        const auto at = text.find(label);
        if (at == std::string::npos) return;
        std::istringstream numbers(text.substr(at + label.size()));
        std::string by;
        numbers >> width >> by >> height;
    };
    read("program specified minimum size:", hints.MinWidth, hints.MinHeight);
    read("program specified maximum size:", hints.MaxWidth, hints.MaxHeight);
    return hints;
}

void Click(const std::string& window, int x, int y) {
    // Moving and clicking are one xdotool command, and --sync holds the click back until the
    // pointer has moved.
    const ToolResult clicked = RunTool({"xdotool", "mousemove", "--sync", "--window", window,
                                        std::to_string(x), std::to_string(y), "click", "1"});
    EXPECT_EQ(clicked.exitCode, 0) << clicked.output;
}

void SaveScreenshot(const fs::path& png) {
    const ToolResult saved = RunTool({"import", "-window", "root", png.string()});
    EXPECT_EQ(saved.exitCode, 0) << saved.output;
}

}  // namespace vantle::testing
