// Which value an element gets for a property, from the sheet's rules, the base theme's rules, the element's
// own values and the values its control template gives it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/themes/style_sheet.h"

namespace vantle {

// One element as the resolver sees it. Ancestors are the styled elements around it (its logical parents).
struct StyleElement {
    std::string kind;
    std::vector<std::string> classes;
    std::vector<std::string> pseudoClasses;  // without the colon: "pointerover", "pressed", "disabled", ...
    const StyleElement* parent = nullptr;
    const StyleElement* templatedParent = nullptr;  // set on a named part of a control template
    std::string partName;
    std::map<std::string, StyleValue, std::less<>> localValues;  // set on the element by a view
    std::map<std::string, StyleValue, std::less<>>
        templateValues;  // given to the part by its control template

    bool HasClass(std::string_view name) const;
    bool HasPseudoClass(std::string_view name) const;
};

// Strongest first. Within a level the later rule wins, and a view's own rules come after the sheet's.
enum class StyleLevel {
    Local = 1,
    SheetState = 2,
    BaseState = 3,
    Template = 4,
    SheetPlain = 5,
    BasePlain = 6,
    Inherited = 7,
};

struct StyleResolution {
    StyleLevel level = StyleLevel::Local;
    int ruleNumber = 0;  // 0 for local, template and inherited values found on the element itself
    StyleValue value;
};

// Whether a token key has a value under the active theme. A setter whose token is missing leaves the property
// to the next candidate.
using StyleTokenCheck = std::function<bool(std::string_view key)>;

// Properties whose value passes from a parent to what is inside it when nothing nearer sets one.
bool IsInheritedStyleProperty(std::string_view property);

bool SelectorMatches(const StyleSelector& selector, const StyleElement& element);

class StyleResolver {
public:
    explicit StyleResolver(std::span<const StyleRule> sheet, std::span<const StyleRule> baseTheme = {});

    std::optional<StyleResolution> Resolve(const StyleElement& element, std::string_view property,
                                           const StyleTokenCheck& tokens,
                                           std::span<const StyleRule> viewRules = {}) const;

    // Every property that some level gives a value, inherited ones included.
    std::map<std::string, StyleResolution, std::less<>> ResolveAll(
        const StyleElement& element, const StyleTokenCheck& tokens,
        std::span<const StyleRule> viewRules = {}) const;

    std::span<const StyleRule> Sheet() const { return sheet_; }

private:
    std::span<const StyleRule> sheet_;
    std::span<const StyleRule> base_;
};

}  // namespace vantle
