/*
 * Ties the life of a folder made by mkdtemp to one object, with an empty path_ standing for "owns
 * nothing", the state in which Remove and both moves leave an object.
 */
#include "common/private_temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "common/errors.h"

namespace vantle {

PrivateTempFolder::PrivateTempFolder(std::string_view prefix) {
    std::error_code error;
    std::filesystem::path root = std::filesystem::temp_directory_path(error);
    if (error || root.empty()) root = "/tmp";
    // An absolute path keeps naming the same folder, so the later remove_all still finds it after
    // the process changes its working directory.
    root = std::filesystem::absolute(root, error);
    if (error) root = "/tmp";
    std::string pattern = (root / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp creates the folder with mode 0700 and fails rather than reuse an existing one.
    if (::mkdtemp(pattern.data()) == nullptr) ThrowSystemError(errno, "Could not create the work folder");
    path_ = pattern;
}

PrivateTempFolder::~PrivateTempFolder() {
    Remove();
}

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept : path_(std::move(other.path_)) {
    // A moved-from path is valid but not surely empty; clearing it keeps the other object's
    // destructor from deleting the folder.
    other.path_.clear();
}

PrivateTempFolder& PrivateTempFolder::operator=(PrivateTempFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

void PrivateTempFolder::Remove() noexcept {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

}  // namespace vantle
