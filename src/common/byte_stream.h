// Byte streams over files and memory. Files are unbuffered on reading and buffered (64 KiB) on writing, and a
// file stream can flush through to the disk, which the atomic writer relies on before it renames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/unique_fd.h"

namespace vantle {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void Write(const void* data, std::size_t size) = 0;
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    virtual void Flush() {}
};

class InputStream {
public:
    virtual ~InputStream() = default;
    // Reads up to size bytes; 0 only at the end of the stream.
    virtual std::size_t Read(void* data, std::size_t size) = 0;
    // The total length when the stream knows it (a seekable file, memory).
    virtual std::optional<std::uint64_t> Length() const { return std::nullopt; }
    // Reads exactly size bytes or throws EndOfStreamException.
    void ReadExactly(void* data, std::size_t size);
    // Reads to the end; throws IOException past maxBytes.
    std::string ReadToEnd(std::uint64_t maxBytes = UINT64_MAX);
};

class FileOutputStream final : public OutputStream {
public:
    // Creates a new file and fails (IOException) if anything exists at the path, a symbolic link included.
    static FileOutputStream CreateNew(const std::filesystem::path& path, unsigned mode = 0644);
    // Creates or truncates a regular file; refuses to follow a symbolic link at the path.
    static FileOutputStream Create(const std::filesystem::path& path, unsigned mode = 0644);

    FileOutputStream(FileOutputStream&& other) noexcept = default;
    FileOutputStream& operator=(FileOutputStream&& other) noexcept = default;
    // Unflushed bytes are dropped: a destructor must not throw.
    ~FileOutputStream() override = default;

    void Write(const void* data, std::size_t size) override;
    using OutputStream::Write;
    void Flush() override;  // hands the buffer to the operating system
    void Sync();            // Flush, then fsync: the bytes are on the disk
    void Close();           // Flush and close; a failure is reported, the descriptor is closed anyway
    int Descriptor() const { return fd_.Get(); }

private:
    explicit FileOutputStream(UniqueFd fd);
    UniqueFd fd_;
    std::string buffer_;
};

class FileInputStream final : public InputStream {
public:
    static FileInputStream Open(const std::filesystem::path& path);
    FileInputStream(FileInputStream&& other) noexcept = default;
    FileInputStream& operator=(FileInputStream&& other) noexcept = default;

    std::size_t Read(void* data, std::size_t size) override;
    std::optional<std::uint64_t> Length() const override;

private:
    explicit FileInputStream(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

class MemoryInputStream final : public InputStream {
public:
    explicit MemoryInputStream(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(void* data, std::size_t size) override;
    std::optional<std::uint64_t> Length() const override { return bytes_.size(); }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

class StringOutputStream final : public OutputStream {
public:
    void Write(const void* data, std::size_t size) override {
        bytes_.append(static_cast<const char*>(data), size);
    }
    using OutputStream::Write;
    const std::string& Bytes() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Whole-file helpers for small files.
std::string ReadAllBytes(const std::filesystem::path& path, std::uint64_t maxBytes = UINT64_MAX);

}  // namespace vantle
