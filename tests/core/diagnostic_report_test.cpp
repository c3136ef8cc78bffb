/*
 * Builds a diagnostic zip from a prepared data folder and inspects it with outside programs, so
 * that the code under test does not confirm itself. Tool runs unzip, uname or getconf and returns
 * the output, and Lines splits that into entries or summary lines. The tests therefore need these
 * programs installed. The smaller tests check single pieces of the summary and the startup
 * timeline, whose marks are shared by the whole process.
 */
#include "core/diagnostics/diagnostic_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <sstream>
#include <stop_token>
#include <vector>

#include "common/errors.h"
#include "common/process.h"
#include "core/async.h"
#include "core/diagnostics/startup_timeline.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

ProductInfo Product() {
    ProductInfo product;
    product.Id = "pdf-vantle";
    product.DisplayName = "PDF Vantle";
    // The summary is expected to show 1.2.3, so the fourth part of -1 must not appear in it.
    product.Version = {1, 2, 3, -1};
    return product;
}

// A caller that cares about failure passes exitCode; otherwise a failed command shows only through
// its output.
std::string Tool(std::vector<std::string> arguments, int* exitCode = nullptr) {
    ProcessOptions options;
    options.arguments = std::move(arguments);
    const ProcessResult result = RunProcess(options);
    if (exitCode) *exitCode = result.exitCode;
    return result.standardOutput;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline keeps empty lines but adds none after a final newline: "a\n\nb\n" gives "a", "" and
    // "b". The check of the blank summary line relies on this.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DiagnosticReportTest, ZipHoldsSummaryAndRedactedFilesWithinTheLimits) {
    TempDir dir;
    const AppPaths paths("pdf-vantle", (dir / "data").string());
    // Sixty logs are ten more than the report takes.
    for (int i = 0; i < 60; ++i)
        WriteFile(paths.Logs() / ("log" + std::to_string(i) + ".log"),
                  "line " + std::to_string(i) + " token=abc\n");
    fs::create_directories(paths.Logs() / "sub");  // folders are not files
    // The three leading bytes are the UTF-8 byte order mark, which must be gone from the archived
    // text.
    WriteFile(paths.Root() / "crashes" / "crash-a.txt",
              "\xEF\xBB\xBFSource: AppDomain\nuser bob@example.org");
    // This is "hi" in little-endian UTF-16: two bytes of byte order mark and two for each letter.
    // The length of 6 must be given because the text holds zero bytes, at the first of which a
    // plain C string would end.
    WriteFile(paths.Root() / "crashes" / "crash-b.txt", std::string("\xFF\xFEh\0i\0", 6));
    // A file that lists fine but fails when read: the report goes on without it.
    fs::create_symlink("/proc/self/mem", paths.Root() / "crashes" / "crash-unreadable.txt");

    const fs::path zip = dir / "report.zip";
    WriteFile(zip, "an old file is replaced");
    DiagnosticReport::Create(paths, zip, Product());

    int exitCode = -1;
    // The -t option makes unzip test every entry against its checksum, and 0 means that no error
    // was found.
    Tool({"unzip", "-t", zip.string()}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    const auto names = Lines(Tool({"unzip", "-Z1", zip.string()}));
    // One summary, fifty logs and two crash files make 53 entries. The subfolder, the unreadable
    // file and the ten surplus logs add none.
    ASSERT_EQ(names.size(), 1u + 50u + 2u);
    EXPECT_EQ(names[0], "system.txt");
    // Which fifty of the sixty logs are taken is left open, so the pattern accepts any number.
    for (int i = 1; i <= 50; ++i) EXPECT_THAT(names[i], MatchesRegex("logs/log[0-9]+\\.log"));
    // In the folder's listing order, which need not be sorted.
    EXPECT_THAT(std::vector<std::string>(names.begin() + 51, names.end()),
                ::testing::UnorderedElementsAre("crashes/crash-a.txt", "crashes/crash-b.txt"));

    EXPECT_THAT(Tool({"unzip", "-p", zip.string(), names[1]}),
                MatchesRegex("line [0-9]+ token=\\[REDACTED\\]\n"));
    EXPECT_EQ(Tool({"unzip", "-p", zip.string(), "crashes/crash-a.txt"}), "Source: AppDomain\nuser [EMAIL]");
    EXPECT_EQ(Tool({"unzip", "-p", zip.string(), "crashes/crash-b.txt"}), "hi");
    // "Defl:N" is how unzip marks an entry compressed with normal deflate, as opposed to one that
    // is merely stored.
    EXPECT_THAT(Tool({"unzip", "-v", zip.string()}), ::testing::HasSubstr("Defl:N"));

    const auto summary = Lines(Tool({"unzip", "-p", zip.string(), "system.txt"}));
    // The fixed part fills indexes 0 to 9, and at least one component must follow. Stopping here
    // also keeps the indexes below within the list.
    ASSERT_GE(summary.size(), 11u);
    EXPECT_EQ(summary[0], "Product: PDF Vantle (pdf-vantle) 1.2.3");
    EXPECT_THAT(summary[1], MatchesRegex("Generated \\(UTC\\): [0-9-]{10}T[0-9:]{8}\\.[0-9]{7}\\+00:00"));
    // The system as uname and getconf see it; a native build runs on the machine's own architecture.
    const auto line = [](std::vector<std::string> arguments) {
        std::string text = Tool(std::move(arguments));
        // The commands end their output with a newline, which would break the expected one-line
        // text.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    };
    // The expected name comes from the same mapping that the report uses, so this compares only
    // the machine; the mapping has its own test below.
    const std::string machine = DiagnosticReport::ArchitectureName(line({"uname", "-m"}));
    EXPECT_EQ(summary[2], "OS: " + line({"uname", "-s"}) + " " + line({"uname", "-r"}) + " " +
                              line({"uname", "-v"}) + " (" + machine + ")");
    EXPECT_EQ(summary[3], "Process architecture: " + machine);
    EXPECT_THAT(summary[4], MatchesRegex("Runtime: Qt 6\\..*"));
    EXPECT_EQ(summary[5], "Processors: " + line({"getconf", "_NPROCESSORS_ONLN"}));
    EXPECT_THAT(summary[6], ::testing::StartsWith("UI culture: "));
    EXPECT_THAT(summary[7], MatchesRegex("Working set \\(MB\\): [1-9][0-9]*"));
    EXPECT_EQ(summary[8], "");
    EXPECT_EQ(summary[9], "Loaded assemblies:");
    // Everything after the heading at index 9 belongs to the component list, so the sort check
    // runs to the very end of the summary.
    const std::vector<std::string> components(summary.begin() + 10, summary.end());
    EXPECT_TRUE(std::is_sorted(components.begin(), components.end()));
    EXPECT_THAT(components, ::testing::Contains(MatchesRegex("  libzip\\.so\\.4 4\\..*")));
}

TEST(DiagnosticReportTest, MissingFoldersContributeNothingAndCancellationStops) {
    TempDir dir;
    const AppPaths paths("pdf-vantle", (dir / "data").string());
    const fs::path zip = dir / "report.zip";
    WaitFor(DiagnosticReport::CreateAsync(paths, zip, Product()));
    // The data folders were never created here, and the report still succeeds with the summary
    // alone.
    EXPECT_EQ(Lines(Tool({"unzip", "-Z1", zip.string()})), std::vector<std::string>{"system.txt"});

    WriteFile(paths.Logs() / "a.log", "x");
    std::stop_source stop;
    // The stop is requested before the call, so Create has to look at the token and not merely
    // pass it on.
    stop.request_stop();
    EXPECT_THROW(DiagnosticReport::Create(paths, dir / "cancelled.zip", Product(), stop.get_token()),
                 OperationCanceledException);
    // The folder for the zip must already exist, and the failure reaches the caller through
    // WaitFor.
    EXPECT_THROW(WaitFor(DiagnosticReport::CreateAsync(paths, dir / "no-such-folder" / "r.zip", Product())),
                 IOException);
}

TEST(DiagnosticReportTest, SummaryPieces) {
    // The size is divided by 1048576 and rounded down: one byte less than that gives 0, and three
    // times that plus 5 bytes gives 3.
    EXPECT_EQ(DiagnosticReport::WorkingSetLine(1'048'575), "Working set (MB): 0\n");
    EXPECT_EQ(DiagnosticReport::WorkingSetLine(3 * 1'048'576 + 5), "Working set (MB): 3\n");
    const std::pair<const char*, const char*> machines[] = {
        {"x86_64", "X64"}, {"aarch64", "Arm64"}, {"armv7l", "Arm"}, {"i686", "X86"}};
    for (auto [machine, name] : machines) EXPECT_EQ(DiagnosticReport::ArchitectureName(machine), name);
}

TEST(StartupTimelineTest, MarksInOrderAndDescribesRoundedMilliseconds) {
    EXPECT_EQ(StartupTimeline::Describe({}), "");
    // The values sit around the rounding point: 12.4 becomes 12, 12.5 goes up to 13 and 1500.49
    // stays at 1500. Cutting off the fraction, or rounding halves to the even number, would give
    // 12 for the second.
    const std::vector<StartupTimeline::Entry> marks = {
        {"main", 12.4}, {"framework", 12.5}, {"first frame", 1500.49}};
    EXPECT_EQ(StartupTimeline::Describe(marks), "main 12 ms, framework 13 ms, first frame 1500 ms");

    StartupTimeline::Mark("strings");
    StartupTimeline::Mark("services");
    const auto snapshot = StartupTimeline::Snapshot();
    // Marks made earlier in the same process may come first, so only the last two entries are
    // checked, and the pattern at the end allows for any text before them.
    ASSERT_GE(snapshot.size(), 2u);
    const auto& a = snapshot[snapshot.size() - 2];
    const auto& b = snapshot.back();
    EXPECT_EQ(a.first, "strings");
    EXPECT_EQ(b.first, "services");
    EXPECT_GT(a.second, 0.0);
    EXPECT_GE(b.second, a.second);
    // The time since the process started is read after both marks and so should not be smaller;
    // the extra millisecond is slack for the comparison.
    EXPECT_LT(b.second, StartupTimeline::SinceProcessStart().count() + 1);
    EXPECT_THAT(StartupTimeline::Describe(), MatchesRegex(".*strings [0-9]+ ms, services [0-9]+ ms"));
}

}  // namespace
}  // namespace vantle
