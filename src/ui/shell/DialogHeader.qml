// The header of a tool dialog: its icon at 20 × 20 in the accent colour in the middle of a 40 × 40 badge on the subtle accent
// (radius 10), beside the title in the "title" class and, when given, a caption under it.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

Row {
    id: header

    property string iconKey
    property string title
    property string caption: ""

    spacing: 12

    VBox {
        objectName: "headerBadge"
        width: 40
        height: 40
        background: Theme.tokens["Vantle.AccentSubtleBrush"] ?? "transparent"
        cornerRadius: 10
        // The icon keeps its own size in the middle of the badge.
        fillContent: false
        VIcon {
            objectName: "headerIcon"
            icon: header.iconKey
            color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
            width: 20
            height: 20
            anchors.centerIn: parent
        }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        Label {
            objectName: "headerTitle"
            VStyle.classes: ["title"]
            text: header.title
        }
        Label {
            objectName: "headerCaption"
            VStyle.classes: ["caption"]
            text: header.caption
            visible: header.caption !== ""
        }
    }
}
