// One bookmark of the bookmark tree: its title, cut with an ellipsis, and on the right its page number. The
// tooltip shows the whole title. Titles are the document's own text and are shown as plain text.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme

RowLayout {
    id: row

    // The bookmark (an OutlineNode), and the colour of its title (the tree row's text colour).
    property var node
    property alias titleColor: title.color

    spacing: 0
    ToolTip.text: row.node ? row.node.title : ""
    ToolTip.visible: rowHover.hovered && ToolTip.text !== ""
    ToolTip.delay: 600

    HoverHandler { id: rowHover }

    Label {
        id: title
        objectName: "bookmarkTitle"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: row.node ? row.node.title : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }
    Label {
        objectName: "bookmarkPage"
        VStyle.classes: ["caption"]
        Layout.alignment: Qt.AlignVCenter
        Layout.leftMargin: 8
        Layout.rightMargin: 2
        text: row.node ? row.node.pageText : ""
    }
}
