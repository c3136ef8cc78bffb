/*
 * Classifies characters and trims, splits, compares and lower-cases UTF-8 text. The Unicode-aware
 * functions decode with NextCodePoint, which moves the given position past the character it reads;
 * the ASCII ones work byte by byte, which is sound because bytes of a multi-byte UTF-8 character
 * are never ASCII values. Functions returning string_view point into the caller's text, which must
 * outlive the result.
 */
#include "common/text.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "common/utf.h"

namespace vantle {

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool IsAsciiWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        // Decoding moves next rather than start, so the first character that is not white space
        // stays whole in the result.
        if (!IsWhiteSpace(NextCodePoint(text, next))) break;
        start = next;
    }
    return TrimEnd(text.substr(start));
}

std::string_view TrimEnd(std::string_view text) {
    // Step back over white space from the end, so that a long text costs only its ends. Every white-space
    // character is a valid sequence of at most three bytes starting with a lead byte, and forward decoding
    // starts afresh at every lead byte, so a sequence found this way is one the forward reading sees too.
    std::size_t end = text.size();
    // Each round removes one character. For "a", U+00A0 (C2 A0) and a space, end goes from 4 to 3
    // for the space; then A0 is skipped as a continuation byte, C2 decodes as white space ending
    // at 3, and end becomes 1. The "a" stops the loop.
    while (end > 0) {
        std::size_t from = end;
        for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
            std::size_t at = end - length;
            if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
            // The character must reach exactly to end: for a space followed by a stray 80 byte,
            // decoding stops one short, so nothing is trimmed.
            if (IsWhiteSpace(NextCodePoint(text, at)) && at == end) from = end - length;
            break;
        }
        if (from == end) break;
        end = from;
    }
    return text.substr(0, end);
}

std::string TrimWhiteSpace(std::string_view text) {
    return std::string(Trim(text));
}

std::string_view TrimAsciiWhiteSpace(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && IsAsciiWhiteSpace(text[start])) ++start;
    while (end > start && IsAsciiWhiteSpace(text[end - 1])) --end;
    return text.substr(start, end - start);
}

bool IsBlank(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (!IsWhiteSpace(NextCodePoint(text, at))) return false;
    }
    return true;
}

bool IsControlCharacter(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool IsLetterOrDigit(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c)) ||
           u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        // start may now equal the text size; substr still allows that and gives the empty last
        // piece, so "a," yields "a" and "".
        start = end + 1;
    }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    // A "\r" at the very end of the text has no "\n" after it and stays: "a\r\nb\r" gives "a" and
    // "b\r".
    std::vector<std::string_view> lines = Split(text, '\n');
    // Every piece but the last stood before a "\n".
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].ends_with('\r')) lines[i].remove_suffix(1);
    return lines;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToLowerAscii(c);
    return out;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToUpperAscii(c);
    return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ToLowerAscii(x) == ToLowerAscii(y); });
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The size test must come first, since the subtraction would wrap around for a suffix longer than
// the text.
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Searches lower-cased copies of both. An empty part is found in any text.
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part) {
    return ToLowerAscii(text).find(ToLowerAscii(part)) != std::string::npos;
}

// The byte length can change, so the reserved size is only an estimate: U+023A takes two bytes,
// its lower case U+2C65 three.
std::string ToLowerInvariant(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    for (std::size_t at = 0; at < text.size();)
        AppendUtf8(lower, static_cast<char32_t>(u_tolower(static_cast<UChar32>(NextCodePoint(text, at)))));
    return lower;
}

}  // namespace vantle
