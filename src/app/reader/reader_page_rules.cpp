// The reader page's own style rules: the looks of the page sheets, selection and search-hit rectangles,
// thumbnails, the drop line, colour and width lists, mark frames and handles, text and field drafts,
// form-field boxes and the properties panel's captions. They reach everything inside the page and nothing
// outside it; a later rule wins over an earlier one that sets the same property.
#include "app/reader/reader_page_view.h"

#include <vector>

namespace vantle::pdfvantle {

std::span<const StyleRule> ReaderPageView::PageRules() {
    // Built on the first call and then kept for the rest of the program, so the returned span
    // stays valid and later calls cost nothing.
    static const std::vector<StyleRule> rules = [] {
        using namespace vantle::style;
        // Colours carry their alpha in the top byte: FF is opaque, 00 invisible.
        constexpr std::uint32_t White = 0xFFFFFFFF;
        constexpr std::uint32_t Transparent = 0x00FFFFFF;
        // These two pieces are joined into longer selectors below. The presenter piece starts with
        // a space, so it can follow an item selector directly, with or without a state such as
        // :selected.
        const std::string thumbItem = "list box.thumbs / descendant list item";
        const std::string presenter = " / template content presenter \"PART_ContentPresenter\"";
        std::vector<StyleRule> list;
        list.reserve(30);
        // The number given has to match the rule's place in the list, counted from 1, because
        // CommentListRules continues the numbering from the list's size. A rule added in the
        // middle means renumbering those after it.
        auto add = [&list](int number, const std::string& selector, std::vector<StyleSetter> setters) {
            list.emplace_back(number, selector, std::move(setters));
        };
        add(1, "border.sheet",
            {{"background", Color(White)},
             {"boxShadow", Shadow("0 1 2 0 #40000000, 0 6 20 0 #29000000")},
             {"horizontalAlignment", Enum("Center")},
             {"margin", Thickness(0, 0, 0, 14)}});
        add(2, "border.sel", {{"background", Token("Vantle.SelectionBrush")}});
        // Adds only the cursor to the sheet's look from rule 1; the two set different properties,
        // so both apply.
        add(3, "border.sheet", {{"cursor", Cursor("IBeam")}});
        add(4, "border.hit", {{"background", Token("Vantle.FindMatchBrush")}, {"cornerRadius", Corners(2, 2, 2, 2)}});
        // Follows the general hit rule so that its background wins on the current hit, which keeps
        // the rounded corners of rule 4.
        add(5, "border.hit.current",
            {{"background", Token("Vantle.FindCurrentBrush")},
             {"borderBrush", Token("Vantle.FindCurrentBorderBrush")},
             {"borderThickness", Thickness(1.5, 1.5, 1.5, 1.5)}});
        add(6, thumbItem, {{"padding", Thickness(8, 8, 8, 6)}, {"horizontalContentAlignment", Enum("Center")}});
        add(7, thumbItem + presenter, {{"background", Color(Transparent)}, {"cornerRadius", Corners(6, 6, 6, 6)}});
        add(8, "list box.thumbs / descendant list item:pointerover" + presenter,
            {{"background", Token("Vantle.HoverBrush")}});
        // Has to stay after the hover rule: a selected thumbnail under the pointer then keeps a
        // clear background, and the selection shows only through the accent text and frame of the
        // next two rules.
        add(9, "list box.thumbs / descendant list item:selected" + presenter, {{"background", Color(Transparent)}});
        add(10, "list box.thumbs / descendant list item:selected / descendant text block",
            {{"foreground", Token("Vantle.AccentBrush")}, {"fontWeight", Weight(600)}});
        add(11, "list box.thumbs / descendant list item:selected / descendant border.thumb",
            {{"borderBrush", Token("Vantle.AccentBrush")}, {"borderThickness", Thickness(2, 2, 2, 2)}});
        // Without hit testing the line cannot take the pointer from what lies beneath it during a
        // drag.
        add(12, "border.dropline",
            {{"height", Number(4)},
             {"cornerRadius", Corners(2, 2, 2, 2)},
             {"background", Token("Vantle.AccentBrush")},
             {"horizontalAlignment", Enum("Stretch")},
             {"isHitTestVisible", Bool(false)}});
        add(13, "list box.swatches / descendant list item",
            {{"padding", Thickness(3, 3, 3, 3)}, {"cornerRadius", Corners(12, 12, 12, 12)}, {"minHeight", Number(0)}});
        // The chosen swatch is marked by a ring alone.
        add(14, "list box.swatches / descendant list item:selected" + presenter,
            {{"background", Color(Transparent)},
             {"borderBrush", Token("Vantle.AccentBrush")},
             {"borderThickness", Thickness(2, 2, 2, 2)}});
        // The fill has alpha 0x14, 20 of 255 or about 8 %, so the mark stays readable under its
        // frame.
        add(15, "border.markframe",
            {{"borderBrush", Token("Vantle.AccentBrush")},
             {"borderThickness", Thickness(1.5, 1.5, 1.5, 1.5)},
             {"cornerRadius", Corners(2, 2, 2, 2)},
             {"background", Color(0x142F6FEB)}});
        // A radius of 5 on a 10 by 10 box makes the handle a circle; change the three numbers
        // together.
        add(16, "border.handle",
            {{"width", Number(10)},
             {"height", Number(10)},
             {"cornerRadius", Corners(5, 5, 5, 5)},
             {"background", Color(White)},
             {"borderBrush", Token("Vantle.AccentBrush")},
             {"borderThickness", Thickness(2, 2, 2, 2)}});
        // Replaces the text cursor of rule 3 on the sheets while the items control has the drawing
        // class.
        add(17, "items control.drawing / descendant border.sheet", {{"cursor", Cursor("Cross")}});
        add(18, "border.textdraft.note",
            {{"background", Color(0xFFFFF8C4)},
             {"borderBrush", Color(0xFFE0B400)},
             {"boxShadow", Shadow("0 4 14 0 #33000000")},
             {"padding", Thickness(8, 6, 8, 6)}});
        // Changes only the background, so a note draft that is also being edited turns white but
        // keeps its yellow border, shadow and padding.
        add(19, "border.textdraft.editing", {{"background", Color(White)}});
        add(20, "list box.widths / descendant list item",
            {{"padding", Thickness(6, 8, 6, 8)}, {"minHeight", Number(0)}});
        // The fill is about 10 % opaque (0x1A) and the border about half (0x80). The required,
        // designing and readonly rules below override parts of this look, and their order decides
        // when a box has several of these classes.
        add(21, "border.fieldbox",
            {{"background", Color(0x1A2F6FEB)},
             {"borderBrush", Color(0x802F6FEB)},
             {"borderThickness", Thickness(1, 1, 1, 1)},
             {"cornerRadius", Corners(2, 2, 2, 2)}});
        add(22, "border.fieldbox.required", {{"borderBrush", Color(0xC0D32F2F)}});
        // Comes after the required rule, so a required box shows the blue border and not the red
        // one while it is being designed.
        add(23, "border.fieldbox.designing",
            {{"background", Color(0x262F6FEB)},
             {"borderBrush", Color(0xFF2F6FEB)},
             {"borderThickness", Thickness(1.5, 1.5, 1.5, 1.5)}});
        add(24, "text block.fieldlabel", {{"foreground", Color(0x8A5A6B8C)}, {"fontStyle", Enum("Italic")}});
        add(25, "text block.fieldlabel.designing",
            {{"foreground", Color(0xFF1E4FBF)}, {"fontStyle", Enum("Normal")}, {"fontWeight", Weight(600)}});
        // Stands last of the box states and so wins over both: a read-only box has no fill and a
        // faint grey border even if required. It sets no thickness, so a box being designed keeps
        // its 1.5.
        add(26, "border.fieldbox.readonly", {{"background", Color(Transparent)}, {"borderBrush", Color(0x40808080)}});
        // The margin of -2 cancels the border of 2, so the frame lies around the field's area and
        // takes no room from the text inside.
        add(27, "border.fielddraft",
            {{"background", Color(White)},
             {"borderBrush", Token("Vantle.AccentBrush")},
             {"borderThickness", Thickness(2, 2, 2, 2)},
             {"cornerRadius", Corners(3, 3, 3, 3)},
             {"boxShadow", Shadow("0 4 14 0 #33000000")},
             {"margin", Thickness(-2, -2, -2, -2)}});
        // Focus and hover are named as well so that the box keeps its white ground, black text and
        // missing border in those states too.
        add(28,
            "text box.fielddraftbox or text box.fielddraftbox:focus-visible or text box.fielddraftbox:pointerover",
            {{"background", Color(White)}, {"foreground", Color(0xFF000000)}, {"borderThickness", Thickness(0, 0, 0, 0)}});
        // The border inside the text box's template is set separately, leaving the frame of rule
        // 27 as the one to be seen.
        add(29, "text box.fielddraftbox / template border \"PART_BorderElement\"",
            {{"background", Color(White)}, {"borderThickness", Thickness(0, 0, 0, 0)}});
        // More space above than below ties each caption to the value under it.
        add(30, "text block.prop",
            {{"foreground", Token("Vantle.TextSecondaryBrush")},
             {"fontSize", Number(12)},
             {"margin", Thickness(0, 10, 0, 2)}});
        return list;
    }();
    return rules;
}

// The comment list's rows keep their Reply and Delete buttons in the layout, clickable and reachable by the
// keyboard, but show them only on the row under the pointer, the selected row, or a button the keyboard has
// reached. The list's own rules replace the page's inside it, so they come after a copy of the page's.
std::span<const StyleRule> ReaderPageView::CommentListRules() {
    // Kept for the rest of the program like the page's list, which the first call here builds if
    // needed.
    static const std::vector<StyleRule> rules = [] {
        using namespace vantle::style;
        std::vector<StyleRule> list(PageRules().begin(), PageRules().end());
        // Continues the page's numbering: after its 30 rules the two added here are 31 and 32.
        const int next = static_cast<int>(list.size()) + 1;
        list.emplace_back(next, "list item / descendant button.rowaction",
                          std::vector<StyleSetter>{{"opacity", Number(0)}});
        // Must follow the rule that hides the buttons, since both set the opacity and the later
        // one wins. The focus case looks at the button itself, so one reached by keyboard shows
        // even when its row is neither selected nor under the pointer.
        list.emplace_back(next + 1,
                          "list item:pointerover / descendant button.rowaction or "
                          "list item:selected / descendant button.rowaction or "
                          "list item / descendant button.rowaction:focus-visible",
                          std::vector<StyleSetter>{{"opacity", Number(1)}});
        return list;
    }();
    return rules;
}

}  // namespace vantle::pdfvantle
