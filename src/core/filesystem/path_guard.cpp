/*
 * Decides whether a path stays within a folder and whether two paths name one file. Containment is
 * a string prefix test done twice: on the absolute, lexically collapsed text, then on the text
 * with links resolved. Both rounds need the folder to end in exactly one "/". No state is kept, so
 * an answer reflects the file system at the time of the call.
 */
#include "core/filesystem/path_guard.h"

#include <sys/stat.h>

#include "common/errors.h"

namespace fs = std::filesystem;

namespace vantle {

namespace {

// The folder as a prefix: absolute, collapsed, exactly one trailing "/".
std::string FolderPrefix(const fs::path& folder) {
    // Without the final "/", "/database" would pass as inside "/data". The root folder "/" is
    // popped to nothing and comes back as "/", not "//".
    std::string text = PathGuard::FullPath(folder);
    if (!text.empty() && text.back() == '/') text.pop_back();
    return text + "/";
}

std::string Resolved(const std::string& fullPath) {
    std::error_code error;
    // Resolves the part that exists and appends the rest, so a file not yet created can be checked
    // too.
    fs::path resolved = fs::weakly_canonical(fullPath, error);
    if (error) return fullPath;
    std::string text = resolved.string();
    // weakly_canonical keeps a trailing separator of the input; containment compares without it.
    if (text.size() > 1 && text.back() == '/' && fullPath.back() != '/') text.pop_back();
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.starts_with(prefix);
}

}  // namespace

std::string PathGuard::FullPath(const fs::path& path) {
    std::string text = fs::absolute(path).lexically_normal().string();
    // "a/." collapses to "a/" lexically; a full path names the folder itself, without the separator.
    std::string original = path.string();
    if (text.size() > 1 && text.back() == '/' && !original.empty() && original.back() != '/') text.pop_back();
    return text;
}

bool PathGuard::IsInside(const fs::path& folder, const fs::path& path) {
    std::string prefix = FolderPrefix(folder);
    std::string full = FullPath(path);
    // The folder itself fails here: "/data" does not start with "/data/".
    if (!StartsWith(full, prefix)) return false;
    // Lexically inside; now make sure no link on the way leads somewhere else.
    std::string resolvedPrefix = Resolved(prefix.size() > 1 ? prefix.substr(0, prefix.size() - 1) : prefix);
    if (resolvedPrefix.back() != '/') resolvedPrefix += "/";
    return StartsWith(Resolved(full), resolvedPrefix);
}

fs::path PathGuard::Normalize(const fs::path& path) {
    fs::path full = FullPath(path);
    std::error_code error;
    // Only a link in the last component triggers resolution; a dangling one makes canonical fail,
    // and the link's own path is returned.
    if (fs::is_symlink(fs::symlink_status(full, error))) {
        fs::path target = fs::canonical(full, error);
        if (!error) return target;
    }
    return full;
}

bool PathGuard::IsSameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    // stat follows links, and an inode number is unique only within its device, so both are
    // compared.
    if (::stat(fs::absolute(a).c_str(), &sa) == 0 && ::stat(fs::absolute(b).c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return Resolved(Normalize(a).string()) == Resolved(Normalize(b).string());
}

fs::path PathGuard::CombineContained(const fs::path& root, const fs::path& untrustedRelative) {
    if (root.empty()) throw ArgumentException("The root folder must be given.", "root");
    std::string relative = untrustedRelative.string();
    if (relative.starts_with("/")) throw UnauthorizedAccessException("Absolute paths are not allowed here.");
    std::string prefix = FolderPrefix(root);
    // With root "/data", "a/../b" becomes "/data/b" and passes, while "../x" becomes "/x" and is
    // rejected below.
    std::string full = relative.empty() ? prefix : FullPath(prefix + relative);
    if (!StartsWith(full, prefix))
        throw UnauthorizedAccessException("The path escapes the permitted folder.");
    std::string resolvedRoot = Resolved(prefix.substr(0, prefix.size() - 1));
    if (resolvedRoot.back() != '/') resolvedRoot += "/";
    std::string resolvedFull = Resolved(full);
    // Resolving can drop the final "/" of an empty relative path's result, which would then no
    // longer match the root prefix.
    if (resolvedFull.back() != '/' && full.back() == '/') resolvedFull += "/";
    if (!StartsWith(resolvedFull, resolvedRoot))
        throw UnauthorizedAccessException("The path escapes the permitted folder.");
    // The lexical path is returned, with its links unresolved.
    return full;
}

}  // namespace vantle
