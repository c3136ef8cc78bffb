// An item of a menu: the hover fill under the pointer, dimmed icons while disabled (the sheet's icon styles).
// `keyHint` is a shortcut's text shown at the item's far end; it is only shown, the key is bound elsewhere. An
// item that opens a sub-menu shows that menu's icon and a chevron at its far end.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.MenuItem {
    id: control

    property string keyHint
    readonly property string shownIcon: control.icon.name !== "" ? control.icon.name
                                        : (control.subMenu && control.subMenu.iconName ? control.subMenu.iconName : "")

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

    contentItem: Item {
        implicitWidth: face.implicitWidth + (hint.visible ? 24 + hint.implicitWidth : 0)
                       + (chevron.visible ? 24 + chevron.width : 0)
        implicitHeight: Math.max(face.implicitHeight, hint.implicitHeight)
        opacity: control.enabled ? 1 : 0.5
        Row {
            id: face
            anchors.verticalCenter: parent.verticalCenter
            spacing: control.spacing
            VIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.shownIcon !== ""
                icon: control.shownIcon
                // An item may ask for its own icon size.
                width: control.icon.width > 0 ? control.icon.width : 16
                height: control.icon.height > 0 ? control.icon.height : 16
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
            }
        }
        Label {
            id: hint
            objectName: "keyHint"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: control.keyHint !== ""
            VStyle.classes: ["secondary"]
            text: control.keyHint
            font: control.font
        }
        VIcon {
            id: chevron
            objectName: "subMenuChevron"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: control.subMenu !== null
            icon: control.mirrored ? "Icon.ChevronLeft" : "Icon.ChevronRight"
            width: 10
            height: 10
        }
    }

    background: VBox {
        implicitWidth: 160
        implicitHeight: 30
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
        background: control.highlighted ? (Theme.tokens["Vantle.HoverBrush"] ?? "lightgray") : "transparent"
    }
}
