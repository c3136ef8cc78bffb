/*
 * Tests the folder scanner, the file hasher and the free-space query on real temporary folders.
 * Scan hands the files it finds to a callback, and a helper gathers them into sorted relative
 * names to compare. The hasher is checked for its digest and for its progress reports, through a
 * stream, a path and an asynchronous call.
 */
#include "core/filesystem/file_scanner.h"

#include <gtest/gtest.h>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/process.h"
#include "core/async.h"
#include "core/filesystem/file_hasher.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ScanNames(const std::vector<fs::path>& inputs, const ScanOptions& options,
                                   const fs::path& base) {
    std::vector<std::string> names;
    FileScanner::Scan(inputs, options, [&](const ScannedFile& f) {
        names.push_back(f.Path.lexically_relative(base).string());
    });
    // Directory order is unspecified, so sorting makes the expected lists stable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileScanner, FiltersWorkFilesHiddenEntriesLinksAndDuplicates) {
    testing::TempDir dir;
    for (const char* name : {"x.pdf", "x.pdf.partial", "X.PDF", "notes.txt", ".hidden.pdf", "sub/deep.pdf",
                             ".secret/in-hidden.pdf", "elsewhere/linked.pdf"})
        testing::WriteFile(dir / "in" / name, "x");
    // The folder is moved out of "in", which leaves linked.pdf reachable only through the link
    // created next.
    fs::rename(dir / "in/elsewhere", dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "in/link");

    ScanOptions pdfs;
    pdfs.Extensions = {".pdf"};
    // The second input names a file already found under the first, and it is reported once.
    // Extensions match regardless of case, so X.PDF is included.
    EXPECT_EQ(ScanNames({dir / "in", dir / "in/x.pdf"}, pdfs, dir / "in"),
              (std::vector<std::string>{"X.PDF", "sub/deep.pdf", "x.pdf"}));

    ScanOptions everything{.Recursive = false, .FollowReparsePoints = true, .IncludeHidden = true};
    // Even without an extension filter x.pdf.partial is left out, and the missing input adds
    // nothing and raises no error.
    EXPECT_EQ(ScanNames({dir / "in", dir / "missing"}, everything, dir / "in"),
              (std::vector<std::string>{".hidden.pdf", "X.PDF", "notes.txt", "x.pdf"}));
    everything.Recursive = true;
    // Seven are the four names above plus sub/deep.pdf, .secret/in-hidden.pdf and linked.pdf
    // behind the link.
    EXPECT_EQ(ScanNames({dir / "in"}, everything, dir / "in").size(), 7u);

    std::stop_source stop;
    // Stopping is requested before the scan starts, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(FileScanner::Scan(
                     {dir / "in"}, {}, [](const ScannedFile&) {}, stop.get_token()),
                 OperationCanceledException);
}

TEST(FileHasher, Sha256WithProgress) {
    std::vector<double> reports;
    MemoryInputStream empty("");
    EXPECT_EQ(FileHasher::Sha256(empty, [&](double f) { reports.push_back(f); }),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Empty input still reports completion once, with no division by its zero length.
    EXPECT_EQ(reports, std::vector<double>{1.0});

    testing::TempDir dir;
    // 150000 bytes are read as 65536 + 65536 + 18928.
    testing::WriteFile(dir / "big", std::string(150000, 'a'));
    reports.clear();
    std::string hash = FileHasher::Sha256(dir / "big", [&](double f) { reports.push_back(f); });
    ASSERT_EQ(reports.size(), 4u);  // three blocks, then the final 1
    EXPECT_NEAR(reports[0], 65536.0 / 150000, 1e-9);
    EXPECT_EQ(reports.back(), 1.0);
    auto check = RunProcess({.arguments = {"sha256sum", (dir / "big").string()}});
    EXPECT_EQ(hash, check.standardOutput.substr(0, 64));
    EXPECT_EQ(WaitFor(FileHasher::Sha256Async(dir / "big")), hash);
}

TEST(DiskSpace, NearestExistingFolderDecides) {
    testing::TempDir dir;
    // Neither "not" nor the folders below it exist, so the query has to climb to the temporary
    // folder.
    auto free = DiskSpace::GetAvailableBytes(dir / "not/yet/there.pdf");
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    EXPECT_TRUE(DiskSpace::HasRoomFor(dir.Path(), 1, 0));
    // The third argument of 2^62 settles the answer. Asking for just the bytes that were free a
    // moment ago could go either way, as free space changes.
    EXPECT_FALSE(DiskSpace::HasRoomFor(dir.Path(), *free, 1ull << 62));
}

}  // namespace
}  // namespace vantle
