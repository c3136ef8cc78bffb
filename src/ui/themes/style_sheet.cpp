/*
 * Builds the table of style rules for the control style and hands it out as a read-only span.
 * BuildSheet adds the rules one after another; each goes through the StyleRule constructor, which
 * parses the selector text at once and works out the state flag from the result. Small helper
 * lambdas put together the longer selectors, so that the text of a template step or a list of
 * button kinds is written once. Order is part of the data: where several rules set the same
 * property of the same element, the table counts on the later one. VantleSheet runs the build on
 * its first call and returns the same rules from then on.
 */
#include "ui/themes/style_sheet.h"

#include <utility>

namespace vantle {

// The parameters hide the members of the same name, so in the initialisers the inner selector is
// the text and the inner setters the vector to move from. The text is needed only during the call,
// as the parsed steps keep their own strings; a selector joined in a temporary string is therefore
// fine. A selector that does not parse, or that names an unknown kind, throws FormatException here
// and no rule comes into being.
StyleRule::StyleRule(int number, std::string_view selector, std::vector<StyleSetter> setters)
    : number(number), selector(StyleSelector::Parse(selector)), setters(std::move(setters)) {
    // Without this-> the name would mean the string_view parameter. The flag is derived once from
    // the parsed selector: "window" of rule 1 gives false, while "window.backdrop" of rule 2 gives
    // true, because a style class counts just as a pseudo-class does.
    stateDependent = this->selector.IsStateDependent();
}

namespace {

using namespace style;

// Adds the rules in rising order, so rule n ends up at index n - 1. A general rule comes before
// its variants: rule 146 gives badges a plain border brush and rules 147 to 150 replace it by
// severity. When you move or insert a rule, look for others that can match the same element and
// set the same property, since their relative order decides the look.
std::vector<StyleRule> BuildSheet() {
    // The top byte, the alpha, is zero, so nothing shows. Rules set this colour explicitly to
    // replace a fill from an earlier rule; leaving the setter out would let that fill stand.
    constexpr std::uint32_t kTransparent = 0x00FFFFFF;
    std::vector<StyleRule> rules;
    // Matches the number of add calls below, so the vector is allocated once and the rules are not
    // moved while it grows. It is only a hint: with a further rule the code still works, at the
    // price of one reallocation.
    rules.reserve(208);
    // Builds the rule in place, which also parses its selector, so a mistyped selector ends the
    // whole build at that rule with an exception. The setters come in by value and are moved on,
    // not copied a second time.
    auto add = [&rules](int number, const std::string& selector, std::vector<StyleSetter> setters) {
        rules.emplace_back(number, selector, std::move(setters));
    };

    // Window.
    add(1, "window",
        {{"background", Token("Vantle.WindowBrush")},
         {"foreground", Token("Vantle.TextPrimaryBrush")},
         {"fontFamily", Token("Vantle.UiFont")},
         {"fontSize", Token("Vantle.FontSizeBody")}});
    // Takes back the window brush of rule 1 for windows with this class. Rule 27 goes with it: it
    // gives the chrome borders inside such a window a translucent brush.
    add(2, "window.backdrop", {{"background", Color(kTransparent)}});

    // Icon tones.
    add(3, "path icon.tone-blue", {{"foreground", Token("Vantle.Tone.BlueBrush")}});
    add(4, "path icon.tone-green", {{"foreground", Token("Vantle.Tone.GreenBrush")}});
    add(5, "path icon.tone-red", {{"foreground", Token("Vantle.Tone.RedBrush")}});
    add(6, "path icon.tone-amber", {{"foreground", Token("Vantle.Tone.AmberBrush")}});
    add(7, "path icon.tone-purple", {{"foreground", Token("Vantle.Tone.PurpleBrush")}});
    add(8, "path icon.tone-teal", {{"foreground", Token("Vantle.Tone.TealBrush")}});
    add(9, "path icon.tone-orange", {{"foreground", Token("Vantle.Tone.OrangeBrush")}});
    add(10, "path icon.tone-pink", {{"foreground", Token("Vantle.Tone.PinkBrush")}});

    // Text.
    add(11, "text block.display",
        {{"fontSize", Token("Vantle.FontSizeDisplay")},
         {"fontWeight", Weight(600)},
         {"letterSpacing", Number(-0.4)}});
    add(12, "text block.title",
        {{"fontSize", Token("Vantle.FontSizeTitle")},
         {"fontWeight", Weight(600)},
         {"letterSpacing", Number(-0.2)}});
    add(13, "text block.subtitle",
        {{"fontSize", Token("Vantle.FontSizeSubtitle")}, {"fontWeight", Weight(600)}});
    add(14, "text block.section",
        {{"fontSize", Number(11)},
         {"fontWeight", Weight(600)},
         {"letterSpacing", Number(0.6)},
         {"foreground", Token("Vantle.TextTertiaryBrush")}});
    add(15, "text block.caption",
        {{"fontSize", Token("Vantle.FontSizeCaption")}, {"foreground", Token("Vantle.TextSecondaryBrush")}});
    add(16, "text block.secondary", {{"foreground", Token("Vantle.TextSecondaryBrush")}});
    add(17, "text block.tertiary", {{"foreground", Token("Vantle.TextTertiaryBrush")}});
    // Besides the font, the flow direction is fixed, so monospaced text keeps running left to
    // right inside a right-to-left layout. Rule 19 does the same for text boxes; rule 20 sets only
    // the font for lists.
    add(18, "text block.mono",
        {{"fontFamily", Token("Vantle.MonoFont")}, {"flowDirection", Enum("LeftToRight")}});
    add(19, "text box.mono",
        {{"fontFamily", Token("Vantle.MonoFont")}, {"flowDirection", Enum("LeftToRight")}});
    add(20, "list box.mono", {{"fontFamily", Token("Vantle.MonoFont")}});

    // Surfaces.
    add(21, "border.card",
        {{"background", Token("Vantle.SurfaceBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Token("Vantle.RadiusLarge")},
         {"padding", Token("Vantle.CardPadding")}});
    // One value holds two shadows, parted by the comma. Elsewhere the value "none" is used to take
    // a shadow away again.
    add(22, "border.elevated", {{"boxShadow", Shadow("0 8 28 0 #2A000000, 0 1 3 0 #14000000")}});
    // Two of the four sides get an edge and one of the four corners is rounded, so the surface can
    // sit flush against its neighbours on the other sides. Clipping keeps its content from being
    // drawn beyond the bounds.
    add(23, "border.canvas",
        {{"background", Token("Vantle.CanvasBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 0, 0)},
         {"cornerRadius", Corners(10, 0, 0, 0)},
         {"clipToBounds", Bool(true)}});
    add(24, "border.toolbar",
        {{"background", Token("Vantle.CanvasBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(0, 0, 0, 1)},
         {"padding", Thickness(10, 6, 10, 6)}});
    add(25, "border.statusbar",
        {{"background", Token("Vantle.ChromeBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(0, 1, 0, 0)},
         {"padding", Thickness(12, 0, 12, 0)},
         {"height", Number(28)}});
    add(26, "border.chrome", {{"background", Token("Vantle.ChromeBrush")}});
    // Has to follow rule 26, which gives the same borders the plain chrome brush. The ancestor
    // step limits it to windows that rule 2 has made transparent; in other windows rule 26 stands.
    add(27, "window.backdrop / descendant border.chrome",
        {{"background", Token("Vantle.ChromeTranslucentBrush")}});
    add(28, "border.resizer", {{"background", Color(kTransparent)}, {"cursor", Cursor("SizeWestEast")}});
    // Hover, keyboard focus and dragging share one look. The first two are pseudo-classes, but
    // "dragging" is a style class, so it has to be put on the element and taken off by code. It
    // keeps the bar lit when the pointer runs ahead of it during a drag.
    add(29, "border.resizer:pointerover or border.resizer:focus-visible or border.resizer.dragging",
        {{"background", Token("Vantle.AccentBrush")}, {"opacity", Number(0.55)}});
    add(30, "border.sidebar",
        {{"background", Token("Vantle.SidebarBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(0, 0, 1, 0)}});
    add(31, "border.divider",
        {{"width", Number(1)},
         {"height", Number(20)},
         {"margin", Thickness(6, 0, 6, 0)},
         {"background", Token("Vantle.BorderBrush")}});
    add(32, "border.appmark",
        {{"width", Number(26)},
         {"height", Number(26)},
         {"cornerRadius", Corners(7, 7, 7, 7)},
         {"background", Token("Vantle.AccentBrush")}});
    // The icon is a little over half the size of its box: centred, 14 in 26 leaves 6 on each side.
    // It takes the on-accent brush because rule 32 fills the box with the accent.
    add(33, "border.appmark / descendant path icon",
        {{"width", Number(14)}, {"height", Number(14)}, {"foreground", Token("Vantle.OnAccentBrush")}});
    add(34, "border.kbd",
        {{"background", Token("Vantle.SurfaceAltBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Corners(4, 4, 4, 4)},
         {"padding", Thickness(5, 1, 5, 1)}});
    add(35, "border.kbd / descendant text block",
        {{"fontSize", Number(11)}, {"foreground", Token("Vantle.TextSecondaryBrush")}});
    // Buttons: every button, then the neutral ones (no accent, swatch or preset; drop-down buttons without
    // "tool").
    constexpr std::string_view kNeutral = "button:not(.accent):not(.swatch):not(.preset)";
    // Appended straight after an owner's selector, hence the leading space before the slash. It
    // moves the setters from the control to the part of its template that StylePartProperty knows
    // as "background".
    constexpr std::string_view kPresenter = " / template content presenter \"PART_ContentPresenter\"";
    // Shared by the presenter rules 37, 121 and 174 and by rule 164, so the background fades take
    // the same time everywhere.
    const std::string fade = "background 120ms";
    // Takes the pseudo-class without its colon and gives two alternatives. For "pressed" the first
    // is button:not(.accent):not(.swatch):not(.preset):pressed, the second drop-down
    // button:not(.tool):pressed, and each is followed by the presenter step. The drop-down button
    // needs an alternative of its own because the plain kind "button" matches only that exact
    // kind.
    auto neutralState = [&](std::string_view pseudo) {
        return std::string(kNeutral) + ":" + std::string(pseudo) + std::string(kPresenter) +
               " or drop-down button:not(.tool):" + std::string(pseudo) + std::string(kPresenter);
    };
    // Adds the presenter step to every owner and joins the results with " or ". From "button.tool"
    // and "button.icon" come two complete alternatives, each ending in the presenter. The step
    // cannot be added once at the end, as " or " separates whole selectors and the first owner
    // would then be styled itself. For the same reason an owner must not contain " or ". An empty
    // list gives an empty selector text.
    auto presenterOf = [&](std::initializer_list<std::string_view> owners) {
        std::string selector;
        for (std::string_view owner : owners) {
            if (!selector.empty()) selector += " or ";
            selector += std::string(owner) + std::string(kPresenter);
        }
        return selector;
    };
    // The plain kind leaves out toggle and drop-down buttons, so neither this radius nor the fade
    // of rule 37 reaches them. Rule 64 sets a radius for tool toggles for that reason.
    add(36, "button", {{"cornerRadius", Token("Vantle.RadiusSmall")}});
    add(37, presenterOf({"button"}), {{"transitions", Transitions(fade)}});
    // The neutral set is wide: tool, icon, ghost, link, chip, action and search buttons are in it
    // too, as only accent, swatch and preset are excluded. Those variants therefore start from
    // this fill and border, and their own rules further down have to undo or replace what they do
    // not want.
    add(38, std::string(kNeutral) + " or drop-down button:not(.tool)",
        {{"background", Token("Vantle.ControlBrush")},
         {"borderBrush", Token("Vantle.ControlBorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"foreground", Token("Vantle.TextPrimaryBrush")}});
    add(39, presenterOf({kNeutral, "drop-down button:not(.tool)"}),
        {{"boxShadow", Token("Vantle.ControlShadow")}});
    // The state colours go on the presenter, not on the button as in rule 38. A variant that wants
    // another hover or pressed look must also set it on the presenter; a new background on the
    // button alone would stay hidden behind this one.
    add(40, neutralState("pointerover"),
        {{"background", Token("Vantle.ControlHoverBrush")},
         {"borderBrush", Token("Vantle.BorderStrongBrush")},
         {"foreground", Token("Vantle.TextPrimaryBrush")}});
    add(41, neutralState("pressed"),
        {{"background", Token("Vantle.ControlPressedBrush")},
         {"borderBrush", Token("Vantle.BorderStrongBrush")},
         {"foreground", Token("Vantle.TextPrimaryBrush")}});
    // Also removes the shadow that rule 39 puts on the same presenter, so a disabled button looks
    // flat.
    add(42, neutralState("disabled"),
        {{"background", Token("Vantle.ControlBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"boxShadow", Shadow("none")}});
    // These four classes belong to the neutral set and so get the control shadow from rule 39.
    // This rule has to come after that one to clear it.
    add(43, presenterOf({"button.tool", "button.icon", "button.ghost", "button.link"}),
        {{"boxShadow", Shadow("none")}});

    // Popup surfaces.
    add(44, "flyout presenter.wide",
        {{"maxWidth", Number(900)}, {"horizontalScrollBarVisibility", Enum("Disabled")}});
    // Gives the three kinds of popup one common surface. It sets neither of the properties of rule
    // 44, so a wide flyout keeps its larger width and its disabled horizontal scroll bar.
    add(45, "menu flyout presenter or context menu or flyout presenter",
        {{"background", Token("Vantle.MenuBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Token("Vantle.RadiusMedium")}});

    // Tool, icon and ghost buttons; accent, secondary and chip buttons.
    add(46, "button.tool or button.icon or button.ghost",
        {{"background", Color(kTransparent)},
         {"borderThickness", Thickness(0, 0, 0, 0)},
         {"foreground", Token("Vantle.TextPrimaryBrush")}});
    add(47, "button.tool", {{"padding", Thickness(9, 5, 9, 5)}, {"minHeight", Number(30)}});
    add(48, "button.tool / descendant path icon", {{"width", Number(15)}, {"height", Number(15)}});
    // Zero padding and centred content make a square button around the icon: the 16 wide icon of
    // rule 50 in the 32 wide button leaves 8 on each side.
    add(49, "button.icon",
        {{"padding", Thickness(0, 0, 0, 0)},
         {"width", Number(32)},
         {"height", Number(32)},
         {"horizontalContentAlignment", Enum("Center")},
         {"verticalContentAlignment", Enum("Center")}});
    add(50, "button.icon / descendant path icon", {{"width", Number(16)}, {"height", Number(16)}});
    // Rule 40 has already painted the neutral hover fill on these presenters. This later rule
    // replaces it with the lighter touch meant for flat buttons; the border brush of rule 40
    // stays, but rule 46 gives these buttons no border to draw.
    add(51, presenterOf({"button.tool:pointerover", "button.icon:pointerover", "button.ghost:pointerover"}),
        {{"background", Token("Vantle.HoverBrush")}, {"foreground", Token("Vantle.TextPrimaryBrush")}});
    add(52, presenterOf({"button.tool:pressed", "button.icon:pressed", "button.ghost:pressed"}),
        {{"background", Token("Vantle.PressedBrush")}});
    add(53, "button.tool:disabled or button.icon:disabled", {{"opacity", Number(0.4)}});
    // Takes away the control fill that rule 42 puts on the presenter of a disabled button. The
    // dimming comes from the opacity of rule 53.
    add(54, presenterOf({"button.tool:disabled"}), {{"background", Color(kTransparent)}});
    add(55, "button.accent", {{"padding", Thickness(14, 7, 14, 7)}, {"fontWeight", Weight(600)}});
    add(56, "button.secondary", {{"padding", Thickness(14, 7, 14, 7)}});
    // A chip stays in the neutral set but is made lower and rounder. Setting the minimum height to
    // 0 lets padding and text decide the height, where a larger minimum from another rule would
    // stretch it.
    add(57, "button.chip",
        {{"padding", Thickness(10, 3, 10, 3)},
         {"minHeight", Number(0)},
         {"cornerRadius", Corners(12, 12, 12, 12)},
         {"fontSize", Number(12)},
         {"background", Token("Vantle.SurfaceAltBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cursor", Cursor("Hand")}});
    add(58, presenterOf({"button.chip:pointerover"}),
        {{"background", Token("Vantle.AccentSubtleBrush")}, {"borderBrush", Token("Vantle.AccentBrush")}});

    // Spot radio buttons: a bar that marks a choice, drawn by the spot template.
    add(59, "radio button.spot",
        {{"cursor", Cursor("Hand")},
         {"horizontalAlignment", Enum("Stretch")},
         {"template", Template("spot")}});
    add(60, "radio button.spot:pointerover / template border \"PART_Mark\"",
        {{"background", Token("Vantle.TextSecondaryBrush")}});
    // Follows the hover rule, so a chosen mark keeps the accent while the pointer is over it. The
    // focus rule after it touches only the border, so focus can show together with either fill.
    add(61, "radio button.spot:checked / template border \"PART_Mark\"",
        {{"background", Token("Vantle.AccentBrush")}});
    add(62, "radio button.spot:focus-visible / template border \"PART_Mark\"",
        {{"borderBrush", Token("Vantle.TextPrimaryBrush")}, {"borderThickness", Thickness(1, 1, 1, 1)}});

    // Compact toolbar labels and tool toggle buttons.
    add(63, "border.toolbar.compact / descendant text block.label", {{"visible", Bool(false)}});
    // A toggle button is not matched by the plain "button" of rule 46, so the flat look is
    // repeated here with its own radius.
    add(64, "toggle button.tool",
        {{"background", Color(kTransparent)},
         {"borderThickness", Thickness(0, 0, 0, 0)},
         {"cornerRadius", Token("Vantle.RadiusSmall")}});
    add(65, presenterOf({"toggle button.tool:pointerover"}),
        {{"background", Token("Vantle.HoverBrush")}, {"foreground", Token("Vantle.TextPrimaryBrush")}});
    // Comes after the hover rule, so a checked tool keeps its accent colours while the pointer is
    // on it.
    add(66, presenterOf({"toggle button.tool:checked", "toggle button.tool:checked:pointerover"}),
        {{"background", Token("Vantle.AccentSubtleBrush")}, {"foreground", Token("Vantle.AccentBrush")}});

    // Ribbon: tabs, body, groups and their large and small command buttons.
    add(67, "tab control.ribbon",
        {{"padding", Thickness(0, 0, 0, 0)}, {"background", Token("Vantle.CanvasBrush")}});
    add(68, "tab control.ribbon / descendant tab item",
        {{"fontSize", Number(13.5)},
         {"fontWeight", Weight(400)},
         {"minHeight", Number(36)},
         {"padding", Thickness(14, 0, 14, 0)},
         {"margin", Thickness(0, 0, 0, 0)},
         {"foreground", Token("Vantle.TextSecondaryBrush")}});
    add(69, "tab control.ribbon / descendant tab item:selected",
        {{"foreground", Token("Vantle.TextPrimaryBrush")}, {"fontWeight", Weight(600)}});
    // Hides only the template part that shows the selected tab's content. The tabs are outside
    // that part and remain, so the ribbon shrinks to its row of tabs.
    add(70, "tab control.ribbon.collapsed / template content presenter \"PART_SelectedContentHost\"",
        {{"visible", Bool(false)}});
    add(71, "border.ribbon-body",
        {{"background", Token("Vantle.SurfaceBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(0, 1, 0, 1)},
         {"padding", Thickness(6, 6, 6, 0)},
         {"height", Number(112)}});
    add(72, "border.ribbon-group",
        {{"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(0, 0, 1, 0)},
         {"padding", Thickness(2, 0, 6, 0)},
         {"margin", Thickness(0, 0, 4, 0)}});
    add(73, "text block.ribbon-group-label",
        {{"fontSize", Number(11)},
         {"foreground", Token("Vantle.TextTertiaryBrush")},
         {"horizontalAlignment", Enum("Center")},
         {"margin", Thickness(0, 2, 0, 0)}});
    // Small ribbon buttons are 24 high by rule 79, so three of them stacked with this spacing take
    // 3 x 24 + 2 x 1 = 74. Keep such sums in mind when changing a button height, as the ribbon
    // body of rule 71 has a fixed height.
    add(74, "stack panel.ribbon-col", {{"spacing", Number(1)}, {"verticalAlignment", Enum("Top")}});
    // The child step restricts the margin to the panel directly inside the scroll viewer. The
    // panels nested deeper, such as the columns and the button contents, keep their own margins.
    add(75, "border.ribbon-body / descendant scroll viewer / child stack panel",
        {{"margin", Thickness(0, 0, 0, 12)}});
    // Writes the same selector for three button kinds and joins them with " or ". For "small" and
    // " / child stack panel" the first alternative is button.ribbon-small / child stack panel,
    // followed by the same for toggle and drop-down buttons. The rest is appended as it stands, so
    // it must be empty or begin with its own space and combinator.
    const auto forRibbonButtons = [](std::string_view size, std::string_view rest) {
        std::string selector;
        for (std::string_view kind : {"button", "toggle button", "drop-down button"}) {
            if (!selector.empty()) selector += " or ";
            selector += std::string(kind) + ".ribbon-" + std::string(size) + std::string(rest);
        }
        return selector;
    };
    add(76, forRibbonButtons("large", ""),
        {{"minWidth", Number(54)},
         {"height", Number(66)},
         {"padding", Thickness(6, 6, 6, 4)},
         {"verticalAlignment", Enum("Top")},
         {"horizontalContentAlignment", Enum("Center")},
         {"verticalContentAlignment", Enum("Top")},
         {"cornerRadius", Corners(8, 8, 8, 8)}});
    add(77, forRibbonButtons("large", " / child stack panel / child path icon"),
        {{"width", Number(24)}, {"height", Number(24)}, {"horizontalAlignment", Enum("Center")}});
    // Text wider than 76 wraps within the label, so a long command name makes the label taller and
    // does not widen the button without limit. The button's height is fixed at 66, which bounds
    // the number of lines that fit.
    add(78, forRibbonButtons("large", " / child stack panel / child text block"),
        {{"fontSize", Number(12)},
         {"textAlignment", Enum("Center")},
         {"horizontalAlignment", Enum("Center")},
         {"maxWidth", Number(76)},
         {"textWrapping", Enum("Wrap")}});
    // Height and minimum height are set together, since a larger minimum would win over the
    // height. A button that also has the class "tool" would otherwise keep the minimum of 30 from
    // rule 47.
    add(79, forRibbonButtons("small", ""),
        {{"height", Number(24)},
         {"minHeight", Number(24)},
         {"padding", Thickness(6, 0, 6, 0)},
         {"horizontalAlignment", Enum("Stretch")},
         {"horizontalContentAlignment", Enum("Left")},
         {"verticalContentAlignment", Enum("Center")},
         {"cornerRadius", Corners(5, 5, 5, 5)},
         {"fontSize", Number(12.5)}});
    add(80, forRibbonButtons("small", " / child stack panel / child path icon"),
        {{"width", Number(14)}, {"height", Number(14)}});
    // A compact group squeezes the labels to zero width, which leaves just the icons; rule 82 then
    // drops the gap that the empty label would still cause, and rule 83 narrows the padding. Here
    // :is(button) covers toggle and drop-down buttons in one step. The text is split inside a kind
    // name, so the space at the end of the first literal is needed to get "text block".
    add(81,
        "border.ribbon-group.compact / descendant :is(button).ribbon-small / child stack panel / child text "
        "block",
        {{"maxWidth", Number(0)}});
    add(82, "border.ribbon-group.compact / descendant :is(button).ribbon-small / child stack panel",
        {{"spacing", Number(0)}});
    add(83, "border.ribbon-group.compact / descendant :is(button).ribbon-small",
        {{"padding", Thickness(5, 0, 5, 0)}});

    // Flat drop-down buttons and the disabled look of flat toggles.
    add(84, "drop-down button.tool or toggle button.ribbon-large or toggle button.ribbon-small",
        {{"background", Color(kTransparent)}, {"borderThickness", Thickness(0, 0, 0, 0)}});
    add(85, presenterOf({"drop-down button.tool:pointerover"}), {{"background", Token("Vantle.HoverBrush")}});
    add(86, "drop-down button.tool:disabled or toggle button.tool:disabled", {{"opacity", Number(0.4)}});
    // A drop-down button has two template parts that can paint, the root border here and the
    // presenter in rule 88. Both are cleared, so that a disabled flat button shows no frame or
    // fill from either.
    add(87, "drop-down button.tool:disabled / template border \"RootBorder\"",
        {{"background", Color(kTransparent)}, {"borderBrush", Color(kTransparent)}});
    add(88, presenterOf({"drop-down button.tool:disabled", "toggle button.tool:disabled"}),
        {{"background", Color(kTransparent)}, {"borderBrush", Color(kTransparent)}});

    // What assistive technology reads of standard controls.
    add(89, "items control", {{"accessibilityView", Enum("Raw")}});
    // The raw view keeps an element out of what a screen reader steps through by default. Rule 89
    // does this for the plain kind "items control" only, so controls derived from it are not
    // affected; this one does it for the chevron inside a tree item.
    add(90, "tree view item / template toggle button \"PART_ExpandCollapseChevron\"",
        {{"accessibilityView", Enum("Raw")}});
    // The template step names no part, so it matches the text box by its kind alone. The value is
    // a keyword and not a name to be read out.
    add(91, "numeric up-down / template text box", {{"accessibleName", Enum("AncestorNumericUpDownName")}});
    // The name is given as a text key and not as words, so the wording is kept outside the sheet.
    // Rule 93 is its counterpart for the other button.
    add(92, "button spinner / template repeat button \"PART_IncreaseButton\"",
        {{"accessibleName", TextKey("common.increase")}});
    add(93, "button spinner / template repeat button \"PART_DecreaseButton\"",
        {{"accessibleName", TextKey("common.decrease")}});

    // Action and search buttons.
    add(94, "button.action",
        {{"background", Token("Vantle.SurfaceBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Token("Vantle.RadiusLarge")},
         {"padding", Thickness(16, 14, 16, 14)},
         {"horizontalAlignment", Enum("Stretch")},
         {"verticalAlignment", Enum("Stretch")},
         {"horizontalContentAlignment", Enum("Stretch")},
         {"verticalContentAlignment", Enum("Top")}});
    // An action button is in the neutral set, so rule 40 would turn its fill to the control hover
    // brush. This rule puts the surface brush back and lets only the border show the hover. Rule
    // 101 does the same for search buttons.
    add(95, presenterOf({"button.action:pointerover"}),
        {{"background", Token("Vantle.SurfaceBrush")}, {"borderBrush", Token("Vantle.AccentBrush")}});
    add(96, presenterOf({"button.action:pressed"}), {{"background", Token("Vantle.AccentSubtleBrush")}});
    add(97, "button.action:disabled", {{"opacity", Number(0.5)}});
    // Restores the resting colours over those of rule 42, so a disabled action button differs from
    // an enabled one by the opacity of rule 97 and not by its fill.
    add(98, presenterOf({"button.action:disabled"}),
        {{"background", Token("Vantle.SurfaceBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"foreground", Token("Vantle.TextPrimaryBrush")}});
    add(99, "button.action / descendant path icon.lead", {{"width", Number(20)}, {"height", Number(20)}});
    add(100, "button.search",
        {{"background", Token("Vantle.SurfaceBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Corners(8, 8, 8, 8)},
         {"padding", Thickness(10, 0, 10, 0)},
         {"height", Number(30)},
         {"horizontalContentAlignment", Enum("Stretch")}});
    add(101, presenterOf({"button.search:pointerover"}),
        {{"background", Token("Vantle.SurfaceBrush")}, {"borderBrush", Token("Vantle.BorderStrongBrush")}});

    // Choice lists: cards and swatches. The frame is the presenter's border, transparent at rest, so it never
    // changes an item's size.
    const auto itemPresenter = [&](std::string_view list, std::initializer_list<std::string_view> items) {
        // Each item is placed under the list with the given class and gets the presenter step. For
        // "cards" and "list item:selected" the result is: list box.cards / descendant list
        // item:selected, then the template step. Several items become alternatives joined by " or
        // ", as in presenterOf, so an item must be a single step chain without " or ".
        std::string selector;
        for (std::string_view item : items) {
            if (!selector.empty()) selector += " or ";
            selector += "list box." + std::string(list) + " / descendant " + std::string(item) +
                        std::string(kPresenter);
        }
        return selector;
    };
    add(102, "list box.cards",
        {{"background", Color(kTransparent)},
         {"borderThickness", Thickness(0, 0, 0, 0)},
         {"padding", Thickness(0, 0, 0, 0)}});
    add(103, "list box.cards / descendant list item",
        {{"padding", Thickness(6, 6, 6, 6)}, {"margin", Thickness(0, 0, 6, 6)}});
    add(104, itemPresenter("cards", {"list item"}),
        {{"cornerRadius", Token("Vantle.RadiusLarge")},
         {"background", Color(kTransparent)},
         {"borderThickness", Thickness(2, 2, 2, 2)},
         {"borderBrush", Color(kTransparent)}});
    add(105, itemPresenter("cards", {"list item:pointerover"}), {{"background", Token("Vantle.HoverBrush")}});
    add(106, itemPresenter("cards", {"list item:selected", "list item:selected:pointerover"}),
        {{"background", Token("Vantle.AccentSubtleBrush")}, {"borderBrush", Token("Vantle.AccentBrush")}});
    // Stands after the selected rule and changes the border alone. A card that is both selected
    // and focused thus keeps its accent fill and shows the focus brush around it.
    add(107, itemPresenter("cards", {"list item:focus-visible"}),
        {{"borderBrush", Token("Vantle.FocusBrush")}});
    add(108, "list box.swatches",
        {{"background", Color(kTransparent)},
         {"borderThickness", Thickness(0, 0, 0, 0)},
         {"padding", Thickness(0, 0, 0, 0)}});
    add(109, "list box.swatches / descendant list item",
        {{"padding", Thickness(3, 3, 3, 3)}, {"margin", Thickness(0, 0, 4, 0)}});
    // A radius of 99 is at least half the side of any item up to 198 across, so the frame of a
    // square swatch comes out as a circle whatever its exact size.
    add(110, itemPresenter("swatches", {"list item"}),
        {{"cornerRadius", Corners(99, 99, 99, 99)},
         {"background", Color(kTransparent)},
         {"borderThickness", Thickness(2, 2, 2, 2)},
         {"borderBrush", Color(kTransparent)}});
    add(111, itemPresenter("swatches", {"list item:pointerover"}),
        {{"borderBrush", Token("Vantle.BorderStrongBrush")}});
    // Selection shows as the ring alone. The background is set to transparent once more so that no
    // selection fill lies around the colour being offered.
    add(112, itemPresenter("swatches", {"list item:selected", "list item:selected:pointerover"}),
        {{"background", Color(kTransparent)}, {"borderBrush", Token("Vantle.TextPrimaryBrush")}});
    add(113, itemPresenter("swatches", {"list item:focus-visible"}),
        {{"borderBrush", Token("Vantle.FocusBrush")}});

    // Navigation list and section headers.
    add(114, "list box.nav",
        {{"background", Color(kTransparent)},
         {"borderThickness", Thickness(0, 0, 0, 0)},
         {"padding", Thickness(8, 0, 8, 0)}});
    add(115, "list box.nav / descendant list item",
        {{"padding", Thickness(10, 7, 10, 7)}, {"margin", Thickness(0, 1, 0, 1)}, {"minHeight", Number(34)}});
    add(116, "button.navsection",
        {{"background", Color(kTransparent)},
         {"borderThickness", Thickness(0, 0, 0, 0)},
         {"padding", Thickness(10, 4, 10, 4)},
         {"margin", Thickness(8, 8, 8, 1)},
         {"horizontalAlignment", Enum("Stretch")},
         {"horizontalContentAlignment", Enum("Stretch")},
         {"cornerRadius", Token("Vantle.RadiusSmall")}});
    // Section headers are neutral buttons as well, so the presenter's fill, border and shadow are
    // cleared here. The selector has no state and also matches a hovered header, so the hover rule
    // 118 must come after it.
    add(117, presenterOf({"button.navsection"}),
        {{"background", Color(kTransparent)},
         {"borderThickness", Thickness(0, 0, 0, 0)},
         {"boxShadow", Shadow("none")}});
    add(118, presenterOf({"button.navsection:pointerover"}), {{"background", Token("Vantle.HoverBrush")}});
    add(119, "button.navsection / descendant path icon",
        {{"width", Number(12)}, {"height", Number(12)}, {"foreground", Token("Vantle.TextTertiaryBrush")}});
    // Turns the icon by a quarter, so one drawing serves both the open and the collapsed section.
    add(120, "button.navsection.collapsed / descendant path icon",
        {{"renderTransform", Transform("rotate(-90deg)")}});
    add(121, itemPresenter("nav", {"list item"}),
        {{"cornerRadius", Token("Vantle.RadiusSmall")},
         {"background", Color(kTransparent)},
         {"transitions", Transitions(fade)}});
    add(122, itemPresenter("nav", {"list item:pointerover"}),
        {{"background", Token("Vantle.HoverBrush")}, {"foreground", Token("Vantle.TextPrimaryBrush")}});
    add(123, itemPresenter("nav", {"list item:selected", "list item:selected:pointerover"}),
        {{"background", Token("Vantle.AccentSubtleBrush")},
         {"foreground", Token("Vantle.TextPrimaryBrush")}});
    // The indicator is there in every item with its full size and an opacity of 0; rule 125 raises
    // that to 1 for the selected item. Because the space is taken either way, the text does not
    // shift when the selection moves.
    add(124, "list box.nav / descendant list item / descendant border.indicator",
        {{"width", Number(3)},
         {"height", Number(16)},
         {"cornerRadius", Corners(2, 2, 2, 2)},
         {"background", Token("Vantle.AccentBrush")},
         {"opacity", Number(0)}});
    add(125, "list box.nav / descendant list item:selected / descendant border.indicator",
        {{"opacity", Number(1)}});
    add(126, "list box.nav / descendant list item / descendant path icon",
        {{"width", Number(17)}, {"height", Number(17)}});
    add(127, "list box.nav / descendant list item:selected / descendant text block",
        {{"fontWeight", Weight(600)}});

    // Document tabs.
    add(128, "list box.tabs",
        {{"background", Token("Vantle.ChromeBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(0, 0, 0, 1)},
         {"padding", Thickness(6, 4, 6, 0)}});
    add(129, "list box.tabs / descendant list item",
        {{"padding", Thickness(12, 6, 6, 6)}, {"margin", Thickness(0, 0, 2, 0)}, {"minHeight", Number(34)}});
    // The edge of 2 is present but transparent at rest. The selected rule only gives it a colour,
    // so a tab keeps its size when it is chosen.
    add(130, itemPresenter("tabs", {"list item"}),
        {{"cornerRadius", Corners(8, 8, 0, 0)},
         {"background", Color(kTransparent)},
         {"borderThickness", Thickness(0, 0, 0, 2)},
         {"borderBrush", Color(kTransparent)}});
    add(131, itemPresenter("tabs", {"list item:pointerover"}),
        {{"background", Token("Vantle.HoverBrush")}, {"foreground", Token("Vantle.TextPrimaryBrush")}});
    add(132, itemPresenter("tabs", {"list item:selected", "list item:selected:pointerover"}),
        {{"background", Token("Vantle.SurfaceBrush")},
         {"borderBrush", Token("Vantle.AccentBrush")},
         {"foreground", Token("Vantle.TextPrimaryBrush")}});
    add(133, "list box.tabs / descendant list item / descendant button.icon", {{"opacity", Number(0.55)}});
    // Has to follow rule 133, which dims the same buttons. The selectors are split over two
    // literals, and the space after "or" at the end of the first is part of the separator. Rule
    // 140 gives a pinned button full opacity even on a tab that is neither selected nor hovered.
    add(134,
        "list box.tabs / descendant list item:selected / descendant button.icon or "
        "list box.tabs / descendant list item:pointerover / descendant button.icon",
        {{"opacity", Number(1)}});

    // Status, links, bars, setting rows and the focus ring.
    add(135, "progress bar.statbar",
        {{"height", Number(8)},
         {"minHeight", Number(8)},
         {"minWidth", Number(0)},
         {"cornerRadius", Corners(4, 4, 4, 4)},
         {"foreground", Token("Vantle.AccentBrush")},
         {"background", Token("Vantle.SurfaceAltBrush")}});
    add(136, "button.link",
        {{"background", Color(kTransparent)},
         {"borderThickness", Thickness(0, 0, 0, 0)},
         {"foreground", Token("Vantle.AccentBrush")},
         {"cursor", Cursor("Hand")}});
    // Repeats the resting look for hover and press, because rules 40 and 41 would otherwise paint
    // the neutral button fill and text colour on a link. The feedback on hover is the underline of
    // rule 138, which goes on a text block inside the link.
    add(137, presenterOf({"button.link:pointerover", "button.link:pressed"}),
        {{"background", Color(kTransparent)}, {"foreground", Token("Vantle.AccentBrush")}});
    add(138, "button.link:pointerover / descendant text block", {{"textDecorations", Enum("Underline")}});
    add(139, "border.docbar",
        {{"background", Token("Vantle.SurfaceBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(0, 0, 0, 1)},
         {"padding", Thickness(10, 5, 10, 5)}});
    add(140, "list box.tabs / descendant list item / descendant button.icon.pinned",
        {{"opacity", Number(1)}});
    add(141, "list box.plain",
        {{"background", Color(kTransparent)}, {"borderThickness", Thickness(0, 0, 0, 0)}});
    add(142, itemPresenter("plain", {"list item"}), {{"cornerRadius", Token("Vantle.RadiusSmall")}});
    add(143, "border.setting",
        {{"background", Token("Vantle.SurfaceBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Token("Vantle.RadiusMedium")},
         {"padding", Thickness(16, 12, 16, 12)},
         {"minHeight", Number(64)}});
    add(144, "border.setting / descendant path icon.lead",
        {{"width", Number(18)}, {"height", Number(18)}, {"margin", Thickness(2, 0, 16, 0)}});
    // With :is() the rule reaches each kind derived from "control", so one focus ring serves them
    // all. It names no class or pseudo-class and so does not count as state dependent.
    add(145, ":is(control)", {{"focusAdorner", Template("focus ring")}});

    // Badges, step numbers, severity stripes and icons, success and error texts.
    add(146, "border.badge",
        {{"cornerRadius", Corners(10, 10, 10, 10)},
         {"padding", Thickness(8, 1, 8, 1)},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"borderBrush", Token("Vantle.BorderBrush")}});
    add(147, "border.badge.error", {{"borderBrush", Token("Vantle.ErrorBrush")}});
    add(148, "border.badge.warning", {{"borderBrush", Token("Vantle.WarningBrush")}});
    add(149, "border.badge.success", {{"borderBrush", Token("Vantle.SuccessBrush")}});
    add(150, "border.badge.info", {{"borderBrush", Token("Vantle.InfoBrush")}});
    // The radius of 11 is half of 22, which makes a circle. Change the three numbers together.
    add(151, "border.stepnumber",
        {{"width", Number(22)},
         {"height", Number(22)},
         {"cornerRadius", Corners(11, 11, 11, 11)},
         {"verticalAlignment", Enum("Top")},
         {"background", Token("Vantle.AccentBrush")}});
    add(152, "border.stepnumber / child text block",
        {{"foreground", Token("Vantle.OnAccentBrush")},
         {"fontSize", Number(12)},
         {"fontWeight", Weight(600)},
         {"horizontalAlignment", Enum("Center")},
         {"verticalAlignment", Enum("Center")}});
    // The base rule already uses the information brush, so a stripe without a severity class reads
    // as information. The rules for error, warning and success replace only the brush and
    // therefore follow it. The icons of rules 157 to 160 work the same way.
    add(153, "border.stripe",
        {{"width", Number(4)},
         {"cornerRadius", Corners(2, 2, 2, 2)},
         {"background", Token("Vantle.InfoBrush")}});
    add(154, "border.stripe.error", {{"background", Token("Vantle.ErrorBrush")}});
    add(155, "border.stripe.warning", {{"background", Token("Vantle.WarningBrush")}});
    add(156, "border.stripe.success", {{"background", Token("Vantle.SuccessBrush")}});
    add(157, "path icon.sev",
        {{"width", Number(16)}, {"height", Number(16)}, {"foreground", Token("Vantle.InfoBrush")}});
    add(158, "path icon.sev.error", {{"foreground", Token("Vantle.ErrorBrush")}});
    add(159, "path icon.sev.warning", {{"foreground", Token("Vantle.WarningBrush")}});
    add(160, "path icon.sev.success", {{"foreground", Token("Vantle.SuccessBrush")}});
    add(161, "text block.ok", {{"foreground", Token("Vantle.SuccessBrush")}});
    add(162, "text block.bad", {{"foreground", Token("Vantle.ErrorBrush")}});

    // Segmented choices: pill radio buttons in a tray, and a list box drawn the same way.
    add(163, "border.segmented",
        {{"background", Token("Vantle.SurfaceAltBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Corners(8, 8, 8, 8)},
         {"padding", Thickness(2, 2, 2, 2)}});
    // This button has its own template, so its colours and fade are set on the button itself and
    // not on a content presenter. The hover and checked rules below do likewise.
    add(164, "radio button.segment",
        {{"background", Color(kTransparent)},
         {"foreground", Token("Vantle.TextSecondaryBrush")},
         {"padding", Thickness(12, 4, 12, 4)},
         {"minHeight", Number(0)},
         {"cursor", Cursor("Hand")},
         {"template", Template("segment")},
         {"transitions", Transitions(fade)}});
    add(165, "radio button.segment:pointerover",
        {{"background", Token("Vantle.HoverBrush")}, {"foreground", Token("Vantle.TextPrimaryBrush")}});
    // Placed after the hover rule so that a checked segment keeps its raised fill under the
    // pointer.
    add(166, "radio button.segment:checked",
        {{"background", Token("Vantle.SurfaceBrush")},
         {"foreground", Token("Vantle.TextPrimaryBrush")},
         {"fontWeight", Weight(600)}});
    add(167, "border.docbar / descendant radio button.segment",
        {{"padding", Thickness(14, 7, 14, 7)}, {"minWidth", Number(84)}});
    add(168, "border.segmented.large",
        {{"cornerRadius", Corners(10, 10, 10, 10)}, {"padding", Thickness(3, 3, 3, 3)}});
    add(169, "border.segmented.large / descendant radio button.segment",
        {{"padding", Thickness(20, 8, 20, 8)},
         {"minWidth", Number(108)},
         {"minHeight", Number(36)},
         {"verticalContentAlignment", Enum("Center")},
         {"fontSize", Number(14)}});
    add(170, "radio button.segment / descendant path icon", {{"width", Number(13)}, {"height", Number(13)}});
    // Matches icons that rule 170 matches too, so it must come later for the size 16 to replace
    // 13.
    add(171, "border.segmented.large / descendant radio button.segment / descendant path icon",
        {{"width", Number(16)}, {"height", Number(16)}});
    add(172, "list box.segmented",
        {{"background", Token("Vantle.SurfaceAltBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Corners(10, 10, 10, 10)},
         {"padding", Thickness(3, 3, 3, 3)},
         {"horizontalAlignment", Enum("Left")},
         {"horizontalScrollBarVisibility", Enum("Disabled")},
         {"itemsPanel", Template("segmented wrap panel")}});
    add(173, "list box.segmented / descendant list item",
        {{"padding", Thickness(16, 7, 16, 7)},
         {"minHeight", Number(0)},
         {"cursor", Cursor("Hand")},
         {"foreground", Token("Vantle.TextSecondaryBrush")}});
    // The radius follows from the tray of rule 172: its corners have a radius of 10 and its
    // padding is 3, so 10 - 3 = 7 makes the pill's curve run parallel to the tray's.
    add(174, itemPresenter("segmented", {"list item"}),
        {{"cornerRadius", Corners(7, 7, 7, 7)},
         {"background", Color(kTransparent)},
         {"transitions", Transitions(fade)}});
    add(175, itemPresenter("segmented", {"list item:pointerover"}),
        {{"background", Token("Vantle.HoverBrush")}, {"foreground", Token("Vantle.TextPrimaryBrush")}});
    add(176, itemPresenter("segmented", {"list item:selected", "list item:selected:pointerover"}),
        {{"background", Token("Vantle.ControlBrush")},
         {"foreground", Token("Vantle.TextPrimaryBrush")},
         {"boxShadow", Token("Vantle.ControlShadow")}});
    add(177, "list box.segmented / descendant list item:selected / descendant text block",
        {{"fontWeight", Weight(600)}});

    // Option cards: whole cards that act as radio buttons.
    add(178, "radio button.optioncard",
        {{"horizontalAlignment", Enum("Stretch")},
         {"verticalAlignment", Enum("Stretch")},
         {"verticalContentAlignment", Enum("Top")},
         {"horizontalContentAlignment", Enum("Stretch")},
         {"cursor", Cursor("Hand")},
         {"template", Template("option card")}});
    add(179, "radio button.optioncard:pointerover / template border \"card\"",
        {{"background", Token("Vantle.HoverBrush")}});
    // A checked card's border is one thicker and its padding one smaller, so its content stays put.
    add(180, "radio button.optioncard:checked / template border \"card\"",
        {{"borderBrush", Token("Vantle.AccentBrush")},
         {"background", Token("Vantle.AccentSubtleBrush")},
         {"borderThickness", Thickness(2, 2, 2, 2)},
         {"padding", Thickness(11, 9, 11, 9)}});
    // Only the brush changes. Border and padding stay as the checked state leaves them, 2 + 11 =
    // 13 and 2 + 9 = 11 in all, so gaining focus does not move the content.
    add(181, "radio button.optioncard:focus-visible / template border \"card\"",
        {{"borderBrush", Token("Vantle.AccentBrush")}});

    // Tool tiles.
    add(182, "border.tooltile",
        {{"width", Number(44)},
         {"height", Number(44)},
         {"cornerRadius", Corners(12, 12, 12, 12)},
         {"background", Token("Vantle.AccentSubtleBrush")}});
    add(183, "border.tooltile / descendant path icon", {{"width", Number(22)}, {"height", Number(22)}});
    add(184, "border.tooltile.small",
        {{"width", Number(36)}, {"height", Number(36)}, {"cornerRadius", Corners(10, 10, 10, 10)}});
    // The icon is half the tile in both sizes, 22 in 44 and 18 in 36. This rule also matches what
    // rule 183 matches and has to stay behind it.
    add(185, "border.tooltile.small / descendant path icon", {{"width", Number(18)}, {"height", Number(18)}});
    add(186, "button.tile", {{"padding", Thickness(16, 16, 16, 16)}, {"minHeight", Number(96)}});
    // The state is read from the whole button, so the tile lights up wherever on the button the
    // pointer is. The fill turns to the accent, which is why rule 188 changes the icon to the
    // on-accent brush along with it.
    add(187, "button.tile:pointerover / descendant border.tooltile",
        {{"background", Token("Vantle.AccentBrush")}});
    add(188, "button.tile:pointerover / descendant border.tooltile / descendant path icon",
        {{"foreground", Token("Vantle.OnAccentBrush")}});

    // Callouts and the banner.
    add(189, "border.callout",
        {{"background", Token("Vantle.SurfaceAltBrush")},
         {"borderBrush", Token("Vantle.InfoBrush")},
         {"borderThickness", Thickness(3, 0, 0, 0)},
         {"cornerRadius", Corners(6, 6, 6, 6)},
         {"padding", Thickness(12, 9, 12, 9)}});
    add(190, "border.callout.warning", {{"borderBrush", Token("Vantle.WarningBrush")}});
    add(191, "border.callout.error", {{"borderBrush", Token("Vantle.ErrorBrush")}});
    add(192, "border.callout.success", {{"borderBrush", Token("Vantle.SuccessBrush")}});
    add(193, "border.banner",
        {{"background", Token("Vantle.SurfaceBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Corners(10, 10, 10, 10)},
         {"padding", Thickness(14, 8, 14, 8)}});

    // Masked values, secrets and field labels.
    add(194, "border.masked",
        {{"background", Token("Vantle.SurfaceAltBrush")},
         {"borderBrush", Token("Vantle.BorderBrush")},
         {"borderThickness", Thickness(1, 1, 1, 1)},
         {"cornerRadius", Corners(8, 8, 8, 8)},
         {"padding", Thickness(14, 12, 14, 12)}});
    // The escape stands for the bullet character, shown in place of each character typed; it keeps
    // the source itself free of non-ASCII text.
    add(195, "text box.secret", {{"passwordCharacter", Enum("\u2022")}});
    add(196, "text block.fieldlabel",
        {{"fontWeight", Weight(600)},
         {"fontSize", Number(12.5)},
         {"foreground", Token("Vantle.TextSecondaryBrush")}});

    // Syntax colours of structured text.
    add(197, "text block.syn-key", {{"foreground", Token("Vantle.SyntaxKeyBrush")}});
    // The syntax classes change the colour and nothing else. A monospaced font has to come from
    // elsewhere, for instance from the class "mono" of rule 18 on the same text block.
    add(198, "text block.syn-string", {{"foreground", Token("Vantle.SyntaxStringBrush")}});
    add(199, "text block.syn-number", {{"foreground", Token("Vantle.SyntaxNumberBrush")}});
    add(200, "text block.syn-boolean", {{"foreground", Token("Vantle.SyntaxBooleanBrush")}});
    add(201, "text block.syn-null", {{"foreground", Token("Vantle.SyntaxNullBrush")}});
    add(202, "text block.syn-brace", {{"foreground", Token("Vantle.SyntaxBraceBrush")}});
    add(203, "text block.syn-bracket", {{"foreground", Token("Vantle.SyntaxBracketBrush")}});
    add(204, "text block.syn-punct", {{"foreground", Token("Vantle.SyntaxPunctuationBrush")}});
    add(205, "text block.syn-literal", {{"foreground", Token("Vantle.SyntaxLiteralBrush")}});

    // Slim meter; icons in accent buttons and in disabled controls (last, so they win over every icon
    // colour).
    add(206, "progress bar.slim",
        {{"minHeight", Number(4)}, {"height", Number(4)}, {"cornerRadius", Corners(2, 2, 2, 2)}});
    // Follows the tone and severity rules, so an icon with "tone-red" in an accent button gets red
    // from rule 5 and then the on-accent brush from here. Toggle buttons are listed separately
    // because the plain kind "button" does not match them.
    add(207,
        "button.accent / descendant path icon or toggle button.accent / descendant path icon or "
        "button.tile:pointerover / descendant border.tooltile / descendant path icon",
        {{"foreground", Token("Vantle.OnAccentBrush")}});
    // Kept last because a disabled accent button's icon matches rule 207 too, and the disabled
    // colour has to win. The opacity adds to that of the control around it: in a disabled tool
    // button, at 0.4 by rule 53, the icon ends up at 0.4 x 0.6 = 0.24. The kinds are listed one by
    // one, so a new control that holds icons needs its own alternative.
    add(208,
        "button:disabled / descendant path icon or toggle button:disabled / descendant path icon or "
        "drop-down button:disabled / descendant path icon or split button:disabled / descendant path icon or "
        "menu item:disabled / descendant path icon or list item:disabled / descendant path icon",
        {{"foreground", Token("Vantle.TextTertiaryBrush")}, {"opacity", Number(0.6)}});
    return rules;
}

}  // namespace

// The static local is built once, on the first call, and the language makes that safe when several
// threads call at the same time. The vector is const and lives until the program ends, so the span
// and references to its rules stay valid as long. If a selector fails to parse, the exception
// leaves this function, nothing is kept, and the next call builds the sheet again from the start.
std::span<const StyleRule> VantleSheet() {
    static const std::vector<StyleRule> sheet = BuildSheet();
    return sheet;
}

}  // namespace vantle
