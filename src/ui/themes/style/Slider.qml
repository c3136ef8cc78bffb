// A slider: a thin rail with the part up to the value in the accent colour, and a round thumb (the control
// face with a strong border around an accent dot that grows under the pointer). Horizontal sliders fill from
// the leading edge, so in a right-to-left interface from the right. The window draws the focus ring while the
// focus came by keyboard; a disabled slider fades.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.Slider {
    id: control

    VStyle.kind: "slider"
    VStyle.hovered: control.hovered
    VStyle.pressed: control.pressed
    VStyle.enabled: control.enabled
    VStyle.visualFocus: control.visualFocus

    readonly property real railThickness: 4
    readonly property real thumbSize: 18

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)
    padding: 2
    font: VStyle.font
    opacity: control.enabled ? 1 : 0.45

    handle: Rectangle {
        objectName: "thumb"
        x: control.leftPadding + (control.horizontal
                                  ? control.visualPosition * (control.availableWidth - width)
                                  : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal
                                 ? (control.availableHeight - height) / 2
                                 : control.visualPosition * (control.availableHeight - height))
        implicitWidth: control.thumbSize
        implicitHeight: control.thumbSize
        radius: width / 2
        color: Theme.tokens["Vantle.ControlBrush"] ?? "white"
        border.width: 1
        border.color: control.visualFocus ? (Theme.tokens["Vantle.FocusBrush"] ?? "black")
                                          : (Theme.tokens["Vantle.BorderStrongBrush"] ?? "gray")

        Rectangle {
            objectName: "thumbDot"
            property real diameter: control.pressed ? 8 : control.hovered ? 12 : 10
            anchors.centerIn: parent
            width: diameter
            height: diameter
            radius: diameter / 2
            color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
            Behavior on diameter { NumberAnimation { duration: 100 } }
        }
    }

    background: Item {
        implicitWidth: control.horizontal ? 120 : control.thumbSize
        implicitHeight: control.horizontal ? control.thumbSize : 120
        x: control.leftPadding
        y: control.topPadding
        width: control.availableWidth
        height: control.availableHeight

        Rectangle {
            objectName: "rail"
            x: control.horizontal ? 0 : (parent.width - width) / 2
            y: control.horizontal ? (parent.height - height) / 2 : 0
            width: control.horizontal ? parent.width : control.railThickness
            height: control.horizontal ? control.railThickness : parent.height
            radius: control.railThickness / 2
            color: Theme.tokens["Vantle.BorderStrongBrush"] ?? "gray"

            Rectangle {
                objectName: "fill"
                // The value's part of the rail: from the leading end (the bottom of a vertical rail).
                readonly property real length: control.position * (control.horizontal ? parent.width : parent.height)
                x: control.horizontal && control.mirrored ? parent.width - width : 0
                y: control.horizontal ? 0 : parent.height - height
                width: control.horizontal ? length : parent.width
                height: control.horizontal ? parent.height : length
                radius: parent.radius
                color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
            }
        }
    }
}
