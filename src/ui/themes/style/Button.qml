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
    font: VStyle.font
    // A large ribbon command shows its icon above its label.
    readonly property bool stacked: VStyle.classes.indexOf("ribbon-large") >= 0
    // The sheet leaves accent buttons to the base look: the accent colour and its darker shades, with on-accent
    // text.
    readonly property bool accent: VStyle.classes.indexOf("accent") >= 0

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Grid {
            id: row
            columns: control.stacked ? 1 : 2
            spacing: control.stacked ? 2 : control.spacing
            horizontalItemAlignment: Grid.AlignHCenter
            verticalItemAlignment: Grid.AlignVCenter
            x: control.VStyle.values.horizontalContentAlignment === "Left" ? 0 : (parent.width - width) / 2
            y: control.VStyle.values.verticalContentAlignment === "Top" ? 0 : (parent.height - height) / 2
            VIcon {
                visible: control.icon.name !== ""
                icon: control.icon.name
            }
            Label {
                visible: control.text !== ""
                text: control.text
                font: control.font
                color: face.VStyle.values.foreground ?? control.VStyle.values.foreground
                       ?? (control.accent ? Theme.tokens["Vantle.OnAccentBrush"] : control.palette.buttonText)
            }
        }
    }

    // The presenter takes the button's own fill, border and corners (as a template binds them) and the face
    // tokens where the button has none; the presenter's state styles outrank both.
    background: VBox {
        id: face
        implicitWidth: 72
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
            cornerRadius: control.VStyle.values.cornerRadius ?? Theme.tokens["ControlCornerRadius"]
        })
    }
}
