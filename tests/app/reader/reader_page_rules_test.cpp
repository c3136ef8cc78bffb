// The reader page's own style rules over the platform's sheet: a later rule wins where two set the same
// property, and a rule that names two classes needs both.
#include <gtest/gtest.h>

#include "app/reader/reader_page_view.h"
#include "ui/themes/style_resolver.h"

namespace vantle::pdfvantle {
namespace {

using namespace vantle::style;

// Builds one node of the tree that the style rules are matched against. The parent is kept as a
// bare pointer and not owned, so it must outlive the element; passing a temporary would leave the
// pointer dangling. The tests therefore hold every ancestor in a named local.
StyleElement Element(std::string kind, std::vector<std::string> classes, const StyleElement* parent = nullptr,
                     std::vector<std::string> pseudo = {}) {
    StyleElement element;
    element.kind = std::move(kind);
    element.classes = std::move(classes);
    element.pseudoClasses = std::move(pseudo);
    element.parent = parent;
    return element;
}

// The value the page gives the element's property; none when nothing sets it.
std::optional<StyleValue> Resolved(const StyleElement& element, std::string_view property) {
    // The resolver over the platform's sheet is built on the first call and shared by later ones.
    // The page's own rules are handed over with each query, so they are layered on top without
    // changing it.
    static const StyleResolver resolver(VantleSheet());
    const auto resolution =
        resolver.Resolve(element, property, [](std::string_view) { return true; }, ReaderPageView::PageRules());
    if (!resolution) return std::nullopt;
    return resolution->value;
}

TEST(ReaderPageRules, AreThirtyInDeclarationOrder) {
    const auto rules = ReaderPageView::PageRules();
    // A wrong count stops the test here, before the numbers are compared one by one.
    ASSERT_EQ(rules.size(), 30u);
    // Numbers start at 1 while the index starts at 0. Since a later rule wins, a rule that changes
    // places can change the look, and this check notices it.
    for (std::size_t i = 0; i < rules.size(); ++i) EXPECT_EQ(rules[i].number, static_cast<int>(i) + 1);
}

TEST(ReaderPageRules, GiveEachElementItsLook) {
    const StyleElement page = Element("control", {});
    const StyleElement items = Element("items control", {}, &page);
    // The drawing class sits on the list around the sheets and not on the sheet. The two sheets
    // below have the same kind and classes, so their different cursors can come only from the
    // ancestor.
    const StyleElement drawingItems = Element("items control", {"drawing"}, &page);
    const StyleElement sheet = Element("border", {"sheet"}, &items);
    const StyleElement drawingSheet = Element("border", {"sheet"}, &drawingItems);
    const StyleElement hit = Element("border", {"hit"}, &sheet);
    const StyleElement currentHit = Element("border", {"hit", "current"}, &sheet);
    const StyleElement designingReadOnly = Element("border", {"fieldbox", "designing", "readonly"}, &sheet);
    // The classes are given in another order than for the read-only box, as a rule should ask only
    // whether they are present. This box matches both the required and the designing look, and the
    // designing border is expected to win.
    const StyleElement designingRequired = Element("border", {"fieldbox", "required", "designing"}, &sheet);
    const StyleElement required = Element("border", {"fieldbox", "required"}, &sheet);
    const StyleElement label = Element("text block", {"fieldlabel"}, &sheet);
    const StyleElement designingLabel = Element("text block", {"fieldlabel", "designing"}, &sheet);

    const StyleElement thumbs = Element("list box", {"thumbs"}, &page);
    const StyleElement hovered = Element("list item", {}, &thumbs, {"pointerover"});
    // This item is selected and under the pointer at once, so the rules for both states apply and
    // their order decides.
    const StyleElement selectedHovered = Element("list item", {}, &thumbs, {"selected", "pointerover"});
    // The presenter is a part inside the item's template. Rules reach it by its part name and
    // templated parent, which Element does not set, so these two are not const and are filled in
    // afterwards.
    StyleElement hoveredPresenter = Element("content presenter", {}, &hovered);
    hoveredPresenter.partName = "PART_ContentPresenter";
    hoveredPresenter.templatedParent = &hovered;
    StyleElement selectedPresenter = Element("content presenter", {}, &selectedHovered);
    selectedPresenter.partName = "PART_ContentPresenter";
    selectedPresenter.templatedParent = &selectedHovered;
    const StyleElement selectedThumb = Element("border", {"thumb"}, &selectedHovered);
    const StyleElement selectedCaption = Element("text block", {}, &selectedHovered);
    // The counterpart to the selected thumbnail: the same border in an item that is only hovered
    // must get no thickness from the selection rule.
    const StyleElement hoveredThumb = Element("border", {"thumb"}, &hovered);

    struct Case {
        const char* what;
        const StyleElement* element;
        const char* property;
        // An empty value is an expectation too: no rule may set that property on the element.
        std::optional<StyleValue> expected;
    };
    // Pairs of cases pin down how far a rule reaches. A plain hit has a background but no border
    // thickness, and only the current hit gets one. The hovered item takes the hover brush, while
    // the selected one under the pointer does not.
    const Case cases[] = {
        {"sheet", &sheet, "background", Color(0xFFFFFFFF)},
        {"sheet", &sheet, "margin", Thickness(0, 0, 0, 14)},
        {"sheet", &sheet, "cursor", Cursor("IBeam")},
        {"sheet while drawing", &drawingSheet, "cursor", Cursor("Cross")},
        {"hit", &hit, "background", Token("Vantle.FindMatchBrush")},
        {"hit", &hit, "borderThickness", std::nullopt},
        {"current hit", &currentHit, "background", Token("Vantle.FindCurrentBrush")},
        {"current hit", &currentHit, "borderBrush", Token("Vantle.FindCurrentBorderBrush")},
        {"current hit", &currentHit, "borderThickness", Thickness(1.5, 1.5, 1.5, 1.5)},
        {"current hit", &currentHit, "cornerRadius", Corners(2, 2, 2, 2)},
        {"hovered thumbnail item", &hoveredPresenter, "background", Token("Vantle.HoverBrush")},
        {"selected thumbnail item under the pointer", &selectedPresenter, "background", Color(0x00FFFFFF)},
        {"selected thumbnail", &selectedThumb, "borderBrush", Token("Vantle.AccentBrush")},
        {"selected thumbnail", &selectedThumb, "borderThickness", Thickness(2, 2, 2, 2)},
        {"selected caption", &selectedCaption, "foreground", Token("Vantle.AccentBrush")},
        {"selected caption", &selectedCaption, "fontWeight", Weight(600)},
        {"thumbnail not selected", &hoveredThumb, "borderThickness", std::nullopt},
        {"designing read-only box", &designingReadOnly, "background", Color(0x00FFFFFF)},
        {"designing read-only box", &designingReadOnly, "borderBrush", Color(0x40808080)},
        {"designing read-only box", &designingReadOnly, "borderThickness", Thickness(1.5, 1.5, 1.5, 1.5)},
        {"required box", &required, "borderBrush", Color(0xC0D32F2F)},
        {"designing required box", &designingRequired, "borderBrush", Color(0xFF2F6FEB)},
        {"label", &label, "fontStyle", Enum("Italic")},
        {"designing label", &designingLabel, "fontStyle", Enum("Normal")},
        {"designing label", &designingLabel, "fontWeight", Weight(600)},
    };
    for (const Case& c : cases) {
        const std::optional<StyleValue> value = Resolved(*c.element, c.property);
        // Whether there is a value is checked first and without stopping, so one run reports all
        // failing rows. The condition that follows keeps an empty optional from being read.
        EXPECT_EQ(value.has_value(), c.expected.has_value()) << c.what << ": " << c.property;
        if (value && c.expected) {
            EXPECT_EQ(*value, *c.expected) << c.what << ": " << c.property;
        }
    }
}

}  // namespace
}  // namespace vantle::pdfvantle
