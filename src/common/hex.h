#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantle {

// Lower-case hexadecimal, the form every stored hash and identifier uses.
std::string ToHexLower(std::span<const std::uint8_t> bytes);
inline std::string ToHexLower(std::string_view bytes) {
    return ToHexLower({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Accepts either case; throws FormatException for an odd length or a non-hex character.
std::vector<std::uint8_t> FromHex(std::string_view text);

}  // namespace vantle
