/*
 * Converts UTF-16 units to UTF-8, trims UTF-8 text and tests for control characters. No state is
 * kept between calls, and both string functions return new strings, so results do not depend on
 * the caller's buffer.
 */
#include "engine/engine_text.h"

#include <vector>

#include "common/utf.h"

namespace vantle::pdfengine {

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsWhiteSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::string LibraryTextToUtf8(std::u16string_view units) {
    std::string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t codePoint = units[i];
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            codePoint =
                0x10000 + ((static_cast<char32_t>(units[i]) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            // Skips the low half, which would otherwise be read again as a lone surrogate.
            ++i;
        } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
            codePoint = 0xFFFD;
        }
        AppendUtf8(text, codePoint);
    }
    return text;
}

std::string TrimWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!IsWhiteSpace(NextCodePoint(text, next))) break;
        begin = next;
    }
    // Scan forwards, remembering where the last non-blank character ended.
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        // Inner blanks stay: "  a b " has begin 2 and end 5, giving "a b". Text of blanks alone
        // leaves end at begin, so the result is empty.
        if (!IsWhiteSpace(c)) end = at;
    }
    return std::string(text.substr(begin, end - begin));
}

bool IsControlCharacter(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace vantle::pdfengine
