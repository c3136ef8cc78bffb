// The export-images dialog around its model (ExportImagesViewModel): the header and note, the format,
// resolution, quality (JPEG and WebP only) and pages with the range box and its problem line, and the footer
// with Cancel and Export. No button is the default: Enter does not export. Escape cancels.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property ExportImagesViewModel viewModel

    title: qsTrId("pdf.images.title")
    width: 560
    cancelCommand: viewModel.cancelCommand

    Column {
        Column {
            id: body
            objectName: "body"
            width: parent.width
            leftPadding: 26
            topPadding: 22
            rightPadding: 26
            bottomPadding: 12
            spacing: 12
            readonly property real innerWidth: width - leftPadding - rightPadding

            DialogHeader {
                iconKey: "Icon.Image"
                title: qsTrId("pdf.images.title")
            }

            Label {
                VStyle.classes: ["secondary"]
                text: qsTrId("pdf.images.note")
                width: body.innerWidth
                wrapMode: Text.Wrap
            }

            GridLayout {
                width: body.innerWidth
                columns: 2
                columnSpacing: 14
                rowSpacing: 10

                Label {
                    text: qsTrId("pdf.images.format")
                    Layout.alignment: Qt.AlignVCenter
                }
                ComboBox {
                    objectName: "formatBox"
                    Layout.fillWidth: true
                    model: [qsTrId("pdf.images.format.png"), qsTrId("pdf.images.format.jpeg"),
                            qsTrId("pdf.images.format.webp"), qsTrId("pdf.images.format.tiff")]
                    currentIndex: dialog.viewModel.formatIndex
                    Accessible.name: qsTrId("pdf.images.format")
                    onActivated: (index) => dialog.viewModel.formatIndex = index
                }

                Label {
                    text: qsTrId("pdf.images.resolution")
                    Layout.alignment: Qt.AlignVCenter
                }
                ComboBox {
                    objectName: "resolutionBox"
                    Layout.fillWidth: true
                    model: [qsTrId("pdf.images.dpi.72"), qsTrId("pdf.images.dpi.150"), qsTrId("pdf.images.dpi.300"),
                            qsTrId("pdf.images.dpi.600")]
                    currentIndex: dialog.viewModel.resolutionIndex
                    Accessible.name: qsTrId("pdf.images.resolution")
                    onActivated: (index) => dialog.viewModel.resolutionIndex = index
                }

                Label {
                    objectName: "qualityLabel"
                    text: qsTrId("pdf.images.quality")
                    visible: dialog.viewModel.hasQuality
                    Layout.alignment: Qt.AlignVCenter
                }
                NumberBox {
                    objectName: "qualityBox"
                    visible: dialog.viewModel.hasQuality
                    Layout.preferredWidth: 140
                    Layout.alignment: Qt.AlignLeft
                    from: 1
                    to: 100
                    stepSize: 5
                    decimals: 0
                    allowsEmpty: true
                    allowsFractions: true
                    value: dialog.viewModel.quality
                    Accessible.name: qsTrId("pdf.images.quality")
                    onValueModified: dialog.viewModel.quality = value
                }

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

        DialogFooter {
            objectName: "footer"
            width: parent.width
            note: qsTrId("pdf.images.footer")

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
                iconKey: "Icon.Image"
                text: qsTrId("pdf.images.go")
                enabled: dialog.viewModel.exportCommand.enabled
                onClicked: dialog.viewModel.exportCommand.execute()
            }
        }
    }
}
