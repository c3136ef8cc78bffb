/*
 * Crashes a helper program on purpose and checks what it leaves in its data folder: a session
 * marker after an aborted run, and a text record with private details masked. The crash has to
 * happen in a separate process because it would otherwise end the tests. RunChild gives the helper
 * a root folder, a mode and its own HOME, and the tests then read its output, its signal and its
 * files. Runs that share a root affect each other, so their order matters. The last test drives
 * CrashMonitor directly, without a crash.
 */
#include "core/diagnostics/crash_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <vector>

#include "common/errors.h"
#include "common/process.h"
#include "common/time_text.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;
using testing::ReadFile;
using ::testing::StartsWith;
using testing::TempDir;

// The helper is expected beside the test program, and the link in /proc finds that folder whatever
// the working folder is.
fs::path ChildProgram() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "folvary_crash_child";
}

ProcessResult RunChild(const fs::path& root, const std::string& mode, const fs::path& home) {
    ProcessOptions options;
    options.arguments = {ChildProgram().string(), root.string(), mode};
    // With a HOME of its own the child has a known home path, which must not appear in the record.
    options.environmentChanges = {{"HOME", home.string()}};
    // The limit ends a child that hangs, so that it cannot hold up the whole test run.
    options.timeout = std::chrono::seconds(30);
    return RunProcess(options);
}

std::vector<fs::path> CrashFiles(const fs::path& root) {
    std::vector<fs::path> files;
    // The folder may be absent when nothing was recorded, and directory_iterator would throw on a
    // missing one.
    if (fs::exists(root / "crashes"))
        for (const auto& entry : fs::directory_iterator(root / "crashes")) files.push_back(entry.path());
    return files;
}

TEST(CrashMonitorTest, AChildKilledByAnUnhandledExceptionLeavesARedactedRecord) {
    struct Case {
        const char* mode;
        bool aborts;
        const char* source;  // nullptr: no record
        const char* exceptionType;
    };
    // Abort and record are independent of each other: a thrown int aborts without leaving a
    // record, while the unobserved failure is recorded though the run ends normally.
    const Case cases[] = {
        {"throw", true, "AppDomain", "vantle::IOException"},
        {"throw-in-thread", true, "AppDomain", "vantle::IOException"},
        {"throw-int", true, nullptr, nullptr},
        {"unobserved", false, "UnobservedTask", "std::runtime_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        const fs::path home = dir / "home-anna";
        const auto before = std::chrono::system_clock::now();
        const ProcessResult result = RunChild(dir / "root", c.mode, home);
        EXPECT_EQ(result.standardOutput, "previous=0\n");
        EXPECT_EQ(result.termSignal, c.aborts ? SIGABRT : 0) << result.standardError;
        // An aborted run leaves its session marker behind.
        EXPECT_EQ(fs::exists(dir / "root" / "session.marker"), c.aborts);

        const auto files = CrashFiles(dir / "root");
        if (c.source == nullptr) {
            EXPECT_TRUE(files.empty());
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        const std::string name = files[0].filename().string();
        EXPECT_THAT(name, MatchesRegex("crash-[0-9]{8}-[0-9]{6}-[0-9a-f]{32}\\.txt"));
        // The name carries the UTC time of recording.
        const auto stamp =
            ParseRoundTrip(name.substr(6, 4) + "-" + name.substr(10, 2) + "-" + name.substr(12, 2) + "T" +
                           name.substr(15, 2) + ":" + name.substr(17, 2) + ":" + name.substr(19, 2) + "Z");
        // The name holds whole seconds, so the stamp can lie up to a second before the start taken
        // above. The absolute difference allows for that.
        EXPECT_LE(std::chrono::abs(stamp - std::chrono::time_point_cast<Ticks>(before)),
                  std::chrono::seconds(60));

        const std::string content = ReadFile(files[0]);
        EXPECT_THAT(content, StartsWith(std::string("Source: ") + c.source + "\n" + c.exceptionType + ": "));
        EXPECT_EQ(content.find("hunter2"), std::string::npos) << content;
        EXPECT_EQ(content.find("anna@example.com"), std::string::npos) << content;
        EXPECT_EQ(content.find(home.string()), std::string::npos) << content;
        // This matches "throw" and "throw-in-thread"; "throw-int" has no record and has already
        // left the loop.
        if (std::string(c.mode).starts_with("throw")) {
            EXPECT_THAT(content, ::testing::EndsWith("password=[REDACTED] for [EMAIL], file ~/secret.pdf"));
        }
    }
}

TEST(CrashMonitorTest, TheNextStartReportsThePreviousCrashExactlyOnce) {
    TempDir dir;
    const fs::path root = dir / "root";
    // Four runs share one root. The second aborts, the third reports it with previous=1 and ends
    // normally, and so the fourth is back at 0.
    EXPECT_EQ(RunChild(root, "clean", dir / "home").standardOutput, "previous=0\n");
    EXPECT_EQ(RunChild(root, "throw", dir / "home").termSignal, SIGABRT);
    EXPECT_EQ(RunChild(root, "clean", dir / "home").standardOutput, "previous=1\n");
    EXPECT_EQ(RunChild(root, "clean", dir / "home").standardOutput, "previous=0\n");
    EXPECT_FALSE(fs::exists(root / "session.marker"));
}

TEST(CrashMonitorTest, MarkerHoldsTheSessionStartAndRecordIgnoresNull) {
    TempDir dir;
    CrashMonitor monitor(dir / "root", Logger());
    EXPECT_FALSE(fs::exists(dir / "root"));  // construction touches nothing
    EXPECT_FALSE(monitor.PreviousSessionCrashed());
    monitor.BeginSession();
    const std::string marker = ReadFile(dir / "root" / "session.marker");
    // Seven fraction digits give the time in steps of 100 nanoseconds, and the offset is written
    // out as +00:00 instead of Z.
    EXPECT_THAT(marker,
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{7}\\+00:00"));
    monitor.Record(nullptr, "AppDomain");
    EXPECT_TRUE(CrashFiles(dir / "root").empty());
    monitor.EndSession();
    monitor.EndSession();  // a missing marker is no failure
    EXPECT_FALSE(fs::exists(dir / "root" / "session.marker"));
    EXPECT_EQ(monitor.CrashFolder(), dir / "root" / "crashes");

    // An empty root is refused at construction, before any session begins.
    EXPECT_THROW(CrashMonitor(fs::path(), Logger()), ArgumentNullException);
}

}  // namespace
}  // namespace vantle
