// Writes a file so that readers of the target see the old content or the complete new content, never a part:
// the content goes to a hidden ".partial" file beside the target, reaches the disk, then replaces the target
// in one rename.
#pragma once

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "common/byte_stream.h"

namespace vantle {

class AtomicFileWriter {
public:
    using ContentWriter = std::function<void(OutputStream& stream, std::stop_token stop)>;

    // Throws ArgumentNullException ("writeContent"), IOException "Invalid destination path." or "The file
    // already exists: <path>" (overwrite off, also when the target appears while writing),
    // OperationCanceledException, or whatever writeContent throws. On every failure the target is as it was
    // and no partial file is left.
    static void Write(const std::filesystem::path& target, const ContentWriter& writeContent, bool overwrite,
                      std::stop_token stop = {});
    // The text as UTF-8 without a byte-order mark.
    static void WriteAllText(const std::filesystem::path& target, std::string_view text, bool overwrite,
                             std::stop_token stop = {});

    // The same on the thread pool, resuming the caller on its own thread.
    static QCoro::Task<void> WriteAsync(std::filesystem::path target, ContentWriter writeContent,
                                        bool overwrite, std::stop_token stop = {});
    static QCoro::Task<void> WriteAllTextAsync(std::filesystem::path target, std::string text, bool overwrite,
                                               std::stop_token stop = {});

    // Deletes the file if it exists; failures are ignored.
    static void TryDelete(const std::filesystem::path& path) noexcept;

    // The hidden work file for a target: "." + 32 hex digits + ".partial" in its folder.
    static std::filesystem::path PartialPathFor(const std::filesystem::path& absoluteTarget);
};

}  // namespace vantle
