/*
 * Replaces or creates a file in one step: the content goes into a hidden work file beside the
 * target, is synced and closed, and only then renamed into place. A failure on the way removes the
 * work file and is rethrown, leaving the target as it was. The folder is synced last.
 */
#include "common/atomic_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.h"
#include "common/guid.h"
#include "common/unique_fd.h"

namespace fs = std::filesystem;

namespace vantle {

namespace {

void SyncFolder(const fs::path& folder) noexcept {
    // Makes the rename itself durable; a failure here does not undo a completed write.
    const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.Get());
}

void RemoveQuietly(const fs::path& path) noexcept {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

fs::path AtomicWorkPathFor(const fs::path& target) {
    std::string name(1, '.');
    name += Guid::NewGuid().ToStringN();
    name += ".partial";
    // Staying in the target's folder keeps the rename within one file system; /a/b.pdf gets
    // /a/.<guid>.partial.
    return target.parent_path() / name;
}

int RenameWithoutReplacing(const fs::path& from, const fs::path& to) noexcept {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // These two errors mean the flag isn't supported here; link then takes over, as it also fails
    // with EEXIST rather than replace a file.
    if (error != EINVAL && error != ENOSYS) return error;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

void WriteFileAtomically(const fs::path& target, const AtomicContentWriter& writeContent, bool replace) {
    if (!writeContent) throw ArgumentNullException("writeContent");
    if (!target.has_filename()) throw IOException("Invalid destination path.");
    const fs::path work = AtomicWorkPathFor(target);
    // CreateNew is exclusive and refuses a symbolic link: nothing that already exists is ever written into.
    auto stream = FileOutputStream::CreateNew(work);
    try {
        try {
            writeContent(stream);
            // Contents must reach the disk before the new name does.
            stream.Sync();
        } catch (...) {
            // A failing close is swallowed so the first error is the one reported.
            try {
                stream.Close();
            } catch (...) {
            }
            throw;
        }
        stream.Close();
        if (replace) {
            if (::rename(work.c_str(), target.c_str()) != 0)
                ThrowSystemError(errno, "Could not move the file into place at '" + target.string() + "'");
        } else if (const int error = RenameWithoutReplacing(work, target); error != 0) {
            if (error == EEXIST) throw IOException("The file already exists: " + target.string());
            ThrowSystemError(error, "Could not move the file into place at '" + target.string() + "'");
        }
    } catch (...) {
        RemoveQuietly(work);
        throw;
    }
    SyncFolder(target.parent_path());
}

}  // namespace vantle
