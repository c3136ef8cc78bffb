/*
 * Makes, reads and prints 16-byte identifiers. NewGuid fills the bytes from the system's random
 * source and then fixes the version and variant bits; TryParse reduces the accepted spellings to
 * 32 characters and leaves the check of the digits to FromHex. Text output puts the bytes in
 * stored order, so parsing it gives the same value back.
 */
#include "common/guid.h"

#include <sys/random.h>

#include <cerrno>

#include "common/errors.h"
#include "common/hex.h"

namespace vantle {

Guid Guid::NewGuid() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom can return fewer bytes than asked or be interrupted, so the loop continues from
    // filled.
    while (filled < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, "getrandom");
        }
        filled += static_cast<std::size_t>(n);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return Guid(bytes);
}

std::optional<Guid> Guid::TryParse(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    std::string digits;
    if (text.size() == 36) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
            // Refuses a hyphen elsewhere as well as a missing one at the four places.
            if (hyphenPlace != (text[i] == '-')) return std::nullopt;
            if (!hyphenPlace) digits.push_back(text[i]);
        }
    } else if (text.size() == 32) {
        digits.assign(text);
    } else {
        return std::nullopt;
    }
    try {
        auto raw = FromHex(digits);
        std::array<std::uint8_t, 16> bytes{};
        // digits holds 32 characters in both branches, so raw is exactly 16 bytes.
        std::copy(raw.begin(), raw.end(), bytes.begin());
        return Guid(bytes);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

Guid Guid::Parse(std::string_view text) {
    auto guid = TryParse(text);
    if (!guid) throw FormatException("Unrecognized GUID format.");
    return *guid;
}

std::string Guid::ToStringN() const {
    return ToHexLower(bytes_);
}

std::string Guid::ToStringD() const {
    std::string n = ToStringN();
    return n.substr(0, 8) + "-" + n.substr(8, 4) + "-" + n.substr(12, 4) + "-" + n.substr(16, 4) + "-" +
           n.substr(20);
}

}  // namespace vantle
