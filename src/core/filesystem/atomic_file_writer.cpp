#include "core/filesystem/atomic_file_writer.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.h"
#include "common/guid.h"
#include "common/unique_fd.h"
#include "core/async.h"

namespace fs = std::filesystem;

namespace vantle {

namespace {

void SyncFolder(const fs::path& folder) noexcept {
    // Makes the rename itself durable; a failure here does not undo a completed write.
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.Get());
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

fs::path AtomicFileWriter::PartialPathFor(const fs::path& absoluteTarget) {
    std::string name(1, '.');
    name += absoluteTarget.filename().string();
    name += '.';
    name += Guid::NewGuid().ToStringN();
    name += ".partial";
    return absoluteTarget.parent_path() / name;
}

void AtomicFileWriter::TryDelete(const fs::path& path) noexcept {
    std::error_code ignored;
    fs::remove(path, ignored);
}

void AtomicFileWriter::Write(const fs::path& targetPath, const ContentWriter& writeContent, bool overwrite,
                             std::stop_token stop) {
    if (!writeContent) throw ArgumentNullException("writeContent");
    fs::path target = fs::absolute(targetPath).lexically_normal();
    if (!target.has_filename() || target == target.root_path())
        throw IOException("Invalid destination path.");
    fs::path folder = target.parent_path();
    fs::create_directories(folder);
    if (!overwrite && Exists(target)) throw IOException("The file already exists: " + target.string());

    fs::path partial = PartialPathFor(target);
    try {
        auto stream = FileOutputStream::CreateNew(partial);
        try {
            writeContent(stream, stop);
            stream.Sync();
        } catch (...) {
            try {
                stream.Close();
            } catch (...) {
            }
            throw;
        }
        stream.Close();
        if (stop.stop_requested()) throw OperationCanceledException();
        if (overwrite) {
            if (::rename(partial.c_str(), target.c_str()) != 0)
                ThrowSystemError(errno, "Could not move the file into place at '" + target.string() + "'");
        } else if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            int error = errno;
            if (error == EEXIST) throw IOException("The file already exists: " + target.string());
            ThrowSystemError(error, "Could not move the file into place at '" + target.string() + "'");
        }
    } catch (...) {
        TryDelete(partial);
        throw;
    }
    SyncFolder(folder);
}

void AtomicFileWriter::WriteAllText(const fs::path& target, std::string_view text, bool overwrite,
                                    std::stop_token stop) {
    Write(
        target, [text](OutputStream& stream, std::stop_token) { stream.Write(text); }, overwrite, stop);
}

QCoro::Task<void> AtomicFileWriter::WriteAsync(fs::path target, ContentWriter writeContent, bool overwrite,
                                               std::stop_token stop) {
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
