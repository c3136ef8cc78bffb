// Selectors of the control-style sheet, written in the sheet's plain-words notation:
//   kind | :is(kind), then .class, :pseudo-class and :not(.class) in any number;
//   steps joined by " / descendant ", " / child " or " / template " (a template step names its part: kind
//   "NAME"); alternatives joined by " or ".
// Kinds are the sheet's words for controls ("path icon", "drop-down button"); a plain kind matches that exact
// kind, :is(kind) also every kind derived from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantle {

enum class StyleCombinator {
    None,        // the first step
    Descendant,  // anywhere inside the element matched by the step before
    Child,       // directly inside it
    Template,    // a named part of the control template of that element
};

struct StyleStep {
    StyleCombinator combinator = StyleCombinator::None;  // how this step hangs on the step before it
    std::string kind;                                    // empty: any kind
    bool derived = false;                                // :is(kind)
    std::vector<std::string> classes;
    std::vector<std::string> pseudoClasses;  // without the colon: "pointerover", "focus-visible", ...
    std::vector<std::string> notClasses;     // :not(.class)
    std::string partName;                    // template steps only

    bool operator==(const StyleStep&) const = default;
};

struct StyleComplexSelector {
    std::vector<StyleStep> steps;  // outermost first; the last step is the element styled

    bool operator==(const StyleComplexSelector&) const = default;
};

struct StyleSelector {
    std::vector<StyleComplexSelector> alternatives;

    // A selector that names a style class or a pseudo-class anywhere (also inside :not() or in an ancestor
    // step).
    bool IsStateDependent() const;
    // Whether some alternative has more than one step, so that ancestors or the templated parent take part.
    bool NamesAncestors() const;

    // Throws FormatException with the offending text on a selector that does not parse or names an unknown
    // kind.
    static StyleSelector Parse(std::string_view text);

    bool operator==(const StyleSelector&) const = default;
};

// The kinds the sheet knows, and which of them derive from which.
const std::vector<std::string>& StyleKinds();
bool IsKnownStyleKind(std::string_view kind);
// True when `kind` is `base` or derives from it (a toggle button, a drop-down button or a radio button is a
// button).
bool IsKindOrDerived(std::string_view kind, std::string_view base);

// The control of the Vantle style that declares a kind ("Label" for "text block"); empty while no control of
// the style declares it.
std::string_view StyleControlOf(std::string_view kind);
// The template property of a control that holds a named part ("background" for "PART_ContentPresenter");
// empty for a part name the style does not use.
std::string_view StylePartProperty(std::string_view partName);

}  // namespace vantle
