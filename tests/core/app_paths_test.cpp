/*
 * Checks how the data folder is chosen from the environment, when folders are created on disk, and
 * which texts and links a product record derives from its fields. The first test sets environment
 * variables of the whole test process, so each case sets or removes both overrides before it asks
 * for the paths. The second works on an explicit root and needs no environment.
 */
#include "core/app_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/errors.h"
#include "core/product_info.h"
#include "support/temp_dir.h"

namespace vantle {
namespace {

// A null value removes the variable while "" sets it to an empty text, a difference that the last
// case of the table depends on.
void SetOrUnset(const char* name, const char* value) {
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

TEST(AppPaths, DataRootRules) {
    testing::TempDir home;
    ::setenv("HOME", home.Path().c_str(), 1);
    std::string h = home.Path().string();
    // A relative XDG_DATA_HOME is ignored in favour of the folder below HOME. VANTLE_DATA_ROOT
    // wins over XDG_DATA_HOME and drops the VantlePlatform level. An empty VANTLE_DATA_ROOT still
    // counts as set, which leaves the relative root "pdf-vantle".
    struct Case {
        const char* dataRoot;            // VANTLE_DATA_ROOT, nullptr when unset
        std::optional<std::string> xdg;  // XDG_DATA_HOME
        std::string root;
    } cases[] = {
        {nullptr, std::nullopt, h + "/.local/share/VantlePlatform/pdf-vantle"},
        {nullptr, "relative/data", h + "/.local/share/VantlePlatform/pdf-vantle"},
        {nullptr, h + "/xdg", h + "/xdg/VantlePlatform/pdf-vantle"},
        {"/tmp/x", h + "/xdg", "/tmp/x/pdf-vantle"},
        {"", std::nullopt, "pdf-vantle"},
    };
    for (const auto& c : cases) {
        SetOrUnset("VANTLE_DATA_ROOT", c.dataRoot);
        SetOrUnset("XDG_DATA_HOME", c.xdg ? c.xdg->c_str() : nullptr);
        auto paths = AppPaths::FromEnvironment("pdf-vantle");
        EXPECT_EQ(paths.Root(), c.root) << (c.dataRoot ? c.dataRoot : "(unset)");
        EXPECT_EQ(paths.DatabaseFile(), std::filesystem::path(c.root) / "data" / "vantle.db");
        EXPECT_EQ(paths.History(), std::filesystem::path(c.root) / "history");
    }
    ::unsetenv("VANTLE_DATA_ROOT");
    ::unsetenv("XDG_DATA_HOME");
    // Without an override the local application data folder is created; with one, nothing is.
    EXPECT_TRUE(std::filesystem::is_directory(home / ".local/share"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "xdg"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/x/pdf-vantle"));
    // An id made only of blanks is refused at construction.
    EXPECT_THROW(AppPaths("  ", std::nullopt), ArgumentException);
}

TEST(AppPaths, EnsureCreatedIsRepeatable) {
    testing::TempDir dir;
    AppPaths paths("pdf-vantle", dir.Path().string());
    // Building the object must not touch the disk; the folders appear only with EnsureCreated.
    EXPECT_FALSE(std::filesystem::exists(paths.Root()));
    paths.EnsureCreated();
    // The second call meets folders that already exist and must accept them.
    paths.EnsureCreated();
    for (const auto& folder :
         {paths.Data(), paths.Logs(), paths.Temp(), paths.Backups(), paths.Recovery(), paths.History()})
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

TEST(ProductInfo, ComputedMembers) {
    ProductInfo product{.Id = "pdf-vantle",
                        .DisplayName = "Folvary",
                        .Version = {2, 5},
                        .AccentColor = "#2A6FDB",
                        .Website = "https://folvary.app/some/page?q=1",
                        .IconResourceKey = "icon",
                        .TaglineKey = "tagline"};
    // A missing third part reads as 0, so {2, 5} gives "2.5.0", and a fourth part is left out, so
    // {2, 5, 3, 9} gives "2.5.3".
    EXPECT_EQ(product.VersionText(), "2.5.0");
    product.Version = {2, 5, 3, 9};
    EXPECT_EQ(product.VersionText(), "2.5.3");
    // Only the scheme and host of Website survive; its path and query are replaced by the fixed
    // download path.
    EXPECT_EQ(product.DownloadPage(), "https://folvary.app/app/download");
    // There is no feed until AppName is set, because that name is part of the feed's path.
    EXPECT_FALSE(product.UpdateFeed());
    product.AppName = "folvary";
    EXPECT_EQ(product.UpdateFeed(),
              "https://" + ProductInfo::DownloadHost() + "/folvary/download/updates.json");
    ProductInfo copy = product;
    EXPECT_EQ(copy, product);
    copy.Website.reset();
    EXPECT_FALSE(copy.DownloadPage());
    EXPECT_NE(copy, product);
}

}  // namespace
}  // namespace vantle
