/*
 * Converts bytes to hexadecimal text and back, two digits per byte with the high half first.
 */
#include "common/hex.h"

#include "common/errors.h"

namespace vantle {

std::string ToHexLower(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return out;
}

static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::uint8_t> FromHex(std::string_view text) {
    // Checked first, since the loop below reads digits in pairs; empty text passes and gives an
    // empty result.
    if (text.size() % 2 != 0) throw FormatException("Hexadecimal text must have an even number of digits.");
    std::vector<std::uint8_t> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = HexValue(text[2 * i]);
        int lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            throw FormatException("Hexadecimal text holds a character that is not a digit.");
        // The text 4f gives hi = 4 and lo = 15, so the byte is 0x4f.
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

}  // namespace vantle
