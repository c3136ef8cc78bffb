/*
 * Hashes a stream block by block and measures free space on a file system. The path and async
 * forms of Sha256 both lead to the stream form, so progress and cancellation behave alike in all
 * three. DiskSpace is independent of the hashing and keeps no state.
 */
#include "core/filesystem/file_hasher.h"

#include <sys/statvfs.h>

#include <memory>

#include "common/errors.h"
#include "common/sha256.h"
#include "core/async.h"

namespace fs = std::filesystem;

namespace vantle {

std::string FileHasher::Sha256(InputStream& stream, const Progress& progress, std::stop_token stop) {
    Sha256Hasher hasher;
    // The length may be unknown; then only the final report of 1 is made.
    auto total = stream.Length();
    std::uint64_t read = 0;
    std::string block(65536, '\0');
    for (;;) {
        // Checked before each block, so a stop request takes effect after at most one more read.
        if (stop.stop_requested()) throw OperationCanceledException();
        std::size_t n = stream.Read(block.data(), block.size());
        if (n == 0) break;
        hasher.Update(block.data(), n);
        read += n;
        if (progress && total && *total > 0)
            progress(static_cast<double>(read) / static_cast<double>(*total));
    }
    if (progress) progress(1.0);
    return hasher.FinishHex();
}

std::string FileHasher::Sha256(const fs::path& path, const Progress& progress, std::stop_token stop) {
    auto stream = FileInputStream::Open(path);
    return Sha256(stream, progress, stop);
}

QCoro::Task<std::string> FileHasher::Sha256Async(fs::path path, Progress progress, std::stop_token stop) {
    return RunOnPool([path = std::move(path), progress = std::move(progress), stop] {
        return Sha256(path, progress, stop);
    });
}

std::optional<std::uint64_t> DiskSpace::GetAvailableBytes(const fs::path& path) {
    std::error_code error;
    fs::path probe = fs::absolute(path, error);
    if (error || probe.empty()) return std::nullopt;
    // The path itself may not exist yet (an output to be written); its nearest existing folder decides.
    while (!fs::exists(probe, error)) {
        // At "/" the parent is "/" again, so without this exit the loop would not end.
        if (!probe.has_relative_path()) return std::nullopt;
        probe = probe.parent_path();
    }
    // The word struct is needed because a function of the same name hides the type.
    struct statvfs info {};
    if (::statvfs(probe.c_str(), &info) != 0) return std::nullopt;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// With 300 bytes needed and 100 in reserve, 400 free bytes are enough and 399 are not.
bool DiskSpace::HasRoomFor(const fs::path& path, std::uint64_t neededBytes, std::uint64_t reserveBytes) {
    auto available = GetAvailableBytes(path);
    return !available || *available >= neededBytes + reserveBytes;
}

}  // namespace vantle
