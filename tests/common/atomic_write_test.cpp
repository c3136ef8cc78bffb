#include "common/atomic_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "common/errors.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicWrite, WorkFileIsHiddenUniqueAndBesideTheTarget) {
    const fs::path target = "/some/folder/out.png";
    const fs::path a = AtomicWorkPathFor(target), b = AtomicWorkPathFor(target);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), target.parent_path());
    const std::string name = a.filename().string();
    EXPECT_TRUE(name.starts_with("."));
    EXPECT_TRUE(name.ends_with(".partial"));
    // Its length does not follow the target's, so any name the folder takes has room for its work file.
    EXPECT_EQ(AtomicWorkPathFor("/some/folder/" + std::string(255, 'x')).filename().string().size(),
              name.size());
}

// Names up to the file system's limit of 255 bytes: plain ones, and 85 CJK characters (three bytes each).
TEST(AtomicWrite, TargetsWithTheLongestNamesAreWritten) {
    testing::TempDir dir;
    std::string cjk;
    for (int i = 0; i < 85; ++i) cjk += "\u6587";
    for (const std::string& name : {std::string(214, 'a'), std::string(255, 'b'), cjk}) {
        const fs::path target = dir / name;
        WriteFileAtomically(target, [](OutputStream& stream) { stream.Write("long"); });
        EXPECT_EQ(testing::ReadFile(target), "long") << name.size();
        // The non-replacing move refuses the name that is now taken, and only for that reason.
        EXPECT_THROW(WriteFileAtomically(
                         target, [](OutputStream& stream) { stream.Write("other"); }, false),
                     IOException);
        EXPECT_EQ(testing::ReadFile(target), "long");
    }
    EXPECT_EQ(Listing(dir.Path()).size(), 3u);  // no work file left behind
}

// A file the user named like the old fixed work file is neither truncated nor consumed, and the target is
// replaced only with complete content.
TEST(AtomicWrite, ReplacesTargetAndLeavesUserFilesAlone) {
    testing::TempDir dir;
    const fs::path target = dir / "out.bin";
    testing::WriteFile(target, "old");
    testing::WriteFile(dir / "out.bin.partial", "the user's own file");
    WriteFileAtomically(target, [](OutputStream& stream) { stream.Write("new content"); });
    EXPECT_EQ(testing::ReadFile(target), "new content");
    EXPECT_EQ(testing::ReadFile(dir / "out.bin.partial"), "the user's own file");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"out.bin", "out.bin.partial"}));
}

TEST(AtomicWrite, FailingWriterLeavesTargetAndNoWorkFile) {
    testing::TempDir dir;
    const fs::path target = dir / "out.bin";
    testing::WriteFile(target, "old");
    EXPECT_THROW(WriteFileAtomically(target,
                                     [](OutputStream& stream) {
                                         stream.Write("half");
                                         throw std::runtime_error("encoder failed");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(testing::ReadFile(target), "old");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"out.bin"});

    // A missing folder fails before anything is written.
    EXPECT_THROW(WriteFileAtomically(dir / "missing" / "x", [](OutputStream&) {}), VantleException);
}

// Two writers to one target at the same time each fill a file of their own: the target ends up holding one
// writer's bytes whole, never a mix.
TEST(AtomicWrite, OverlappingWritersDoNotMixBytes) {
    testing::TempDir dir;
    const fs::path target = dir / "shared.txt";
    WriteFileAtomically(target, [&](OutputStream& outer) {
        outer.Write("first-");
        WriteFileAtomically(target, [](OutputStream& inner) { inner.Write("second writer"); });
        EXPECT_EQ(testing::ReadFile(target), "second writer");
        outer.Write("writer");
    });
    EXPECT_EQ(testing::ReadFile(target), "first-writer");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"shared.txt"});
}

TEST(AtomicWrite, WithoutReplaceAnExistingTargetIsKept) {
    testing::TempDir dir;
    const fs::path target = dir / "keep.txt";
    testing::WriteFile(target, "kept");
    try {
        WriteFileAtomically(
            target, [](OutputStream& stream) { stream.Write("other"); }, false);
        FAIL() << "an existing target was replaced";
    } catch (const IOException& error) {
        EXPECT_EQ(std::string(error.what()), "The file already exists: " + target.string());
    }
    EXPECT_EQ(testing::ReadFile(target), "kept");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"keep.txt"});
}

}  // namespace
}  // namespace vantle
