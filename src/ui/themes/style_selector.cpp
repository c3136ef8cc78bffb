/*
 * Parses selector text into alternatives made of steps, and answers questions about element kinds
 * from one fixed table. The parser makes a single pass: Parse splits at " or ", ParseComplex at "
 * / ", and ParseStep reads a kind followed by its classes, pseudo-classes and, for template steps,
 * a part name. Text that does not fit ends in Fail, which throws a FormatException quoting the
 * whole selector. The same table tells the parser which kinds exist and gives the derivation chain
 * used when elements are matched.
 */
#include "ui/themes/style_selector.h"

#include <algorithm>
#include <utility>

#include "common/errors.h"

namespace vantle {

namespace {

// The base is looked up by name in the same table, so it must be spelled exactly like a listed
// kind; otherwise the derivation walk ends early. The chain must not loop, or that walk would
// never end. The order of the entries does not matter.
struct KindInfo {
    const char* name;
    const char* base;          // the kind it derives from, or nullptr
    const char* control = "";  // the control of the Vantle style that declares it
};

// The kinds in the sheet's words. Derivation follows the controls: toggle, drop-down, repeat and split
// buttons are buttons, a radio button is a toggle button, every window (dialogs too) is a window; the kinds
// that take keyboard focus derive from control.
constexpr KindInfo kKinds[] = {
    {"window", nullptr, "ApplicationWindow"},
    {"border", nullptr, "VBox"},
    {"text block", nullptr, "Label"},
    {"text box", "control"},
    {"list box", "items control"},
    {"list item", "control"},
    {"path icon", nullptr, "VIcon"},
    {"button", "control", "Button"},
    {"drop-down button", "button"},
    {"toggle button", "button"},
    {"radio button", "toggle button"},
    {"toggle switch", "control", "Switch"},
    {"check box", "control", "CheckBox"},
    {"repeat button", "button"},
    {"split button", "control"},
    {"button spinner", "control"},
    {"numeric up-down", "control"},
    {"flyout presenter", "control"},
    {"menu flyout presenter", "items control"},
    {"context menu", "items control"},
    {"menu item", "control"},
    {"content presenter", nullptr, "VBox (a template part)"},
    {"tab control", "items control"},
    {"tab item", "control"},
    {"tree view item", "items control", "TreeViewDelegate"},
    {"items control", "control", "ItemsControl"},
    {"stack panel", nullptr},
    {"scroll viewer", "control"},
    {"progress bar", "control"},
    {"control", nullptr},
};

const KindInfo* FindKind(std::string_view name) {
    for (const KindInfo& info : kKinds) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

// Being noreturn lets callers go on as if the check had passed: ParseComplex leaves its combinator
// unset in the failing branch, and ParseKind uses `best` without a further test.
[[noreturn]] void Fail(std::string_view selector, std::string_view why) {
    throw FormatException("Not a style selector (" + std::string(why) + "): \"" + std::string(selector) +
                          "\".");
}

// The offset is the only state that moves, and a failed Consume leaves it in place, so callers can
// try one word after another.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    StyleSelector Parse() {
        StyleSelector selector;
        for (;;) {
            selector.alternatives.push_back(ParseComplex());
            if (AtEnd()) break;
            // Spaces count exactly: a trailing space or a doubled one before "or" is an error.
            // Empty text fails earlier, as an unknown kind at offset 0.
            if (!Consume(" or ")) Fail(text_, "expected \" or \" at offset " + std::to_string(pos_));
        }
        return selector;
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // substr throws when the offset lies past the end. The offset moves only over text that was
    // found, so it reaches text_.size() at most, where the substring is empty and no word matches.
    bool Peek(std::string_view word) const { return text_.substr(pos_, word.size()) == word; }
    bool Consume(std::string_view word) {
        if (!Peek(word)) return false;
        pos_ += word.size();
        return true;
    }

    StyleComplexSelector ParseComplex() {
        StyleComplexSelector complex;
        complex.steps.push_back(ParseStep(StyleCombinator::None));
        while (Consume(" / ")) {
            StyleCombinator combinator;
            if (Consume("descendant ")) {
                combinator = StyleCombinator::Descendant;
            } else if (Consume("child ")) {
                combinator = StyleCombinator::Child;
            } else if (Consume("template ")) {
                combinator = StyleCombinator::Template;
            } else {
                Fail(text_, "expected descendant, child or template after \" / \"");
            }
            complex.steps.push_back(ParseStep(combinator));
        }
        return complex;
    }

    std::string ParseKind() {
        // The longest known kind that starts here and ends at a word boundary ("menu flyout presenter" before
        // "menu item", "button spinner" before "button").
        const KindInfo* best = nullptr;
        for (const KindInfo& info : kKinds) {
            std::string_view name = info.name;
            if (!Peek(name)) continue;
            size_t end = pos_ + name.size();
            // Without the boundary check "tab items" would be read as "tab item" with a stray
            // letter. A kind that ends the text needs no check.
            if (end < text_.size()) {
                char next = text_[end];
                if (next != '.' && next != ':' && next != ' ' && next != ')') continue;
            }
            if (!best || name.size() > std::string_view(best->name).size()) best = &info;
        }
        if (!best) Fail(text_, "unknown kind at offset " + std::to_string(pos_));
        pos_ += std::string_view(best->name).size();
        return best->name;
    }

    std::string ParseName() {
        size_t start = pos_;
        while (!AtEnd()) {
            char c = text_[pos_];
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
            if (!ok) break;
            ++pos_;
        }
        // An empty name is refused, so a lone "." or ":" after a kind is an error.
        if (pos_ == start) Fail(text_, "expected a name at offset " + std::to_string(start));
        return std::string(text_.substr(start, pos_ - start));
    }

    StyleStep ParseStep(StyleCombinator combinator) {
        StyleStep step;
        step.combinator = combinator;
        if (Consume(":is(")) {
            step.kind = ParseKind();
            step.derived = true;
            if (!Consume(")")) Fail(text_, "expected \")\" after :is(kind");
        } else {
            step.kind = ParseKind();
        }
        for (;;) {
            // The order of the tests matters: ":not(" also starts with ":", and if tested last it
            // would be read as a pseudo-class called "not".
            if (Consume(".")) {
                step.classes.push_back(ParseName());
            } else if (Consume(":not(")) {
                // Reads at least one class, and more without a separator: ":not(.a.b)" gives two
                // names, and an element with either one is rejected. An unclosed list cannot loop
                // for ever, because at the end of the text no "." is found and Fail throws.
                do {
                    if (!Consume(".")) Fail(text_, ":not() takes style classes");
                    step.notClasses.push_back(ParseName());
                } while (!Peek(")"));
                Consume(")");
            } else if (Consume(":")) {
                step.pseudoClasses.push_back(ParseName());
            } else {
                break;
            }
        }
        // A part name is read only after the template combinator, as in "button / template content
        // presenter "PART_ContentPresenter"". After another combinator the quote is left unread
        // and Parse rejects it.
        if (combinator == StyleCombinator::Template && Consume(" \"")) {
            size_t close = text_.find('"', pos_);
            // Refuses an empty name as well as a missing closing quote, since an empty partName
            // means that the step takes parts of all names.
            if (close == std::string_view::npos || close == pos_) Fail(text_, "unterminated part name");
            step.partName = std::string(text_.substr(pos_, close - pos_));
            pos_ = close + 1;
        }
        return step;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// Style classes count as state just like pseudo-classes, and one such step anywhere is enough:
// "button.primary" is state-dependent, and so is the whole of "button or button:pressed".
bool StyleSelector::IsStateDependent() const {
    for (const StyleComplexSelector& complex : alternatives) {
        for (const StyleStep& step : complex.steps) {
            if (!step.classes.empty() || !step.pseudoClasses.empty() || !step.notClasses.empty()) return true;
        }
    }
    return false;
}

// One alternative with two or more steps suffices; a template step counts too, as it refers to the
// templated parent.
bool StyleSelector::NamesAncestors() const {
    return std::any_of(alternatives.begin(), alternatives.end(),
                       [](const StyleComplexSelector& complex) { return complex.steps.size() > 1; });
}

StyleSelector StyleSelector::Parse(std::string_view text) {
    return Parser(text).Parse();
}

// Built on the first call, in table order; the reference stays valid afterwards.
const std::vector<std::string>& StyleKinds() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> names;
        for (const KindInfo& info : kKinds) names.emplace_back(info.name);
        return names;
    }();
    return kinds;
}

bool IsKnownStyleKind(std::string_view kind) {
    return FindKind(kind) != nullptr;
}

// Does not follow the base: "toggle button" gives an empty text although "button" has a control.
// An unknown kind gives the same, so only IsKnownStyleKind can tell the two apart.
std::string_view StyleControlOf(std::string_view kind) {
    const KindInfo* info = FindKind(kind);
    return info ? info->control : "";
}

std::string_view StylePartProperty(std::string_view partName) {
    // The sheet's part names and the template properties of Qt Quick Controls that hold them.
    static constexpr std::pair<std::string_view, std::string_view> kParts[] = {
        {"PART_ContentPresenter", "background"},
    };
    for (const auto& [name, property] : kParts) {
        if (name == partName) return property;
    }
    // Empty for a part without an entry above.
    return {};
}

// Walks from the kind itself up to a kind without a base: "radio button", "toggle button",
// "button", "control". A kind missing from the table matches nothing, not even its own name.
bool IsKindOrDerived(std::string_view kind, std::string_view base) {
    for (const KindInfo* info = FindKind(kind); info; info = info->base ? FindKind(info->base) : nullptr) {
        if (base == info->name) return true;
    }
    return false;
}

}  // namespace vantle
