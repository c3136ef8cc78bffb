#include "common/text.h"

#include "common/utf.h"

namespace vantle {

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string TrimWhiteSpace(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!IsWhiteSpace(NextCodePoint(text, next))) break;
        start = next;
    }
    // Scan forwards, remembering where the last character that is not white space ended.
    std::size_t end = start;
    for (std::size_t at = start; at < text.size();) {
        if (!IsWhiteSpace(NextCodePoint(text, at))) end = at;
    }
    return std::string(text.substr(start, end - start));
}

bool IsBlank(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (!IsWhiteSpace(NextCodePoint(text, at))) return false;
    }
    return true;
}

}  // namespace vantle
