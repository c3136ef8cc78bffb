// The document report around its model (InspectViewModel): a scrolling body of six sections (header, the
// twelve figures, the partial-count note, accessibility, file structure, content) above a footer with the
// note and Close. The window can be resized. Work buttons are disabled while any work runs; Close and Escape
// stay available and close at once.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property InspectViewModel viewModel

    // A text that wraps across the column it is in.
    component Paragraph: Label {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.Wrap
    }

    title: qsTrId("pdf.inspect.title")
    resizable: true
    width: 760
    height: 720
    minimumWidth: 600
    minimumHeight: 480
    cancelCommand: viewModel.closeCommand

    Item {
        ScrollView {
            id: scroller
            objectName: "scroller"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: footer.top
            contentWidth: availableWidth
            contentHeight: body.implicitHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            clip: true

            Column {
                id: body
                objectName: "body"
                width: scroller.availableWidth
                leftPadding: 26
                topPadding: 22
                rightPadding: 26
                bottomPadding: 18
                spacing: 18
                readonly property real innerWidth: width - leftPadding - rightPadding

                // 1. Header.
                Row {
                    spacing: 12
                    VBox {
                        VStyle.classes: ["tooltile", "small"]
                        VIcon {
                            icon: "Icon.Chart"
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            VStyle.classes: ["title"]
                            text: qsTrId("pdf.inspect.title")
                        }
                        Label {
                            objectName: "fileName"
                            VStyle.classes: ["caption"]
                            text: dialog.viewModel.fileName
                        }
                    }
                }

                // 2. The figures, four to a row.
                Grid {
                    id: facts
                    objectName: "facts"
                    columns: 4
                    width: body.innerWidth
                    Repeater {
                        model: dialog.viewModel.facts
                        delegate: Item {
                            id: factCell
                            required property var modelData
                            width: facts.width / 4
                            height: factCard.implicitHeight + 8
                            VBox {
                                id: factCard
                                objectName: "fact"
                                VStyle.classes: ["card"]
                                width: parent.width - 8
                                padding: ({ left: 12, top: 8, right: 12, bottom: 8 })
                                fillContent: true
                                Column {
                                    spacing: 2
                                    Label {
                                        objectName: "factLabel"
                                        VStyle.classes: ["caption"]
                                        text: factCell.modelData.label
                                        width: parent.width
                                        elide: Text.ElideRight
                                    }
                                    Label {
                                        objectName: "factValue"
                                        text: factCell.modelData.value
                                        font.pixelSize: 18
                                        font.weight: 600
                                        width: parent.width
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }
                }

                // 3. The partial-count note.
                Label {
                    objectName: "scannedNote"
                    VStyle.classes: ["caption"]
                    text: dialog.viewModel.scannedNote
                    visible: dialog.viewModel.hasScannedNote
                    width: body.innerWidth
                    wrapMode: Text.Wrap
                }

                // 4. Accessibility.
                Column {
                    width: body.innerWidth
                    spacing: 8
                    RowLayout {
                        width: parent.width
                        Label {
                            VStyle.classes: ["subtitle"]
                            text: qsTrId("pdf.inspect.accessibility")
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "checksSummary"
                            VStyle.classes: ["caption"]
                            text: dialog.viewModel.checksSummary
                            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        }
                    }
                    Paragraph {
                        VStyle.classes: ["caption"]
                        text: qsTrId("pdf.inspect.accessibility.note")
                    }
                    Column {
                        width: parent.width
                        Repeater {
                            model: dialog.viewModel.checks
                            delegate: RowLayout {
                                id: checkRow
                                required property QtObject item
                                objectName: "checkRow"
                                width: parent.width
                                spacing: 10
                                // The row's margin above and below.
                                Layout.topMargin: 4
                                VIcon {
                                    objectName: "checkIcon"
                                    icon: checkRow.item.icon
                                    visible: checkRow.item.icon !== null
                                    VStyle.classes: checkRow.item.isPass ? ["sev", "success"]
                                                    : checkRow.item.isWarning ? ["sev", "warning"]
                                                    : checkRow.item.isFail ? ["sev", "error"] : ["sev"]
                                    Layout.preferredWidth: 16
                                    Layout.preferredHeight: 16
                                    Layout.alignment: Qt.AlignTop
                                    Layout.topMargin: 6
                                }
                                Column {
                                    spacing: 1
                                    topPadding: 4
                                    bottomPadding: 4
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 0
                                    Paragraph {
                                        objectName: "checkTitle"
                                        text: checkRow.item.title
                                        font.weight: 600
                                    }
                                    Paragraph {
                                        objectName: "checkMessage"
                                        VStyle.classes: ["caption"]
                                        text: checkRow.item.message
                                    }
                                }
                            }
                        }
                    }
                }

                // 5. File structure.
                Column {
                    width: body.innerWidth
                    spacing: 8
                    Label {
                        VStyle.classes: ["subtitle"]
                        text: qsTrId("pdf.inspect.structure")
                    }
                    Paragraph {
                        VStyle.classes: ["caption"]
                        text: qsTrId("pdf.inspect.structure.note")
                    }
                    Row {
                        spacing: 8
                        IconButton {
                            objectName: "checkButton"
                            VStyle.classes: ["secondary"]
                            iconKey: "Icon.FileCheck"
                            text: qsTrId("pdf.inspect.structure.check")
                            enabled: dialog.viewModel.checkStructureCommand.enabled
                            onClicked: dialog.viewModel.checkStructureCommand.execute()
                        }
                        IconButton {
                            objectName: "repairButton"
                            VStyle.classes: ["secondary"]
                            iconKey: "Icon.Restore"
                            text: qsTrId("pdf.inspect.structure.repair")
                            visible: dialog.viewModel.canRepair
                            enabled: dialog.viewModel.repairCommand.enabled
                            onClicked: dialog.viewModel.repairCommand.execute()
                        }
                    }
                    VBox {
                        objectName: "structureBox"
                        VStyle.classes: dialog.viewModel.structureSound ? ["callout", "success"] : ["callout", "warning"]
                        visible: dialog.viewModel.hasStructure
                        width: parent.width
                        fillContent: true
                        Label {
                            objectName: "structureText"
                            text: dialog.viewModel.structureText
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // 6. Content.
                Column {
                    width: body.innerWidth
                    spacing: 8
                    Label {
                        VStyle.classes: ["subtitle"]
                        text: qsTrId("pdf.inspect.content")
                    }
                    GridLayout {
                        width: parent.width
                        columns: 2
                        columnSpacing: 14
                        rowSpacing: 6
                        Label {
                            VStyle.classes: ["caption"]
                            text: qsTrId("pdf.inspect.pageSizes")
                        }
                        Label {
                            objectName: "pageSizes"
                            text: ReportConverters.join(dialog.viewModel.pageSizes)
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                        }
                        Label {
                            VStyle.classes: ["caption"]
                            text: qsTrId("pdf.inspect.pdfa")
                        }
                        Label {
                            objectName: "pdfA"
                            text: dialog.viewModel.pdfA
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                        }
                        Label {
                            VStyle.classes: ["caption"]
                            text: qsTrId("pdf.inspect.security")
                        }
                        // Scripts show in the warning colour.
                        Column {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Paragraph {
                                objectName: "scriptsWarning"
                                text: dialog.viewModel.scripts
                                color: Theme.tokens["Vantle.WarningBrush"] ?? "orange"
                                visible: dialog.viewModel.hasScripts
                            }
                            Paragraph {
                                objectName: "scripts"
                                text: dialog.viewModel.scripts
                                visible: !dialog.viewModel.hasScripts
                            }
                        }
                    }
                    Row {
                        spacing: 8
                        IconButton {
                            objectName: "extractImagesButton"
                            VStyle.classes: ["secondary"]
                            iconKey: "Icon.Image"
                            text: qsTrId("pdf.inspect.extractImages")
                            enabled: dialog.viewModel.hasImages && dialog.viewModel.extractImagesCommand.enabled
                            onClicked: dialog.viewModel.extractImagesCommand.execute()
                        }
                        IconButton {
                            objectName: "extractAttachmentsButton"
                            VStyle.classes: ["secondary"]
                            iconKey: "Icon.Download"
                            text: qsTrId("pdf.inspect.extractAttachments")
                            enabled: dialog.viewModel.hasAttachments
                                     && dialog.viewModel.extractAttachmentsCommand.enabled
                            onClicked: dialog.viewModel.extractAttachmentsCommand.execute()
                        }
                    }
                    Label {
                        objectName: "fontsTitle"
                        VStyle.classes: ["caption"]
                        text: qsTrId("pdf.inspect.fontsTitle")
                        topPadding: 6
                        visible: dialog.viewModel.hasFonts
                    }
                    Column {
                        objectName: "fonts"
                        width: parent.width
                        visible: dialog.viewModel.hasFonts
                        Repeater {
                            model: dialog.viewModel.fonts
                            delegate: RowLayout {
                                id: fontRow
                                required property var modelData
                                objectName: "fontRow"
                                width: parent.width
                                spacing: 12
                                Label {
                                    objectName: "fontName"
                                    text: fontRow.modelData.name
                                    elide: Text.ElideRight
                                    topPadding: 2
                                    bottomPadding: 2
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 0
                                }
                                Label {
                                    objectName: "fontPages"
                                    VStyle.classes: ["caption"]
                                    text: ReportConverters.pages(fontRow.modelData.pages)
                                }
                                VBox {
                                    objectName: "fontBadge"
                                    VStyle.classes: fontRow.modelData.embedded ? ["badge", "success"]
                                                                               : ["badge", "warning"]
                                    Label {
                                        objectName: "fontEmbedded"
                                        text: ReportConverters.embedded(fontRow.modelData.embedded)
                                        font.pixelSize: 11
                                    }
                                }
                            }
                        }
                    }
                    Label {
                        objectName: "attachmentsTitle"
                        VStyle.classes: ["caption"]
                        text: qsTrId("pdf.inspect.attachmentsTitle")
                        topPadding: 6
                        visible: dialog.viewModel.hasAttachments
                    }
                    Column {
                        objectName: "attachments"
                        width: parent.width
                        visible: dialog.viewModel.hasAttachments
                        Repeater {
                            model: dialog.viewModel.attachments
                            delegate: Label {
                                required property var modelData
                                objectName: "attachmentName"
                                text: modelData.name
                                topPadding: 2
                                bottomPadding: 2
                                width: parent.width
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }

        // Footer: the note on the left, Close on the right.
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
                    objectName: "footerNote"
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.inspect.footer")
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 420
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "closeButton"
                    VStyle.classes: ["accent"]
                    text: qsTrId("common.close")
                    Layout.preferredWidth: Math.max(100, implicitWidth)
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    onClicked: dialog.viewModel.closeCommand.execute()
                }
            }
        }
    }
}
