// One reply under a comment: its text, then its author and date, behind an accent bar on the leading edge.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

Item {
    id: replyRow

    // A reply: an object with text, author and date.
    property var reply: null

    implicitHeight: bar.height + 4

    VBox {
        id: bar
        y: 2
        width: replyRow.width
        height: lines.implicitHeight + 4
        borderBrush: Theme.tokens["Vantle.AccentBrush"]
        borderThickness: replyRow.LayoutMirroring.enabled ? ({ left: 0, top: 0, right: 2, bottom: 0 })
                                                       : ({ left: 2, top: 0, right: 0, bottom: 0 })
        background: "transparent"
        fillContent: false

        Column {
            id: lines
            x: replyRow.LayoutMirroring.enabled ? 0 : 8
            y: 2
            width: bar.width - 8

            Label {
                objectName: "replyText"
                width: parent.width
                text: replyRow.reply ? replyRow.reply.text : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "replyByline"
                VStyle.classes: ["caption"]
                width: parent.width
                text: replyRow.reply ? replyRow.reply.author + " \u00B7 " + replyRow.reply.date : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }
    }
}
