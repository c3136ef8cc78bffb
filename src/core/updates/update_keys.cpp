/*
 * Checks that data was signed by a known publisher key. Verify decodes the signature text and
 * tries the given keys in turn; for one key, VerifyWith imports it, turns the signature into DER
 * and lets OpenSSL compare it with the SHA-256 hash of the data. Trusted supplies the built-in key
 * in the form Verify takes. A bad signature gives false, while an unreadable key or a failed setup
 * throws, so a broken key is not mistaken for a bad feed.
 */
#include "core/updates/update_keys.h"

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "common/base64.h"
#include "common/errors.h"
#include "core/product_info.h"

#ifndef FOLVARY_UPDATE_RELEASE_KEY
// A build may define this itself to use another key. It must expand to a string literal, because
// the view below points straight at it.
#define FOLVARY_UPDATE_RELEASE_KEY                                \
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEClyd1fR2A/"              \
    "RZrk1x5Kkif9kAuWvlESYrAftQPOIzwxlegSiQUyiE9PSYNCatWOEfUn4L7" \
    "nEg8fXHl2+0ily3WQ=="
#endif

namespace vantle::UpdateKeys {

// The extern declaration in the header gives this const external linkage; without that include it
// would be local to this file.
const std::string_view ReleaseKey1 = FOLVARY_UPDATE_RELEASE_KEY;

namespace {

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
// Also frees r and s once ECDSA_SIG_set0 has handed them to the signature.
struct SigDeleter {
    void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};

// Base64 texts may be wrapped: the decoder steps over these (and only these) between characters.
bool IsBase64Spacing(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// d2i_PUBKEY moves the cursor past what it parsed, so comparing it with the end refuses keys that
// have extra bytes after the structure.
std::unique_ptr<EVP_PKEY, PkeyDeleter> ImportKey(const PublicKeyBytes& key) {
    const unsigned char* cursor = key.data();
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(key.size())));
    if (!pkey || cursor != key.data() + key.size() || EVP_PKEY_get_base_id(pkey.get()) != EVP_PKEY_EC)
        throw InvalidDataException("A trusted update key is not an EC public key.");
    return pkey;
}

// The fixed-width r||s form turned into the DER form OpenSSL verifies; empty when the width does not fit the
// key.
std::vector<unsigned char> ToDer(std::span<const std::uint8_t> signature, EVP_PKEY* key) {
    // Bytes in one number, rounded up: a 256-bit key gives (256 + 7) / 8 = 32, so the signature
    // must be 64 bytes.
    const std::size_t half = static_cast<std::size_t>((EVP_PKEY_get_bits(key) + 7) / 8);
    if (signature.size() != half * 2) return {};
    std::unique_ptr<ECDSA_SIG, SigDeleter> sig(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(signature.data(), static_cast<int>(half), nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + half, static_cast<int>(half), nullptr);
    // On success the signature owns r and s. On failure they are still ours and are freed here;
    // BN_free accepts null.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return {};
    }
    // The first call only measures. The second writes and advances its pointer, which is why it
    // gets a copy of it.
    int length = i2d_ECDSA_SIG(sig.get(), nullptr);
    if (length <= 0) return {};
    std::vector<unsigned char> der(static_cast<std::size_t>(length));
    unsigned char* out = der.data();
    i2d_ECDSA_SIG(sig.get(), &out);
    return der;
}

bool VerifyWith(const PublicKeyBytes& key, std::span<const std::uint8_t> data,
                std::span<const std::uint8_t> signature) {
    auto pkey = ImportKey(key);
    auto der = ToDer(signature, pkey.get());
    if (der.empty()) return false;
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1)
        throw InvalidDataException("The update signature check could not be set up.");
    // OpenSSL gives 1 for a match, 0 for a mismatch and negative values for errors such as
    // malformed DER; the last two both become false.
    return EVP_DigestVerify(context.get(), der.data(), der.size(), data.data(), data.size()) == 1;
}

}  // namespace

bool TryDecodeBase64(std::string_view text, std::vector<std::uint8_t>& out) {
    // Cleared first, so a failed decode leaves the output empty rather than holding old bytes.
    out.clear();
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (!IsBase64Spacing(c)) compact += c;
    auto bytes = FromBase64(compact);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

const std::vector<PublicKeyBytes>& Trusted() {
    // Initialised once, even when threads race. If the lambda throws, nothing is kept and the next
    // call tries again.
    static const std::vector<PublicKeyBytes> keys = [] {
        PublicKeyBytes key;
        if (!TryDecodeBase64(ReleaseKey1, key))
            throw InvalidDataException("The built-in update key is not Base64.");
        return std::vector<PublicKeyBytes>{key};
    }();
    return keys;
}

std::string PackagesHost() {
    return ProductInfo::DownloadHost();
}

bool Verify(std::span<const std::uint8_t> data, std::string_view signatureBase64,
            const std::vector<PublicKeyBytes>& keys) {
    std::vector<std::uint8_t> signature;
    if (!TryDecodeBase64(signatureBase64, signature)) return false;
    // Stops at the first match, so later keys are not even parsed. An empty list gives false.
    for (const auto& key : keys)
        if (VerifyWith(key, data, signature)) return true;
    return false;
}

}  // namespace vantle::UpdateKeys
