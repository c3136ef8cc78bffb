// The desktop application as real processes on a real X server: the program's own window, the hand-off of
// a second start, the start-up notices, the safety net, the exit order, the restored placement, the update
// service of an installed copy, closing with a secondary window open and a reader window of its own for a
// tab. Each test
// starts an X server of its own (xvfb-run) and runs itself there again; windows are found and checked with
// xdotool, xprop and xwininfo, the database with sqlite3. The programs run from the build's bin folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/desktop/desktop_session.h"
#include "common/process.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using testing::ActiveWindow;
using testing::AwaitWindow;
using testing::BinFolder;
using testing::DesktopSession;
using testing::GenerousWait;
using testing::InsideXvfb;
using testing::PressKeys;
using testing::ProgramTitle;
using testing::Property;
using testing::ReadLines;
using testing::ReadText;
using testing::RunInsideXvfb;
using testing::RunTool;
using testing::ShowsOneWindow;
using testing::StartWindowManager;
using testing::TempDir;
using testing::TestAppTitle;
using testing::ToolResult;
using testing::Trim;
using testing::WaitUntil;
using testing::WindowInfo;
using testing::Windows;

std::string Sql(const fs::path& database, const std::string& query) {
    const ToolResult result = RunTool({"sqlite3", database.string(), query});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return Trim(result.output);
}

TEST(DesktopProcessTest, TheProgramShowsOneNamedWindowAndASecondStartHandsOver) {
    if (!InsideXvfb()) return RunInsideXvfb();
    DesktopSession session("folvary");
    ChildProcess& first = session.Start();
    const std::string window = AwaitWindow(ProgramTitle);
    EXPECT_TRUE(ShowsOneWindow(ProgramTitle));
    const ToolResult properties = RunTool({"xprop", "-id", window, "WM_NAME", "WM_CLASS"});
    EXPECT_NE(properties.output.find("WM_NAME(STRING) = \"Folvary - PDF Workspace\""), std::string::npos)
        << properties.output;
    EXPECT_NE(properties.output.find("WM_CLASS(STRING) = \"folvary\", \"folvary\""), std::string::npos)
        << properties.output;

    // The window carries the icon drawn at build time.
    const ToolResult icon = RunTool({"xprop", "-id", window, "_NET_WM_ICON"});
    EXPECT_NE(icon.output.find("_NET_WM_ICON(CARDINAL) = "), std::string::npos) << icon.output.substr(0, 200);

    // The timeline line names every mark, in start-up order.
    const fs::path log = session.Root("pdf-vantle") / "logs" / "pdf-vantle.log";
    ASSERT_TRUE(WaitUntil([&] { return ReadText(log).find("Startup timeline: ") != std::string::npos; }));
    const std::string text = ReadText(log);
    std::size_t at = text.find("Startup timeline: ");
    for (const char* mark : {"main ", "framework ", "database ", "strings ", "services ", "theme ",
                             "view models ", "window built ", "window opened ", "first frame "}) {
        const auto next = text.find(mark, at);
        EXPECT_NE(next, std::string::npos) << mark << " in " << text;
        if (next != std::string::npos) at = next;
    }

    std::ofstream(session.Dir() / "a.pdf") << "%PDF-1.4\n";
    EXPECT_EQ(session.RunToEnd({"a.pdf"}), 0);
    EXPECT_TRUE(ShowsOneWindow(ProgramTitle));
    EXPECT_FALSE(first.HasExited());
}

TEST(DesktopProcessTest, HandOffDeliversAbsolutePathsInOrderAndAnEmptyOneOpensNothing) {
    if (!InsideXvfb()) return RunInsideXvfb();
    DesktopSession session("folvary_shell_test_app");
    ChildProcess& primary = session.Start();
    ASSERT_TRUE(session.AwaitLine("started"));
    const std::string window = AwaitWindow(TestAppTitle);
    const fs::path dir = fs::canonical(session.Dir().Path());
    std::ofstream(dir / "b.pdf") << "b";
    std::ofstream(dir / "a.pdf") << "a";
    fs::create_directories(dir / "folder");

    // Relative and absolute files in command-line order; a folder and a missing file do not count.
    EXPECT_EQ(session.RunToEnd({"b.pdf", "folder", (dir / "a.pdf").string(), "missing.pdf"}), 0);
    ASSERT_TRUE(session.AwaitLine("open " + (dir / "a.pdf").string()));
    EXPECT_EQ(session.RunToEnd({}), 0);
    EXPECT_EQ(session.RunToEnd({"a.pdf"}), 0);
    ASSERT_TRUE(session.AwaitLine("open-request 1"));
    EXPECT_EQ(session.Count("handed off"), 3);
    EXPECT_TRUE(ShowsOneWindow(TestAppTitle));

    std::vector<std::string> opened;
    for (const auto& line : session.Lines())
        if (line.rfind("open", 0) == 0) opened.push_back(line);
    const std::vector<std::string> expected = {"open-request 2", "open " + (dir / "b.pdf").string(),
                                               "open " + (dir / "a.pdf").string(), "open-request 1",
                                               "open " + (dir / "a.pdf").string()};
    EXPECT_EQ(opened, expected);

    PressKeys(window, "ctrl+alt+q");
    EXPECT_EQ(primary.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
}

TEST(DesktopProcessTest, StartupNoticesFollowTheRepairedDatabaseTheCrashAndTheRequeuedJobs) {
    if (!InsideXvfb()) return RunInsideXvfb();
    DesktopSession session("folvary_shell_test_app");
    const fs::path root = session.Root("folvary-shelltest");
    const std::string crashed = "notice The application closed unexpectedly last time";

    // A session that dies while a job runs leaves its marker and the running job behind.
    ChildProcess& dying = session.Start({}, {{"FOLVARY_TEST_JOB", "1"}});
    ASSERT_TRUE(session.AwaitLine("job running"));
    dying.Kill();
    dying.Wait();
    ChildProcess& second = session.Start();
    ASSERT_TRUE(session.AwaitLine("started", 2));
    PressKeys(AwaitWindow(TestAppTitle), "ctrl+alt+q");
    EXPECT_EQ(second.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);

    // Then a crash and a damaged database together.
    ChildProcess& third = session.Start();
    ASSERT_TRUE(session.AwaitLine("started", 3));
    third.Kill();
    third.Wait();
    for (const char* name : {"vantle.db-wal", "vantle.db-shm"}) fs::remove(root / "data" / name);
    std::ofstream(root / "data" / "vantle.db", std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    ChildProcess& fourth = session.Start();
    ASSERT_TRUE(session.AwaitLine("started", 4));
    PressKeys(AwaitWindow(TestAppTitle), "ctrl+alt+q");
    EXPECT_EQ(fourth.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);

    // The notices of each start, written before its "started".
    std::vector<std::vector<std::string>> startNotices;
    std::vector<std::string> current;
    for (const auto& line : session.Lines()) {
        if (line.rfind("notice ", 0) == 0) current.push_back(line);
        if (line == "started") startNotices.push_back(std::exchange(current, {}));
    }
    const std::string resumed = "notice Unfinished jobs resumed";
    ASSERT_EQ(startNotices.size(), 4u);
    EXPECT_TRUE(startNotices[0].empty());
    EXPECT_EQ(startNotices[1], (std::vector<std::string>{crashed, resumed}));
    // The job that the clean exit interrupted is resumed once more.
    EXPECT_EQ(startNotices[2], (std::vector<std::string>{resumed}));
    EXPECT_EQ(startNotices[3], (std::vector<std::string>{"notice Local data was repaired", crashed}));
}

TEST(DesktopProcessTest, AFailingActionBecomesANoticeAndTheProgramKeepsRunning) {
    if (!InsideXvfb()) return RunInsideXvfb();
    DesktopSession session("folvary_shell_test_app");
    ChildProcess& app = session.Start();
    ASSERT_TRUE(session.AwaitLine("started"));
    const std::string window = AwaitWindow(TestAppTitle);
    PressKeys(window, "ctrl+alt+t");
    ASSERT_TRUE(session.AwaitLine("notice Something went wrong"));
    EXPECT_FALSE(app.HasExited());
    PressKeys(window, "ctrl+alt+t");
    ASSERT_TRUE(session.AwaitLine("notice Something went wrong", 2));
    PressKeys(window, "ctrl+alt+q");
    EXPECT_EQ(app.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
    const std::string log = ReadText(session.Root("folvary-shelltest") / "logs" / "folvary-shelltest.log");
    EXPECT_NE(log.find("Unhandled exception in a UI action (the app kept running)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("the test action failed on purpose"), std::string::npos) << log;
}

TEST(DesktopProcessTest, ExitInterruptsTheJobRemovesTheMarkerDrainsTheLogThenReleasesTheLock) {
    if (!InsideXvfb()) return RunInsideXvfb();
    DesktopSession session("folvary_shell_test_app");
    const fs::path root = session.Root("folvary-shelltest");
    ChildProcess& app = session.Start({}, {{"FOLVARY_TEST_JOB", "1"}});
    ASSERT_TRUE(session.AwaitLine("job running"));
    EXPECT_TRUE(fs::exists(root / "session.marker"));
    PressKeys(AwaitWindow(TestAppTitle), "ctrl+alt+q");
    EXPECT_EQ(app.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
    EXPECT_EQ(session.Count("exited"), 1);

    EXPECT_EQ(Sql(root / "data" / "vantle.db", "SELECT state FROM jobs;"), "6");  // Interrupted
    EXPECT_FALSE(fs::exists(root / "session.marker"));
    const std::string log = ReadText(root / "logs" / "folvary-shelltest.log");
    EXPECT_NE(log.find("Shutdown requested"), std::string::npos) << log;

    // The lock is free: the next start is the primary instance again.
    ChildProcess& next = session.Start();
    ASSERT_TRUE(session.AwaitLine("primary", 2));
    ASSERT_TRUE(session.AwaitLine("started", 2));
    EXPECT_EQ(session.Count("handed off"), 0);
    PressKeys(AwaitWindow(TestAppTitle), "ctrl+alt+q");
    EXPECT_EQ(next.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
}

TEST(DesktopProcessTest, ARestartRestoresTheSavedPlacementAndCentresOneOnNoScreen) {
    if (!InsideXvfb()) return RunInsideXvfb();
    DesktopSession session("folvary_shell_test_app");
    const fs::path database = session.Root("folvary-shelltest") / "data" / "vantle.db";
    ChildProcess& first = session.Start();
    ASSERT_TRUE(session.AwaitLine("started"));
    std::string window = AwaitWindow(TestAppTitle);
    RunTool({"xdotool", "windowsize", "--sync", window, "900", "600"});
    RunTool({"xdotool", "windowmove", "--sync", window, "200", "150"});
    // The window's own close button (the trailing caption button) goes through the close flow.
    RunTool({"xdotool", "mousemove", "--window", window, "875", "22", "click", "1"});
    EXPECT_EQ(first.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
    EXPECT_EQ(Sql(database,
                  "SELECT json_extract(json, '$.x') || ',' || json_extract(json, '$.y') || ',' || "
                  "json_extract(json, '$.width') FROM settings WHERE section = 'state.shell';"),
              "200,150,900");

    ChildProcess& second = session.Start();
    ASSERT_TRUE(session.AwaitLine("started", 2));
    window = AwaitWindow(TestAppTitle);
    EXPECT_EQ(WindowInfo(window, "Absolute upper-left X"), 200);
    EXPECT_EQ(WindowInfo(window, "Absolute upper-left Y"), 150);
    EXPECT_EQ(WindowInfo(window, "Width"), 900);
    EXPECT_EQ(WindowInfo(window, "Height"), 600);
    PressKeys(window, "ctrl+alt+q");
    EXPECT_EQ(second.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);

    // A position on no attached screen: centred on the 1600 x 1000 screen, at the stored size.
    Sql(database,
        "UPDATE settings SET json = json_set(json, '$.x', -50000, '$.y', 90000) WHERE section = "
        "'state.shell';");
    ChildProcess& third = session.Start();
    ASSERT_TRUE(session.AwaitLine("started", 3));
    window = AwaitWindow(TestAppTitle);
    EXPECT_EQ(WindowInfo(window, "Absolute upper-left X"), (1600 - 900) / 2);
    EXPECT_EQ(WindowInfo(window, "Absolute upper-left Y"), (1000 - 600) / 2);
    PressKeys(window, "ctrl+alt+q");
    EXPECT_EQ(third.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
}

// A copy of the test product installed as an AppImage: the binary and its libraries linked into a folder of
// their own with the channel marker, and an "AppImage" that writes a marker file when it is started.
struct AppImageInstall {
    fs::path Program;
    fs::path AppImage;
    fs::path StartedMarker;
};

AppImageInstall InstallAsAppImage(const TempDir& dir) {
    AppImageInstall install;
    const fs::path folder = dir / "installed";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(BinFolder())) {
        const std::string name = entry.path().filename().string();
        if (name != "folvary_shell_test_app" && name.find(".so") == std::string::npos) continue;
        std::error_code error;
        fs::create_hard_link(entry.path(), folder / name, error);
        if (error) fs::copy_file(entry.path(), folder / name);
    }
    std::ofstream(folder / "install-channel") << "linux-appimage\n";
    install.Program = folder / "folvary_shell_test_app";
    install.AppImage = dir / "Folvary.AppImage";
    install.StartedMarker = dir / "appimage-started";
    std::ofstream(install.AppImage) << "#!/bin/sh\necho started > '" << install.StartedMarker.string()
                                    << "'\n";
    fs::permissions(install.AppImage, fs::perms::owner_all, fs::perm_options::add);
    return install;
}

TEST(DesktopProcessTest, AnInstalledCopyChecksForUpdatesOnlyWithANamedFeedAndCompletesThePendingOneAtExit) {
    if (!InsideXvfb()) return RunInsideXvfb();
    TempDir installDir;
    const AppImageInstall install = InstallAsAppImage(installDir);
    DesktopSession session(install.Program.string());
    const fs::path log = session.Root("folvary-shelltest") / "logs" / "folvary-shelltest.log";
    const fs::path pending = session.Dir() / "prepared.AppImage";
    std::ofstream(pending) << "new version";

    // A data root of its own and no feed: no service, so no check and nothing at exit.
    ChildProcess& quiet = session.Start({}, {{"APPIMAGE", install.AppImage.string()},
                                             {"VANTLE_UPDATE_FEED", ""},
                                             {"FOLVARY_TEST_PENDING", pending.string()}});
    ASSERT_TRUE(session.AwaitLine("started"));
    EXPECT_EQ(session.Count("updates off"), 1);
    PressKeys(AwaitWindow(TestAppTitle), "ctrl+alt+q");
    EXPECT_EQ(quiet.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
    EXPECT_EQ(ReadText(log).find("Update"), std::string::npos) << ReadText(log);
    EXPECT_FALSE(fs::exists(install.StartedMarker));

    // A named feed (nothing listens there): the service runs its first check once the window is open, and
    // at exit starts the prepared update.
    ChildProcess& updating = session.Start({}, {{"APPIMAGE", install.AppImage.string()},
                                                {"VANTLE_UPDATE_FEED", "http://127.0.0.1:1/feed.json"},
                                                {"FOLVARY_TEST_PENDING", pending.string()}});
    ASSERT_TRUE(session.AwaitLine("started", 2));
    EXPECT_EQ(session.Count("updates on"), 1);
    ASSERT_TRUE(WaitUntil([&] { return ReadText(log).find("Update check failed") != std::string::npos; }))
        << ReadText(log);
    PressKeys(AwaitWindow(TestAppTitle), "ctrl+alt+q");
    EXPECT_EQ(updating.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
    EXPECT_EQ(session.Count("exited"), 2);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(install.StartedMarker); }));
    EXPECT_EQ(Trim(ReadText(install.StartedMarker)), "started");
}

TEST(DesktopProcessTest, ClosingTheMainWindowWhileASecondaryWindowIsOpenEndsTheProcess) {
    if (!InsideXvfb()) return RunInsideXvfb();
    DesktopSession session("folvary_shell_test_app");
    ChildProcess& app = session.Start();
    ASSERT_TRUE(session.AwaitLine("started"));
    const std::string window = AwaitWindow(TestAppTitle);
    PressKeys(window, "ctrl+alt+w");
    ASSERT_TRUE(session.AwaitLine("secondary shown"));
    AwaitWindow("^Folvary - Secondary$");
    // The main window is asked to close as its close button asks (the secondary window stays open).
    PressKeys(window, "ctrl+alt+c");
    EXPECT_EQ(app.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0)
        << ReadText(session.Journal());
    EXPECT_EQ(session.Count("exited"), 1);
}

// The worker processes that are children of the process, by their command lines.
std::vector<std::int32_t> WorkerChildren(std::int32_t parent) {
    std::vector<std::int32_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (comm) state ppid ...": the fields after the last ')'.
        const std::string stat = ReadText(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        std::int32_t ppid = 0;
        fields >> state >> ppid;
        if (ppid != parent || state == "Z") continue;
        const std::string line = ReadText(entry.path() / "cmdline");
        const std::string suffix = std::string("\0--pdf-worker\0", 14);
        if (line.size() >= suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            children.push_back(std::stoi(name));
    }
    return children;
}

bool IsRunning(std::int32_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

TEST(DesktopProcessTest, TheProgramOpensItsFilesWithOnePrestartedWorkerAndTakesASecondStartsFile) {
    if (!InsideXvfb()) return RunInsideXvfb();
    DesktopSession session("folvary");
    const fs::path dir = fs::canonical(session.Dir().Path());
    const fs::path source = fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian";
    fs::copy_file(source / "fontconfig-user.pdf", dir / "a.pdf");
    fs::copy_file(source / "shared-mime-info-spec.pdf", dir / "b.pdf");
    const fs::path database = session.Root("pdf-vantle") / "data" / "vantle.db";
    const std::string a = (dir / "a.pdf").string();
    const std::string b = (dir / "b.pdf").string();
    auto sessionRow = [&] {
        return Sql(database, "SELECT json FROM settings WHERE section = 'state.pdf.session';");
    };

    // Started from the files' folder with a relative path.
    ChildProcess& first = session.Start({"a.pdf"});
    const std::string window = AwaitWindow(ProgramTitle);
    EXPECT_TRUE(ShowsOneWindow(ProgramTitle));
    ASSERT_TRUE(WaitUntil([&] { return sessionRow().find("a.pdf") != std::string::npos; })) << sessionRow();
    EXPECT_NE(sessionRow().find("\"path\":\"" + a + "\""), std::string::npos) << sessionRow();
    EXPECT_TRUE(WaitUntil([&] { return Sql(database, "SELECT path FROM recent_items;") == a; }));
    const std::vector<std::int32_t> workers = WorkerChildren(first.Pid());
    ASSERT_EQ(workers.size(), 1u);

    // A second start hands its file over at once and starts nothing of its own.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(session.RunToEnd({"b.pdf"}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    ASSERT_TRUE(WaitUntil([&] {
        const std::string row = sessionRow();
        return row.find("b.pdf") != std::string::npos && row.find("\"selected\":1") != std::string::npos;
    })) << sessionRow();
    EXPECT_NE(sessionRow().find("\"path\":\"" + a + "\""), std::string::npos) << sessionRow();
    EXPECT_NE(sessionRow().find("\"path\":\"" + b + "\""), std::string::npos) << sessionRow();
    EXPECT_NE(sessionRow().find("\"selected\":1"), std::string::npos) << sessionRow();
    EXPECT_TRUE(WaitUntil(
        [&] { return Sql(database, "SELECT path FROM recent_items ORDER BY path;") == a + "\n" + b; }));
    EXPECT_EQ(WorkerChildren(first.Pid()), workers);
    EXPECT_TRUE(ShowsOneWindow(ProgramTitle));

    // The window's own close button ends the program, and its worker with it.
    RunTool({"xdotool", "windowsize", "--sync", window, "900", "600"});
    RunTool({"xdotool", "mousemove", "--window", window, "875", "22", "click", "1"});
    EXPECT_EQ(first.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsRunning(workers.front()); }));
}

TEST(DesktopProcessTest, F5PresentsFullScreenWithoutATaskbarEntryAndTheReaderKeepsTheLastPageShown) {
    if (!InsideXvfb()) return RunInsideXvfb();
    // A window manager: full screen and the taskbar hint are its to honour.
    ChildProcess wm = StartWindowManager();
    DesktopSession session("folvary");
    const fs::path dir = fs::canonical(session.Dir().Path());
    fs::copy_file(fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian/fontconfig-user.pdf",
                  dir / "a.pdf");
    const fs::path database = session.Root("pdf-vantle") / "data" / "vantle.db";
    auto sessionRow = [&] {
        return Sql(database, "SELECT json FROM settings WHERE section = 'state.pdf.session';");
    };

    ChildProcess& app = session.Start({"a.pdf"});
    const std::string window = AwaitWindow(ProgramTitle);
    ASSERT_TRUE(WaitUntil([&] { return sessionRow().find("a.pdf") != std::string::npos; })) << sessionRow();
    PressKeys(window, "F5");
    std::string shown;
    ASSERT_TRUE(WaitUntil([&] {
        shown = ActiveWindow();
        return !shown.empty() && shown != window &&
               Property(shown, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    })) << Property(ActiveWindow(), "_NET_WM_STATE");
    EXPECT_NE(Property(shown, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
    EXPECT_EQ(Property(shown, "_NET_FRAME_EXTENTS"), "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0");
    EXPECT_EQ(WindowInfo(shown, "Width"), 1600);
    EXPECT_EQ(WindowInfo(shown, "Height"), 1000);
    EXPECT_EQ(WindowInfo(shown, "Absolute upper-left X"), 0);
    EXPECT_EQ(WindowInfo(shown, "Absolute upper-left Y"), 0);

    // The fixture has 15 pages; End goes to the last, Escape leaves the reader there.
    RunTool({"xdotool", "windowfocus", "--sync", shown});
    EXPECT_EQ(RunTool({"xdotool", "key", "--clearmodifiers", "Right", "End", "Escape"}).exitCode, 0);
    ASSERT_TRUE(WaitUntil([&] {
        const ToolResult info = RunTool({"xwininfo", "-id", shown});
        return info.exitCode != 0 || info.output.find("IsUnMapped") != std::string::npos;
    }));
    RunTool({"xdotool", "windowsize", "--sync", window, "900", "600"});
    RunTool({"xdotool", "mousemove", "--window", window, "875", "22", "click", "1"});
    EXPECT_EQ(app.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(GenerousWait)), 0);
    EXPECT_NE(sessionRow().find("\"page\":15"), std::string::npos) << sessionRow();
    wm.Kill();
}

// The reader window of "a.pdf" (xdotool's pattern does not take the en dash; the exact title is read whole).
constexpr const char* ReaderTitle = "^a\\.pdf .+ Folvary$";

TEST(DesktopProcessTest, AReaderWindowOpensBesideTheMainOneAndItsModifiedTabIsAskedAboutOnClosing) {
    if (!InsideXvfb()) return RunInsideXvfb();
    ChildProcess wm = StartWindowManager();
    DesktopSession session("folvary");
    const fs::path dir = fs::canonical(session.Dir().Path());
    fs::copy_file(fs::path(FOLVARY_SOURCE_DIR) / "tests/fixtures/third_party/debian/fontconfig-user.pdf",
                  dir / "a.pdf");
    const fs::path database = session.Root("pdf-vantle") / "data" / "vantle.db";
    auto sessionRow = [&] {
        return Sql(database, "SELECT json FROM settings WHERE section = 'state.pdf.session';");
    };
    ChildProcess& app = session.Start({"a.pdf"});
    std::string window = AwaitWindow(ProgramTitle);
    ASSERT_TRUE(WaitUntil([&] { return sessionRow().find("a.pdf") != std::string::npos; })) << sessionRow();
    // The clicks below aim at the ribbon of a 1200 × 800 window. A window that is still settling its own
    // geometry can undo a resize, so it is sized again until it holds; and as a loaded machine has been seen
    // to list a second window of the title for a moment, the one window left is taken again each time.
    ASSERT_TRUE(WaitUntil([&] {
        if (const std::vector<std::string> shown = Windows(ProgramTitle); shown.size() == 1)
            window = shown.front();
        RunTool({"xdotool", "windowsize", "--sync", window, "1200", "800"});
        RunTool({"xdotool", "windowmove", "--sync", window, "100", "100"});
        const std::string info = RunTool({"xwininfo", "-id", window}).output;
        return info.find("Width: 1200") != std::string::npos && info.find("Height: 800") != std::string::npos;
    })) << window
        << " of " << Windows(ProgramTitle).size() << ": " << RunTool({"xwininfo", "-id", window}).output
        << RunTool({"xwininfo", "-root", "-tree"}).output;
    RunTool({"xdotool", "windowfocus", "--sync", window});
    // The reader lays the tab out after the move.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // The View tab's New window button moves the selected tab into a reader window of its own. Clicks wait in
    // the queue on a loaded machine where keys into a menu not yet open would be lost; they are repeated
    // until the window shows (once the tab has gone, the button does nothing).
    for (int attempt = 0; attempt < 5 && Windows(ReaderTitle).empty(); ++attempt) {
        RunTool({"xdotool", "mousemove", "--window", window, "707", "61", "click", "1"});
        std::this_thread::sleep_for(std::chrono::seconds(1 + attempt));
        RunTool({"xdotool", "mousemove", "--window", window, "605", "112", "click", "1"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Windows(ReaderTitle).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string reader = AwaitWindow(ReaderTitle);
    EXPECT_EQ(Trim(RunTool({"xdotool", "getwindowname", reader}).output), "a.pdf \u2013 Folvary");
    EXPECT_EQ(WindowInfo(reader, "Absolute upper-left X") - WindowInfo(window, "Absolute upper-left X"), 48);
    EXPECT_EQ(WindowInfo(reader, "Absolute upper-left Y") - WindowInfo(window, "Absolute upper-left Y"), 48);

    // The page menu in the reader window: Select all on this page, Add text here, Add note here, Rotate left,
    // then Rotate right (Copy is off without selected text), which changes the document. The change has
    // landed once its working copy is written (and the tab swapped a moment later).
    const fs::path temp = session.Root("pdf-vantle") / "temp";
    auto changed = [&] {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(temp, error))
            if (entry.path().extension() == ".pdf") return true;
        return false;
    };
    for (int attempt = 0; attempt < 5 && !changed(); ++attempt) {
        RunTool({"xdotool", "key", "--clearmodifiers", "Escape"});
        std::this_thread::sleep_for(std::chrono::seconds(1 + attempt));
        RunTool({"xdotool", "mousemove", "--window", reader, "800", "400", "click", "3"});
        std::this_thread::sleep_for(std::chrono::seconds(1 + attempt));
        EXPECT_EQ(
            RunTool({"xdotool", "key", "--clearmodifiers", "Down", "Down", "Down", "Down", "Down", "Return"})
                .exitCode,
            0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!changed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(changed());
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // Closing the reader window asks about the changed tab; Cancel keeps the window.
    constexpr const char* Question = "^Unsaved changes$";
    auto cancelQuestion = [&] {
        const std::string question = AwaitWindow(Question);
        PressKeys(question, "Escape");
        EXPECT_TRUE(WaitUntil([&] { return Windows(Question).empty(); }));
    };
    PressKeys(reader, "alt+F4");
    cancelQuestion();
    EXPECT_EQ(Windows(ReaderTitle), std::vector<std::string>{reader});

    // Closing the main window, whose reader has no tab left, asks about the reader window's tab; Cancel
    // keeps the program running with both windows.
    PressKeys(window, "alt+F4");
    cancelQuestion();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(app.HasExited());
    EXPECT_EQ(Windows(ProgramTitle), std::vector<std::string>{window});
    EXPECT_EQ(Windows(ReaderTitle), std::vector<std::string>{reader});
    app.Kill();
    wm.Kill();
}

}  // namespace
}  // namespace vantle
