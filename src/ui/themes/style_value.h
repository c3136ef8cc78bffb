// The values a style setter gives a property: a live reference to a design token, or a literal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vantle {

enum class StyleValueKind {
    Token,         // a design-token key, resolved live under the active theme
    Number,        // a length, opacity, letter spacing or font size
    Thickness,     // left, top, right, bottom
    CornerRadius,  // top-left, top-right, bottom-right, bottom-left
    Color,         // #AARRGGBB
    FontWeight,    // 100..900
    Enum,          // a member of an enumeration (flow direction, alignment, ...)
    Cursor,        // a cursor kind
    BoxShadow,     // comma-separated shadows, or "none"
    Transitions,   // a list of transitions, as text
    Transform,     // a render transform, as text
    Bool,
    Template,  // one of the sheet's own templates or items panels, by name
    TextKey,   // a text looked up by key in the current language
};

struct StyleValue {
    StyleValueKind kind = StyleValueKind::Number;
    std::string text;  // token key, enumeration member, cursor, shadow, transition or transform text
    std::array<double, 4> numbers{};  // number in [0]; thickness and corner radius in their written order
    std::uint32_t argb = 0;           // colour

    bool operator==(const StyleValue&) const = default;
};

namespace style {
StyleValue Token(std::string key);
StyleValue Number(double value);
StyleValue Thickness(double left, double top, double right, double bottom);
StyleValue Corners(double topLeft, double topRight, double bottomRight, double bottomLeft);
StyleValue Color(std::uint32_t argb);
StyleValue Weight(int weight);
StyleValue Enum(std::string member);
StyleValue Cursor(std::string cursor);
StyleValue Shadow(std::string shadows);
StyleValue Transitions(std::string transitions);
StyleValue Transform(std::string transform);
StyleValue Bool(bool value);
StyleValue Template(std::string name);
StyleValue TextKey(std::string key);
}  // namespace style

}  // namespace vantle
