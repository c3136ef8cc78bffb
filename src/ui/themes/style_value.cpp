/*
 * Packs each kind of style value into the one StyleValue shape that setters carry. A factory sets
 * the kind and just the field that kind reads: text, numbers or argb. The other fields keep their
 * defaults, which lets the defaulted equality treat two values from the same factory and arguments
 * as equal.
 */
#include "ui/themes/style_value.h"

#include <utility>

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
    // Clockwise from the top left, so the bottom right comes before the bottom left.
    return {.kind = StyleValueKind::CornerRadius, .numbers = {topLeft, topRight, bottomRight, bottomLeft}};
}
StyleValue Color(std::uint32_t argb) {
    return {.kind = StyleValueKind::Color, .argb = argb};
}
StyleValue Weight(int weight) {
    // The cast is needed because braces reject a narrowing int to double conversion.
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
    // Stored as 1 or 0 in the first slot; Bool(true) and Number(1) differ in kind alone.
    return {.kind = StyleValueKind::Bool, .numbers = {value ? 1.0 : 0.0, 0, 0, 0}};
}
StyleValue Template(std::string name) {
    return {.kind = StyleValueKind::Template, .text = std::move(name)};
}
StyleValue TextKey(std::string key) {
    return {.kind = StyleValueKind::TextKey, .text = std::move(key)};
}
}  // namespace style

}  // namespace vantle
