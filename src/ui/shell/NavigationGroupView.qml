import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// One navigation group of the sidebar: its section button (a separator line in the collapsed sidebar) and its
// pages, which the collapsed sidebar always shows as icons.
Column {
    id: group

    required property QtObject item
    required property QtObject shell

    Button {
        objectName: "sectionButton"
        VStyle.classes: group.item.isExpanded ? ["navsection"] : ["navsection", "collapsed"]
        width: parent.width
        visible: !group.shell.isSidebarCollapsed
        ToolTip.text: group.item.toggleLabel
        ToolTip.visible: hovered
        ToolTip.delay: 600
        Accessible.name: group.item.toggleLabel
        onClicked: group.item.toggleCommand.execute()
        contentItem: RowLayout {
            Label {
                VStyle.classes: ["section"]
                text: group.item.title
                Layout.fillWidth: true
            }
            VIcon { icon: "Icon.ChevronDown" }
        }
    }
    // The collapsed sidebar shows lines between its groups instead of headings.
    Item {
        objectName: "groupSeparator"
        width: parent.width
        height: 17
        visible: group.shell.isSidebarCollapsed
        Rectangle {
            x: 14
            y: 8
            width: parent.width - 28
            height: 1
            color: Theme.tokens["Vantle.BorderBrush"]
        }
    }
    NavigationList {
        objectName: "groupPages"
        width: parent.width
        shell: group.shell
        pages: group.item.pages
        selected: group.item.selected
        visible: group.item.isExpanded || group.shell.isSidebarCollapsed
        Accessible.name: group.item.title
        onChosen: (page) => { group.item.selected = page }
    }
}
