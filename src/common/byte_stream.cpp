/*
 * Moves bytes between callers and file descriptors or memory. File writes collect in a buffer that
 * goes out when the next piece would overflow it, or on Flush, Sync or Close, while file reads go
 * straight to the descriptor. Interrupted reads, writes and syncs are repeated; other failures
 * become exceptions through ThrowSystemError.
 */
#include "common/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/errors.h"

namespace vantle {

namespace {
constexpr std::size_t kBufferSize = 65536;

// write may take fewer bytes than asked, so the loop moves on by n until nothing is left.
void WriteFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, "Could not write the file");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

UniqueFd OpenForWriting(const std::filesystem::path& path, int extraFlags, unsigned mode) {
    // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link; extraFlags
    // decides whether an existing file is an error or is emptied.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | extraFlags, mode));
    if (!fd) ThrowSystemError(errno, "Could not create '" + path.string() + "'");
    return fd;
}
}  // namespace

void InputStream::ReadExactly(void* data, std::size_t size) {
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        std::size_t n = Read(out, size);
        if (n == 0) throw EndOfStreamException("Unexpected end of stream.");
        out += n;
        size -= n;
    }
}

std::string InputStream::ReadToEnd(std::uint64_t maxBytes) {
    std::string out;
    char block[kBufferSize];
    for (;;) {
        std::size_t n = Read(block, sizeof block);
        if (n == 0) return out;
        // Tested before the append, so the result never exceeds maxBytes; a stream of exactly that
        // size passes.
        if (out.size() + n > maxBytes) throw IOException("The stream is larger than the allowed size.");
        out.append(block, n);
    }
}

FileOutputStream FileOutputStream::CreateNew(const std::filesystem::path& path, unsigned mode) {
    return FileOutputStream(OpenForWriting(path, O_EXCL, mode));
}

FileOutputStream FileOutputStream::Create(const std::filesystem::path& path, unsigned mode) {
    return FileOutputStream(OpenForWriting(path, O_TRUNC, mode));
}

FileOutputStream::FileOutputStream(UniqueFd fd) : fd_(std::move(fd)) {
    buffer_.reserve(kBufferSize);
}

void FileOutputStream::Write(const void* data, std::size_t size) {
    if (!fd_) throw ObjectDisposedException("The file stream is closed.");
    if (buffer_.size() + size > kBufferSize) {
        // Buffered bytes go out first to keep the order. With 60000 bytes waiting, a write of
        // 10000 flushes and is then buffered, while one of 65536 or more skips the buffer.
        Flush();
        if (size >= kBufferSize) {
            WriteFully(fd_.Get(), static_cast<const char*>(data), size);
            return;
        }
    }
    buffer_.append(static_cast<const char*>(data), size);
}

void FileOutputStream::Flush() {
    if (!fd_) throw ObjectDisposedException("The file stream is closed.");
    if (!buffer_.empty()) {
        WriteFully(fd_.Get(), buffer_.data(), buffer_.size());
        buffer_.clear();
    }
}

void FileOutputStream::Sync() {
    // fsync covers only what the system already holds, so the buffer has to go first.
    Flush();
    while (::fsync(fd_.Get()) != 0) {
        if (errno != EINTR) ThrowSystemError(errno, "Could not flush the file to disk");
    }
}

void FileOutputStream::Close() {
    if (!fd_) return;
    try {
        Flush();
    } catch (...) {
        // The descriptor is released even when the flush fails, and a later Close then returns at
        // once.
        fd_.Reset();
        throw;
    }
    // Some file systems report a failed write only at close.
    if (!fd_.Close()) ThrowSystemError(errno, "Could not close the file");
}

FileInputStream FileInputStream::Open(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) ThrowSystemError(errno, "Could not open '" + path.string() + "'");
    return FileInputStream(std::move(fd));
}

std::size_t FileInputStream::Read(void* data, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_.Get(), data, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) ThrowSystemError(errno, "Could not read the file");
    }
}

std::optional<std::uint64_t> FileInputStream::Length() const {
    struct stat st {};
    // For pipes and devices st_size does not tell how many bytes will come, so only a regular file
    // has a length.
    if (::fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t MemoryInputStream::Read(void* data, std::size_t size) {
    // Capped at what is left, so position_ cannot pass the end and a read there returns 0.
    std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(data, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

std::string ReadAllBytes(const std::filesystem::path& path, std::uint64_t maxBytes) {
    return FileInputStream::Open(path).ReadToEnd(maxBytes);
}

}  // namespace vantle
