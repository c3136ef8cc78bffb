/*
 * Turns a list of paths into calls to onFile, one for each distinct path that passes the extension
 * filter. An input is made absolute and normalized, then handed on directly when it is a file or
 * walked when it is a folder. Both routes end in the same local function, which filters, drops
 * repeats and reads the size, so the set of seen paths spans the whole call.
 */
#include "core/filesystem/file_scanner.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "common/errors.h"
#include "common/text.h"

namespace fs = std::filesystem;

namespace vantle {

bool ExtensionLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return ToLowerAscii(x) < ToLowerAscii(y); });
}

bool FileScanner::Matches(const fs::path& file, const ScanOptions& options) {
    // Only the last extension counts, so "a.tar.gz" is tested as ".gz".
    if (options.Extensions.empty()) return true;
    return options.Extensions.contains(file.extension().string());
}

void FileScanner::Scan(const std::vector<fs::path>& inputs, const ScanOptions& options,
                       const std::function<void(const ScannedFile&)>& onFile, std::stop_token stop) {
    std::unordered_set<std::string> produced;
    auto check = [&] {
        if (stop.stop_requested()) throw OperationCanceledException();
    };
    auto produce = [&](const fs::path& path) {
        if (!Matches(path, options)) return;
        // The key is the path text, so a file named as an input and met again in a folder is
        // reported once, while a followed link to it counts as another path.
        if (!produced.insert(path.string()).second) return;
        std::error_code error;
        auto size = fs::file_size(path, error);
        // A size that can't be read is reported as 0; the file is still handed on.
        onFile(ScannedFile{path, error ? 0 : size});
    };
    for (const auto& input : inputs) {
        check();
        std::error_code error;
        fs::path full = fs::absolute(input).lexically_normal();
        // This status follows links, so a link given as an input is resolved even when
        // FollowReparsePoints is off.
        auto status = fs::status(full, error);
        if (fs::is_regular_file(status)) {
            produce(full);
            continue;
        }
        if (!fs::is_directory(status)) continue;

        auto directoryOptions = fs::directory_options::skip_permission_denied;
        if (options.FollowReparsePoints) directoryOptions |= fs::directory_options::follow_directory_symlink;
        fs::recursive_directory_iterator it(full, directoryOptions, error);
        if (error) continue;
        int considered = 0;
        for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (error) {
                error.clear();
                continue;
            }
            check();
            const auto& entry = *it;
            std::string name = entry.path().filename().string();
            bool hidden = name.starts_with(".");
            bool link = entry.is_symlink(error);
            if ((hidden && !options.IncludeHidden) || (link && !options.FollowReparsePoints)) {
                // Skipping the entry alone would not be enough: the iterator would still descend
                // into a hidden folder on its next step.
                if (entry.is_directory(error)) it.disable_recursion_pending();
                continue;
            }
            if (entry.is_directory(error)) {
                if (!options.Recursive) it.disable_recursion_pending();
                continue;
            }
            if (!entry.is_regular_file(error)) continue;
            if (name.ends_with(".partial")) continue;
            produce(entry.path());
            // Long scans give way now and then so other queued work on this thread's pool can run.
            if (++considered % 512 == 0) std::this_thread::yield();
        }
    }
}

}  // namespace vantle
