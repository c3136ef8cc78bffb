// The signature list (SignatureList): a header with the document's name, one card per signature (a circle
// and a verdict in the status colour, then the signer, times, long-term validation, purpose, changes, detail
// and page) and a footer with the note on offline checking and the Close button. No key binding: it closes by
// its button or the window's close control.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property SignatureList viewModel

    title: qsTrId("pdf.sigs.title")
    resizable: true
    width: 720
    height: 520
    minimumWidth: 560
    minimumHeight: 380

    Item {
        // 1. The header.
        Column {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            leftPadding: 26
            topPadding: 22
            rightPadding: 26
            bottomPadding: 10
            spacing: 6
            Row {
                spacing: 12
                VBox {
                    width: 40
                    height: 40
                    background: Theme.tokens["Vantle.AccentSubtleBrush"] ?? "transparent"
                    cornerRadius: 10
                    fillContent: false
                    VIcon {
                        icon: "Icon.ShieldCheck"
                        width: 20
                        height: 20
                        anchors.centerIn: parent
                        color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
                    }
                }
                Label {
                    VStyle.classes: ["title"]
                    text: qsTrId("pdf.sigs.title")
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Label {
                objectName: "heading"
                VStyle.classes: ["secondary"]
                width: header.width - header.leftPadding - header.rightPadding
                text: dialog.viewModel.heading
                wrapMode: Text.Wrap
            }
        }

        // 2. The cards.
        ListView {
            id: cards
            objectName: "cards"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.bottom: footer.top
            anchors.leftMargin: 26
            anchors.rightMargin: 26
            anchors.bottomMargin: 10
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: dialog.viewModel.rows
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: card
                required property QtObject item
                objectName: "card"
                width: cards.width
                height: box.implicitHeight + 10
                VBox {
                    id: box
                    VStyle.classes: ["card"]
                    width: parent.width
                    padding: ({ left: 16, top: 12, right: 16, bottom: 12 })
                    fillContent: true
                    RowLayout {
                        spacing: 0
                        VBox {
                            objectName: "tone"
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 2
                            Layout.rightMargin: 14
                            Layout.preferredWidth: 34
                            Layout.preferredHeight: 34
                            background: card.item.toneBrush
                            cornerRadius: 17
                            fillContent: false
                            VIcon {
                                icon: "Icon.ShieldCheck"
                                width: 17
                                height: 17
                                anchors.centerIn: parent
                                color: "white"
                            }
                        }
                        Column {
                            Layout.fillWidth: true
                            spacing: 3
                            Label {
                                objectName: "signer"
                                width: parent.width
                                text: card.item.signer
                                font.weight: 600
                                font.pixelSize: 15
                                elide: Text.ElideRight
                            }
                            Label {
                                objectName: "status"
                                width: parent.width
                                text: card.item.status
                                color: card.item.toneBrush
                                font.weight: 600
                                wrapMode: Text.Wrap
                            }
                            Label {
                                objectName: "when"
                                VStyle.classes: ["secondary"]
                                text: card.item.when
                            }
                            Label {
                                objectName: "timestamp"
                                VStyle.classes: ["caption"]
                                width: parent.width
                                text: card.item.timestamp
                                wrapMode: Text.Wrap
                                visible: card.item.hasTimestamp
                            }
                            Label {
                                objectName: "longTerm"
                                VStyle.classes: ["caption"]
                                width: parent.width
                                text: card.item.longTerm
                                wrapMode: Text.Wrap
                                font.weight: BoldConverter.convert(card.item.isRevoked)
                                visible: card.item.hasLongTerm
                            }
                            Label {
                                objectName: "purpose"
                                VStyle.classes: ["secondary"]
                                width: parent.width
                                text: card.item.purpose
                                wrapMode: Text.Wrap
                                visible: card.item.hasPurpose
                            }
                            Label {
                                objectName: "changes"
                                width: parent.width
                                text: card.item.changes
                                wrapMode: Text.Wrap
                                font.weight: BoldConverter.convert(card.item.changedAfter)
                            }
                            Label {
                                objectName: "detail"
                                VStyle.classes: ["caption"]
                                width: parent.width
                                text: card.item.detail
                                wrapMode: Text.Wrap
                            }
                            Label {
                                objectName: "page"
                                VStyle.classes: ["caption"]
                                text: card.item.page
                            }
                        }
                    }
                }
            }
        }

        // 3. The footer.
        VBox {
            id: footer
            objectName: "footer"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            borderThickness: [0, 1, 0, 0]
            borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
            padding: ({ left: 26, top: 12, right: 26, bottom: 12 })
            fillContent: true

            RowLayout {
                spacing: 12
                Label {
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.sigs.footer")
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 480
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "CloseButton"
                    VStyle.classes: ["accent"]
                    Layout.minimumWidth: 90
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    text: qsTrId("pdf.sigs.close")
                    onClicked: dialog.viewModel.close()
                }
            }
        }
    }
}
