// Expands a list of files and folders into the files to process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace vantle {

// Extensions compare ignoring letter case (ASCII), as file-type filters do.
struct ExtensionLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

struct ScanOptions {
    bool Recursive = true;
    std::set<std::string, ExtensionLess> Extensions;  // with their dot (".pdf"); empty means every extension
    bool FollowReparsePoints = false;                 // follow symbolic links
    bool IncludeHidden = false;                       // names beginning with "."
    bool operator==(const ScanOptions&) const = default;
};

struct ScannedFile {
    std::filesystem::path Path;  // absolute
    std::uint64_t Size = 0;
};

class FileScanner {
public:
    // Calls onFile for each file, lazily, in input order: an existing file as given (once), a folder's files
    // (into subfolders when Recursive) skipping ".partial" work files, hidden entries unless IncludeHidden
    // and links unless FollowReparsePoints; missing paths are ignored and unreadable folders skipped. Throws
    // OperationCanceledException when stop is requested.
    static void Scan(const std::vector<std::filesystem::path>& inputs, const ScanOptions& options,
                     const std::function<void(const ScannedFile&)>& onFile, std::stop_token stop = {});

    static bool Matches(const std::filesystem::path& file, const ScanOptions& options);
};

}  // namespace vantle
