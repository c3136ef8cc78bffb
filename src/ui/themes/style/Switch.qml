// A toggle switch: a pill track with a round thumb, and an optional text beside it. On, the track takes the
// accent colour and the thumb the text colour on the accent; off, the track is the control face with a strong
// border and the thumb the secondary text colour. Pointer over and pressed darken the face; the window draws
// the focus ring while the focus came by keyboard; a disabled switch fades.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.Switch {
    id: control

    VStyle.kind: "toggle switch"
    VStyle.hovered: control.hovered
    VStyle.pressed: control.down
    VStyle.enabled: control.enabled
    VStyle.checked: control.checked
    VStyle.visualFocus: control.visualFocus

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding,
                            implicitIndicatorWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 4
    spacing: 10
    font: VStyle.font
    opacity: control.enabled ? 1 : 0.45

    // The pointer turns to a hand, as over the other controls that toggle at a click.
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    indicator: Rectangle {
        objectName: "track"
        implicitWidth: 40
        implicitHeight: 20
        x: control.text === ""
           ? control.leftPadding + (control.availableWidth - width) / 2
           : (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked
               ? (Theme.tokens[control.down ? "SystemAccentColorDark2"
                               : control.hovered ? "SystemAccentColorDark1" : "Vantle.AccentColor"] ?? "blue")
               : (Theme.tokens[control.down ? "Vantle.ControlPressedBrush"
                               : control.hovered ? "Vantle.ControlHoverBrush" : "Vantle.ControlBrush"] ?? "white")
        border.width: control.checked ? 0 : 1
        border.color: Theme.tokens["Vantle.BorderStrongBrush"] ?? "gray"
        Behavior on color { ColorAnimation { duration: 120 } }

        Rectangle {
            objectName: "thumb"
            readonly property real inset: 4
            // On sits at the trailing end: the right, or the left in a right-to-left interface.
            readonly property bool atEnd: control.checked !== control.mirrored
            width: control.down ? 14 : 12
            height: 12
            radius: height / 2
            y: (parent.height - height) / 2
            x: atEnd ? parent.width - width - inset : inset
            color: control.checked ? (Theme.tokens["Vantle.OnAccentBrush"] ?? "white")
                                   : (Theme.tokens["Vantle.TextSecondaryBrush"] ?? "gray")
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }

    contentItem: Label {
        objectName: "switchText"
        visible: control.text !== ""
        leftPadding: !control.mirrored && visible ? control.indicator.width + control.spacing : 0
        rightPadding: control.mirrored && visible ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        verticalAlignment: Text.AlignVCenter
    }
}
