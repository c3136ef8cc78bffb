/*
 * Compares text without regard to case, for equality and for endings.
 */
#include "core/updates/update_text.h"

#include <algorithm>
#include <cctype>

namespace vantle {

namespace {

// tolower is undefined for negative values, so the char passes through unsigned char first.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Checking the sizes first keeps the subtraction from wrapping.
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace vantle
