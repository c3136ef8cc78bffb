// The style sheet's selectors, its first styles and the resolver's precedence, checked without QML.
#include "ui/themes/style_resolver.h"

#include <gtest/gtest.h>

#include <set>

#include "common/errors.h"
#include "ui/themes/style_sheet.h"

namespace vantle {
namespace {

using namespace style;

// Checks selector parsing, the values the real sheet gives to hand-built elements, and the order
// in which StyleResolver ranks competing candidates. Elements are plain StyleElement values linked
// by raw parent and templatedParent pointers, so a parent has to stay alive and in place while its
// children are resolved. Tests build such a chain, call Resolve, change classes or pseudo-classes
// in place and resolve again. Sheet tests use VantleSheet(), while the precedence tests use short
// rule lists whose values show which rule won. TokensWithout stands for the token lookup and
// decides which token values count as present.
TEST(StyleSelectorTest, ParsesThePlainWordsNotation) {
    // The adjacent literals join into one selector with four alternatives separated by "or"; the
    // last line break falls inside the kind "text block".
    StyleSelector s = StyleSelector::Parse(
        "border.resizer:pointerover or window.backdrop / descendant border.chrome:not(.a.b) or "
        ":is(button).tool / template content presenter \"PART_ContentPresenter\" or border.kbd / child text "
        "block");
    ASSERT_EQ(s.alternatives.size(), 4u);
    const StyleStep& first = s.alternatives[0].steps.at(0);
    EXPECT_EQ(first.kind, "border");
    EXPECT_EQ(first.classes, std::vector<std::string>{"resizer"});
    EXPECT_EQ(first.pseudoClasses, std::vector<std::string>{"pointerover"});

    const auto& chrome = s.alternatives[1].steps;
    ASSERT_EQ(chrome.size(), 2u);
    EXPECT_EQ(chrome[1].combinator, StyleCombinator::Descendant);
    // The chained form :not(.a.b) is stored as two class names without their dots.
    EXPECT_EQ(chrome[1].notClasses, (std::vector<std::string>{"a", "b"}));

    const auto& part = s.alternatives[2].steps;
    // The :is() wrapper becomes the derived flag, and the kind stays the bare word "button".
    EXPECT_TRUE(part[0].derived);
    EXPECT_EQ(part[0].kind, "button");
    EXPECT_EQ(part[1].combinator, StyleCombinator::Template);
    EXPECT_EQ(part[1].kind, "content presenter");
    // The part name is stored without its quotes.
    EXPECT_EQ(part[1].partName, "PART_ContentPresenter");

    EXPECT_EQ(s.alternatives[3].steps[1].combinator, StyleCombinator::Child);
    EXPECT_EQ(s.alternatives[3].steps[1].kind, "text block");
    EXPECT_TRUE(s.IsStateDependent());

    // Multi-word kinds are taken whole, the longest first.
    EXPECT_EQ(StyleSelector::Parse("menu flyout presenter").alternatives[0].steps[0].kind,
              "menu flyout presenter");
    // "button" is a kind too; stopping at the shorter match would leave "spinner" over as text
    // that does not parse.
    EXPECT_EQ(StyleSelector::Parse("button spinner").alternatives[0].steps[0].kind, "button spinner");
    // Kinds and a quoted part name alone do not make a selector state dependent. Classes do, just
    // as pseudo-classes do, which is what puts border.card among the state rules further down.
    EXPECT_FALSE(StyleSelector::Parse("border / template content presenter \"X\"").IsStateDependent());
    // A template step may leave its part unnamed: every element of that kind in the template.
    EXPECT_EQ(StyleSelector::Parse("numeric up-down / template text box").alternatives[0].steps[1].partName,
              "");
}

TEST(StyleSelectorTest, RefusesWhatDoesNotParse) {
    // In order: empty text, an unknown kind, a dot without a class, an unknown combinator, a
    // pseudo-class inside :not, an unclosed bracket, an unclosed quote, and an "or" with nothing
    // after it.
    for (const char* bad : {"", "widget", "border.", "border / sideways text block", "border:not(:pressed)",
                            ":is(border", "border / template content presenter \"", "border or"}) {
        EXPECT_THROW(StyleSelector::Parse(bad), FormatException) << bad;
    }
}

TEST(StyleSelectorTest, DerivedKinds) {
    EXPECT_TRUE(IsKindOrDerived("toggle button", "button"));
    EXPECT_TRUE(IsKindOrDerived("drop-down button", "button"));
    EXPECT_TRUE(IsKindOrDerived("radio button", "button"));
    // The relation runs one way: a toggle button is a button, but not the reverse.
    EXPECT_FALSE(IsKindOrDerived("button", "toggle button"));
    EXPECT_FALSE(IsKindOrDerived("border", "button"));
}

TEST(StyleSheetTest, HoldsAllStylesInOrder) {
    auto sheet = VantleSheet();
    // This count and the setter total below are exact, so adding or removing a style means
    // updating them.
    ASSERT_EQ(sheet.size(), 208u);
    size_t setters = 0;
    for (const StyleRule& rule : sheet) setters += rule.setters.size();
    EXPECT_EQ(setters, 505u);
    // Numbers start at 1 and follow the position without gaps, so the rule at index 26 carries
    // number 27.
    for (size_t i = 0; i < sheet.size(); ++i) EXPECT_EQ(sheet[i].number, static_cast<int>(i) + 1);
    EXPECT_FALSE(sheet[0].stateDependent);  // window
    // Fixed positions: a style inserted before this one shifts the index.
    EXPECT_TRUE(sheet[26].stateDependent);  // window.backdrop / descendant border.chrome
}

// ---- the sheet's own edge cases ----

// Every token resolves except those listed.
StyleTokenCheck TokensWithout(std::set<std::string, std::less<>> missing = {}) {
    // The set is moved into the returned closure, so the check owns its data after this function
    // ends. std::less<> lets contains() take a string_view without building a string.
    return [missing = std::move(missing)](std::string_view key) { return !missing.contains(key); };
}

StyleElement Element(std::string kind, std::vector<std::string> classes = {},
                     const StyleElement* parent = nullptr) {
    StyleElement e;
    e.kind = std::move(kind);
    e.classes = std::move(classes);
    // Only the address is kept, so the parent must outlive the element; on the other hand, later
    // changes to the parent are seen through it.
    e.parent = parent;
    return e;
}

struct Expect {
    std::string property;
    StyleValue value;
};

// The values the sheet resolves, whichever of its styles gives them (a style inserted before them changes
// nothing here).
void CheckAll(const StyleElement& element, const std::vector<Expect>& expected, const std::string& what,
              const StyleTokenCheck& tokens = TokensWithout()) {
    StyleResolver resolver(VantleSheet());
    for (const Expect& e : expected) {
        auto r = resolver.Resolve(element, e.property, tokens);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next check.
        ASSERT_TRUE(r.has_value()) << what << ": " << e.property;
        EXPECT_EQ(r->value, e.value) << what << ": " << e.property;
        // A value merely passed down from a parent does not count here: it has to be found for the
        // element itself.
        EXPECT_NE(r->level, StyleLevel::Inherited) << what << ": " << e.property;
    }
}

TEST(StyleSheetTest, TextClasses) {
    StyleElement window = Element("window");
    // The two classes supply different properties here, so both take effect side by side.
    StyleElement both = Element("text block", {"caption", "tertiary"}, &window);
    CheckAll(
        both,
        {{"fontSize", Token("Vantle.FontSizeCaption")}, {"foreground", Token("Vantle.TextTertiaryBrush")}},
        "caption + tertiary");
    StyleElement secondary = Element("text block", {"tertiary", "caption", "secondary"}, &window);
    // Class order on the element does not matter; the sheet's order does.
    CheckAll(secondary, {{"foreground", Token("Vantle.TextTertiaryBrush")}},
             "caption + secondary + tertiary");
    StyleElement captionSecondary = Element("text block", {"secondary", "caption"}, &window);
    // Without tertiary the secondary colour shows, so in the case above both rules matched and
    // tertiary won by its place in the sheet.
    CheckAll(captionSecondary, {{"foreground", Token("Vantle.TextSecondaryBrush")}}, "caption + secondary");

    // The section heading keeps 11 whatever the size tokens hold, even when they are all missing.
    StyleElement section = Element("text block", {"section", "title"}, &window);
    // The element also carries "title", yet the size is the literal 11 and not a token, so
    // withholding the size tokens cannot change it.
    CheckAll(section, {{"fontSize", Number(11)}, {"fontWeight", Weight(600)}}, "section",
             TokensWithout({"Vantle.FontSizeTitle", "Vantle.FontSizeBody", "Vantle.FontSizeCaption"}));

    // A plain text block inherits the window's text colour and size.
    StyleElement plain = Element("text block", {}, &window);
    StyleResolver resolver(VantleSheet());
    auto size = resolver.Resolve(plain, "fontSize", TokensWithout());
    ASSERT_TRUE(size);
    // The level tells this apart from a rule matching the text block directly, which could give
    // the same value.
    EXPECT_EQ(size->level, StyleLevel::Inherited);
    EXPECT_EQ(size->value, Token("Vantle.FontSizeBody"));
}

TEST(StyleSheetTest, ToneClassesActOnPathIconsOnly) {
    StyleElement window = Element("window");
    StyleElement icon = Element("path icon", {"tone-red"}, &window);
    CheckAll(icon, {{"foreground", Token("Vantle.Tone.RedBrush")}}, "path icon");
    StyleResolver resolver(VantleSheet());
    for (const char* kind : {"text block", "border", "button"}) {
        StyleElement other = Element(kind, {"tone-red"}, &window);
        auto fg = resolver.Resolve(other, "foreground", TokensWithout());
        ASSERT_TRUE(fg) << kind;
        // Inherited from the window, or a button's own colour: never a tone's.
        EXPECT_EQ(fg->value, Token("Vantle.TextPrimaryBrush")) << kind;
    }
}

TEST(StyleSheetTest, AppmarkBeatsTone) {
    StyleElement window = Element("window");
    StyleElement mark = Element("border", {"appmark"}, &window);
    // The icon has two claims on its foreground, its own tone class and the appmark parent; the
    // parent's one has to win.
    StyleElement icon = Element("path icon", {"tone-red"}, &mark);
    CheckAll(icon,
             {{"foreground", Token("Vantle.OnAccentBrush")}, {"width", Number(14)}, {"height", Number(14)}},
             "icon in appmark");
    CheckAll(mark, {{"background", Token("Vantle.AccentBrush")}, {"cornerRadius", Corners(7, 7, 7, 7)}},
             "appmark");
}

TEST(StyleSheetTest, BackdropSwitchesChromeAndWindowAndBack) {
    StyleElement window = Element("window");
    // The card stands between window and chrome, so the backdrop style has to reach chrome as a
    // descendant, not as a direct child.
    StyleElement middle = Element("border", {"card"}, &window);
    StyleElement chrome = Element("border", {"chrome"}, &middle);
    CheckAll(window, {{"background", Token("Vantle.WindowBrush")}}, "window");
    CheckAll(chrome, {{"background", Token("Vantle.ChromeBrush")}}, "chrome");
    // chrome is not touched: it finds the new class by following its parent pointers to the
    // window.
    window.classes.push_back("backdrop");
    // The first two digits are alpha, so 0x00FFFFFF is fully transparent white.
    CheckAll(window, {{"background", Color(0x00FFFFFF)}}, "backdrop window");
    CheckAll(chrome, {{"background", Token("Vantle.ChromeTranslucentBrush")}}, "chrome in backdrop");
    window.classes.clear();
    CheckAll(window, {{"background", Token("Vantle.WindowBrush")}}, "window again");
    CheckAll(chrome, {{"background", Token("Vantle.ChromeBrush")}}, "chrome again");
}

TEST(StyleSheetTest, ResizerHighlightsWhileAnyStateHolds) {
    StyleResolver resolver(VantleSheet());
    // Each row adds its pseudo-classes and classes to a fresh resizer. The last row shows that a
    // pseudo-class without a matching rule, "pressed", lights nothing.
    struct Case {
        std::vector<std::string> pseudo;
        std::vector<std::string> classes;
        bool highlighted;
    } cases[] = {
        {{}, {}, false},
        {{"pointerover"}, {}, true},
        {{"focus-visible"}, {}, true},
        {{}, {"dragging"}, true},
        {{"pointerover", "focus-visible"}, {"dragging"}, true},
        {{"pressed"}, {}, false},
    };
    for (const Case& c : cases) {
        StyleElement resizer = Element("border", {"resizer"});
        resizer.pseudoClasses = c.pseudo;
        // Appended rather than assigned, because the element must keep "resizer" to match at all.
        resizer.classes.insert(resizer.classes.end(), c.classes.begin(), c.classes.end());
        auto bg = resolver.Resolve(resizer, "background", TokensWithout());
        auto opacity = resolver.Resolve(resizer, "opacity", TokensWithout());
        ASSERT_TRUE(bg);
        // At rest the background is still set, to transparent, while opacity has no value at all;
        // hence the two different checks.
        EXPECT_EQ(bg->value, c.highlighted ? Token("Vantle.AccentBrush") : Color(0x00FFFFFF));
        EXPECT_EQ(opacity.has_value(), c.highlighted);
        if (opacity) {
            EXPECT_EQ(opacity->value, Number(0.55));
        }
        EXPECT_EQ(resolver.Resolve(resizer, "cursor", TokensWithout())->value, Cursor("SizeWestEast"));
    }
}

TEST(StyleSheetTest, MonoKeepsLeftToRightExceptInListBoxes) {
    StyleResolver resolver(VantleSheet());
    StyleElement window = Element("window");
    // Right-to-left on the window makes the difference visible: text without the mono rule would
    // inherit it.
    window.localValues["flowDirection"] = Enum("RightToLeft");
    for (const char* kind : {"text block", "text box"}) {
        StyleElement mono = Element(kind, {"mono"}, &window);
        EXPECT_EQ(resolver.Resolve(mono, "flowDirection", TokensWithout())->value, Enum("LeftToRight"))
            << kind;
        EXPECT_EQ(resolver.Resolve(mono, "fontFamily", TokensWithout())->value, Token("Vantle.MonoFont"))
            << kind;
    }
    StyleElement list = Element("list box", {"mono"}, &window);
    EXPECT_EQ(resolver.Resolve(list, "fontFamily", TokensWithout())->value, Token("Vantle.MonoFont"));
    // The list box takes the mono font from its class but gets no direction from it, so the
    // window's value comes down.
    auto flow = resolver.Resolve(list, "flowDirection", TokensWithout());
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->value, Enum("RightToLeft"));
    EXPECT_EQ(flow->level, StyleLevel::Inherited);
}

TEST(StyleSheetTest, SurfacesAndUnknownClasses) {
    StyleResolver resolver(VantleSheet());
    StyleElement canvas = Element("border", {"canvas"});
    EXPECT_EQ(resolver.Resolve(canvas, "borderThickness", TokensWithout())->value, Thickness(1, 1, 0, 0));
    EXPECT_EQ(resolver.Resolve(canvas, "clipToBounds", TokensWithout())->value, Bool(true));
    StyleElement card = Element("border", {"card", "elevated"});
    EXPECT_EQ(resolver.Resolve(card, "boxShadow", TokensWithout())->value,
              Shadow("0 8 28 0 #2A000000, 0 1 3 0 #14000000"));
    StyleElement unknown = Element("border", {"no-such-class"});
    // With no parent there is nothing to inherit, so a class that no rule knows gives an empty map
    // and not an error.
    EXPECT_TRUE(resolver.ResolveAll(unknown, TokensWithout()).empty());
    // The kbd chip's text: the descendant style reaches through elements in between.
    StyleElement kbd = Element("border", {"kbd"});
    StyleElement row = Element("stack panel", {}, &kbd);
    StyleElement text = Element("text block", {}, &row);
    CheckAll(text, {{"fontSize", Number(11)}, {"foreground", Token("Vantle.TextSecondaryBrush")}},
             "kbd text");
}

// ---- precedence, with small synthetic rules ----

TEST(StyleResolverTest, PrecedenceLevels) {
    // The last digit of each colour is its rule's number, so a failed check shows at once which
    // rule won: 0xFF000003 comes from rule 3.
    const std::vector<StyleRule> sheet = {
        StyleRule(1, "border.card", {{"background", Color(0xFF000001)}}),         // state (class)
        StyleRule(2, "border", {{"background", Color(0xFF000002)}}),              // plain
        StyleRule(3, "border:pointerover", {{"background", Color(0xFF000003)}}),  // state
        StyleRule(4, "border", {{"padding", Number(4)}}),                         // plain
        StyleRule(5, "border", {{"padding", Number(5)}}),                         // plain, later
        StyleRule(6, "window / descendant border.card.x:pointerover",
                  {{"opacity", Number(6)}}),                    // more specific
        StyleRule(7, "border.card", {{"opacity", Number(7)}}),  // later
    };
    // The base theme is a separate list with its own numbering; its colours end in B1 and B2.
    const std::vector<StyleRule> base = {
        StyleRule(1, "border:pressed", {{"background", Color(0xFF0000B1)}}),
        StyleRule(2, "border", {{"background", Color(0xFF0000B2)}, {"margin", Number(9)}}),
    };
    StyleResolver resolver(sheet, base);
    auto tokens = TokensWithout();
    StyleElement window = Element("window");
    StyleElement box = Element("border", {"card", "x"}, &window);
    // With these pseudo-classes and the classes card and x, the box matches every rule of both
    // lists, so each check below is settled by rank alone.
    box.pseudoClasses = {"pointerover", "pressed"};
    box.templateValues["background"] = Color(0xFF00000F);
    box.templateValues["padding"] = Number(40);

    // The lambda refers to box itself, so the local value set further down is seen by later calls.
    auto level = [&](std::string_view property) { return resolver.Resolve(box, property, tokens); };
    // A state rule beats the template value; the later of two state rules wins.
    EXPECT_EQ(level("background")->value, Color(0xFF000003));
    EXPECT_EQ(level("background")->level, StyleLevel::SheetState);
    // The template's value beats plain rules of the sheet.
    EXPECT_EQ(level("padding")->value, Number(40));
    EXPECT_EQ(level("padding")->level, StyleLevel::Template);
    // Later wins; an earlier, more specific selector loses.
    EXPECT_EQ(level("opacity")->value, Number(7));
    // Only the base theme sets it.
    EXPECT_EQ(level("margin")->level, StyleLevel::BasePlain);

    // A local value beats everything.
    box.localValues["background"] = Color(0xFFABCDEF);
    EXPECT_EQ(level("background")->value, Color(0xFFABCDEF));
    EXPECT_EQ(level("background")->level, StyleLevel::Local);

    // Without state rules of the sheet: the base theme's state rule, then the template, then plain sheet
    // rules.
    StyleElement calm = Element("border", {}, &window);
    // Without card and pointerover only the plain sheet rules 2, 4 and 5 still match. The
    // candidates for the background are then B1, the template's 0F, 02 and B2, and each step below
    // takes the winner away.
    calm.pseudoClasses = {"pressed"};
    calm.templateValues["background"] = Color(0xFF00000F);
    EXPECT_EQ(resolver.Resolve(calm, "background", tokens)->value, Color(0xFF0000B1));
    calm.pseudoClasses.clear();
    EXPECT_EQ(resolver.Resolve(calm, "background", tokens)->value, Color(0xFF00000F));
    calm.templateValues.clear();
    // The sheet's plain rule also beats the base theme's plain B2, which still matches.
    EXPECT_EQ(resolver.Resolve(calm, "background", tokens)->value, Color(0xFF000002));
    // Plain rules: later wins.
    EXPECT_EQ(resolver.Resolve(calm, "padding", tokens)->value, Number(5));
}

TEST(StyleResolverTest, ViewRulesRankAfterTheSheetWithinALevel) {
    const std::vector<StyleRule> sheet = {
        StyleRule(1, "border.card", {{"background", Color(0xFF000001)}}),
        StyleRule(2, "border", {{"padding", Number(2)}}),
    };
    // The view's numbers start again at 1, so a number orders rules only within its own list.
    const std::vector<StyleRule> view = {
        StyleRule(1, "border.card", {{"background", Color(0xFF0000F1)}}),
        StyleRule(2, "border", {{"background", Color(0xFF0000F2)}, {"padding", Number(20)}}),
    };
    StyleResolver resolver(sheet);
    StyleElement box = Element("border", {"card"});
    auto tokens = TokensWithout();
    // The state rules 01 and F1 compete first and the view's comes later. The view's plain F2
    // loses although it stands last of all.
    EXPECT_EQ(resolver.Resolve(box, "background", tokens, view)->value, Color(0xFF0000F1));
    EXPECT_EQ(resolver.Resolve(box, "padding", tokens, view)->value, Number(20));
    // A plain rule of the view still loses to a state rule of the sheet.
    const std::vector<StyleRule> plainOnly = {view[1]};
    // Level is compared before list: the sheet's 01 is a state rule, the view's F2 only a plain
    // one.
    EXPECT_EQ(resolver.Resolve(box, "background", tokens, plainOnly)->value, Color(0xFF000001));
}

TEST(StyleResolverTest, MissingTokenLeavesThePropertyToTheNextCandidate) {
    // Rule 2 is a state rule and would win the background if its token existed.
    const std::vector<StyleRule> sheet = {
        StyleRule(1, "border", {{"background", Token("Present")}}),
        StyleRule(2, "border.card", {{"background", Token("Missing")}}),
        StyleRule(3, "border", {{"padding", Token("AlsoMissing")}}),
    };
    StyleResolver resolver(sheet);
    StyleElement box = Element("border", {"card"});
    auto tokens = TokensWithout({"Missing", "AlsoMissing"});
    auto bg = resolver.Resolve(box, "background", tokens);
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->value, Token("Present"));
    // The level reported is that of the rule finally used, not of the stronger one passed over.
    EXPECT_EQ(bg->level, StyleLevel::SheetPlain);
    // When the only candidate names a missing token, the result is empty rather than an unresolved
    // token.
    EXPECT_FALSE(resolver.Resolve(box, "padding", tokens));
    EXPECT_FALSE(resolver.ResolveAll(box, tokens).contains("padding"));
}

TEST(StyleResolverTest, KindsChildAndTemplateSteps) {
    const std::vector<StyleRule> sheet = {
        StyleRule(1, "button", {{"opacity", Number(1)}}),
        StyleRule(2, ":is(button)", {{"padding", Number(2)}}),
        StyleRule(3, "border / child text block", {{"fontSize", Number(3)}}),
        StyleRule(4, "button.tool:pointerover / template content presenter \"PART_ContentPresenter\"",
                  {{"background", Color(0xFF000004)}}),
    };
    StyleResolver resolver(sheet);
    auto tokens = TokensWithout();
    StyleElement toggle = Element("toggle button");
    EXPECT_FALSE(resolver.Resolve(toggle, "opacity", tokens));  // an exact kind only
    // The :is() form accepts the derived kind, so the toggle button takes its padding from rule 2
    // while rule 1 passes it by.
    EXPECT_EQ(resolver.Resolve(toggle, "padding", tokens)->value, Number(2));

    StyleElement border = Element("border");
    StyleElement direct = Element("text block", {}, &border);
    // The panel in between makes the second text block a grandchild, which a child step does not
    // reach.
    StyleElement panel = Element("stack panel", {}, &border);
    StyleElement nested = Element("text block", {}, &panel);
    EXPECT_EQ(resolver.Resolve(direct, "fontSize", tokens)->value, Number(3));
    EXPECT_FALSE(resolver.Resolve(nested, "fontSize", tokens));

    StyleElement button = Element("button", {"tool"});
    button.pseudoClasses = {"pointerover"};
    StyleElement presenter = Element("content presenter", {}, &button);
    // A template step needs the owning control, given here by templatedParent, as well as the part
    // name set below.
    presenter.templatedParent = &button;
    presenter.partName = "PART_ContentPresenter";
    // Class and pseudo-class are asked of the button, the earlier step, while the background goes
    // to the presenter.
    EXPECT_EQ(resolver.Resolve(presenter, "background", tokens)->value, Color(0xFF000004));
    presenter.partName = "PART_Other";
    EXPECT_FALSE(resolver.Resolve(presenter, "background", tokens));
    // The right name is put back first, so the next check fails on the missing pointerover alone.
    presenter.partName = "PART_ContentPresenter";
    button.pseudoClasses.clear();
    EXPECT_FALSE(resolver.Resolve(presenter, "background", tokens));
}

}  // namespace
}  // namespace vantle
