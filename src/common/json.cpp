/*
 * Reads JSON text into a document tree and writes such a tree back as text. ParseJson drops a
 * byte-order mark, lets Prepare check the nesting and blank what the options permit, and then has
 * nlohmann parse the result, with its errors rethrown as JsonException. WriteJson walks the tree
 * through the recursive Write, which appends to one string and leaves floating-point numbers to
 * FormatJsonNumber and strings to AppendJsonString.
 */
#include "common/json.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "common/utf.h"

namespace vantle {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One pass over the text outside strings: blanks out comments and trailing commas (keeping every offset, so
// parser messages still point at the right place) and enforces the depth limit before nlohmann builds a tree.
// The text is copied only when something has to be blanked; otherwise the caller parses it as it is.
std::optional<std::string> Prepare(std::string_view text, const JsonReadOptions& options) {
    std::optional<std::string> out;
    // The copy is made at the first blanked byte. Line breaks stay, so line numbers in parser
    // messages remain right too.
    auto blank = [&](std::size_t at) {
        if (!out) out.emplace(text);
        if ((*out)[at] != '\n') (*out)[at] = ' ';
    };
    int depth = 0;
    // Position of a comma with only white space or comments after it so far, or npos.
    std::size_t pendingComma = std::string::npos;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            pendingComma = std::string::npos;
            // Commas, brackets and slashes inside a string are skipped here. A backslash takes the
            // next character with it, so an escaped quote does not end the string; an unclosed
            // string runs to the end of the text and is left for the parser to refuse.
            ++i;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        if (c == '/' && options.allowComments && i + 1 < text.size() &&
            (text[i + 1] == '/' || text[i + 1] == '*')) {
            if (text[i + 1] == '/') {
                while (i < text.size() && text[i] != '\n') blank(i++);
            } else {
                // The search starts after the two opening characters, so the opening star cannot
                // serve as the closing one too.
                std::size_t end = text.find("*/", i + 2);
                if (end == std::string_view::npos) throw JsonException("A comment is not closed.");
                for (std::size_t k = i; k < end + 2; ++k) blank(k);
                i = end + 2;
            }
            continue;
        }
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        // In [1, ] the comma at offset 2 is still pending at the bracket and becomes a space.
        // White space and comments continue above without clearing it.
        if ((c == ']' || c == '}') && pendingComma != std::string::npos) blank(pendingComma);
        pendingComma = (c == ',' && options.allowTrailingCommas) ? i : std::string::npos;
        if (c == '[' || c == '{') {
            // With maxDepth 64 the 64th open level passes and the 65th throws, before the parser
            // sees the text.
            if (++depth > options.maxDepth)
                throw JsonException("The JSON nests deeper than the allowed " +
                                    std::to_string(options.maxDepth) + " levels.");
        } else if (c == ']' || c == '}') {
            --depth;
        }
        ++i;
    }
    return out;
}

// Expects a value below 0x10000, as it writes exactly four digits; larger code points come as two
// surrogates.
void AppendEscape(std::string& out, unsigned value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[(value >> shift) & 0xF]);
}

// level is the depth of value itself, so its items are indented by level + 1 and its closing
// bracket by level.
void Write(std::string& out, const Json& value, const JsonWriteOptions& options, int level) {
    auto newline = [&](int indent) {
        out.push_back('\n');
        out.append(static_cast<std::size_t>(indent) * 2, ' ');
    };
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            out += "null";
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            out += FormatJsonNumber(value.get<double>());
            break;
        case Json::value_t::string:
            AppendJsonString(out, value.get_ref<const std::string&>(), options.escaping);
            break;
        case Json::value_t::binary:
            throw ArgumentException("Binary values cannot be written as JSON.");
        case Json::value_t::array: {
            // Empty arrays stay on one line even when indenting.
            if (value.empty()) {
                out += "[]";
                break;
            }
            out.push_back('[');
            bool first = true;
            for (const auto& item : value) {
                if (!first) out.push_back(',');
                first = false;
                if (options.indented) newline(level + 1);
                Write(out, item, options, level + 1);
            }
            if (options.indented) newline(level);
            out.push_back(']');
            break;
        }
        case Json::value_t::object: {
            if (value.empty()) {
                out += "{}";
                break;
            }
            out.push_back('{');
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) out.push_back(',');
                first = false;
                if (options.indented) newline(level + 1);
                AppendJsonString(out, key, options.escaping);
                out += options.indented ? ": " : ":";
                Write(out, item, options, level + 1);
            }
            if (options.indented) newline(level);
            out.push_back('}');
            break;
        }
    }
}

}  // namespace

const Json* FindJsonMember(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

Json ParseJson(std::string_view text, const JsonReadOptions& options) {
    // The mark is cut before Prepare runs, so offsets in messages count from the byte after it.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::optional<std::string> prepared = Prepare(text, options);
    try {
        return prepared ? Json::parse(*prepared) : Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw JsonException(e.what());
    }
}

std::string FormatJsonNumber(double value) {
    if (!std::isfinite(value)) throw ArgumentException("JSON cannot represent NaN or infinity.", "value");
    if (value == 0) return "0";  // also -0, which would read back as 0 anyway
    char buffer[64];
    // Without a format or precision, to_chars picks the shortest text that reads back the same,
    // such as 0.1, 3 or 1e+22; 64 characters are ample for that.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {
// Printable ASCII that both escapings leave as it is.
bool IsPlain(unsigned char c, JsonEscaping escaping) {
    // Bytes from 0x7F up are not plain, so multi-byte characters go through the decoder.
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
    if (escaping == JsonEscaping::Relaxed) return true;
    return c != '&' && c != '\'' && c != '+' && c != '<' && c != '>' && c != '`';
}
}  // namespace

void AppendJsonString(std::string& out, std::string_view text, JsonEscaping escaping) {
    out.push_back('"');
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of plain characters are copied in one go; only the rest is decoded.
        std::size_t run = at;
        while (run < text.size() && IsPlain(static_cast<unsigned char>(text[run]), escaping)) ++run;
        out.append(text, at, run - at);
        at = run;
        if (at == text.size()) break;
        // The loop depends on this call moving at past the character it decodes.
        char32_t cp = NextCodePoint(text, at);
        switch (cp) {
            // The continue in these cases goes on with the while loop, past the escaping below.
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            default:
                break;
        }
        if (cp < 0x20) {
            AppendEscape(out, cp);
        } else if (escaping == JsonEscaping::Relaxed) {
            if (cp == '"')
                out += "\\\"";
            else
                AppendUtf8(out, cp);
        } else if (cp >= 0x10000) {
            char32_t v = cp - 0x10000;
            AppendEscape(out, 0xD800 + (v >> 10));
            AppendEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendEscape(out, cp);
        }
    }
    out.push_back('"');
}

std::string WriteJson(const Json& value, const JsonWriteOptions& options) {
    std::string out;
    Write(out, value, options, 0);
    return out;
}

}  // namespace vantle
