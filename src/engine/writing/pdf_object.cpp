/*
 * Writes PDF objects as syntax bytes and reads numbers and texts back out of their stored form.
 * Each Write appends to the caller's buffer, and containers call Write on their children, so one
 * call on the outermost object yields the whole tree; a reference writes only its two numbers and
 * does not follow its target. Number tokens are held as text and parsed on demand, so one that is
 * merely passed through keeps its spelling. Writing a stream also changes its dictionary, which
 * takes the Length first.
 */
#include "engine/writing/pdf_object.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "common/utf.h"

namespace vantle::pdfengine {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A 64-bit value needs at most 20 characters with its sign, so 24 suffice and the error code goes
// unchecked.
void AppendDecimal(PdfBytes& out, long long value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.insert(out.end(), buffer, result.ptr);
}

// The # belongs here because it opens an escape: written bare, the name A#41 would be read back as
// AA.
bool IsNameDelimiter(std::uint8_t b) {
    for (char c : std::string_view("#()<>[]{}/%"))
        if (b == static_cast<std::uint8_t>(c)) return true;
    return false;
}

}  // namespace

std::string PdfObject::ToString() const {
    PdfBytes out;
    Write(out);
    return BytesToString(out);
}

const std::shared_ptr<PdfNull> PdfNull::Instance = std::make_shared<PdfNull>(PdfNull::Token{});

void PdfNull::Write(PdfBytes& out) const {
    Ascii(out, "null");
}

void PdfBool::Write(PdfBytes& out) const {
    Ascii(out, Value ? "true" : "false");
}

// ---- numbers

namespace {

std::string FormatNumber(double x) {
    if (!std::isfinite(x)) return "0";
    double r = std::nearbyint(x);  // the default rounding mode: nearest, ties to even
    // The bound of 1e15 keeps the cast to long long in range; larger values take the fixed form
    // below. 2.9999999999 is 1e-10 away from 3 and comes out as "3".
    if (std::fabs(x - r) < 1e-9 && std::fabs(x) < 1e15) {
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(r));
        return std::string(buffer, result.ptr);
    }
    // At most four decimals, no exponent, "." whatever the locale.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 4);
    std::string text(buffer, result.ptr);
    // 0.25 arrives as "0.2500" and leaves as "0.25". Zeros may go only behind a point, or 100
    // would shrink to 1.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // -0.00001 becomes "-0.0000", which the trimming has cut to "-0".
    if (text == "-0") text = "0";
    return text;
}

bool IsWhiteForNumber(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

PdfNumber::PdfNumber(double value) : Text(FormatNumber(value)) {}

void PdfNumber::Write(PdfBytes& out) const {
    Ascii(out, Text);
}

// White space and one sign are stripped by hand, because from_chars accepts neither blanks nor a
// plus; the whole rest must then be one number. "-.5" gives -0.5, while "--5" and "12abc" give 0.
double PdfNumber::Value() const {
    std::string_view text = Text;
    while (!text.empty() && IsWhiteForNumber(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteForNumber(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only digits, one point and an exponent: from_chars would also take "inf" and "nan".
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return 0;
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or zero, as a parser of decimal text gives.
        bool tiny = false;
        auto e = text.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-') tiny = true;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        result.ec = {};  // the end of the number stays where from_chars found it
    }
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return 0;
    return negative ? -value : value;
}

std::int64_t PdfNumber::Integer() const {
    double value = Value();
    if (std::isnan(value)) return 0;
    double r = std::nearbyint(value);
    // As a double this constant is 2 to the power 63, the first value too large for the type, so
    // it must saturate before the cast, which would be undefined. Infinity from Value ends here
    // too.
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// ---- names

void PdfName::WriteName(PdfBytes& out, std::string_view value) {
    // Works on UTF-8 bytes, not characters: "A B" becomes /A#20B and "é" becomes /#C3#A9.
    out.push_back('/');
    for (char c : value) {
        auto b = static_cast<std::uint8_t>(c);
        if (b >= 33 && b <= 126 && !IsNameDelimiter(b)) {
            out.push_back(b);
        } else {
            out.push_back('#');
            out.push_back(kHexDigits[b >> 4]);
            out.push_back(kHexDigits[b & 15]);
        }
    }
}

void PdfName::Write(PdfBytes& out) const {
    WriteName(out, Value);
}

bool PdfName::Equals(const PdfObject& other) const {
    return other.Kind() == PdfKind::Name && static_cast<const PdfName&>(other).Value == Value;
}

// Rests on Value alone, as Equals does, so equal names have equal hashes.
std::size_t PdfName::GetHashCode() const {
    return std::hash<std::string>{}(Value);
}

// ---- strings

void PdfString::Write(PdfBytes& out) const {
    // One byte outside printable ASCII sends the whole string to the hexadecimal form, so the
    // literal form has only parentheses and backslashes to escape.
    bool literal = !Hex;
    if (literal)
        for (auto b : Bytes)
            if (b < 32 || b > 126) {
                literal = false;
                break;
            }
    if (literal) {
        out.push_back('(');
        for (auto b : Bytes) {
            if (b == '(' || b == ')' || b == '\\') out.push_back('\\');
            out.push_back(b);
        }
        out.push_back(')');
        return;
    }
    out.push_back('<');
    for (auto b : Bytes) {
        out.push_back(kHexDigits[b >> 4]);
        out.push_back(kHexDigits[b & 15]);
    }
    out.push_back('>');
}

std::shared_ptr<PdfString> PdfString::Text(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b > 0x7E) {
            ascii = false;
            break;
        }
    }
    if (ascii) return std::make_shared<PdfString>(StringToBytes(text), false);
    // FE FF is the mark by which Decode recognizes UTF-16BE. Tabs and line breaks lie below 0x20
    // and take this form too; "é" is written as <FEFF00E9>.
    PdfBytes bytes{0xFE, 0xFF};
    for (char16_t unit : Utf8ToUtf16(text)) {
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    }
    return std::make_shared<PdfString>(std::move(bytes), true);
}

// The leading bytes choose the encoding: FE FF for UTF-16BE, EF BB BF for UTF-8; otherwise each
// byte becomes the code point of the same number. The marks are left out of the result.
std::string PdfString::Decode() const {
    std::string out;
    const auto& b = Bytes;
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        std::size_t i = 2;
        while (i < b.size()) {
            if (i + 1 >= b.size()) {  // an odd trailing byte
                AppendUtf8(out, 0xFFFD);
                break;
            }
            char32_t unit = (char32_t(b[i]) << 8) | b[i + 1];
            i += 2;
            // A high surrogate takes the next unit along only if that is a low one: D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = U+1F600. Otherwise the next unit waits for its own
            // round and the lone surrogate becomes U+FFFD.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < b.size()) {
                char32_t low = (char32_t(b[i]) << 8) | b[i + 1];
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? 0xFFFD : unit);
        }
        return out;
    }
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        std::string_view text(reinterpret_cast<const char*>(b.data()) + 3, b.size() - 3);
        std::size_t at = 0;
        while (at < text.size()) AppendUtf8(out, NextCodePoint(text, at));
        return out;
    }
    for (auto byte : b) AppendUtf8(out, byte);
    return out;
}

// ---- containers

void PdfArray::Write(PdfBytes& out) const {
    out.push_back('[');
    bool first = true;
    // An empty pointer is written as null, since dropping it would shift the index of the items
    // behind it.
    for (const auto& item : Items) {
        if (!first) out.push_back(' ');
        first = false;
        (item ? item.get() : static_cast<const PdfObject*>(PdfNull::Instance.get()))->Write(out);
    }
    out.push_back(']');
}

void PdfDictionary::Write(PdfBytes& out) const {
    Ascii(out, "<<");
    // Entries need no separator, because the slash of the next key ends the token before it.
    for (const auto& [key, value] : Entries) {
        PdfName::WriteName(out, key);
        out.push_back(' ');
        (value ? value.get() : static_cast<const PdfObject*>(PdfNull::Instance.get()))->Write(out);
    }
    Ascii(out, ">>");
}

PdfObjectPtr PdfDictionary::Get(std::string_view key) const {
    for (const auto& entry : Entries)
        if (entry.first == key) return entry.second;
    return nullptr;
}

PdfDictionary& PdfDictionary::Set(std::string_view key, PdfObjectPtr value) {
    // Returning right after the erase matters, since the iterator is no longer valid then. A null
    // value for an absent key changes nothing.
    for (auto it = Entries.begin(); it != Entries.end(); ++it) {
        if (it->first != key) continue;
        if (value)
            it->second = std::move(value);
        else
            Entries.erase(it);
        return *this;
    }
    if (value) Entries.emplace_back(std::string(key), std::move(value));
    return *this;
}

bool PdfDictionary::Has(std::string_view key) const {
    for (const auto& entry : Entries)
        if (entry.first == key) return true;
    return false;
}

std::optional<std::string> PdfDictionary::NameOf(std::string_view key) const {
    if (auto name = As<PdfName>(Get(key))) return name->Value;
    return std::nullopt;
}

// Only the list of pointers is copied: Set on the copy leaves the original alone, but a change
// inside a shared child shows in both.
std::shared_ptr<PdfDictionary> PdfDictionary::Copy() const {
    auto copy = std::make_shared<PdfDictionary>();
    copy->Entries = Entries;
    return copy;
}

void PdfReference::Write(PdfBytes& out) const {
    AppendDecimal(out, Number);
    out.push_back(' ');
    AppendDecimal(out, Generation);
    Ascii(out, " R");
}

void PdfStream::Write(PdfBytes& out) const {
    // Must come before the dictionary is written, and every holder of the shared dictionary sees
    // the new Length. The count covers Data alone, not the line feed before endstream.
    Dictionary->Set("Length", std::make_shared<PdfNumber>(std::to_string(Data.size())));
    Dictionary->Write(out);
    Ascii(out, "\nstream\n");
    out.insert(out.end(), Data.begin(), Data.end());
    Ascii(out, "\nendstream");
}

void PdfRaw::Write(PdfBytes& out) const {
    Ascii(out, Text);
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    // The unsigned cast keeps 0x80 to 0xFF from turning negative where char is signed; 0xE9
    // becomes the two bytes C3 A9.
    for (char c : latin1) AppendUtf8(out, static_cast<std::uint8_t>(c));
    return out;
}

}  // namespace vantle::pdfengine
