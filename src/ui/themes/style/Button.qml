// A push button. Its face is a VBox, the template part "PART_ContentPresenter" of the style sheet; the values
// below are the template's own (the control face tokens), which every matching button style outranks.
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

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    horizontalPadding: 12
    spacing: 6

    contentItem: Row {
        spacing: control.spacing
        VIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.icon.name !== ""
            icon: control.icon.name
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.palette.buttonText
        }
    }

    background: VBox {
        implicitWidth: 72
        implicitHeight: 32
        VStyle.kind: "content presenter"
        VStyle.part: "PART_ContentPresenter"
        VStyle.templateValues: ({
            background: Theme.tokens[control.down ? "Vantle.ControlPressedBrush"
                                     : control.hovered ? "Vantle.ControlHoverBrush" : "Vantle.ControlBrush"],
            borderBrush: Theme.tokens["Vantle.ControlBorderBrush"],
            borderThickness: 1,
            cornerRadius: Theme.tokens["ControlCornerRadius"]
        })
    }
}
