// The footer of a tool dialog: a one-unit rule on top, padding 26, 12, 26, 12, a note in the "caption" class
// on the left (wrapping, at most noteWidth wide) and the buttons, its children, 8 apart on the right.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme

VBox {
    id: footer

    property string note
    property real noteWidth: 250
    default property alias buttons: buttonRow.data

    borderThickness: [0, 1, 0, 0]
    borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
    padding: ({ left: 26, top: 12, right: 26, bottom: 12 })
    fillContent: true

    RowLayout {
        spacing: 12
        Label {
            objectName: "footerNote"
            VStyle.classes: ["caption"]
            text: footer.note
            wrapMode: Text.Wrap
            Layout.maximumWidth: footer.noteWidth
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        Item {
            Layout.fillWidth: true
        }
        Row {
            id: buttonRow
            spacing: 8
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        }
    }
}
