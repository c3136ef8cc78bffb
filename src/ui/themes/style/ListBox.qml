// A list box: a framed list of choices whose items are ItemDelegates. The sheet picks its items panel: a
// "segmented" list lays its items out left to right and wraps them onto further lines (a Flow, 2 apart),
// never scrolling sideways; any other list is a vertical ListView. With `iconRole` each item shows the icon
// its entry names (an icon key) before its text.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.Control {
    id: control

    property var model
    property int currentIndex: -1
    // The text of an item: the model entry itself, or its `textRole` member.
    property string textRole: ""
    // The icon of an item: its entry's `iconRole` member, an icon key; none without a role.
    property string iconRole: ""
    property int iconSize: 16
    readonly property bool wraps: VStyle.values.itemsPanel === "segmented wrap panel"
    readonly property var styledPadding: VStyle.values.padding

    signal activated(int index)

    VStyle.kind: "list box"
    VStyle.enabled: control.enabled

    leftPadding: styledPadding ? styledPadding.left : 0
    rightPadding: styledPadding ? styledPadding.right : 0
    topPadding: styledPadding ? styledPadding.top : 0
    bottomPadding: styledPadding ? styledPadding.bottom : 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font: VStyle.font

    Accessible.role: Accessible.List

    Component {
        id: itemComponent
        ItemDelegate {
            required property var modelData
            required property int index
            text: control.textRole !== "" ? modelData[control.textRole] : modelData
            width: ListView.view ? ListView.view.width : implicitWidth
            highlighted: index === control.currentIndex
            trayColor: control.VStyle.values.background ?? "transparent"
            onClicked: {
                control.currentIndex = index
                control.activated(index)
            }
        }
    }

    // An item with its icon, 10 before its text.
    Component {
        id: iconItemComponent
        ItemDelegate {
            id: iconItem
            required property var modelData
            required property int index
            text: control.textRole !== "" ? modelData[control.textRole] : modelData
            width: ListView.view ? ListView.view.width : implicitWidth
            highlighted: index === control.currentIndex
            trayColor: control.VStyle.values.background ?? "transparent"
            onClicked: {
                control.currentIndex = index
                control.activated(index)
            }
            contentItem: Row {
                spacing: 10
                VIcon {
                    id: itemIcon
                    anchors.verticalCenter: parent.verticalCenter
                    icon: iconItem.modelData[control.iconRole]
                    width: control.iconSize
                    height: control.iconSize
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, iconItem.availableWidth - itemIcon.width - parent.spacing)
                    text: iconItem.text
                    elide: Text.ElideRight
                    color: iconItem.background.VStyle.values.foreground ?? iconItem.VStyle.values.foreground
                           ?? iconItem.palette.text
                }
            }
        }
    }
    readonly property Component itemDelegate: iconRole !== "" ? iconItemComponent : itemComponent

    contentItem: Loader {
        sourceComponent: control.wraps ? wrapPanel : listPanel
    }

    Component {
        id: wrapPanel
        Flow {
            objectName: "itemsPanel"
            width: control.availableWidth
            spacing: 2
            Repeater {
                model: control.model
                delegate: control.itemDelegate
            }
        }
    }

    Component {
        id: listPanel
        ListView {
            objectName: "itemsPanel"
            implicitHeight: contentHeight
            implicitWidth: 200
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: control.model
            delegate: control.itemDelegate
        }
    }

    background: VBox {
        background: control.VStyle.values.background ?? "#00FFFFFF"
        borderBrush: control.VStyle.values.borderBrush ?? "#00FFFFFF"
        borderThickness: control.VStyle.values.borderThickness ?? 0
        cornerRadius: control.VStyle.values.cornerRadius ?? 0
    }
}
