// The keys that sign the update feed, and the signature check.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantle {

using PublicKeyBytes = std::vector<std::uint8_t>;

namespace UpdateKeys {

// Base64 of the DER SubjectPublicKeyInfo of the publisher's EC P-256 feed-signing key. A public key: only the
// matching private key, kept by the publisher, can sign a feed this accepts.
extern const std::string_view ReleaseKey1;

// The keys a feed may be signed with (ReleaseKey1, decoded once per process).
const std::vector<PublicKeyBytes>& Trusted();

// The publisher's package download host: packages may come from it over HTTPS as well as from the feed's
// host.
std::string PackagesHost();

// True when the Base64 text is an ECDSA signature (r||s, fixed width) with SHA-256 over data that one of the
// keys verifies. Text that is not Base64 gives false; a key that cannot be read as an EC SubjectPublicKeyInfo
// throws InvalidDataException.
bool Verify(std::span<const std::uint8_t> data, std::string_view signatureBase64,
            const std::vector<PublicKeyBytes>& keys);

// Standard Base64 with padding; blanks are skipped. False for anything else.
bool TryDecodeBase64(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace UpdateKeys

}  // namespace vantle
