// SHA-256 of files and streams, with progress, as lower-case hex.
#pragma once

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

#include "common/byte_stream.h"

namespace vantle {

class FileHasher {
public:
    using Progress = std::function<void(double fraction)>;

    // Reads 64 KiB blocks; after each block reports read/total when the total is known and above 0, and 1 at
    // the end (also without a total). Throws OperationCanceledException when stop is requested.
    static std::string Sha256(InputStream& stream, const Progress& progress = {}, std::stop_token stop = {});
    static std::string Sha256(const std::filesystem::path& path, const Progress& progress = {},
                              std::stop_token stop = {});
    static QCoro::Task<std::string> Sha256Async(std::filesystem::path path, Progress progress = {},
                                                std::stop_token stop = {});
};

class DiskSpace {
public:
    // Free bytes available to the user on the file system that holds the path (its nearest existing folder);
    // nullopt when that cannot be determined.
    static std::optional<std::uint64_t> GetAvailableBytes(const std::filesystem::path& path);
    // True when the free space is unknown or at least needed + reserve.
    static bool HasRoomFor(const std::filesystem::path& path, std::uint64_t neededBytes,
                           std::uint64_t reserveBytes);
};

}  // namespace vantle
