/*
 * Feeds bytes to OpenSSL's EVP digest, set up in the constructor, and returns the result as
 * hexadecimal; all Update calls must come before the single FinishHex.
 */
#include "common/sha256.h"

#include <openssl/evp.h>

#include "common/errors.h"
#include "common/hex.h"

namespace vantle {

struct Sha256Hasher::Context {
    // May be null when allocation fails; the constructor checks for that, and EVP_MD_CTX_free
    // accepts null.
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256Hasher::Sha256Hasher() : context_(std::make_unique<Context>()) {
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
        throw InvalidOperationException("SHA-256 is not available.");
}

// Defaulted here because unique_ptr needs the complete Context to delete it.
Sha256Hasher::~Sha256Hasher() = default;
Sha256Hasher::Sha256Hasher(Sha256Hasher&&) noexcept = default;
Sha256Hasher& Sha256Hasher::operator=(Sha256Hasher&&) noexcept = default;

void Sha256Hasher::Update(const void* data, std::size_t size) {
    EVP_DigestUpdate(context_->md, data, size);
}

std::string Sha256Hasher::FinishHex() {
    // For SHA-256 length becomes 32, giving 64 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest, &length);
    return ToHexLower(std::span<const std::uint8_t>(digest, length));
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256Hasher hasher;
    hasher.Update(bytes);
    return hasher.FinishHex();
}

}  // namespace vantle
