// The folder watcher on real inotify, with its periods shortened: which files it reports, when, and that it
// leaves nothing running once disposed.
#include "app/batch/folder_watcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

constexpr auto Check = 150ms;
constexpr auto MinScan = 600ms;

// What the callback saw: each path with the number of reports and the file's size at its first report.
struct Reports {
    std::mutex lock;
    std::map<std::string, int> counts;
    std::map<std::string, std::uintmax_t> sizes;

    FolderWatcher::FoundCallback Callback() {
        return [this](const std::string& path) {
            std::error_code error;
            const auto size = fs::file_size(path, error);
            std::lock_guard guard(lock);
            if (counts[path]++ == 0) sizes[path] = size;
        };
    }
    std::map<std::string, int> Counts() {
        std::lock_guard guard(lock);
        return counts;
    }
    int Count(const fs::path& path) {
        std::lock_guard guard(lock);
        const auto found = counts.find(path.string());
        return found == counts.end() ? 0 : found->second;
    }
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

int CountEntries(const char* folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(FolderWatcher, ReportsFilesPresentAtStartOnceUnlessTheyAreToBeSkipped) {
    TempDir dir;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) WriteFile(dir / name, "%PDF-1.4 existing");
    Reports reports;
    {
        FolderWatcher watcher(dir.Path().string(), 0ms, reports.Callback(), true, Check, MinScan);
        ASSERT_TRUE(WaitUntil([&] { return reports.Counts().size() == 3; }));
        std::this_thread::sleep_for(MinScan * 2);  // more scans and checks come and go
    }
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) EXPECT_EQ(reports.Count(dir / name), 1) << name;

    Reports skipped;
    FolderWatcher watcher(dir.Path().string(), 0ms, skipped.Callback(), false, Check, MinScan);
    WriteFile(dir / "new.pdf", "%PDF-1.4 new");
    ASSERT_TRUE(WaitUntil([&] { return skipped.Count(dir / "new.pdf") == 1; }));
    std::this_thread::sleep_for(MinScan * 2);
    EXPECT_EQ(skipped.Counts().size(), 1u);
}

TEST(FolderWatcher, AFileStillOpenForWritingIsReportedOnlyOnceClosedAtFullSize) {
    TempDir dir;
    Reports reports;
    FolderWatcher watcher(dir.Path().string(), 0ms, reports.Callback(), true, Check, MinScan);
    const fs::path file = dir / "slow.pdf";
    // A child process writes in three chunks and pauses longer than two check periods each time, keeping the
    // file open throughout: its size holds still with no event while a writer still has it.
    const std::string script =
        "import sys, time\n"
        "with open(sys.argv[1], 'wb') as f:\n"
        "    for i in range(3):\n"
        "        f.write(b'x' * 4096); f.flush(); time.sleep(0.6)\n";
    const auto result = vantle::testing::RunTool({"python3", "-c", script, file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(WaitUntil([&] { return reports.Count(file) == 1; }));
    EXPECT_EQ(reports.sizes[file.string()], 3u * 4096u);
    std::this_thread::sleep_for(MinScan * 2);
    EXPECT_EQ(reports.Count(file), 1);
}

TEST(FolderWatcher, ReportsOnlyCompletePdfsOfTheFolderItself) {
    TempDir dir;
    Reports reports;
    FolderWatcher watcher(dir.Path().string(), 0ms, reports.Callback(), true, Check, MinScan);
    // A pipe with a PDF name is never opened for reading in a way that blocks the watcher.
    ASSERT_EQ(mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
    WriteFile(dir / ".x.partial", "%PDF");
    WriteFile(dir / ".hidden.pdf", "%PDF");
    WriteFile(dir / "~lock.pdf", "%PDF");
    WriteFile(dir / "empty.pdf", "");
    WriteFile(dir / "UPPER.PDF", "%PDF");
    WriteFile(dir / "sub" / "inner.pdf", "%PDF");
    // Names that differ only in case are two files on Linux, and both are reported.
    WriteFile(dir / "a.pdf", "%PDF lower");
    WriteFile(dir / "A.pdf", "%PDF upper");
    WriteFile(dir / "b.tmp", "%PDF renamed");
    fs::rename(dir / "b.tmp", dir / "b.pdf");
    ASSERT_TRUE(WaitUntil([&] { return reports.Counts().size() >= 3; }));
    std::this_thread::sleep_for(MinScan * 2);
    const std::map<std::string, int> expected = {
        {(dir / "a.pdf").string(), 1}, {(dir / "A.pdf").string(), 1}, {(dir / "b.pdf").string(), 1}};
    EXPECT_EQ(reports.Counts(), expected);
    // A file that stops being empty is reported then.
    WriteFile(dir / "empty.pdf", "%PDF now");
    EXPECT_TRUE(WaitUntil([&] { return reports.Count(dir / "empty.pdf") == 1; }));
}

TEST(FolderWatcher, DisposeLeavesNoCallbackThreadOrDescriptor) {
    TempDir dir;
    Reports reports;
    const int threadsBefore = CountEntries("/proc/self/task");
    const int descriptorsBefore = CountEntries("/proc/self/fd");
    auto watcher =
        std::make_unique<FolderWatcher>(dir.Path().string(), 0ms, reports.Callback(), true, Check, MinScan);
    WriteFile(dir / "first.pdf", "%PDF");
    ASSERT_TRUE(WaitUntil([&] { return reports.Count(dir / "first.pdf") == 1; }));
    watcher->Dispose();
    EXPECT_EQ(CountEntries("/proc/self/task"), threadsBefore);
    EXPECT_EQ(CountEntries("/proc/self/fd"), descriptorsBefore);
    WriteFile(dir / "late.pdf", "%PDF");
    std::this_thread::sleep_for(MinScan * 2);
    EXPECT_EQ(reports.Count(dir / "late.pdf"), 0);
    watcher.reset();  // a second disposal does nothing

    EXPECT_THROW(FolderWatcher((dir / "missing").string(), 0ms, reports.Callback(), true), ArgumentException);
}

TEST(FolderWatcher, CanReadOnlyRegularFilesNoOneWrites) {
    TempDir dir;
    WriteFile(dir / "done.pdf", "%PDF");
    EXPECT_TRUE(FolderWatcher::CanRead((dir / "done.pdf").string()));
    EXPECT_FALSE(FolderWatcher::CanRead((dir / "missing.pdf").string()));
    EXPECT_FALSE(FolderWatcher::CanRead(dir.Path().string()));
    ASSERT_EQ(mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
    EXPECT_FALSE(FolderWatcher::CanRead((dir / "pipe.pdf").string()));
    {
        FILE* writer = fopen((dir / "done.pdf").c_str(), "ab");
        ASSERT_NE(writer, nullptr);
        EXPECT_FALSE(FolderWatcher::CanRead((dir / "done.pdf").string()));
        fclose(writer);
    }
    EXPECT_TRUE(FolderWatcher::CanRead((dir / "done.pdf").string()));
}

}  // namespace
}  // namespace vantle::pdfvantle
