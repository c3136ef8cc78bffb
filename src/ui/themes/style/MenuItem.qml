// An item of a menu: the hover fill under the pointer, dimmed icons while disabled (the sheet's icon styles).
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.MenuItem {
    id: control

    VStyle.kind: "menu item"
    VStyle.hovered: control.highlighted
    VStyle.pressed: control.down
    VStyle.enabled: control.enabled

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    horizontalPadding: 10
    spacing: 8
    font: VStyle.font

    contentItem: Row {
        spacing: control.spacing
        opacity: control.enabled ? 1 : 0.5
        VIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.icon.name !== ""
            icon: control.icon.name
            width: 16
            height: 16
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
        }
    }

    background: VBox {
        implicitWidth: 160
        implicitHeight: 30
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
        background: control.highlighted ? (Theme.tokens["Vantle.HoverBrush"] ?? "lightgray") : "transparent"
    }
}
