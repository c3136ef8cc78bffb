// The content edit's JSON, the enumeration names, and the normal form of link addresses.
#include "engine/pdf_content.h"

#include <array>
#include <cctype>
#include <limits>

#include "common/base64.h"
#include "common/json.h"
#include "common/text.h"
#include "engine/internal/content_edits.h"

namespace vantle::pdfengine {

namespace {

// Turns one content edit into JSON and back, names two enumerations and brings link addresses into
// one normal form. ToJson and FromJson share the name table and field names, so a key or action
// renamed on one side must change on the other. Wrong input to FromJson ends in a JsonException
// raised through Malformed, while NormalizeLinkAddress answers with an empty optional. An address
// is split into scheme, user info, host with port, and tail, and each part is checked or escaped
// by its own rules before the parts are joined again.
constexpr std::array<std::string_view, 6> kActionNames = {"Delete", "SetText", "ReplaceImage",
                                                          "Move",   "AddLink", "DeleteLink"};
// Indexed by the numeric value of PdfTextEditMode, so the order must follow the enumeration.
constexpr std::array<std::string_view, 3> kModeNames = {"InPlace", "StandardFont", "Unsupported"};

// The callers pass only the middle of the sentence, for example "box is not a list". Because it
// never returns, ReadInt32 can end on a call to it without a return value.
[[noreturn]] void Malformed(const std::string& what) {
    throw JsonException("The content edit is malformed: " + what + ".");
}

double ReadDouble(const Json& value, const char* key) {
    if (!value.is_number()) Malformed(std::string(key) + " is not a number");
    return value.get<double>();
}

std::int32_t ReadInt32(const Json& value, const char* key) {
    // A number with a fraction is refused rather than rounded. The value is read as 64 bits first
    // so that the range can be tested before narrowing: 3000000000 is reported as malformed
    // instead of wrapping to a negative number.
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(v);
    }
    Malformed(std::string(key) + " is not a 32-bit integer");
}

std::string ReadText(const Json& value, const char* key) {
    // Null counts as empty text; a number or a list is still an error.
    if (value.is_null()) return {};
    if (!value.is_string()) Malformed(std::string(key) + " is not a text");
    return value.get<std::string>();
}

PdfContentAction ReadAction(const Json& value) {
    // Both forms that ToJson writes are accepted: a name, matched exactly with its case, or a
    // number. The position in the table is the enumeration value, so "Move" at position 3 becomes
    // Move.
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        for (std::size_t i = 0; i < kActionNames.size(); ++i) {
            if (kActionNames[i] == name) return static_cast<PdfContentAction>(i);
        }
        Malformed("the action is unknown");
    }
    // The number is not held to the known actions. A value such as 9 is kept and written out again
    // as 9, so whoever carries out the edit must expect values outside the enumeration.
    return static_cast<PdfContentAction>(ReadInt32(value, "action"));
}

}  // namespace

std::string PdfContentActionName(PdfContentAction action) {
    const auto value = static_cast<std::int32_t>(action);
    // The enumeration is signed, so the lower bound is tested before the cast to size_t, which
    // would turn -1 into a huge index.
    if (value >= 0 && value < static_cast<std::int32_t>(kActionNames.size()))
        return std::string(kActionNames[static_cast<std::size_t>(value)]);
    return std::to_string(value);
}

std::string PdfTextEditModeName(PdfTextEditMode mode) {
    const auto value = static_cast<std::int32_t>(mode);
    if (value >= 0 && value < static_cast<std::int32_t>(kModeNames.size()))
        return std::string(kModeNames[static_cast<std::size_t>(value)]);
    return std::to_string(value);
}

std::string PdfContentEdit::ToJson() const {
    std::string out = "{\"page\":" + std::to_string(Page) + ",\"action\":";
    const auto action = static_cast<std::int32_t>(Action);
    // A known action is written as a quoted name and any other value as a bare number, which lets
    // ReadAction tell the two apart.
    if (action >= 0 && action < static_cast<std::int32_t>(kActionNames.size()))
        AppendJsonString(out, PdfContentActionName(Action), JsonEscaping::Default);
    else
        out += std::to_string(action);
    out += ",\"index\":" + std::to_string(Index) + ",\"box\":[";
    for (std::size_t i = 0; i < Box.size(); ++i) {
        if (i > 0) out += ',';
        out += FormatJsonNumber(Box[i]);
    }
    out += "],\"text\":";
    AppendJsonString(out, Text, JsonEscaping::Default);
    out += ",\"image\":";
    AppendJsonString(out, Image ? ToBase64(*Image) : std::string(), JsonEscaping::Default);
    out += ",\"dx\":" + FormatJsonNumber(Dx) + ",\"dy\":" + FormatJsonNumber(Dy) + ",\"uri\":";
    AppendJsonString(out, Uri, JsonEscaping::Default);
    out += ",\"pages\":[";
    for (std::size_t i = 0; i < Pages()->size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string((*Pages())[i]);
    }
    out += "]}";
    return out;
}

std::shared_ptr<PdfContentEdit> PdfContentEdit::FromJson(std::string_view json) {
    const Json root = ParseJson(json);
    if (!root.is_object()) Malformed("it is not an object");
    const auto page = root.find("page");
    // The page is looked up before the loop because the constructor needs it and fills the page
    // list from it. Without a "page" key the edit is for page 0.
    auto edit = std::make_shared<PdfContentEdit>(page == root.end() ? 0 : ReadInt32(*page, "page"));
    // Keys without a branch are passed over, "page" among them since it has been read already.
    // Absent keys leave the member's default, such as -1 for the index.
    for (const auto& [key, value] : root.items()) {
        if (key == "action") {
            edit->Action = ReadAction(value);
        } else if (key == "index") {
            edit->Index = ReadInt32(value, "index");
        } else if (key == "box") {
            edit->Box.clear();
            // A null box gives an empty list. The number of entries is not checked here, so a
            // reader of Box has to look at its size.
            if (value.is_null()) continue;
            if (!value.is_array()) Malformed("box is not a list");
            for (const Json& item : value) edit->Box.push_back(ReadDouble(item, "box"));
        } else if (key == "text") {
            edit->Text = ReadText(value, "text");
        } else if (key == "image") {
            if (value.is_null()) {
                edit->Image = nullptr;
                continue;
            }
            auto bytes = FromBase64(ReadText(value, "image"));
            if (!bytes) Malformed("image is not Base64");
            edit->Image = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
        } else if (key == "dx") {
            edit->Dx = ReadDouble(value, "dx");
        } else if (key == "dy") {
            edit->Dy = ReadDouble(value, "dy");
        } else if (key == "uri") {
            edit->Uri = ReadText(value, "uri");
        } else if (key == "pages") {
            if (!value.is_array()) Malformed("pages is not a list");
            std::vector<std::int32_t> pages;
            for (const Json& item : value) pages.push_back(ReadInt32(item, "pages"));
            // Takes the place of the one-entry list the constructor made. The Page member keeps
            // its own value, so the two can differ.
            edit->ReplacePages(std::move(pages));
        }
    }
    return edit;
}

namespace {

// Takes an unsigned char because isalnum is undefined for negative values, which bytes from 0x80
// up can be when char is signed.
bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelimiter(unsigned char c) {
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The characters a URI may hold as they are; others are percent-encoded, and a "%" that starts no escape
// becomes "%25".
std::string Escape(std::string_view text, std::string_view alsoAllowed) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // An escape that is already complete is copied whole, so a second pass changes nothing: "a
        // b%20" becomes "a%20b%20" and stays so.
        if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            out += text.substr(i, 3);
            // Two steps here and one from the loop move past all three characters.
            i += 2;
        } else if (c != '%' && (IsUnreserved(c) || IsSubDelimiter(c) ||
                                alsoAllowed.find(static_cast<char>(c)) != std::string_view::npos)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits, then the low four: byte 0xC3 gives 12 and 3, written "%C3". Text
            // in UTF-8 is therefore escaped byte by byte.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// host [":" port], the host a registered name or a bracketed IP literal; none when it is neither.
std::optional<std::string> NormalizeHostPort(std::string_view text) {
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        // At least two characters must stand between the brackets, so "[::]" with its closing
        // bracket at position 3 is the shortest literal that passes.
        if (close == std::string_view::npos || close < 3) return std::nullopt;
        for (const char c : text.substr(1, close - 1)) {
            if (!IsHex(c) && c != ':' && c != '.') return std::nullopt;
        }
        host = text.substr(0, close + 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else {
        // The last colon splits off the port. In "a:b:80" the host becomes "a:b" and is refused
        // below, since a bare colon is not a permitted host character.
        const std::size_t colon = text.rfind(':');
        if (colon != std::string_view::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        }
        if (host.empty()) return std::nullopt;
        for (std::size_t i = 0; i < host.size(); ++i) {
            const auto c = static_cast<unsigned char>(host[i]);
            if (c == '%' && i + 2 < host.size() && IsHex(host[i + 1]) && IsHex(host[i + 2])) continue;
            if (c >= 0x80) continue;  // an international name, percent-encoded below
            // A lone "%" is let through because Escape turns it into "%25".
            if (!IsUnreserved(c) && !IsSubDelimiter(c) && !(c == '%')) return std::nullopt;
        }
    }
    for (const char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    // A bracketed literal is only lowercased, as Escape would encode its brackets.
    std::string out = host.front() == '[' ? ToLowerAscii(host) : Escape(ToLowerAscii(host), "");
    // An empty port loses its colon as well, so "host:" and "host" give the same result.
    if (!port.empty()) out += ":" + std::string(port);
    return out;
}

}  // namespace

std::optional<std::string> NormalizeLinkAddress(std::string_view address) {
    const std::size_t colon = address.find(':');
    // An address needs a scheme, so plain "example.com" gives no result. "example.com:80" passes
    // this test with "example.com" as its scheme and is refused further down.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view scheme = address.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return std::nullopt;
    for (const char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    // Control characters have no place in an address; nothing else is refused for its characters.
    for (const char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return std::nullopt;
    }
    const std::string lowerScheme = ToLowerAscii(scheme);
    std::string_view rest = address.substr(colon + 1);
    if (lowerScheme == "mailto") {
        if (rest.empty()) return std::nullopt;
        return lowerScheme + ":" + Escape(rest, ":@/?#[]");
    }
    if (lowerScheme != "http" && lowerScheme != "https") return std::nullopt;
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    // The authority ends at the first of these characters, so an "@" or ":" in the path or query
    // cannot be taken for user info or a port.
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    // With no tail, end is npos, and substr would throw for that position.
    const std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    std::string userInfo;
    std::string_view hostPort = authority;
    // The last "@" starts the host. An earlier one belongs to the user info and is encoded:
    // "a@b@host" gives "a%40b@host".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        userInfo = Escape(authority.substr(0, at), ":") + "@";
        hostPort = authority.substr(at + 1);
    }
    const auto host = NormalizeHostPort(hostPort);
    if (!host) return std::nullopt;
    std::string path = tail.empty() ? std::string("/") : Escape(tail, ":@/?#");
    if (path.front() != '/') path.insert(path.begin(), '/');
    return lowerScheme + "://" + userInfo + *host + path;
}

}  // namespace vantle::pdfengine
