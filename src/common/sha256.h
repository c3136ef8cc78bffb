// SHA-256, the one hash the system stores and compares (lower-case hexadecimal).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vantle {

// Incremental hashing for data that arrives in blocks (files, downloads).
class Sha256Hasher {
public:
    Sha256Hasher();  // throws InvalidOperationException when the digest is unavailable
    ~Sha256Hasher();
    Sha256Hasher(Sha256Hasher&&) noexcept;
    Sha256Hasher& operator=(Sha256Hasher&&) noexcept;

    void Update(const void* data, std::size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    void Update(std::span<const char> bytes) { Update(bytes.data(), bytes.size()); }
    std::string FinishHex();  // lower case; the hasher is spent afterwards

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The hash of bytes held in memory.
std::string Sha256Hex(std::string_view bytes);

}  // namespace vantle
