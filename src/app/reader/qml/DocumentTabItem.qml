// One document tab of the tab strip: the file's icon, its title (with the modified mark) and, beside it,
// either the close button or, for a pinned tab, the pin that unpins it. The tooltip names the whole path.
// Both buttons run the reader's commands with the tab; the tab strip owns selection and menus.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme

RowLayout {
    id: item

    // The tab this item shows (a PdfTabViewModel), and the reader whose commands its buttons run.
    property QtObject tab: null
    property QtObject reader: null

    spacing: 8
    ToolTip.text: item.tab ? item.tab.path : ""
    ToolTip.visible: tabHover.hovered && ToolTip.text !== ""
    ToolTip.delay: 600

    HoverHandler { id: tabHover }

    VIcon {
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredWidth: 13
        Layout.preferredHeight: 13
        icon: "Icon.FileDocument"
        color: Theme.tokens["Vantle.AccentBrush"]
    }
    Label {
        objectName: "tabTitle"
        Layout.alignment: Qt.AlignVCenter
        text: item.tab ? item.tab.title : ""
        textFormat: Text.PlainText
    }
    Button {
        objectName: "closeTab"
        VStyle.classes: ["icon"]
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredWidth: 22
        Layout.preferredHeight: 22
        visible: item.tab ? item.tab.isNotPinned : false
        readonly property QtObject command: item.reader ? item.reader.closeCommand : null
        enabled: command ? command.enabled : false
        ToolTip.text: qsTrId("pdf.cmd.close")
        ToolTip.visible: hovered
        Accessible.name: qsTrId("pdf.cmd.close")
        onClicked: if (command) command.execute(item.tab)
        contentItem: Item {
            VIcon {
                anchors.centerIn: parent
                width: 10
                height: 10
                icon: "Icon.Close"
            }
        }
    }
    Button {
        objectName: "pinTab"
        VStyle.classes: ["icon"]
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredWidth: 22
        Layout.preferredHeight: 22
        visible: item.tab ? item.tab.isPinned : false
        readonly property QtObject command: item.reader ? item.reader.togglePinCommand : null
        enabled: command ? command.enabled : false
        ToolTip.text: qsTrId("pdf.tab.unpin")
        ToolTip.visible: hovered
        Accessible.name: qsTrId("pdf.tab.unpin")
        onClicked: if (command) command.execute(item.tab)
        contentItem: Item {
            VIcon {
                anchors.centerIn: parent
                width: 12
                height: 12
                icon: "Icon.Pin"
                color: Theme.tokens["Vantle.AccentBrush"]
            }
        }
    }
}
