/*
 * Checks that a private temporary folder is created under the current temp directory with a name
 * of its own, and is deleted with its content when its owner goes out of scope. Paths are copied
 * out of the inner blocks so that the disk can be checked after the owners are gone.
 */
#include "common/private_temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"

namespace vantle {
namespace {

TEST(PrivateTempFolderTest, EachFolderIsFreshPrivateAndGoesWithItsContent) {
    std::filesystem::path first;
    std::filesystem::path second;
    {
        PrivateTempFolder a("vantle-qpdf");
        PrivateTempFolder b("vantle-qpdf");
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.parent_path(), std::filesystem::temp_directory_path());
        // A search fixed to position 0 tests the prefix; the rest of the name differs between
        // folders.
        EXPECT_EQ(first.filename().string().rfind("vantle-qpdf-", 0), 0u);
        struct stat info {};
        ASSERT_EQ(::stat(first.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask leaves the permission bits only: full access for the owner, none for group and
        // others.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::getuid());
        std::filesystem::create_directories(a / "inner");
        std::ofstream(a / "inner" / "document.pdf") << "%PDF-1.7";
        // Moving hands the folder over; the moved-from owner deletes nothing.
        PrivateTempFolder moved(std::move(b));
        EXPECT_EQ(moved.Path(), second);
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(PrivateTempFolderTest, FollowsTheUsersTempFolder) {
    testing::TempDir root;
    ::setenv("TMPDIR", root.Path().c_str(), 1);
    {
        PrivateTempFolder folder("vantle-pdf-dedupe");
        EXPECT_EQ(folder.Path().parent_path(), root.Path());
        EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
    }
    ::unsetenv("TMPDIR");
    // The root holds nothing else, so an empty root shows that the folder was removed.
    EXPECT_TRUE(std::filesystem::is_empty(root.Path()));
}

}  // namespace
}  // namespace vantle
