/*
 * Hashes a byte string in one OpenSSL call and returns it as hexadecimal text.
 */
#include "core/security/digest.h"

#include <openssl/evp.h>

#include <cstdint>
#include <span>

#include "common/errors.h"
#include "common/hex.h"

namespace vantle {

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw InvalidOperationException("SHA-256 is not available.");
    // Only the first length bytes were written, 32 for SHA-256, giving 64 digits.
    return ToHexLower(std::span<const std::uint8_t>(digest, length));
}

}  // namespace vantle
