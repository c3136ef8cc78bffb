// One row of the comments list: the mark's kind symbol; its kind and page label, text (three lines at most),
// author and replies; and on the right the Reply and Delete buttons, which the list's rules show only while
// the row is under the pointer, selected or keyboard-focused. A right click opens the same two commands as
// a menu. The texts are the document's own and are shown as plain text.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.PdfVantle

Item {
    id: row

    // The comment (a CommentItem) and the reader whose commands its buttons run.
    property QtObject comment: null
    property QtObject reader: null

    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight + 8

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => rowMenu.popup(point.position.x, point.position.y)
    }

    ContextMenu {
        id: rowMenu
        objectName: "commentMenu"

        CommandMenuItem {
            objectName: "commentMenuReply"
            text: qsTrId("pdf.comments.reply")
            icon.name: "Icon.Quote"
            command: row.reader ? row.reader.replyToCommentCommand : null
            parameter: row.comment
            visible: row.comment ? row.comment.canReply : false
            height: visible ? implicitHeight : 0
        }
        CommandMenuItem {
            objectName: "commentMenuDelete"
            text: qsTrId("pdf.comments.delete")
            icon.name: "Icon.Delete"
            command: row.reader ? row.reader.deleteCommentCommand : null
            parameter: row.comment
        }
    }

    RowLayout {
        id: grid
        anchors.fill: parent
        anchors.leftMargin: 2
        anchors.topMargin: 4
        anchors.rightMargin: 2
        anchors.bottomMargin: 4
        spacing: 0

        VIcon {
            objectName: "commentIcon"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            Layout.rightMargin: 10
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            icon: row.comment ? row.comment.icon : null
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "commentKind"
                    Layout.fillWidth: true
                    text: row.comment ? row.comment.kind : ""
                    textFormat: Text.PlainText
                    font.weight: 600
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "commentPage"
                    VStyle.classes: ["caption"]
                    Layout.leftMargin: 6
                    text: row.comment ? row.comment.pageText : ""
                    textFormat: Text.PlainText
                }
            }
            Label {
                objectName: "commentText"
                Layout.fillWidth: true
                visible: row.comment ? row.comment.hasText : false
                text: row.comment ? row.comment.text : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Label {
                objectName: "commentAuthor"
                VStyle.classes: ["caption"]
                Layout.fillWidth: true
                visible: row.comment ? row.comment.hasAuthor : false
                text: row.comment ? row.comment.author : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Column {
                objectName: "commentReplies"
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: row.comment ? row.comment.hasReplies : false

                Repeater {
                    model: row.comment ? row.comment.replies : []
                    ReplyRow {
                        required property var modelData
                        width: parent ? parent.width : implicitWidth
                        reply: modelData
                    }
                }
            }
        }

        Row {
            Layout.alignment: Qt.AlignTop

            Item { width: 4; height: 1; visible: replyButton.visible }
            Button {
                id: replyButton
                objectName: "commentReply"
                VStyle.classes: ["tool", "icon", "rowaction"]
                padding: 4
                visible: row.comment ? row.comment.canReply : false
                readonly property QtObject command: row.reader ? row.reader.replyToCommentCommand : null
                enabled: command ? (command.enabled, command.canExecute(row.comment)) : false
                ToolTip.text: qsTrId("pdf.comments.reply")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                Accessible.name: qsTrId("pdf.comments.reply")
                onClicked: if (command) command.execute(row.comment)
                contentItem: Item {
                    implicitWidth: 12
                    implicitHeight: 12
                    VIcon { anchors.centerIn: parent; width: 12; height: 12; icon: "Icon.Quote" }
                }
            }
            Item { width: 2; height: 1 }
            Button {
                objectName: "commentDelete"
                VStyle.classes: ["tool", "icon", "rowaction"]
                padding: 4
                readonly property QtObject command: row.reader ? row.reader.deleteCommentCommand : null
                enabled: command ? (command.enabled, command.canExecute(row.comment)) : false
                ToolTip.text: qsTrId("pdf.comments.delete")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                Accessible.name: qsTrId("pdf.comments.delete")
                onClicked: if (command) command.execute(row.comment)
                contentItem: Item {
                    implicitWidth: 12
                    implicitHeight: 12
                    VIcon { anchors.centerIn: parent; width: 12; height: 12; icon: "Icon.Delete" }
                }
            }
        }
    }
}
