// The export dialog around its model (ExportViewModel): the header and introduction, the eight format cards
// in two columns (one selected), the pages to convert with the range box and its problem line, and the footer
// with Cancel and Export. No button is the default: Enter does not export. Escape cancels.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property ExportViewModel viewModel

    title: qsTrId("pdf.export.title")
    width: 720
    cancelCommand: viewModel.cancelCommand

    ButtonGroup {
        id: formatGroup
        objectName: "exportformat"
    }

    Column {
        Column {
            id: body
            objectName: "body"
            width: parent.width
            leftPadding: 26
            topPadding: 22
            rightPadding: 26
            bottomPadding: 12
            spacing: 14
            readonly property real innerWidth: width - leftPadding - rightPadding

            // 1. Header.
            Row {
                spacing: 12
                VBox {
                    VStyle.classes: ["tooltile", "small"]
                    VIcon {
                        icon: "Icon.Download"
                    }
                }
                Label {
                    VStyle.classes: ["title"]
                    text: qsTrId("pdf.export.title")
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            // 2. Introduction.
            Label {
                VStyle.classes: ["secondary"]
                text: qsTrId("pdf.export.intro")
                width: body.innerWidth
                wrapMode: Text.Wrap
            }

            // 3. The format cards, two to a row, all of the tallest card's height.
            Grid {
                id: cards
                objectName: "formatCards"
                columns: 2
                width: body.innerWidth
                Accessible.role: Accessible.List
                Accessible.name: qsTrId("pdf.export.format")
                readonly property real cellWidth: width / 2
                readonly property real cellHeight: {
                    let tallest = 0;
                    for (let i = 0; i < cardRepeater.count; ++i) {
                        const card = cardRepeater.itemAt(i);
                        if (card)
                            tallest = Math.max(tallest, card.contentHeight);
                    }
                    return tallest;
                }

                Repeater {
                    id: cardRepeater
                    model: dialog.viewModel.choices
                    delegate: Item {
                        id: cell
                        required property QtObject item
                        // The card's content and its frame: 1 border and the card's padding all round.
                        readonly property real contentHeight: content.implicitHeight + 22
                        width: cards.cellWidth
                        height: cards.cellHeight + 8

                        RadioButton {
                            id: card
                            objectName: "formatCard"
                            VStyle.classes: ["optioncard"]
                            ButtonGroup.group: formatGroup
                            width: cell.width - 8
                            height: cards.cellHeight
                            checked: cell.item.isSelected
                            Accessible.name: cell.item.name
                            onToggled: cell.item.isSelected = checked

                            // The card draws the frame; this is what it holds, above the card's own fill.
                            GridLayout {
                                id: content
                                z: 1
                                x: 13
                                y: 11
                                width: card.width - 26
                                columns: 2
                                columnSpacing: 10
                                rowSpacing: 0

                                VIcon {
                                    objectName: "formatIcon"
                                    icon: cell.item.icon
                                    visible: cell.item.icon !== null
                                    Layout.preferredWidth: 18
                                    Layout.preferredHeight: 18
                                    Layout.rowSpan: 2
                                    Layout.alignment: Qt.AlignTop
                                    Layout.topMargin: 2
                                }
                                Flow {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 0
                                    Label {
                                        objectName: "formatName"
                                        text: cell.item.name
                                        font.weight: 600
                                        rightPadding: 8
                                        bottomPadding: 2
                                        height: Math.max(implicitHeight, badge.height + 2)
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                    VBox {
                                        id: badge
                                        objectName: "fidelityBadge"
                                        VStyle.classes: cell.item.isExact ? ["badge", "success"]
                                                        : cell.item.isExperimental ? ["badge", "warning"]
                                                        : cell.item.isApproximate ? ["badge", "info"] : ["badge"]
                                        Label {
                                            text: cell.item.fidelityText
                                            font.pixelSize: 11
                                        }
                                    }
                                }
                                Label {
                                    objectName: "formatDescription"
                                    VStyle.classes: ["caption"]
                                    text: cell.item.description
                                    wrapMode: Text.Wrap
                                    topPadding: 3
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 0
                                }
                            }
                        }
                    }
                }
            }

            // 4. The pages.
            GridLayout {
                width: body.innerWidth
                columns: 2
                columnSpacing: 14

                Label {
                    text: qsTrId("pdf.images.pages")
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 6
                }
                Column {
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    ComboBox {
                        objectName: "scopeBox"
                        width: parent.width
                        model: [qsTrId("pdf.images.pages.all"), qsTrId("pdf.images.pages.current"),
                                qsTrId("pdf.images.pages.range")]
                        currentIndex: dialog.viewModel.scopeIndex
                        Accessible.name: qsTrId("pdf.images.pages")
                        onActivated: (index) => dialog.viewModel.scopeIndex = index
                    }
                    HintedField {
                        objectName: "rangeBox"
                        visible: dialog.viewModel.isRange
                        width: parent.width
                        text: dialog.viewModel.rangeText
                        placeholderText: "1-3, 5, 8-"
                        Accessible.name: qsTrId("pdf.images.pages.range")
                        onTextEdited: dialog.viewModel.rangeText = text
                    }
                    Label {
                        objectName: "problemLine"
                        text: dialog.viewModel.problem
                        color: Theme.tokens["Vantle.ErrorBrush"] ?? "red"
                        visible: dialog.viewModel.hasProblem
                        width: parent.width
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        // Footer: the note on the left, the buttons on the right.
        VBox {
            objectName: "footer"
            width: parent.width
            borderThickness: [0, 1, 0, 0]
            borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
            padding: ({ left: 26, top: 12, right: 26, bottom: 12 })
            fillContent: true

            RowLayout {
                spacing: 12
                Label {
                    objectName: "footerNote"
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.export.footer")
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 380
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                Item {
                    Layout.fillWidth: true
                }
                Row {
                    spacing: 8
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    Button {
                        objectName: "cancelButton"
                        VStyle.classes: ["secondary"]
                        width: Math.max(90, implicitWidth)
                        text: qsTrId("common.cancel")
                        onClicked: dialog.viewModel.cancelCommand.execute()
                    }
                    IconButton {
                        objectName: "exportButton"
                        VStyle.classes: ["accent"]
                        width: Math.max(120, implicitWidth)
                        iconKey: "Icon.Download"
                        text: qsTrId("pdf.export.go")
                        enabled: dialog.viewModel.exportCommand.enabled
                        onClicked: dialog.viewModel.exportCommand.execute()
                    }
                }
            }
        }
    }
}
