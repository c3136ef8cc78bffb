/*
 * Reads PDF objects from a byte buffer by recursive descent. Read skips white space and comments,
 * picks the kind of object from the next bytes and calls itself for dictionary keys, values and
 * array items. The reading methods share one cursor, Position, so each call goes on where the last
 * one stopped, and looking ahead means saving the cursor and putting it back. Malformed structure
 * throws, whereas an unclosed string simply ends with the data.
 */
#include "engine/writing/pdf_parser.h"

#include <charconv>
#include <unordered_map>

#include "common/errors.h"
#include "common/utf.h"

namespace vantle::pdfengine {

namespace {

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits only, and the value fits a 32-bit signed integer.
bool IsPlainInt32(std::string_view token, std::int32_t& value) {
    if (token.empty()) return false;
    // from_chars alone would accept a minus sign. "2147483648" passes this loop but overflows
    // below and is refused.
    for (char c : token)
        if (c < '0' || c > '9') return false;
    auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    return result.ec == std::errc() && result.ptr == token.data() + token.size();
}

}  // namespace

bool PdfParser::IsDelimiter(std::uint8_t b) {
    switch (b) {
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%':
            return true;
        default:
            return false;
    }
}

// Outside the data the answer is -1, which equals no byte, so callers can compare with a character
// without testing for the end first.
int PdfParser::Peek(std::int64_t offset) const {
    std::int64_t at = Position + offset;
    if (Position < 0 || at < 0 || at >= static_cast<std::int64_t>(_data.size())) return -1;
    return _data[static_cast<std::size_t>(at)];
}

void PdfParser::SkipWhite() {
    while (!AtEnd()) {
        std::uint8_t b = _data[static_cast<std::size_t>(Position)];
        if (IsWhite(b)) {
            ++Position;
        } else if (b == '%') {
            while (!AtEnd() && _data[static_cast<std::size_t>(Position)] != '\r' &&
                   _data[static_cast<std::size_t>(Position)] != '\n')
                ++Position;
        } else {
            break;
        }
    }
}

// Gives an empty text at a delimiter or at the end, with the cursor left there; white space and
// comments in front are consumed all the same.
std::string PdfParser::Token() {
    SkipWhite();
    std::string token;
    while (!AtEnd()) {
        std::uint8_t b = _data[static_cast<std::size_t>(Position)];
        if (IsWhite(b) || IsDelimiter(b)) break;
        token.push_back(static_cast<char>(b));
        ++Position;
    }
    return token;
}

std::string PdfParser::PeekToken() {
    auto saved = Position;
    std::string token = Token();
    Position = saved;
    return token;
}

// A token that does not match stays consumed, and the position in the message is the one behind
// it.
void PdfParser::Expect(std::string_view text) {
    std::string token = Token();
    if (token != text)
        throw InvalidDataException("Expected '" + std::string(text) + "' but found '" + Latin1ToUtf8(token) +
                                   "' at " + std::to_string(Position) + ".");
}

// Escapes are undone to bytes first and only then read as UTF-8, because one character may be
// spread over several escapes: #C3#A9 is a single "é". A # without two hexadecimal digits behind
// it stands for itself.
std::string PdfParser::DecodeName(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '#' && i + 2 < text.size() && HexValue(static_cast<unsigned char>(text[i + 1])) >= 0 &&
            HexValue(static_cast<unsigned char>(text[i + 2])) >= 0) {
            bytes.push_back(static_cast<char>(HexValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                                              HexValue(static_cast<unsigned char>(text[i + 2]))));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) AppendUtf8(out, NextCodePoint(bytes, at));
    return out;
}

// Expects the cursor on the opening parenthesis and leaves it behind the closing one. Inner pairs
// are counted and kept, so (a(b)c) gives a(b)c.
PdfBytes PdfParser::LiteralString() {
    PdfBytes out;
    ++Position;  // "("
    int depth = 1;
    while (!AtEnd()) {
        std::uint8_t b = _data[static_cast<std::size_t>(Position++)];
        if (b == '\\') {
            if (AtEnd()) {
                out.push_back(b);
                break;
            }
            std::uint8_t e = _data[static_cast<std::size_t>(Position++)];
            switch (e) {
                case 'n':
                    out.push_back(10);
                    break;
                case 'r':
                    out.push_back(13);
                    break;
                case 't':
                    out.push_back(9);
                    break;
                case 'b':
                    out.push_back(8);
                    break;
                case 'f':
                    out.push_back(12);
                    break;
                // A backslash before a line end joins the two lines: neither is stored, and CR LF
                // counts as one line end.
                case '\n':
                    break;
                case '\r':
                    if (Peek() == '\n') ++Position;
                    break;
                default:
                    if (e >= '0' && e <= '7') {
                        int value = e - '0';
                        // Up to two more octal digits follow the first: \101 gives 65, and \400,
                        // which is 256, keeps only its low byte, 0.
                        for (int k = 0; k < 2 && Peek() >= '0' && Peek() <= '7'; ++k)
                            value = value * 8 + (_data[static_cast<std::size_t>(Position++)] - '0');
                        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
                    } else {
                        // Other characters lose just the backslash, which also keeps escaped
                        // parentheses out of the depth count.
                        out.push_back(e);
                    }
            }
        } else if (b == '(') {
            ++depth;
            out.push_back(b);
        } else if (b == ')') {
            if (--depth == 0) break;
            out.push_back(b);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

PdfObjectPtr PdfParser::Read(int depth) {
    // Each level of nesting is a level of recursion, so this limit bounds the call stack that
    // deeply nested input can use.
    if (depth > kMaxDepth) throw InvalidDataException("Objects are nested too deeply.");
    SkipWhite();
    if (AtEnd()) throw InvalidDataException("Unexpected end of file.");
    std::uint8_t c = _data[static_cast<std::size_t>(Position)];
    if (c == '(') return std::make_shared<PdfString>(LiteralString(), false);
    if (c == '/') {
        ++Position;
        std::string run;
        while (!AtEnd()) {
            std::uint8_t b = _data[static_cast<std::size_t>(Position)];
            if (IsWhite(b) || IsDelimiter(b)) break;
            run.push_back(static_cast<char>(b));
            ++Position;
        }
        return std::make_shared<PdfName>(DecodeName(run));
    }
    // Has to be tested before the single <, which opens a hexadecimal string.
    if (c == '<' && Peek(1) == '<') {
        Position += 2;
        auto dictionary = std::make_shared<PdfDictionary>();
        auto& entries = dictionary->Entries;
        // Where each key stands, once the dictionary has grown: looking a repeated key up by comparing it
        // with every key before it would make a dictionary of many keys cost the square of its size.
        constexpr std::size_t kIndexFrom = 16;
        std::unordered_map<std::string, std::size_t> positions;
        for (;;) {
            SkipWhite();
            // If the data ends before the closing >>, the next Read throws, so no partial
            // dictionary is returned.
            if (Peek() == '>' && Peek(1) == '>') break;
            auto key = Read(depth + 1);
            if (key->Kind() != PdfKind::Name) throw InvalidDataException("A dictionary key must be a name.");
            auto value = Read(depth + 1);
            const std::string& name = static_cast<const PdfName&>(*key).Value;
            // Read returns an object or throws, so Set gets no empty value here and never erases:
            // the list only grows. <</A 1/B 2/A 3>> yields A 3, then B 2.
            if (entries.size() < kIndexFrom) {
                dictionary->Set(name, std::move(value));
                // Reached once, when the sixteenth distinct key arrives. The map must then hold
                // all keys so far, because Set is no longer used after this.
                if (entries.size() == kIndexFrom)
                    for (std::size_t i = 0; i < entries.size(); ++i) positions.emplace(entries[i].first, i);
                continue;
            }
            // As the indexer sets: a repeated key keeps its first position and takes the new value.
            auto [at, added] = positions.try_emplace(name, entries.size());
            if (added)
                entries.emplace_back(name, std::move(value));
            else
                entries[at->second].second = std::move(value);
        }
        Position += 2;
        return dictionary;
    }
    if (c == '<') {
        ++Position;
        std::string digits;
        while (!AtEnd()) {
            std::uint8_t b = _data[static_cast<std::size_t>(Position++)];
            if (b == '>') break;
            if (IsWhite(b)) continue;
            if (HexValue(b) < 0)
                throw FormatException(
                    "A hexadecimal string holds a character that is not a hexadecimal digit.");
            digits.push_back(static_cast<char>(b));
        }
        // A missing last digit counts as 0: <ABC> gives the bytes AB C0.
        if (digits.size() % 2 != 0) digits.push_back('0');
        PdfBytes bytes(digits.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(HexValue(digits[2 * i]) * 16 + HexValue(digits[2 * i + 1]));
        return std::make_shared<PdfString>(std::move(bytes), true);
    }
    if (c == '[') {
        ++Position;
        auto array = std::make_shared<PdfArray>();
        for (;;) {
            SkipWhite();
            if (Peek() == ']') break;
            array->Items.push_back(Read(depth + 1));
        }
        ++Position;
        return array;
    }
    auto start = Position;
    std::string t = Token();
    if (t == "true") return std::make_shared<PdfBool>(true);
    if (t == "false") return std::make_shared<PdfBool>(false);
    if (t == "null") return PdfNull::Instance;
    // Token consumed nothing, so c is a delimiter that cannot start an object, such as a stray )
    // or ].
    if (t.empty())
        throw InvalidDataException("Unexpected character '" + std::string(1, static_cast<char>(c)) + "' at " +
                                   std::to_string(start) + ".");
    std::int32_t number = 0;
    if (IsPlainInt32(t, number)) {
        // An integer may open a reference, which only the third token settles. 12 0 R is consumed
        // whole; with 12 0 5 the cursor returns to just behind 12, so that 0 and 5 are read as
        // objects of their own.
        auto behind = Position;
        std::int32_t generation = 0;
        std::string second = Token();
        if (IsPlainInt32(second, generation)) {
            std::string third = Token();
            if (third == "R") return std::make_shared<PdfReference>(number, generation);
        }
        Position = behind;
    }
    // The remaining tokens end here with their spelling kept; PdfNumber::Value gives 0 for one
    // that does not parse.
    return std::make_shared<PdfNumber>(std::move(t));
}

}  // namespace vantle::pdfengine
