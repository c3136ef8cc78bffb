// UTF-8 <-> UTF-16 conversion. Invalid sequences become U+FFFD rather than failing: texts reach us from
// files.
#pragma once

#include <string>
#include <string_view>

namespace vantle {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
bool IsValidUtf8(std::string_view text);

// Appends the UTF-8 form of one code point (U+FFFD for a surrogate or a value above U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Decodes the code point at text[at], advances at; an invalid sequence gives U+FFFD and skips one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& at);

// Length in bytes of the UTF-8 sequence that starts at text[at] (1 for a byte that starts none).
std::size_t CodePointLength(std::string_view text, std::size_t at);

// The code point that ends right before text[at] (0 at the start, U+FFFD when no valid sequence ends there).
char32_t CodePointBefore(std::string_view text, std::size_t at);

}  // namespace vantle
