// The control-style sheet: styles in sheet order, each a selector and its setters. The order decides between
// two matching styles of the same precedence level; how specific a selector is never counts.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ui/themes/style_selector.h"
#include "ui/themes/style_value.h"

namespace vantle {

// Property names are the ones the style's controls read (QML names): background, foreground, fontFamily,
// fontSize, fontWeight, letterSpacing, flowDirection, borderBrush, borderThickness, cornerRadius, padding,
// boxShadow, clipToBounds, width, height, margin, cursor, opacity, minWidth, minHeight, maxWidth, visible,
// transitions, template, itemsPanel, focusAdorner, spacing, horizontalAlignment, verticalAlignment,
// horizontalContentAlignment, verticalContentAlignment, horizontalScrollBarVisibility, textAlignment,
// textWrapping, textDecorations, renderTransform, accessibilityView, accessibleName, passwordCharacter.
struct StyleSetter {
    std::string property;
    StyleValue value;

    bool operator==(const StyleSetter&) const = default;
};

struct StyleRule {
    int number = 0;  // the style's number in the sheet
    StyleSelector selector;
    std::vector<StyleSetter> setters;
    bool stateDependent = false;  // computed from the selector when the rule is made

    StyleRule() = default;
    StyleRule(int number, std::string_view selector, std::vector<StyleSetter> setters);
};

// The platform's sheet, built once on first use, in sheet order.
std::span<const StyleRule> VantleSheet();

}  // namespace vantle
