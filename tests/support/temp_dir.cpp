/*
 * Gives a test its own folder under the system's temporary directory, and reads and writes whole
 * files. The constructor creates the folder under a fresh GUID name, and the destructor removes it
 * with its contents, ignoring file system errors. WriteFile and ReadFile are independent of the
 * class, work in binary mode and throw std::runtime_error when the stream has failed.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "common/guid.h"

namespace vantle::testing {

TempDir::TempDir() {
    path_ = std::filesystem::temp_directory_path() / ("folvary-test-" + Guid::NewGuid().ToStringN());
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so the removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator hands out a folder before it descends into it, so the rights are added in
        // time. Links are left out because the permission change would follow them to their
        // target.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vantle::testing
