/*
 * Walks ASN.1 encodings held in a caller's byte span and hands back views into it, and writes the
 * few encodings the signing code builds itself. ParseAt does the measuring for the reader class
 * and ReadOne: it takes one tag, one length and the contents from a given position and reports
 * where the next element starts. Constructed values are not opened on the way; a caller descends
 * by making a new reader over an element's Content. OidText, BitStringBits and ReadTime then
 * interpret the contents of one element. Malformed input ends in a DerException.
 */
#include "engine/signing/der_reader.h"

#include <chrono>

namespace vantle::pdfengine::der {

namespace {

// Nested indefinite lengths are measured by recursion; deeper structures are refused as hostile.
constexpr int kMaxIndefiniteDepth = 64;

// Parses the element at position and sets next to the offset just past it. depth counts only
// enclosing indefinite lengths, since definite contents are skipped by their length without being
// parsed; the outermost call passes 0.
Element ParseAt(Bytes data, std::size_t position, int depth, std::size_t& next) {
    if (depth > kMaxIndefiniteDepth) throw DerException("The ASN.1 value is nested too deeply.");
    const std::size_t start = position;
    if (position >= data.size()) throw DerException("The ASN.1 value ends early.");
    Element element;
    const std::uint8_t first = data[position++];
    element.Class = static_cast<TagClass>(first >> 6);
    element.Constructed = (first & 0x20) != 0;
    std::uint32_t number = first & 0x1F;
    // Five set bits mean the number follows in seven-bit groups, highest first, with the top bit
    // set on all but the last octet. 81 01 gives (1 << 7) | 1 = 129. At most four octets are
    // taken, so the number has no more than 28 bits and fits its type.
    if (number == 0x1F) {
        number = 0;
        for (int count = 0;; ++count) {
            if (position >= data.size() || count >= 4) throw DerException("The ASN.1 tag is malformed.");
            const std::uint8_t byte = data[position++];
            number = (number << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0) break;
        }
    }
    element.Number = number;
    if (position >= data.size()) throw DerException("The ASN.1 length is missing.");
    const std::uint8_t lengthByte = data[position++];
    if (lengthByte == 0x80) {
        if (!element.Constructed) throw DerException("A primitive ASN.1 value has an indefinite length.");
        const std::size_t contentStart = position;
        // No length is given, so the end is found by stepping over whole child elements until two
        // zero octets stand where a child would begin; zeros inside a child do not count. For 30
        // 80 05 00 00 00 the child ends at 4, Content is the two octets 05 00, and Whole is all
        // six. If the data runs out first, the nested call throws.
        while (true) {
            if (position + 2 <= data.size() && data[position] == 0 && data[position + 1] == 0) break;
            std::size_t after = 0;
            ParseAt(data, position, depth + 1, after);
            position = after;
        }
        element.Content = data.subspan(contentStart, position - contentStart);
        position += 2;
    } else {
        std::size_t length = lengthByte;
        // With the top bit set, the low seven bits count the length octets that follow, highest
        // first: 82 01 00 means 256. Leading zeros and needlessly long forms are accepted, as BER
        // allows.
        if (lengthByte & 0x80) {
            const int count = lengthByte & 0x7F;
            if (count > 8) throw DerException("The ASN.1 length is too large.");
            length = 0;
            for (int i = 0; i < count; ++i) {
                if (position >= data.size()) throw DerException("The ASN.1 length ends early.");
                // Tested before the shift, which would otherwise push the high bits out unnoticed.
                // With eight octets at most this can only trigger where size_t is narrower than 64
                // bits.
                if (length > (SIZE_MAX >> 8)) throw DerException("The ASN.1 length is too large.");
                length = (length << 8) | data[position++];
            }
        }
        // Compared by subtraction because position + length could wrap around for a huge length;
        // position never exceeds the size here, so the difference cannot.
        if (length > data.size() - position) throw DerException("The ASN.1 value runs past its end.");
        element.Content = data.subspan(position, length);
        position += length;
    }
    element.Whole = data.subspan(start, position - start);
    next = position;
    return element;
}

// Reads exactly count decimal digits starting at at. Text that is too short fails like a wrong
// character does, so ReadTime needs no length checks of its own for the fixed fields.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            throw DerException("The ASN.1 time is malformed.");
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

Element Reader::Read() {
    std::size_t next = 0;
    Element element = ParseAt(_data, _position, 0, next);
    // Moved only after ParseAt has succeeded, so a malformed element leaves the reader where it
    // was.
    _position = next;
    return element;
}

std::optional<Element> Reader::Peek() const {
    if (AtEnd()) return std::nullopt;
    std::size_t next = 0;
    return ParseAt(_data, _position, 0, next);
}

// The element is consumed before its tag is compared, so after a mismatch the reader already
// stands behind it. Use Peek first where an element is optional.
Element Reader::Read(TagClass cls, std::uint32_t number) {
    Element element = Read();
    if (!element.Is(cls, number)) throw DerException("An ASN.1 value has an unexpected tag.");
    return element;
}

// Bytes after the first element are ignored; the size of the result's Whole tells how many were
// used.
Element ReadOne(Bytes data) {
    std::size_t next = 0;
    return ParseAt(data, 0, 0, next);
}

// Decodes the arcs as seven-bit groups, highest first, where a set top bit means that more follow.
// 86 F7 0D gives 6, then 887, then 113549.
std::string OidText(Bytes content) {
    if (content.empty()) throw DerException("The object identifier is empty.");
    std::string text;
    std::uint64_t value = 0;
    bool firstArc = true;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (value > (UINT64_MAX >> 7)) throw DerException("The object identifier is too large.");
        value = (value << 7) | (content[i] & 0x7F);
        if (content[i] & 0x80) {
            if (i + 1 == content.size()) throw DerException("The object identifier ends early.");
            continue;
        }
        if (firstArc) {
            // The first two arcs share one value, 40 * top + second, and only under top arc 2 may
            // the second exceed 39. So 42 becomes 1.2, and 1079 becomes 2.999.
            const std::uint64_t top = value < 40 ? 0 : value < 80 ? 1 : 2;
            text = std::to_string(top) + "." + std::to_string(value - top * 40);
            firstArc = false;
        } else {
            text += "." + std::to_string(value);
        }
        value = 0;
    }
    return text;
}

Bytes BitStringBits(const Element& bitString) {
    if (bitString.Content.empty()) throw DerException("The bit string is empty.");
    return bitString.Content.subspan(1);
}

UtcTime ReadTime(const Element& element) {
    std::string_view text(reinterpret_cast<const char*>(element.Content.data()), element.Content.size());
    int year = 0;
    std::size_t at = 0;
    if (element.IsUniversal(tag::UtcTime)) {
        year = Digits(text, 0, 2);
        // A two-digit year covers 1950 to 2049: 49 becomes 2049 and 50 becomes 1950.
        year += year < 50 ? 2000 : 1900;
        at = 2;
    } else if (element.IsUniversal(tag::GeneralizedTime)) {
        year = Digits(text, 0, 4);
        at = 4;
    } else {
        throw DerException("An ASN.1 time was expected.");
    }
    const int month = Digits(text, at, 2), day = Digits(text, at + 2, 2), hour = Digits(text, at + 4, 2),
              minute = Digits(text, at + 6, 2), second = Digits(text, at + 8, 2);
    at += 10;
    Ticks fraction{0};
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        // A tick is a ten-millionth of a second here, so the first decimal is worth 1'000'000
        // ticks: .25 adds 2'000'000 + 500'000. After seven digits the scale is 0 and further
        // digits add nothing.
        std::int64_t scale = 1'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += Ticks((text[at] - '0') * scale);
            scale /= 10;
            ++at;
        }
    }
    // The Z must be the last character, which refuses both local offsets and trailing text. The
    // length is compared first so that text[at] is not read past the end.
    if (at + 1 != text.size() || text[at] != 'Z') throw DerException("The ASN.1 time is not in UTC.");
    std::chrono::year_month_day date{std::chrono::year(year),
                                     std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))};
    // Second 60 is let through for leap seconds; the sum below then carries it into the next
    // minute.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        throw DerException("The ASN.1 time is invalid.");
    auto time = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                std::chrono::seconds(second);
    return std::chrono::time_point_cast<Ticks>(time) + fraction;
}

// Writes a single tag octet and the shortest length form, as DER requires. Lengths below 128 take
// one octet; 300 becomes 82 01 2C.
std::vector<std::uint8_t> Encode(std::uint8_t tag, Bytes content) {
    std::vector<std::uint8_t> out{tag};
    const std::size_t length = content.size();
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
    } else {
        std::vector<std::uint8_t> digits;
        for (std::size_t rest = length; rest != 0; rest >>= 8) digits.insert(digits.begin(), rest & 0xFF);
        out.push_back(static_cast<std::uint8_t>(0x80 | digits.size()));
        out.insert(out.end(), digits.begin(), digits.end());
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

std::vector<std::uint8_t> Concat(std::initializer_list<Bytes> parts) {
    std::vector<std::uint8_t> out;
    for (auto part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace vantle::pdfengine::der
