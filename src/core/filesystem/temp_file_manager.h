// The application's temp folder: fresh file paths for working copies, and removal of what was left behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace vantle {

class TempFileManager {
public:
    // Makes the folder absolute and creates it (with parents) when it is missing.
    explicit TempFileManager(const std::filesystem::path& folder);

    const std::filesystem::path& Root() const { return root_; }

    // Root + 32 hex digits + the extension (a "." is put in front when missing). The file is not created.
    std::filesystem::path CreateTempFilePath(std::string_view extension) const;

    // Deletes files under Root (at any depth) last written before now - maxAge; returns how many. Links are
    // skipped and never followed; folders stay. Only a failure to list Root itself is reported.
    int Cleanup(std::chrono::system_clock::duration maxAge) const;

private:
    std::filesystem::path root_;
};

}  // namespace vantle
