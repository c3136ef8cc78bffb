/*
 * Rewrites a text in one pass, swapping ASCII letters outside braces for accented twins, then adds
 * filler in proportion to the letters counted and closes the full-width bracket.
 */
#include "localization/pseudo_localizer.h"

#include <unicode/uchar.h>

#include <cmath>

#include "common/utf.h"

namespace vantle {

namespace {

// Indexed by distance from 'a' or 'A', so both arrays need exactly one entry per letter, in
// alphabetical order.
constexpr char32_t lowerTwins[] = U"àƀçđéƒĝĥîĵķĺɱñöþǫŕšţûṽŵẋýž";
constexpr char32_t upperTwins[] = U"ÀƁÇĐÉƑĜĤÎĴĶĹṀÑÖÞǪŔŠŢÛṼŴẊÝŽ";

bool IsLetter(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string PseudoLocalizer::Transform(std::string_view text) {
    std::string out = "\uFF3B";
    int depth = 0;
    std::size_t letters = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        // Depth rises before the copy and falls after it, so both braces count as inside. An
        // unclosed brace leaves the rest of the text unchanged.
        if (c == U'{') ++depth;
        if (depth > 0) {
            AppendUtf8(out, c);
        } else {
            if (c >= U'a' && c <= U'z') {
                AppendUtf8(out, lowerTwins[c - U'a']);
            } else if (c >= U'A' && c <= U'Z') {
                AppendUtf8(out, upperTwins[c - U'A']);
            } else {
                AppendUtf8(out, c);
            }
            if (IsLetter(c)) ++letters;
        }
        if (c == U'}' && depth > 0) --depth;
    }
    // Rounded up: "Save" has 4 letters, 1.4 becomes 2, and the result is "［Šàṽé·~］". A text
    // without letters gets no filler.
    const auto filler = static_cast<std::size_t>(std::ceil(0.35 * static_cast<double>(letters)));
    for (std::size_t i = 0; i < filler; ++i) out += i % 2 == 0 ? "\u00B7" : "~";
    out += "\uFF3D";
    return out;
}

}  // namespace vantle
