// The compress dialog around its model (CompressViewModel): the header with the document's size, the four
// levels with their notes, the target size, the metadata option, the result line, the before/after crops of
// the largest picture (or the note that there is none), the problem notice, the progress bar of a running
// trial and the footer with Cancel, Try and Save. No button is the default. Escape cancels, also while a
// trial runs; the trial's file stays the model's.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property CompressViewModel viewModel

    title: qsTrId("pdf.compress.title")
    width: 640
    cancelCommand: viewModel.cancelCommand

    // One picture of the before/after pair, on white in its frame.
    component PreviewPane: Column {
        id: pane
        property string caption
        property color frameColor
        property alias image: picture.image
        spacing: 4
        Label {
            VStyle.classes: ["caption"]
            text: pane.caption
        }
        VBox {
            width: pane.width
            height: 196 + 2
            background: "#FFFFFFFF"
            borderBrush: pane.frameColor
            borderThickness: 1
            cornerRadius: 6
            clipToBounds: true
            padding: 1
            fillContent: true
            PageBitmap {
                id: picture
                fillMode: PageBitmap.PreserveAspectFit
                Accessible.role: Accessible.Graphic
                Accessible.name: pane.caption
            }
        }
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
            spacing: 12
            readonly property real innerWidth: width - leftPadding - rightPadding

            DialogHeader {
                iconKey: "Icon.Minify"
                title: qsTrId("pdf.compress.title")
                caption: dialog.viewModel.originalText
            }

            // The levels: one chosen at a time.
            Column {
                id: levels
                objectName: "levelList"
                width: body.innerWidth
                Accessible.role: Accessible.List
                Accessible.name: qsTrId("pdf.compress.title")
                activeFocusOnTab: true
                Keys.onUpPressed: dialog.viewModel.levelIndex = Math.max(0, dialog.viewModel.levelIndex - 1)
                Keys.onDownPressed: dialog.viewModel.levelIndex = Math.min(3, dialog.viewModel.levelIndex + 1)

                Repeater {
                    model: 4
                    delegate: ItemDelegate {
                        id: level
                        required property int index
                        objectName: "level" + index
                        width: levels.width
                        highlighted: index === dialog.viewModel.levelIndex
                        focusPolicy: Qt.NoFocus
                        Accessible.role: Accessible.ListItem
                        Accessible.name: qsTrId("pdf.compress.level." + index)
                        onClicked: dialog.viewModel.levelIndex = index
                        contentItem: Column {
                            topPadding: 4
                            bottomPadding: 4
                            leftPadding: 2
                            rightPadding: 2
                            Label {
                                text: qsTrId("pdf.compress.level." + level.index)
                                font.weight: 600
                            }
                            Label {
                                VStyle.classes: ["caption"]
                                text: qsTrId("pdf.compress.level." + level.index + ".note")
                                width: level.availableWidth - 4
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            Row {
                spacing: 10
                Label {
                    text: qsTrId("pdf.compress.target")
                    anchors.verticalCenter: parent.verticalCenter
                }
                NumberBox {
                    id: targetBox
                    objectName: "targetBox"
                    width: 140
                    from: 0
                    to: 100000
                    stepSize: 1
                    decimals: 1
                    trimsZeros: true
                    allowsEmpty: true
                    allowsFractions: true
                    value: dialog.viewModel.targetMegabytes
                    Accessible.name: qsTrId("pdf.compress.target")
                    onValueModified: dialog.viewModel.targetMegabytes = value
                    Label {
                        objectName: "targetPlaceholder"
                        VStyle.classes: ["tertiary"]
                        x: targetBox.leftPadding
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTrId("pdf.compress.target.none")
                        visible: targetBox.contentItem.text === ""
                    }
                }
                Label {
                    text: "MB"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            CheckBox {
                objectName: "metadataBox"
                text: qsTrId("pdf.compress.metadata")
                checked: dialog.viewModel.removeMetadata
                onToggled: dialog.viewModel.removeMetadata = checked
            }

            VBox {
                objectName: "resultBox"
                VStyle.classes: ["callout"]
                width: body.innerWidth
                padding: ({ left: 12, top: 10, right: 12, bottom: 10 })
                fillContent: true
                visible: dialog.viewModel.hasResult
                Label {
                    objectName: "resultText"
                    text: dialog.viewModel.resultText
                    font.weight: 600
                    wrapMode: Text.Wrap
                }
            }

            Column {
                objectName: "preview"
                width: body.innerWidth
                spacing: 6
                visible: dialog.viewModel.hasPreview
                Row {
                    spacing: 12
                    PreviewPane {
                        objectName: "previewBefore"
                        width: (body.innerWidth - 12) / 2
                        caption: qsTrId("pdf.compress.preview.before")
                        frameColor: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
                        image: dialog.viewModel.previewBefore
                    }
                    PreviewPane {
                        objectName: "previewAfter"
                        width: (body.innerWidth - 12) / 2
                        caption: qsTrId("pdf.compress.preview.after")
                        frameColor: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
                        image: dialog.viewModel.previewAfter
                    }
                }
                Label {
                    objectName: "previewCaption"
                    VStyle.classes: ["caption"]
                    text: dialog.viewModel.previewCaption
                    width: parent.width
                    wrapMode: Text.Wrap
                }
            }

            Label {
                objectName: "noPictures"
                VStyle.classes: ["caption"]
                text: qsTrId("pdf.compress.preview.none")
                width: body.innerWidth
                wrapMode: Text.Wrap
                visible: dialog.viewModel.noPictures
            }

            VBox {
                objectName: "problemBox"
                VStyle.classes: ["callout", "warning"]
                width: body.innerWidth
                padding: ({ left: 10, top: 8, right: 10, bottom: 8 })
                fillContent: true
                visible: dialog.viewModel.hasProblem
                Label {
                    objectName: "problemText"
                    text: dialog.viewModel.problem
                    wrapMode: Text.Wrap
                }
            }

            ProgressBar {
                objectName: "progressBar"
                VStyle.classes: ["slim"]
                width: body.innerWidth
                indeterminate: true
                visible: dialog.viewModel.isWorking
            }
        }

        DialogFooter {
            objectName: "footer"
            width: parent.width
            note: qsTrId("pdf.compress.footer")

            Button {
                objectName: "cancelButton"
                VStyle.classes: ["secondary"]
                width: Math.max(90, implicitWidth)
                text: qsTrId("common.cancel")
                onClicked: dialog.viewModel.cancelCommand.execute()
            }
            Button {
                objectName: "tryButton"
                VStyle.classes: ["secondary"]
                width: Math.max(110, implicitWidth)
                text: qsTrId("pdf.compress.try")
                enabled: dialog.viewModel.tryCommand.enabled
                onClicked: dialog.viewModel.tryCommand.execute()
            }
            IconButton {
                objectName: "saveButton"
                VStyle.classes: ["accent"]
                width: Math.max(110, implicitWidth)
                iconKey: "Icon.Save"
                text: qsTrId("pdf.compress.save")
                enabled: dialog.viewModel.saveCommand.enabled
                onClicked: dialog.viewModel.saveCommand.execute()
            }
        }
    }
}
