/*
 * Works through UTF-8 text one code point at a time to classify, trim, lower-case and measure it;
 * line splitting alone goes by bytes. Trimming and splitting return views, not copies: trimmed
 * views point into the caller's text, lines into the caller's storage, so that memory must outlive
 * them. NextCodePoint moves the index it is given past what it reads, which is what advances the
 * loops.
 */
#include "engine/creation/text_support.h"

#include <unicode/uchar.h>

#include "common/utf.h"

namespace vantle::pdfengine::text {

bool IsWhiteSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool IsLetterOrDigit(char32_t c) {
    // Letters of any script count, but only decimal digits do: superscript two (U+00B2) fails.
    return u_isalpha(static_cast<UChar32>(c)) ||
           u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!IsWhiteSpace(NextCodePoint(text, next))) break;
        begin = next;
    }
    return TrimEnd(text.substr(begin));
}

std::string_view TrimEnd(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (!IsWhiteSpace(NextCodePoint(text, at))) end = at;
    }
    return text.substr(0, end);
}

std::vector<std::string_view> SplitLines(std::string_view text, std::string& storage) {
    // Views from an earlier call with this storage end here, and text must not itself view
    // storage.
    storage.clear();
    storage.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        storage += text[i];
    }
    std::vector<std::string_view> lines;
    std::string_view all = storage;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) {
            // What follows the last '\n' is a line even when empty: "a\n" gives "a" and "", and
            // empty text gives one empty line.
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string ToLowerInvariant(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    for (std::size_t at = 0; at < text.size();)
        AppendUtf8(lower, static_cast<char32_t>(u_tolower(static_cast<UChar32>(NextCodePoint(text, at)))));
    return lower;
}

std::size_t CodePointLength(std::string_view text, std::size_t at) {
    std::size_t next = at;
    NextCodePoint(text, next);
    return next - at;
}

char32_t CodePointBefore(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    // Steps back over continuation bytes, at most four bytes in all, to a possible lead byte.
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    const char32_t c = NextCodePoint(text, next);
    // A sequence that does not end exactly at the position is malformed or cut.
    return next == at ? c : U'\xFFFD';
}

}  // namespace vantle::pdfengine::text
