// The control styles of the sheet (buttons to syntax colours), resolved without QML: which rule wins for the
// element trees the views build.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/themes/style_resolver.h"
#include "ui/themes/style_sheet.h"

namespace vantle {
namespace {

using namespace style;

// One element of a small tree; `up` is the parent, `owner` the control whose template holds a named part.
struct Node {
    std::string kind;
    // The order of the names decides nothing; the order of the rules does. A border with "info",
    // "badge" and "error" is expected to take the info colour of rule 150, although "error" is
    // listed last, because the error colour comes from the earlier rule 147.
    std::vector<std::string> classes;
    // Copied into the element's pseudoClasses, written without a colon. Several can hold at once,
    // as "checked" and "pointerover" do for the spot row, where the checked rule 61 has to beat
    // the plain pointer rule 60.
    std::vector<std::string> states;
    // Index of the parent in the same list, or -1 for a root. It must be smaller than the node's
    // own index, because Build reads the parent from the elements it has already made.
    int up = -1;
    std::string part;  // a template part of the element at `up`
};

// Holds one lookup and its expected outcome. The rule is checked beside the value because
// different rules can give the same value: transparent white (0x00FFFFFF) is expected from rule 54
// for a disabled tool button and from rule 84 for a tool drop-down button, so the value alone
// would not tell which of them won.
struct Row {
    std::string what;
    std::vector<Node> tree;  // the last element is the one resolved
    std::string property;
    std::optional<StyleValue> value;  // nullopt: nothing of the sheet reaches it
    // Compared only when `value` is set; rows that expect nothing leave it at 0. The comparison is
    // exact, so a change to the sheet that renumbers its rules means updating these numbers too.
    int rule = 0;
    // Left empty, the level is not checked. The plain items control row is the one that sets it,
    // to pin the level its value comes from as well as the rule.
    std::optional<StyleLevel> level = std::nullopt;
};

// Turns the node list into linked elements, in list order. Each element lives in its own heap
// allocation, so the raw parent pointers stay valid while the vector grows and after it is
// returned. They last just as long as that vector, so the caller has to keep it until resolving is
// done.
std::vector<std::unique_ptr<StyleElement>> Build(const std::vector<Node>& tree) {
    std::vector<std::unique_ptr<StyleElement>> elements;
    for (const Node& node : tree) {
        auto e = std::make_unique<StyleElement>();
        e->kind = node.kind;
        e->classes = node.classes;
        e->pseudoClasses = node.states;
        // With the compact toolbar row, node 1 points at node 0 and node 2 at node 1, which gives
        // border > stack panel > text block. An index at or beyond the current node would read
        // past the elements made so far.
        if (node.up >= 0) e->parent = elements[static_cast<size_t>(node.up)].get();
        if (!node.part.empty()) {
            // A named part gets the same element as its parent and its templated parent. A part
            // that sits deeper inside a control's template therefore cannot be described by one
            // node: `up` would have to name both the control and the nearer element.
            e->templatedParent = e->parent;
            e->partName = node.part;
        }
        elements.push_back(std::move(e));
    }
    return elements;
}

// The content presenter of the control at index `up`, under the part name that the rows about a
// button's painted face use. Such rows ask the presenter for the fill, border or shadow, while
// rows about opacity or height ask the control itself.
Node Presenter(int up) {
    return {"content presenter", {}, {}, up, "PART_ContentPresenter"};
}

// Runs every row through one resolver and compares value, rule number and, where given, level.
// Pairs of rows mark the edge of a rule: a disabled tool button gets opacity 0.4 from rule 53,
// while a disabled ghost button gets nothing and so keeps full opacity.
TEST(ControlStylesTest, ResolverTable) {
    // The predicate handed to Resolve. It answers true for whatever it is asked, so no row depends
    // on something being turned down.
    const auto all = [](std::string_view) { return true; };
    const std::vector<Row> rows = {
        // Buttons: disabled icon, tool and ghost buttons.
        {"disabled icon button fill",
         {{"button", {"icon"}, {"disabled"}}, Presenter(0)},
         "background",
         Token("Vantle.ControlBrush"),
         42},
        {"disabled icon button opacity", {{"button", {"icon"}, {"disabled"}}}, "opacity", Number(0.4), 53},
        {"disabled tool button fill",
         {{"button", {"tool"}, {"disabled"}}, Presenter(0)},
         "background",
         Color(0x00FFFFFF),
         54},
        {"disabled tool button opacity", {{"button", {"tool"}, {"disabled"}}}, "opacity", Number(0.4), 53},
        {"disabled ghost button fill",
         {{"button", {"ghost"}, {"disabled"}}, Presenter(0)},
         "background",
         Token("Vantle.ControlBrush"),
         42},
        {"disabled ghost button keeps full opacity",
         {{"button", {"ghost"}, {"disabled"}}},
         "opacity",
         std::nullopt},
        {"tool button has no shadow", {{"button", {"tool"}}, Presenter(0)}, "boxShadow", Shadow("none"), 43},
        {"hovered tool button",
         {{"button", {"tool"}, {"pointerover"}}, Presenter(0)},
         "background",
         Token("Vantle.HoverBrush"),
         51},
        // Drop-down buttons with and without "tool".
        {"drop-down button looks neutral",
         {{"drop-down button"}},
         "background",
         Token("Vantle.ControlBrush"),
         38},
        {"hovered drop-down button",
         {{"drop-down button", {}, {"pointerover"}}, Presenter(0)},
         "background",
         Token("Vantle.ControlHoverBrush"),
         40},
        {"tool drop-down button is flat",
         {{"drop-down button", {"tool"}}},
         "background",
         Color(0x00FFFFFF),
         84},
        {"tool drop-down button has no shadow",
         {{"drop-down button", {"tool"}}, Presenter(0)},
         "boxShadow",
         std::nullopt},
        {"disabled tool drop-down button",
         {{"drop-down button", {"tool"}, {"disabled"}}, Presenter(0)},
         "borderBrush",
         Color(0x00FFFFFF),
         88},
        // Exact kinds: "button" rules do not reach toggle or split buttons.
        {"toggle button is not a button", {{"toggle button"}}, "cornerRadius", std::nullopt},
        {"split button is not a button", {{"split button"}}, "background", std::nullopt},
        {"chip hover",
         {{"button", {"chip"}, {"pointerover"}}, Presenter(0)},
         "borderBrush",
         Token("Vantle.AccentBrush"),
         58},
        {"chip keeps its shadow",
         {{"button", {"chip"}}, Presenter(0)},
         "boxShadow",
         Token("Vantle.ControlShadow"),
         39},
        {"accent button skips the neutral fill", {{"button", {"accent"}}}, "background", std::nullopt},
        // A checked spot under the pointer stays accent.
        {"checked spot under the pointer",
         {{"radio button", {"spot"}, {"checked", "pointerover"}}, {"border", {}, {}, 0, "PART_Mark"}},
         "background",
         Token("Vantle.AccentBrush"),
         61},
        {"spot under the pointer",
         {{"radio button", {"spot"}, {"pointerover"}}, {"border", {}, {}, 0, "PART_Mark"}},
         "background",
         Token("Vantle.TextSecondaryBrush"),
         60},
        {"checked tool toggle under the pointer",
         {{"toggle button", {"tool"}, {"checked", "pointerover"}}, Presenter(0)},
         "background",
         Token("Vantle.AccentSubtleBrush"),
         66},
        {"compact toolbar hides labels",
         {{"border", {"toolbar", "compact"}}, {"stack panel", {}, {}, 0}, {"text block", {"label"}, {}, 1}},
         "visible",
         Bool(false),
         63},
        // Ribbon: a repeat button in a compact group takes the :is(button) rules.
        {"repeat button in a compact ribbon group",
         {{"border", {"ribbon-group", "compact"}}, {"repeat button", {"ribbon-small"}, {}, 0}},
         "padding",
         Thickness(5, 0, 5, 0),
         83},
        {"its label collapses",
         {{"border", {"ribbon-group", "compact"}},
          {"repeat button", {"ribbon-small"}, {}, 0},
          {"stack panel", {}, {}, 1},
          {"text block", {}, {}, 2}},
         "maxWidth",
         Number(0),
         81},
        {"large ribbon button", {{"button", {"ribbon-large"}}}, "height", Number(66), 76},
        {"large ribbon toggle is flat",
         {{"toggle button", {"ribbon-large"}}},
         "background",
         Color(0x00FFFFFF),
         84},
        {"collapsed ribbon hides its body",
         {{"tab control", {"ribbon", "collapsed"}},
          {"content presenter", {}, {}, 0, "PART_SelectedContentHost"}},
         "visible",
         Bool(false),
         70},
        // Accessibility of standard controls.
        {"plain items control",
         {{"items control"}},
         "accessibilityView",
         Enum("Raw"),
         89,
         StyleLevel::SheetPlain},
        {"a list box keeps its view", {{"list box"}}, "accessibilityView", std::nullopt},
        {"spinner increase",
         {{"button spinner"}, {"repeat button", {}, {}, 0, "PART_IncreaseButton"}},
         "accessibleName",
         TextKey("common.increase"),
         92},
        // Choice lists: a selected card with visual focus shows the focus frame.
        {"selected card with visual focus",
         {{"list box", {"cards"}}, {"list item", {}, {"selected", "focus-visible"}, 0}, Presenter(1)},
         "borderBrush",
         Token("Vantle.FocusBrush"),
         107},
        {"selected card's fill",
         {{"list box", {"cards"}}, {"list item", {}, {"selected", "pointerover"}, 0}, Presenter(1)},
         "background",
         Token("Vantle.AccentSubtleBrush"),
         106},
        {"pressed action button",
         {{"button", {"action"}, {"pressed", "pointerover"}}, Presenter(0)},
         "background",
         Token("Vantle.AccentSubtleBrush"),
         96},
        {"collapsed nav section chevron",
         {{"button", {"navsection", "collapsed"}}, {"path icon", {}, {}, 0}},
         "renderTransform",
         Transform("rotate(-90deg)"),
         120},
        {"pinned tab icon",
         {{"list box", {"tabs"}}, {"list item", {}, {}, 0}, {"button", {"icon", "pinned"}, {}, 1}},
         "opacity",
         Number(1),
         140},
        {"every control has the focus ring", {{"text box"}}, "focusAdorner", Template("focus ring"), 145},
        {"a border has none", {{"border"}}, "focusAdorner", std::nullopt},
        // Badge and callout companions: the later style wins.
        {"badge error", {{"border", {"badge", "error"}}}, "borderBrush", Token("Vantle.ErrorBrush"), 147},
        {"badge info after error",
         {{"border", {"info", "badge", "error"}}},
         "borderBrush",
         Token("Vantle.InfoBrush"),
         150},
        {"callout", {{"border", {"callout"}}}, "borderBrush", Token("Vantle.InfoBrush"), 189},
        {"callout warning and success",
         {{"border", {"callout", "success", "warning"}}},
         "borderBrush",
         Token("Vantle.SuccessBrush"),
         192},
        {"severity icon",
         {{"path icon", {"sev", "warning"}}},
         "foreground",
         Token("Vantle.WarningBrush"),
         159},
        // Segments and option cards.
        {"segment in a large tray inside a docbar",
         {{"border", {"docbar"}},
          {"border", {"segmented", "large"}, {}, 0},
          {"radio button", {"segment"}, {}, 1}},
         "padding",
         Thickness(20, 8, 20, 8),
         169},
        {"checked segment under the pointer",
         {{"radio button", {"segment"}, {"checked", "pointerover"}}},
         "background",
         Token("Vantle.SurfaceBrush"),
         166},
        {"selected segmented item keeps the control fill",
         {{"list box", {"segmented"}}, {"list item", {}, {"selected", "pointerover"}, 0}, Presenter(1)},
         "boxShadow",
         Token("Vantle.ControlShadow"),
         176},
        {"checked option card",
         {{"radio button", {"optioncard"}, {"checked", "focus-visible"}}, {"border", {}, {}, 0, "card"}},
         "borderThickness",
         Thickness(2, 2, 2, 2),
         180},
        {"small tool tile in a hovered tile",
         {{"button", {"tile"}, {"pointerover"}},
          {"border", {"tooltile", "small"}, {}, 0},
          {"path icon", {}, {}, 1}},
         "foreground",
         Token("Vantle.OnAccentBrush"),
         207},
        // Icons: a disabled accent button's icon, and controls style 208 does not reach.
        {"disabled accent button's icon",
         {{"button", {"accent"}, {"disabled"}}, {"path icon", {}, {}, 0}},
         "foreground",
         Token("Vantle.TextTertiaryBrush"),
         208},
        {"its opacity",
         {{"button", {"accent"}, {"disabled"}}, {"path icon", {}, {}, 0}},
         "opacity",
         Number(0.6),
         208},
        {"accent button's icon",
         {{"button", {"accent"}}, {"path icon", {}, {}, 0}},
         "foreground",
         Token("Vantle.OnAccentBrush"),
         207},
        {"disabled radio button's icon",
         {{"radio button", {}, {"disabled"}}, {"path icon", {}, {}, 0}},
         "opacity",
         std::nullopt},
        {"disabled list item in a segmented list",
         {{"list box", {"segmented"}}, {"list item", {}, {"disabled"}, 0}, {"path icon", {}, {}, 1}},
         "opacity",
         Number(0.6),
         208},
        // Secrets and syntax colours.
        {"secret text box", {{"text box", {"secret"}}}, "passwordCharacter", Enum("\u2022"), 195},
        {"syn-key with syn-string",
         {{"text block", {"syn-string", "syn-key"}}},
         "foreground",
         Token("Vantle.SyntaxStringBrush"),
         198},
        {"syn-punct",
         {{"text block", {"syn-punct"}}},
         "foreground",
         Token("Vantle.SyntaxPunctuationBrush"),
         204},
        // Bad input: an unknown class, or a class on the wrong kind, leaves the element neutral.
        {"unknown class", {{"radio button", {"no-such-class"}}}, "background", std::nullopt},
        {"segment class on a border", {{"border", {"segment"}}}, "background", std::nullopt},
    };
    // One resolver serves all the rows while the elements are built anew for each, so a result
    // must not depend on the rows that were resolved before it.
    StyleResolver resolver(VantleSheet());
    for (const Row& row : rows) {
        // Held in a local until the end of the iteration, because the element being resolved
        // reaches its ancestors through raw pointers into this vector.
        auto elements = Build(row.tree);
        // The last node is the one asked about, so a tree must list the ancestors first and must
        // not be empty: back() on an empty vector is undefined.
        auto r = resolver.Resolve(*elements.back(), row.property, all);
        // Rows without an expected value accept two outcomes: no result at all, or a result whose
        // rule number is 0. What they rule out is a numbered rule of the sheet reaching the
        // element, and the message then names that rule.
        if (!row.value) {
            EXPECT_FALSE(r.has_value() && r->ruleNumber != 0)
                << row.what << ": rule " << (r ? r->ruleNumber : 0);
            continue;
        }
        // A missing result ends the whole test, not just this row, since the checks below read
        // through `r`. Wrong values and rule numbers are reported and the loop goes on, so one run
        // can list several mismatches.
        ASSERT_TRUE(r.has_value()) << row.what;
        EXPECT_EQ(r->value, *row.value) << row.what;
        EXPECT_EQ(r->ruleNumber, row.rule) << row.what;
        if (row.level) {
            EXPECT_EQ(r->level, *row.level) << row.what;
        }
    }
}

}  // namespace
}  // namespace vantle
