#include "ui/themes/style_sheet.h"

#include <utility>

namespace vantle {

StyleRule::StyleRule(int number, std::string_view selector, std::vector<StyleSetter> setters)
    : number(number), selector(StyleSelector::Parse(selector)), setters(std::move(setters)) {
    stateDependent = this->selector.IsStateDependent();
}

namespace {

using namespace style;

std::vector<StyleRule> BuildSheet() {
    constexpr std::uint32_t kTransparent = 0x00FFFFFF;
    std::vector<StyleRule> rules;
    rules.reserve(208);
    auto add = [&rules](int number, std::string_view selector, std::vector<StyleSetter> setters) {
        rules.emplace_back(number, selector, std::move(setters));
    };

    // Window.
    add(1, "window",
        {{"background", Token("Vantle.WindowBrush")},
         {"foreground", Token("Vantle.TextPrimaryBrush")},
         {"fontFamily", Token("Vantle.UiFont")},
         {"fontSize", Token("Vantle.FontSizeBody")}});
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
    add(22, "border.elevated", {{"boxShadow", Shadow("0 8 28 0 #2A000000, 0 1 3 0 #14000000")}});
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
    add(27, "window.backdrop / descendant border.chrome",
        {{"background", Token("Vantle.ChromeTranslucentBrush")}});
    add(28, "border.resizer", {{"background", Color(kTransparent)}, {"cursor", Cursor("SizeWestEast")}});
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
    return rules;
}

}  // namespace

std::span<const StyleRule> VantleSheet() {
    static const std::vector<StyleRule> sheet = BuildSheet();
    return sheet;
}

}  // namespace vantle
