// A check box: a rounded square beside its text. Checked (and partly checked), the square takes the accent
// colour with a mark in the text colour on the accent; unchecked it is the control face with a strong border.
// Pointer over and pressed darken the face; the window draws the focus ring while the focus came by keyboard; a
// disabled box fades.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.CheckBox {
    id: control

    VStyle.kind: "check box"
    VStyle.hovered: control.hovered
    VStyle.pressed: control.down
    VStyle.enabled: control.enabled
    VStyle.checked: control.checkState !== Qt.Unchecked
    VStyle.visualFocus: control.visualFocus

    readonly property bool marked: control.checkState !== Qt.Unchecked

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding,
                            implicitIndicatorWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 4
    spacing: 8
    font: VStyle.font
    opacity: control.enabled ? 1 : 0.45

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    indicator: Rectangle {
        objectName: "box"
        implicitWidth: 18
        implicitHeight: 18
        x: control.text === ""
           ? control.leftPadding + (control.availableWidth - width) / 2
           : (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 4
        color: control.marked
               ? (Theme.tokens[control.down ? "SystemAccentColorDark2"
                               : control.hovered ? "SystemAccentColorDark1" : "Vantle.AccentColor"] ?? "blue")
               : (Theme.tokens[control.down ? "Vantle.ControlPressedBrush"
                               : control.hovered ? "Vantle.ControlHoverBrush" : "Vantle.ControlBrush"] ?? "white")
        border.width: control.marked ? 0 : 1
        border.color: Theme.tokens["Vantle.BorderStrongBrush"] ?? "gray"
        Behavior on color { ColorAnimation { duration: 120 } }

        // The tick: a short and a long stroke meeting at the bottom, in the colour of text on the accent.
        Item {
            objectName: "tick"
            anchors.fill: parent
            visible: control.checkState === Qt.Checked
            Rectangle {
                x: 3.2
                y: 9.2
                width: 5
                height: 2
                radius: 1
                rotation: 45
                transformOrigin: Item.Left
                color: Theme.tokens["Vantle.OnAccentBrush"] ?? "white"
            }
            Rectangle {
                x: 6.4
                y: 12.6
                width: 9.5
                height: 2
                radius: 1
                rotation: -50
                transformOrigin: Item.Left
                color: Theme.tokens["Vantle.OnAccentBrush"] ?? "white"
            }
        }
        // Partly checked: a bar across the middle.
        Rectangle {
            objectName: "dash"
            visible: control.checkState === Qt.PartiallyChecked
            anchors.centerIn: parent
            width: 10
            height: 2
            radius: 1
            color: Theme.tokens["Vantle.OnAccentBrush"] ?? "white"
        }
    }

    contentItem: Label {
        objectName: "checkText"
        visible: control.text !== ""
        leftPadding: !control.mirrored && visible ? control.indicator.width + control.spacing : 0
        rightPadding: control.mirrored && visible ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        verticalAlignment: Text.AlignVCenter
    }
}
