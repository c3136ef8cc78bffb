/*
 * Picks the value an element gets for a property by gathering candidates and keeping the
 * strongest. For one element at a time, a Collector takes the local value, the template value,
 * then the rules of the base theme, the sheet and the view, and ranks them by level and then by
 * rule position. If the element has no candidate, the search moves to its parent, but only for
 * inherited properties. Resolve stops at the nearest element with a candidate; ResolveAll walks to
 * the root and keeps the nearest value for each name. Selectors are matched from their last step
 * outwards.
 */
#include "ui/themes/style_resolver.h"

#include <algorithm>
#include <set>

namespace vantle {

namespace {

bool Contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool StepMatches(const StyleStep& step, const StyleElement& element) {
    // An empty kind sets no limit. A derived step for "button" takes a "radio button", which
    // reaches it through "toggle button"; a plain step needs the exact name.
    if (!step.kind.empty()) {
        if (step.derived ? !IsKindOrDerived(element.kind, step.kind) : element.kind != step.kind)
            return false;
    }
    for (const std::string& name : step.classes) {
        if (!element.HasClass(name)) return false;
    }
    for (const std::string& name : step.notClasses) {
        if (element.HasClass(name)) return false;
    }
    for (const std::string& name : step.pseudoClasses) {
        if (!element.HasPseudoClass(name)) return false;
    }
    // A template step without a name reaches every element of its kind in the template.
    if (step.combinator == StyleCombinator::Template && !step.partName.empty() &&
        element.partName != step.partName)
        return false;
    return true;
}

// Matches steps[0..index] with steps[index] on `element`, walking outwards; descendant steps try every
// ancestor.
bool MatchFrom(const std::vector<StyleStep>& steps, size_t index, const StyleElement& element) {
    const StyleStep& step = steps[index];
    if (!StepMatches(step, element)) return false;
    if (index == 0) return true;
    // The combinator of a step says where the element for the step before it is sought. In "border
    // / child button" the button step carries Child, so the border step is tried on the button's
    // parent.
    switch (step.combinator) {
        case StyleCombinator::Child:
            return element.parent && MatchFrom(steps, index - 1, *element.parent);
        case StyleCombinator::Template:
            return element.templatedParent && MatchFrom(steps, index - 1, *element.templatedParent);
        case StyleCombinator::Descendant:
            // Stopping at the nearest fitting ancestor would miss matches. For "window / child
            // border / descendant button" with two nested borders in a window, the inner border
            // fails because its parent is a border, and the outer one succeeds.
            for (const StyleElement* up = element.parent; up; up = up->parent) {
                if (MatchFrom(steps, index - 1, *up)) return true;
            }
            return false;
        // None belongs to the first step, which has already returned above; on a later step it
        // matches nothing.
        case StyleCombinator::None:
            return false;
    }
    return false;
}

// Borrows its value from the element or the rule, so both must stay unchanged while a Collector is
// in use. The resolutions handed out hold copies.
struct Candidate {
    StyleLevel level;
    size_t order;  // position among all rules: base theme, then sheet, then the view's own
    int ruleNumber;
    const StyleValue* value;
};

// A lower level number is stronger, and within a level the higher position wins. Two setters of
// one property in the same rule tie on both, so the first one stays.
bool Better(const Candidate& a, const Candidate& b) {
    if (a.level != b.level) return a.level < b.level;
    return a.order > b.order;
}

class Collector {
public:
    Collector(const StyleTokenCheck& tokens) : tokens_(tokens) {}

    void Add(std::string_view property, Candidate candidate) {
        // A token without a value is dropped before it competes, so a weaker candidate can still
        // win, even against a local value. An empty check function lets all tokens through.
        if (candidate.value->kind == StyleValueKind::Token && tokens_ && !tokens_(candidate.value->text))
            return;
        auto it = best_.find(property);
        if (it == best_.end()) {
            best_.emplace(std::string(property), candidate);
        } else if (Better(candidate, it->second)) {
            it->second = candidate;
        }
    }

    void AddRules(const StyleElement& element, std::span<const StyleRule> rules, size_t& order, bool base,
                  std::string_view only) {
        for (const StyleRule& rule : rules) {
            // The caller passes the same counter through all its calls, and rules that do not
            // match are counted too. With 3 base rules and 2 sheet rules, the first view rule gets
            // position 5 and so beats sheet rules of its level.
            size_t position = order++;
            // The setters are checked first to spare the selector walk for rules that do not touch
            // the property. An empty `only` asks for all properties.
            bool names =
                only.empty() || std::any_of(rule.setters.begin(), rule.setters.end(),
                                            [&](const StyleSetter& s) { return s.property == only; });
            if (!names || !SelectorMatches(rule.selector, element)) continue;
            // The flag belongs to the whole rule, whichever alternative matched. A state rule of
            // the base theme (3) beats a plain sheet rule (5).
            StyleLevel level = rule.stateDependent ? (base ? StyleLevel::BaseState : StyleLevel::SheetState)
                                                   : (base ? StyleLevel::BasePlain : StyleLevel::SheetPlain);
            for (const StyleSetter& setter : rule.setters) {
                if (only.empty() || setter.property == only) {
                    Add(setter.property, {level, position, rule.number, &setter.value});
                }
            }
        }
    }

    std::map<std::string, Candidate, std::less<>>& Best() { return best_; }

private:
    // A reference, so the check must outlive the collector.
    const StyleTokenCheck& tokens_;
    std::map<std::string, Candidate, std::less<>> best_;
};

}  // namespace

bool StyleElement::HasClass(std::string_view name) const {
    return Contains(classes, name);
}
bool StyleElement::HasPseudoClass(std::string_view name) const {
    return Contains(pseudoClasses, name);
}

// Both resolve methods ask this before they take a value from an ancestor; "background", for one,
// stays on the element that sets it.
bool IsInheritedStyleProperty(std::string_view property) {
    return property == "foreground" || property == "fontFamily" || property == "fontSize" ||
           property == "fontWeight" || property == "letterSpacing" || property == "flowDirection";
}

bool SelectorMatches(const StyleSelector& selector, const StyleElement& element) {
    for (const StyleComplexSelector& complex : selector.alternatives) {
        // The empty check also keeps size() - 1 from wrapping around.
        if (!complex.steps.empty() && MatchFrom(complex.steps, complex.steps.size() - 1, element))
            return true;
    }
    return false;
}

// The spans are stored without copying the rules, so the arrays behind them must outlive the
// resolver.
StyleResolver::StyleResolver(std::span<const StyleRule> sheet, std::span<const StyleRule> baseTheme)
    : sheet_(sheet), base_(baseTheme) {}

std::optional<StyleResolution> StyleResolver::Resolve(const StyleElement& element, std::string_view property,
                                                      const StyleTokenCheck& tokens,
                                                      std::span<const StyleRule> viewRules) const {
    for (const StyleElement* current = &element; current; current = current->parent) {
        Collector collector(tokens);
        if (auto it = current->localValues.find(property); it != current->localValues.end()) {
            collector.Add(property, {StyleLevel::Local, 0, 0, &it->second});
        }
        if (auto it = current->templateValues.find(property); it != current->templateValues.end()) {
            collector.Add(property, {StyleLevel::Template, 0, 0, &it->second});
        }
        size_t order = 0;
        collector.AddRules(*current, base_, order, true, property);
        collector.AddRules(*current, sheet_, order, false, property);
        collector.AddRules(*current, viewRules, order, false, property);
        // Distance comes before level: a plain base rule on the parent beats a local value on the
        // grandparent.
        if (auto it = collector.Best().find(property); it != collector.Best().end()) {
            // A value found on an ancestor reports Inherited as its level but keeps the number of
            // the rule that set it there.
            StyleLevel level = current == &element ? it->second.level : StyleLevel::Inherited;
            return StyleResolution{level, it->second.ruleNumber, *it->second.value};
        }
        if (!IsInheritedStyleProperty(property)) break;
    }
    return std::nullopt;
}

std::map<std::string, StyleResolution, std::less<>> StyleResolver::ResolveAll(
    const StyleElement& element, const StyleTokenCheck& tokens, std::span<const StyleRule> viewRules) const {
    std::map<std::string, StyleResolution, std::less<>> result;
    bool first = true;
    for (const StyleElement* current = &element; current; current = current->parent) {
        Collector collector(tokens);
        for (const auto& [name, value] : current->localValues) {
            collector.Add(name, {StyleLevel::Local, 0, 0, &value});
        }
        for (const auto& [name, value] : current->templateValues) {
            collector.Add(name, {StyleLevel::Template, 0, 0, &value});
        }
        size_t order = 0;
        collector.AddRules(*current, base_, order, true, {});
        collector.AddRules(*current, sheet_, order, false, {});
        collector.AddRules(*current, viewRules, order, false, {});
        for (const auto& [name, candidate] : collector.Best()) {
            if (!first && !IsInheritedStyleProperty(name)) continue;
            // The walk goes outwards, so a name already present came from a nearer element and
            // must stay.
            if (result.contains(name)) continue;
            result.emplace(name, StyleResolution{first ? candidate.level : StyleLevel::Inherited,
                                                 candidate.ruleNumber, *candidate.value});
        }
        first = false;
    }
    return result;
}

}  // namespace vantle
