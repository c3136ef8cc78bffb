/*
 * Turns a caller's content callback, or a ready text, into one complete file. Write settles the
 * path and the overwrite question, then lets WriteFileAtomically run the callback. WriteAllText
 * wraps its text in such a callback, and the async forms run the same two methods on the pool, so
 * the checks in Write hold for all four.
 */
#include "core/filesystem/atomic_file_writer.h"

#include "common/atomic_write.h"
#include "common/errors.h"
#include "core/async.h"

namespace fs = std::filesystem;

namespace vantle {

namespace {

// Looks at the entry itself without following links, so a link whose target is gone still counts
// as existing. A status error gives false.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

fs::path AtomicFileWriter::PartialPathFor(const fs::path& absoluteTarget) {
    return AtomicWorkPathFor(absoluteTarget);
}

void AtomicFileWriter::TryDelete(const fs::path& path) noexcept {
    std::error_code ignored;
    fs::remove(path, ignored);
}

void AtomicFileWriter::Write(const fs::path& targetPath, const ContentWriter& writeContent, bool overwrite,
                             std::stop_token stop) {
    if (!writeContent) throw ArgumentNullException("writeContent");
    // With /tmp as the working folder, "a/../b.txt" becomes "/tmp/b.txt". A path ending in "/" has
    // no file name and is refused below.
    fs::path target = fs::absolute(targetPath).lexically_normal();
    if (!target.has_filename() || target == target.root_path())
        throw IOException("Invalid destination path.");
    fs::create_directories(target.parent_path());
    // Refuses before any content is produced; the flag is passed on as well, for a target that
    // appears later.
    if (!overwrite && Exists(target)) throw IOException("The file already exists: " + target.string());
    WriteFileAtomically(
        target,
        [&](OutputStream& stream) {
            writeContent(stream, stop);
            // A cancellation while writing leaves the target as it was.
            if (stop.stop_requested()) throw OperationCanceledException();
        },
        overwrite);
}

void AtomicFileWriter::WriteAllText(const fs::path& target, std::string_view text, bool overwrite,
                                    std::stop_token stop) {
    Write(
        target, [text](OutputStream& stream, std::stop_token) { stream.Write(text); }, overwrite, stop);
}

QCoro::Task<void> AtomicFileWriter::WriteAsync(fs::path target, ContentWriter writeContent, bool overwrite,
                                               std::stop_token stop) {
    // The lambda owns its path and callback, because the work may run after this call has
    // returned.
    return RunOnPool([target = std::move(target), writeContent = std::move(writeContent), overwrite, stop] {
        Write(target, writeContent, overwrite, stop);
    });
}

QCoro::Task<void> AtomicFileWriter::WriteAllTextAsync(fs::path target, std::string text, bool overwrite,
                                                      std::stop_token stop) {
    return RunOnPool([target = std::move(target), text = std::move(text), overwrite, stop] {
        WriteAllText(target, text, overwrite, stop);
    });
}

}  // namespace vantle
