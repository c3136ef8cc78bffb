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
    // Step back over white space from the end, so that a long text costs only its ends. Every white-space
    // character is a valid sequence of at most three bytes starting with a lead byte, and forward decoding
    // starts afresh at every lead byte, so a sequence found this way is one the forward reading sees too.
    std::size_t end = text.size();
    while (end > start) {
        std::size_t from = end;
        for (std::size_t length = 1; length <= 3 && length <= end - start; ++length) {
            std::size_t at = end - length;
            if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
            if (IsWhiteSpace(NextCodePoint(text, at)) && at == end) from = end - length;
            break;
        }
        if (from == end) break;
        end = from;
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
