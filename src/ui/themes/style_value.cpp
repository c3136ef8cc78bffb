#include "ui/themes/style_value.h"

#include <charconv>
#include <utility>

#include "common/errors.h"

namespace vantle {

namespace style {
StyleValue Token(std::string key) {
    return {.kind = StyleValueKind::Token, .text = std::move(key)};
}
StyleValue Number(double value) {
    return {.kind = StyleValueKind::Number, .numbers = {value, 0, 0, 0}};
}
StyleValue Thickness(double left, double top, double right, double bottom) {
    return {.kind = StyleValueKind::Thickness, .numbers = {left, top, right, bottom}};
}
StyleValue Corners(double topLeft, double topRight, double bottomRight, double bottomLeft) {
    return {.kind = StyleValueKind::CornerRadius, .numbers = {topLeft, topRight, bottomRight, bottomLeft}};
}
StyleValue Color(std::uint32_t argb) {
    return {.kind = StyleValueKind::Color, .argb = argb};
}
StyleValue Weight(int weight) {
    return {.kind = StyleValueKind::FontWeight, .numbers = {static_cast<double>(weight), 0, 0, 0}};
}
StyleValue Enum(std::string member) {
    return {.kind = StyleValueKind::Enum, .text = std::move(member)};
}
StyleValue Cursor(std::string cursor) {
    return {.kind = StyleValueKind::Cursor, .text = std::move(cursor)};
}
StyleValue Shadow(std::string shadows) {
    return {.kind = StyleValueKind::BoxShadow, .text = std::move(shadows)};
}
StyleValue Transitions(std::string transitions) {
    return {.kind = StyleValueKind::Transitions, .text = std::move(transitions)};
}
StyleValue Transform(std::string transform) {
    return {.kind = StyleValueKind::Transform, .text = std::move(transform)};
}
StyleValue Bool(bool value) {
    return {.kind = StyleValueKind::Bool, .numbers = {value ? 1.0 : 0.0, 0, 0, 0}};
}
}  // namespace style

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool ParseNumber(std::string_view text, double& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

bool ParseColorText(std::string_view text, std::uint32_t& argb) {
    if (text.size() < 2 || text.front() != '#') return false;
    std::string_view digits = text.substr(1);
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return false;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    switch (digits.size()) {
        case 3: {
            std::uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
            argb = 0xFF000000u | (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11);
            return true;
        }
        case 6:
            argb = 0xFF000000u | value;
            return true;
        case 8:
            argb = value;
            return true;
        default:
            return false;
    }
}

std::vector<BoxShadow> ParseBoxShadows(std::string_view text) {
    text = Trim(text);
    std::vector<BoxShadow> shadows;
    if (text.empty() || text == "none") return shadows;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string_view part =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        std::vector<std::string_view> words = SplitWords(part);
        BoxShadow shadow;
        size_t i = 0;
        if (i < words.size() && words[i] == "inset") {
            shadow.inset = true;
            ++i;
        }
        double lengths[4] = {0, 0, 0, 0};
        size_t count = 0;
        while (i < words.size() && count < 4 && ParseNumber(words[i], lengths[count])) {
            ++i;
            ++count;
        }
        if (count < 2 || i + 1 != words.size() || !ParseColorText(words[i], shadow.argb) || lengths[2] < 0) {
            throw FormatException("Not a box shadow: \"" + std::string(part) + "\".");
        }
        shadow.offsetX = lengths[0];
        shadow.offsetY = lengths[1];
        shadow.blur = lengths[2];
        shadow.spread = lengths[3];
        shadows.push_back(shadow);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return shadows;
}

}  // namespace vantle
