/*
 * Converts between UTF-8 and UTF-16 one code point at a time. NextCodePoint does all the UTF-8
 * decoding, so conversion, validation and the two look-ups agree on what counts as invalid.
 * AppendUtf8 is its counterpart for writing, and Utf16ToUtf8 relies on it to replace lone
 * surrogates.
 */
#include "common/utf.h"

namespace vantle {

void AppendUtf8(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// at must be below s.size(), which is not checked. Each path moves at forward by at least one
// byte, so a loop over a text always ends.
char32_t NextCodePoint(std::string_view s, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(at);
    if (b0 < 0x80) {
        ++at;
        return b0;
    }
    int length;
    char32_t cp;
    char32_t minimum;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return 0xFFFD;
    }
    // A sequence cut off by the end skips only its first byte; the bytes left over are then judged
    // on their own, so a final E2 82 gives U+FFFD twice.
    if (at + length > s.size()) {
        ++at;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        unsigned char b = byte(at + i);
        if ((b & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // A value below minimum was written with more bytes than it needs: C0 AF decodes to 0x2F,
    // which is below 0x80 and therefore refused.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++at;
        return 0xFFFD;
    }
    at += length;
    return cp;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t cp = NextCodePoint(utf8, at);
        if (cp >= 0x10000) {
            // The remaining 20 bits are split into two halves: U+1F600 leaves 0xF600, which gives
            // D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            char32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else {
            AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t before = at;
        char32_t cp = NextCodePoint(text, at);
        // A U+FFFD that really stands in the text takes three bytes, whereas a decoding error
        // moves on by one; this tells them apart.
        if (cp == 0xFFFD && !(at - before == 3 && text.substr(before, 3) == "\xEF\xBF\xBD")) return false;
    }
    return true;
}

std::size_t CodePointLength(std::string_view text, std::size_t at) {
    std::size_t next = at;
    NextCodePoint(text, next);
    return next - at;
}

char32_t CodePointBefore(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    // Steps back over continuation bytes, to at most four bytes before at, the longest UTF-8
    // sequence.
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    const char32_t c = NextCodePoint(text, next);
    // The sequence found must end exactly at at. For "a" followed by a stray 0x80, decoding from
    // "a" stops one byte short, so the answer is U+FFFD.
    return next == at ? c : U'\xFFFD';
}

}  // namespace vantle
