#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/unique_fd.h"
#include "core/diagnostics/rolling_file_logger_provider.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs a block with a fixed local time zone.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", old_.c_str(), 1);
        }
        tzset();
    }

private:
    std::string old_;
};

system_clock::time_point Utc(int year, unsigned month, unsigned day, int h, int m, int s, int ms) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + hours{h} + minutes{m} + seconds{s} +
           milliseconds{ms};
}

TEST(RollingLogTest, EntriesHaveTheLineFormatByteForByte) {
    const system_clock::time_point time = Utc(2024, 3, 5, 7, 8, 9, 45);
    {
        ScopedTimeZone zone("XST-05:30");  // POSIX zones count west-positive: this is UTC+05:30
        EXPECT_EQ(RollingFileLoggerProvider::BuildEntry(time, LogLevel::Information, "vantle::JobQueue",
                                                        "Job 7 started", ""),
                  "2024-03-05 12:38:09.045 +05:30 [INF] vantle::JobQueue: Job 7 started");
    }
    {
        ScopedTimeZone zone("YST+03");
        EXPECT_EQ(
            RollingFileLoggerProvider::BuildEntry(time, LogLevel::Critical, "Startup", "Failed",
                                                  "std::runtime_error: boom\n ---> inner"),
            "2024-03-05 04:08:09.045 -03:00 [CRT] Startup: Failed\nstd::runtime_error: boom\n ---> inner");
        EXPECT_EQ(RollingFileLoggerProvider::FormatTimestamp(Utc(1999, 12, 31, 2, 59, 59, 999)),
                  "1999-12-30 23:59:59.999 -03:00");
    }
}

TEST(RollingLogTest, WritesRedactedEntriesFromTheMinimumLevelUp) {
    TempDir dir;
    RollingFileLoggerProvider provider({.Directory = dir / "logs" / "deep", .FilePrefix = "pdf-vantle"});
    EXPECT_EQ(provider.CurrentFilePath(), dir / "logs" / "deep" / "pdf-vantle.log");
    EXPECT_FALSE(fs::exists(provider.CurrentFilePath()));  // nothing is opened before the first entry

    LoggerFactory factory;
    factory.AddProvider(std::shared_ptr<ILoggerProvider>(&provider, [](ILoggerProvider*) {}));
    Logger logger = factory.CreateTypedLogger("vantle::Sync");
    EXPECT_EQ(provider.CreateLogger("vantle::Sync"), provider.CreateLogger("vantle::Sync"));

    logger.LogInformation("Signed in as {User} with password={Password}", "anna@example.com", "hunter2");
    logger.LogDebug("not written");
    logger.LogTrace("not written");
    logger.LogError(IOException("Authorization: Basic abc"), "Upload to {Url} failed", "https://u:p@host/x");
    provider.CreateLogger("Raw")->Log(static_cast<LogLevel>(42), LogState{"odd level", {}}, "");
    provider.Dispose();

    const auto lines = Lines(ReadFile(provider.CurrentFilePath()));
    const std::string stamp =
        R"(^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} [+-][0-9]{2}:[0-9]{2} )";
    ASSERT_EQ(lines.size(), 4u) << ReadFile(provider.CurrentFilePath());
    EXPECT_THAT(lines[0],
                ::testing::MatchesRegex(
                    stamp + R"(\[INF\] vantle::Sync: Signed in as \[EMAIL\] with password=\[REDACTED\]$)"));
    EXPECT_THAT(lines[1],
                ::testing::MatchesRegex(
                    stamp + R"(\[ERR\] vantle::Sync: Upload to https://\[REDACTED\]@host/x failed$)"));
    EXPECT_EQ(lines[2], "vantle::IOException: Authorization: [REDACTED]");
    EXPECT_THAT(lines[3], ::testing::MatchesRegex(stamp + R"(\[---\] Raw: odd level$)"));

    provider.SetMinimumLevel(LogLevel::Trace);
    EXPECT_TRUE(provider.CreateLogger("x")->IsEnabled(LogLevel::Trace));
    EXPECT_FALSE(provider.CreateLogger("x")->IsEnabled(LogLevel::None));
}

TEST(RollingLogTest, AStalledWriterKeepsTheNewestEntriesAndDisposeIsBounded) {
    TempDir dir;
    RollingFileLoggerProvider provider({.Directory = dir.Path()});
    // A named pipe without a reader blocks the writer in open(): the disk "hangs".
    ASSERT_EQ(::mkfifo(provider.CurrentFilePath().c_str(), 0600), 0);
    auto logger = provider.CreateLogger("Cat");
    // The writer cannot write a line until the test opens the pipe below, so this loop and Dispose end only
    // because callers never wait for the writer and Dispose gives up after its time.
    for (int i = 1; i <= 10'001; ++i) {
        const std::string text = "entry " + std::to_string(i);
        logger->Log(LogLevel::Warning, LogState{text, {}}, "");
    }

    const auto disposing = std::chrono::steady_clock::now();
    provider.Dispose();
    EXPECT_GE(std::chrono::steady_clock::now() - disposing,
              RollingFileLoggerProvider::DisposeTimeout - std::chrono::milliseconds(100))
        << "Dispose waits for the writer that long";
    logger->Log(LogLevel::Warning, LogState{"after dispose", {}}, "");  // refused silently

    // The writer goes on once the pipe has a reader, and writes what was queued.
    const UniqueFd fd(::open(provider.CurrentFilePath().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd.Get(), buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 10'000u);
    EXPECT_THAT(lines.front(), ::testing::EndsWith("[WRN] Cat: entry 2"));
    EXPECT_THAT(lines.back(), ::testing::EndsWith("[WRN] Cat: entry 10001"));
}

TEST(RollingLogTest, FilesRollAtTheLimitAndOnlyTheRetainedOnesStay) {
    TempDir dir;
    RollingFileLoggerProvider provider({.Directory = dir.Path(), .MaxFileBytes = 300, .RetainedFiles = 2});
    auto logger = provider.CreateLogger("C");
    for (int i = 0; i < 40; ++i) {
        const std::string text = "message number " + std::to_string(100 + i);
        logger->Log(LogLevel::Information, LogState{text, {}}, "");
    }
    provider.Dispose();

    EXPECT_TRUE(fs::exists(dir / "vantle.1.log"));
    EXPECT_TRUE(fs::exists(dir / "vantle.2.log"));
    EXPECT_FALSE(fs::exists(dir / "vantle.3.log"));
    const std::size_t entryLength = Lines(ReadFile(dir / "vantle.1.log")).front().size() + 1;
    for (const char* name : {"vantle.1.log", "vantle.2.log"}) {
        const auto size = fs::file_size(dir / name);
        EXPECT_GE(size, 300u) << name;
        EXPECT_LT(size, 300u + entryLength) << name;  // over the limit by at most one entry
    }
    // Oldest to newest, the kept files hold consecutive entries ending with the last one.
    std::vector<std::string> all;
    for (const char* name : {"vantle.2.log", "vantle.1.log", "vantle.log"})
        for (auto& line : Lines(ReadFile(dir / name))) all.push_back(line.substr(line.find("message")));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "message number 139");
    const int first = std::stoi(all.front().substr(15));
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], "message number " + std::to_string(first + i));
}

TEST(RollingLogTest, RotationShiftsRolledFilesAndDropsTheOldest) {
    struct Case {
        int retained;
        std::vector<std::string> expectedRolled;  // contents of rolled files 1, 2, ...
    };
    const Case cases[] = {
        {10,
         {std::string(100, 'c'), "rolled 1", "rolled 2", "rolled 3", "rolled 4", "rolled 5", "rolled 6",
          "rolled 7", "rolled 8", "rolled 9"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "vantle.log", std::string(100, 'c'));  // exactly at the limit
        for (int n = 1; n <= 10; ++n)
            WriteFile(dir / ("vantle." + std::to_string(n) + ".log"), "rolled " + std::to_string(n));
        WriteFile(dir / "vantle.11.log", "stray");
        {
            RollingFileLoggerProvider provider(
                {.Directory = dir.Path(), .MaxFileBytes = 100, .RetainedFiles = c.retained});
            provider.CreateLogger("C")->Log(LogLevel::Error, LogState{"fresh", {}}, "");
        }
        EXPECT_THAT(ReadFile(dir / "vantle.log"), ::testing::EndsWith("[ERR] C: fresh\n"));
        for (std::size_t n = 1; n <= c.expectedRolled.size(); ++n)
            EXPECT_EQ(ReadFile(dir / ("vantle." + std::to_string(n) + ".log")), c.expectedRolled[n - 1])
                << "retained " << c.retained << ", file " << n;
        EXPECT_FALSE(fs::exists(dir / ("vantle." + std::to_string(c.retained + 1) + ".log"))) << c.retained;
    }
}

TEST(RollingLogTest, AnUnwritableFolderNeitherBlocksNorFailsTheCaller) {
    TempDir dir;
    RollingFileLoggerProvider provider({.Directory = dir / "logs"});
    fs::remove(dir / "logs");
    WriteFile(dir / "logs", "a file where the folder was");
    auto logger = provider.CreateLogger("C");
    for (int i = 0; i < 1000; ++i) logger->Log(LogLevel::Critical, LogState{"lost {N}", {}}, "");
    const auto disposing = std::chrono::steady_clock::now();
    provider.Dispose();
    EXPECT_LT(std::chrono::steady_clock::now() - disposing, std::chrono::seconds(2));
    EXPECT_EQ(ReadFile(dir / "logs"), "a file where the folder was");

    EXPECT_THROW(RollingFileLoggerProvider({.Directory = dir / "logs" / "below-a-file"}), IOException);
}

}  // namespace
}  // namespace vantle
