#include "core/filesystem/path_guard.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "core/filesystem/temp_file_manager.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

namespace fs = std::filesystem;

TEST(PathGuard, IsInsideTable) {
    struct Case {
        const char* folder;
        const char* path;
        bool inside;
    } cases[] = {
        {"/a/b", "/a/b", false},      {"/a/b/", "/a/b/c/../d", true}, {"/a/b", "/a/bc/d", false},
        {"/a/b", "/a/b/../c", false}, {"/a/b/", "/a/b/c", true},      {"/a/./b", "/a/b/x", true},
        {"/", "/anything", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathGuard::IsInside(c.folder, c.path), c.inside) << c.folder << " " << c.path;
}

TEST(PathGuard, LinksDoNotLeadOutOfAFolder) {
    testing::TempDir dir;
    fs::create_directories(dir / "box");
    testing::WriteFile(dir / "outside/file", "x");
    fs::create_directory_symlink(dir / "outside", dir / "box/escape");
    fs::create_symlink(dir / "outside/file", dir / "box/file-link");
    EXPECT_FALSE(PathGuard::IsInside(dir / "box", dir / "box/escape/file"));
    EXPECT_FALSE(PathGuard::IsInside(dir / "box", dir / "box/file-link"));
    EXPECT_THROW(PathGuard::CombineContained(dir / "box", "escape/file"), UnauthorizedAccessException);

    // A link inside that leads back inside is fine.
    fs::create_directory_symlink(dir / "box", dir / "box/self");
    EXPECT_TRUE(PathGuard::IsInside(dir / "box", dir / "box/self/new.pdf"));
}

TEST(PathGuard, SameFile) {
    testing::TempDir dir;
    testing::WriteFile(dir / "real/doc.pdf", "x");
    fs::create_symlink(dir / "real/doc.pdf", dir / "link.pdf");
    fs::create_directory_symlink(dir / "real", dir / "folder-link");
    fs::create_hard_link(dir / "real/doc.pdf", dir / "hard.pdf");
    EXPECT_TRUE(PathGuard::IsSameFile(dir / "link.pdf", dir / "real/doc.pdf"));
    EXPECT_TRUE(PathGuard::IsSameFile(dir / "folder-link/doc.pdf", dir / "real/doc.pdf"));
    EXPECT_TRUE(PathGuard::IsSameFile(dir / "hard.pdf", dir / "real/doc.pdf"));
    EXPECT_TRUE(PathGuard::IsSameFile(dir / "real/./new.pdf", dir / "folder-link/new.pdf"));
    EXPECT_FALSE(PathGuard::IsSameFile(dir / "real/doc.pdf", dir / "real/DOC.pdf"));
    EXPECT_EQ(PathGuard::Normalize(dir / "link.pdf"), fs::canonical(dir / "real/doc.pdf"));
}

TEST(PathGuard, CombineContainedTable) {
    struct Case {
        const char* relative;
        const char* result;  // nullptr: refused with the message below
        const char* message;
    } cases[] = {
        {"b/c.pdf", "/a/b/c.pdf", nullptr},
        {"", "/a/", nullptr},
        {"../b", nullptr, "The path escapes the permitted folder."},
        {".", nullptr, "The path escapes the permitted folder."},
        {"x/../../a2/y", nullptr, "The path escapes the permitted folder."},
        {"/etc", nullptr, "Absolute paths are not allowed here."},
    };
    for (const auto& c : cases) {
        if (c.result) {
            EXPECT_EQ(PathGuard::CombineContained("/a", c.relative), c.result) << c.relative;
            continue;
        }
        try {
            PathGuard::CombineContained("/a", c.relative);
            ADD_FAILURE() << c.relative << " was accepted";
        } catch (const UnauthorizedAccessException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.relative;
        }
    }
    EXPECT_THROW(PathGuard::CombineContained("", "x"), ArgumentException);
}

void SetAge(const fs::path& path, std::chrono::hours age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

TEST(TempFileManager, PathsAndCleanupByAge) {
    testing::TempDir dir;
    TempFileManager temp(dir / "temp");
    EXPECT_TRUE(fs::is_directory(temp.Root()));
    auto a = temp.CreateTempFilePath("pdf"), b = temp.CreateTempFilePath(".pdf");
    EXPECT_EQ(a.extension(), ".pdf");
    EXPECT_EQ(b.extension(), ".pdf");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), temp.Root());
    EXPECT_EQ(a.stem().string().size(), 32u);

    testing::WriteFile(temp.Root() / "sub/old.pdf", "x");
    testing::WriteFile(temp.Root() / "fresh.pdf", "x");
    testing::WriteFile(temp.Root() / ".hidden-old", "x");
    testing::WriteFile(dir / "outside/old-elsewhere.pdf", "x");
    SetAge(temp.Root() / "sub/old.pdf", std::chrono::hours(72));
    SetAge(temp.Root() / ".hidden-old", std::chrono::hours(72));
    SetAge(temp.Root() / "fresh.pdf", std::chrono::hours(24));
    SetAge(dir / "outside/old-elsewhere.pdf", std::chrono::hours(72));
    fs::create_directory_symlink(dir / "outside", temp.Root() / "link-to-outside");
    fs::create_symlink(dir / "outside/old-elsewhere.pdf", temp.Root() / "file-link");

    EXPECT_EQ(temp.Cleanup(std::chrono::hours(48)), 2);
    EXPECT_FALSE(fs::exists(temp.Root() / "sub/old.pdf"));
    EXPECT_FALSE(fs::exists(temp.Root() / ".hidden-old"));
    EXPECT_TRUE(fs::is_directory(temp.Root() / "sub"));
    EXPECT_TRUE(fs::exists(temp.Root() / "fresh.pdf"));
    EXPECT_TRUE(fs::exists(dir / "outside/old-elsewhere.pdf"));
    EXPECT_TRUE(fs::is_symlink(temp.Root() / "file-link"));
}

}  // namespace
}  // namespace vantle
