import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// A list of pages in the sidebar (style "nav"): the selection marker, the page's icon and, while the sidebar is
// expanded, its title. `chosen` reports a click; the owner writes the selection back.
Control {
    id: list

    required property QtObject shell
    property var pages
    property QtObject selected: null

    signal chosen(QtObject page)

    VStyle.kind: "list box"
    VStyle.classes: ["nav"]
    Accessible.role: Accessible.List
    implicitHeight: column.implicitHeight

    contentItem: Column {
        id: column
        Repeater {
            model: list.pages
            delegate: ItemDelegate {
                id: entry
                required property QtObject item
                width: column.width
                highlighted: list.selected === item
                ToolTip.text: item.title
                ToolTip.visible: hovered && list.shell.isSidebarCollapsed
                ToolTip.delay: 600
                Accessible.name: item.title
                onClicked: list.chosen(item)
                contentItem: RowLayout {
                    spacing: 0
                    VBox {
                        VStyle.classes: ["indicator"]
                        Layout.leftMargin: -10
                        Layout.rightMargin: 9
                        Layout.fillHeight: true
                    }
                    VIcon {
                        objectName: "pageIcon"
                        icon: entry.item.icon
                    }
                    Label {
                        objectName: "pageTitle"
                        text: entry.item.title
                        visible: !list.shell.isSidebarCollapsed
                        elide: Text.ElideRight
                        Layout.leftMargin: 12
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
