// Text helpers every layer shares, one home for each.
//
// White space is the Unicode White_Space set, so that a no-break or ideographic space typed or pasted by a
// user counts like an ordinary one. Formats that define a narrower set (number text, the space of C's
// isspace) use the ASCII set under its own name. Case folding is ASCII only (names, schemes, extensions,
// culture tags), except ToLowerInvariant, which applies Unicode's default lower-case mapping.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantle {

bool IsWhiteSpace(char32_t c);
// Space, tab, line feed, vertical tab, form feed and carriage return.
bool IsAsciiWhiteSpace(char c);

// The UTF-8 text without white space at either end, or at its end (invalid bytes count as U+FFFD and stay).
std::string_view Trim(std::string_view text);
std::string_view TrimEnd(std::string_view text);
// Trim as a string of its own.
std::string TrimWhiteSpace(std::string_view text);
// The text without ASCII white space at either end.
std::string_view TrimAsciiWhiteSpace(std::string_view text);

// Empty or only white space.
bool IsBlank(std::string_view text);

// A control character (general category Cc): U+0000 to U+001F and U+007F to U+009F.
bool IsControlCharacter(char32_t c);

// A Unicode letter (any general category L) or decimal digit (Nd).
bool IsLetterOrDigit(char32_t c);

// The pieces between separators, empty ones kept: n separators give n + 1 pieces.
std::vector<std::string_view> Split(std::string_view text, char separator);
// The lines of a text: split at "\n", a "\r" right before it dropped.
std::vector<std::string_view> SplitLines(std::string_view text);

constexpr char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ToUpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part);

// Lower case by Unicode's default mapping, one code point at a time, without regard to language.
std::string ToLowerInvariant(std::string_view text);

}  // namespace vantle
