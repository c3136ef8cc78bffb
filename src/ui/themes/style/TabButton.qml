// A tab of a TabBar: the sheet's "tab item". Inside a "ribbon" tab control its size, padding, weight and colour
// come from the ribbon styles; the selected tab is semi-bold in the primary text colour with an accent line.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.TabButton {
    id: control

    VStyle.kind: "tab item"
    VStyle.hovered: control.hovered
    VStyle.pressed: control.down
    VStyle.enabled: control.enabled
    VStyle.selected: control.checked
    VStyle.visualFocus: control.visualFocus

    readonly property var styledPadding: VStyle.values.padding

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(VStyle.values.minHeight ?? 0, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: styledPadding ? styledPadding.left : 12
    rightPadding: styledPadding ? styledPadding.right : 12
    topPadding: styledPadding ? styledPadding.top : 6
    bottomPadding: styledPadding ? styledPadding.bottom : 6
    font: VStyle.font

    contentItem: Label {
        text: control.text
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.VStyle.values.foreground ?? control.palette.windowText
    }

    background: Item {
        implicitHeight: 32
        Rectangle {
            visible: control.checked
            width: parent.width
            height: 2
            anchors.bottom: parent.bottom
            color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
        }
        Rectangle {
            anchors.fill: parent
            visible: control.hovered && !control.checked
            color: Theme.tokens["Vantle.HoverBrush"] ?? "lightgray"
        }
    }
}
