/*
 * Hands out unique file paths under one root folder and deletes old files from it. The constructor
 * fixes the root as an absolute path, so later changes of the working directory do not move it.
 * Clean-up walks the tree and puts each entry through type, containment and age checks before
 * unlinking it.
 */
#include "core/filesystem/temp_file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/guid.h"
#include "core/filesystem/path_guard.h"

namespace fs = std::filesystem;

namespace vantle {

TempFileManager::TempFileManager(const fs::path& folder) : root_(fs::absolute(folder).lexically_normal()) {
    // "/tmp/x/" has an empty filename, so its parent path is "/tmp/x", the same folder without the
    // separator.
    if (root_.has_parent_path() && !root_.has_filename()) root_ = root_.parent_path();
    fs::create_directories(root_);
}

fs::path TempFileManager::CreateTempFilePath(std::string_view extension) const {
    std::string ext(extension);
    if (!ext.starts_with(".")) ext.insert(ext.begin(), '.');
    return root_ / (Guid::NewGuid().ToStringN() + ext);
}

int TempFileManager::Cleanup(std::chrono::system_clock::duration maxAge) const {
    const auto cutoff = std::chrono::system_clock::now() - maxAge;
    int deleted = 0;
    // Constructing the iterator throws when Root itself cannot be listed; that failure is the caller's.
    fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied);
    for (std::error_code error; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) {
            error.clear();
            continue;
        }
        try {
            const fs::directory_entry& entry = *it;
            // is_regular_file follows links, so links must be ruled out separately.
            if (entry.is_symlink() || !entry.is_regular_file()) continue;
            if (!PathGuard::IsInside(root_, entry.path())) continue;
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            auto written = std::chrono::system_clock::time_point(
                std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
            // With a maxAge of 24 hours, a file written 25 hours ago goes; one written exactly at
            // the cutoff stays.
            if (written >= cutoff) continue;
            // A file that cannot be removed is left uncounted and the walk goes on.
            if (::unlink(entry.path().c_str()) == 0) ++deleted;
        } catch (const fs::filesystem_error&) {
            // One unreadable entry does not stop the clean-up.
        }
    }
    return deleted;
}

}  // namespace vantle
