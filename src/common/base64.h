// Base64 with the standard alphabet and padding (RFC 4648, section 4).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantle {

std::string ToBase64(std::span<const std::uint8_t> bytes);

// Strict: the length is a multiple of four, padding only at the end, no white space, and the unused bits of
// the last group are zero. None for anything else.
std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text);

}  // namespace vantle
