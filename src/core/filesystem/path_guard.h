// Containment and same-file checks that keep outputs inside their folders and away from their inputs.
#pragma once

#include <filesystem>

namespace vantle {

class PathGuard {
public:
    // True when path lies strictly inside folder (at any depth). Both are made absolute with "." and ".."
    // collapsed; symbolic links on the way are resolved, so a link inside the folder that points elsewhere
    // does not count as inside.
    static bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path);

    // True when both paths name the same file: the same inode when both exist (links of either kind), else
    // the same resolved path. Comparison is case-sensitive.
    static bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

    // The full path of untrustedRelative inside root. Throws UnauthorizedAccessException "Absolute paths are
    // not allowed here." or "The path escapes the permitted folder." (also when a link on the way leads out).
    static std::filesystem::path CombineContained(const std::filesystem::path& root,
                                                  const std::filesystem::path& untrustedRelative);

    // The absolute path; an existing symbolic link is resolved to its final target.
    static std::filesystem::path Normalize(const std::filesystem::path& path);

    // The absolute path with "." and ".." collapsed lexically (no link resolved).
    static std::string FullPath(const std::filesystem::path& path);
};

}  // namespace vantle
