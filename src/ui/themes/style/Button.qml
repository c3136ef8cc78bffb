// A push button. Its face is a VBox, the template part "PART_ContentPresenter" of the style sheet; the values
// below are the template's own (the control face tokens), which every matching button style outranks. Sizes,
// padding and opacity come from the button's own styles ("tool", "icon", "chip", "ribbon-large", ...).
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.Button {
    id: control

    VStyle.kind: "button"
    VStyle.hovered: control.hovered
    VStyle.pressed: control.down
    VStyle.enabled: control.enabled
    VStyle.checked: control.checked
    VStyle.visualFocus: control.visualFocus

    readonly property var styledPadding: VStyle.values.padding

    implicitWidth: VStyle.values.width
                   ?? Math.max(VStyle.values.minWidth ?? 0, implicitBackgroundWidth + leftInset + rightInset,
                               implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: VStyle.values.height
                    ?? Math.max(VStyle.values.minHeight ?? 0, implicitBackgroundHeight + topInset + bottomInset,
                                implicitContentHeight + topPadding + bottomPadding)
    leftPadding: styledPadding ? styledPadding.left : 12
    rightPadding: styledPadding ? styledPadding.right : 12
    topPadding: styledPadding ? styledPadding.top : 6
    bottomPadding: styledPadding ? styledPadding.bottom : 6
    spacing: 6
    opacity: VStyle.values.opacity ?? 1

    // The pointer turns to a hand over controls whose styles ask for one (links, chips, spots, segments).
    HoverHandler {
        objectName: "pointer"
        cursorShape: control.VStyle.values.cursor === "Hand" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    font: VStyle.font
    // A large ribbon command shows its icon above its label.
    readonly property bool stacked: VStyle.classes.indexOf("ribbon-large") >= 0
    // The icon as the button shows it, for a mark drawn over it (the style button's colour bar).
    readonly property Item iconItem: glyph
    // The sheet leaves accent buttons to the base look: the accent colour and its darker shades, with on-accent
    // text.
    readonly property bool accent: VStyle.classes.indexOf("accent") >= 0
    // Ribbon commands take their width from their own styles and content (an icon alone in a compact group), not
    // from the face's minimum.
    readonly property bool ribbon: stacked || VStyle.classes.indexOf("ribbon-small") >= 0
    // A compact ribbon group hides its small commands' labels and hands them to the tooltip instead.
    T.ToolTip.visible: ribbon && hovered && T.ToolTip.text !== ""
    T.ToolTip.delay: 600
    // The label's own styles may resize its text (ribbon commands) or underline it (a hovered link); the rest of
    // its font is the button's.
    function labelFont(pixelSize, underline) {
        const f = control.font
        if (!underline && (!(pixelSize > 0) || pixelSize === f.pixelSize)) return f
        const spec = {family: f.family, weight: f.weight, italic: f.italic, letterSpacing: f.letterSpacing,
                      underline: underline}
        if (pixelSize > 0) spec.pixelSize = pixelSize
        else if (f.pixelSize > 0) spec.pixelSize = f.pixelSize
        else spec.pointSize = f.pointSize
        return Qt.font(spec)
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        // The icon and the label sit in a "stack panel" so that ribbon styles can size them and close the gap.
        Grid {
            id: row
            VStyle.kind: "stack panel"
            columns: control.stacked ? 1 : 2
            spacing: VStyle.values.spacing ?? (control.stacked ? 2 : control.spacing)
            horizontalItemAlignment: Grid.AlignHCenter
            verticalItemAlignment: Grid.AlignVCenter
            x: control.VStyle.values.horizontalContentAlignment === "Left" ? 0 : (parent.width - width) / 2
            y: control.VStyle.values.verticalContentAlignment === "Top" ? 0 : (parent.height - height) / 2
            VIcon {
                id: glyph
                visible: control.icon.name !== ""
                icon: control.icon.name
                // A collapsed section turns its chevron to point sideways.
                rotation: {
                    const turn = /^rotate\((-?[0-9.]+)deg\)$/.exec(VStyle.values.renderTransform ?? "")
                    return turn ? Number(turn[1]) : 0
                }
            }
            Label {
                id: label
                // A compact ribbon group gives its small commands no room for text: icons only.
                readonly property var maxWidth: VStyle.values.maxWidth
                visible: control.text !== "" && maxWidth !== 0
                width: maxWidth !== undefined ? Math.min(implicitWidth, maxWidth) : implicitWidth
                wrapMode: VStyle.values.textWrapping === "Wrap" ? Text.Wrap : Text.NoWrap
                // Only a centring style sets the alignment: otherwise text keeps its natural direction.
                Binding on horizontalAlignment {
                    when: label.VStyle.values.textAlignment === "Center"
                    value: Text.AlignHCenter
                }
                text: control.text
                font: control.labelFont(VStyle.font.pixelSize, VStyle.values.textDecorations === "Underline")
                color: face.VStyle.values.foreground ?? control.VStyle.values.foreground
                       ?? (control.accent ? Theme.tokens["Vantle.OnAccentBrush"] : control.palette.buttonText)
            }
        }
    }

    // The presenter takes the button's own fill, border and corners (as a template binds them) and the face
    // tokens where the button has none; the presenter's state styles outrank both.
    background: VBox {
        id: face
        implicitWidth: control.ribbon ? 0 : 72
        implicitHeight: 32
        VStyle.kind: "content presenter"
        VStyle.part: "PART_ContentPresenter"
        VStyle.templateValues: ({
            background: control.VStyle.values.background
                        ?? (control.accent
                            ? Theme.tokens[control.down ? "SystemAccentColorDark2"
                                           : control.hovered ? "SystemAccentColorDark1" : "Vantle.AccentColor"]
                            : Theme.tokens[control.down ? "Vantle.ControlPressedBrush"
                                           : control.hovered ? "Vantle.ControlHoverBrush" : "Vantle.ControlBrush"]),
            borderBrush: control.VStyle.values.borderBrush
                         ?? Theme.tokens[control.accent ? "Vantle.AccentColor" : "Vantle.ControlBorderBrush"],
            borderThickness: control.VStyle.values.borderThickness ?? 1,
            cornerRadius: control.VStyle.values.cornerRadius ?? Theme.tokens["ControlCornerRadius"],
            // Foreground is inherited, so the window's text colour would reach the label before any fallback:
            // the template gives the accent face its on-accent text, which the inherited value cannot outrank
            // and any state style on the presenter still can.
            foreground: control.accent ? Theme.tokens["Vantle.OnAccentBrush"] : undefined
        })
    }
}
