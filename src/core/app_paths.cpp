/*
 * Works out where a product keeps its files. The constructor picks a base folder, appends the
 * product id and derives the subfolders from that root. It only computes these paths;
 * EnsureCreated has to run before anything is written below them.
 */
#include "core/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "common/errors.h"
#include "common/text.h"

namespace vantle {

namespace {

std::filesystem::path HomeFolder() {
    // An empty HOME counts as not set, and the user database is asked instead.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}
}  // namespace

std::filesystem::path AppPaths::LocalApplicationData() {
    // An empty or relative value is ignored, as it would make the data folder depend on the
    // working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        return xdg;
    return HomeFolder() / ".local" / "share";
}

AppPaths::AppPaths(std::string_view productId, const std::optional<std::string>& rootOverride) {
    if (IsBlank(productId)) throw ArgumentException("The product id must not be blank.", "productId");
    std::filesystem::path base;
    if (rootOverride) {
        // An empty override leaves base empty, so the root becomes the product id alone, relative
        // to the working directory.
        base = *rootOverride;
    } else {
        auto local = LocalApplicationData();
        std::filesystem::create_directories(local);
        base = local / SuiteFolderName;
    }
    // operator/ keeps the platform join rule: an absolute second part replaces the first.
    root_ = base.empty() ? std::filesystem::path(productId) : base / productId;
    data_ = root_ / "data";
    logs_ = root_ / "logs";
    temp_ = root_ / "temp";
    backups_ = root_ / "backups";
    recovery_ = root_ / "recovery";
    history_ = root_ / "history";
}

AppPaths AppPaths::FromEnvironment(std::string_view productId) {
    const char* value = std::getenv(RootOverrideVariable);
    return AppPaths(productId, value ? std::optional<std::string>(value) : std::nullopt);
}

void AppPaths::EnsureCreated() const {
    // Folders that already exist are no error, so this can run at every start.
    for (const auto* folder : {&root_, &data_, &logs_, &temp_, &backups_, &recovery_, &history_})
        std::filesystem::create_directories(*folder);
}

}  // namespace vantle
