// The text recognition dialog around its model (OcrViewModel): the header and note, the set-up steps while
// Tesseract is missing, the languages, pages, resolution and engine line once it is found, the progress of a
// run, the error and problem lines, and the footer with Cancel and Recognize. Every state and text belongs to
// the model; the C++ side (OcrDialog) couples the window's closing to it and opens the installation page.
//
// Vertical stacks are Columns, not ColumnLayouts: Qt 6.4 leaves a layout nested in another layout stale for
// good when its content changes size while the window is being built (wrapping texts do), so the window would
// keep the height of its first state.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property OcrViewModel viewModel
    // The Tesseract project's installation page: what the download button opens and its tooltip.
    required property string downloadAddress

    // A button whose content is a small icon beside its text.
    component IconButton: Button {
        id: iconButton
        property string iconKey
        // The style keeps a disabled accent button in full colour; faded, it no longer looks clickable.
        opacity: accent && !enabled ? 0.45 : (VStyle.values.opacity ?? 1)
        contentItem: Item {
            implicitWidth: iconRow.implicitWidth
            implicitHeight: iconRow.implicitHeight
            Row {
                id: iconRow
                anchors.centerIn: parent
                spacing: 6
                VIcon {
                    icon: iconButton.iconKey
                    width: 13
                    height: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: iconButton.text
                    font: iconButton.font
                    anchors.verticalCenter: parent.verticalCenter
                    color: iconButton.accent ? (Theme.tokens["Vantle.OnAccentBrush"] ?? "white")
                                             : (iconButton.VStyle.values.foreground ?? iconButton.palette.buttonText)
                }
            }
        }
    }

    // A text box with a placeholder of its own (the style's text box draws none).
    component HintedField: TextField {
        id: field
        Label {
            VStyle.classes: ["tertiary"]
            x: field.leftPadding
            anchors.verticalCenter: parent.verticalCenter
            text: field.placeholderText
            visible: field.text === ""
        }
    }

    // A text that wraps across the width of the column it is in.
    component Paragraph: Label {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.Wrap
    }

    // The digit of an install step in its round badge.
    component StepNumber: VBox {
        property string digit
        VStyle.classes: ["stepnumber"]
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 22
        Layout.preferredHeight: 22
        Label {
            text: parent.digit
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    title: qsTrId("pdf.ocr.title")
    width: 600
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

            // 1. Header.
            Row {
                spacing: 12
                VBox {
                    objectName: "iconTile"
                    width: 40
                    height: 40
                    background: Theme.tokens["Vantle.AccentSubtleBrush"] ?? "transparent"
                    cornerRadius: 10
                    // The icon keeps its own size in the middle of the badge.
                    fillContent: false
                    VIcon {
                        objectName: "headerIcon"
                        icon: "Icon.TextRecognition"
                        width: 20
                        height: 20
                        anchors.centerIn: parent
                    }
                }
                Label {
                    VStyle.classes: ["title"]
                    text: qsTrId("pdf.ocr.title")
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            // 2. Note.
            Label {
                VStyle.classes: ["secondary"]
                text: qsTrId("pdf.ocr.note")
                width: body.innerWidth
                wrapMode: Text.Wrap
            }

            // 3. The set-up steps while Tesseract is missing.
            VBox {
                id: callout
                objectName: "missingCallout"
                VStyle.classes: ["callout", "warning"]
                visible: dialog.viewModel.isMissing
                width: body.innerWidth
                fillContent: true

                Column {
                    spacing: 10
                    Paragraph {
                        text: qsTrId("pdf.ocr.missing.title")
                        font.weight: Font.DemiBold
                    }
                    Paragraph {
                        text: qsTrId("pdf.ocr.missing")
                    }
                    GridLayout {
                        objectName: "installSteps"
                        width: parent.width
                        columns: 2
                        columnSpacing: 10
                        rowSpacing: 10

                        StepNumber { digit: "1" }
                        Column {
                            spacing: 6
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Paragraph {
                                text: qsTrId("pdf.ocr.install.step1")
                            }
                            IconButton {
                                objectName: "DownloadButton"
                                VStyle.classes: ["secondary"]
                                iconKey: "Icon.External"
                                text: qsTrId("pdf.ocr.install.download")
                                Accessible.name: text
                                ToolTip.text: dialog.downloadAddress
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                            }
                        }

                        StepNumber { digit: "2" }
                        Label {
                            text: qsTrId("pdf.ocr.install.step2")
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                        }

                        StepNumber { digit: "3" }
                        Column {
                            spacing: 6
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Paragraph {
                                text: qsTrId("pdf.ocr.install.step3")
                            }
                            Row {
                                spacing: 8
                                IconButton {
                                    objectName: "checkAgainButton"
                                    VStyle.classes: ["accent"]
                                    iconKey: "Icon.Refresh"
                                    text: qsTrId("pdf.ocr.checkAgain")
                                    Accessible.name: text
                                    enabled: dialog.viewModel.checkAgainCommand.enabled
                                    onClicked: dialog.viewModel.checkAgainCommand.execute()
                                }
                                IconButton {
                                    objectName: "chooseFolderButton"
                                    VStyle.classes: ["secondary"]
                                    iconKey: "Icon.FolderOpen"
                                    text: qsTrId("pdf.ocr.chooseFolder")
                                    Accessible.name: text
                                    enabled: dialog.viewModel.chooseTesseractCommand.enabled
                                    onClicked: dialog.viewModel.chooseTesseractCommand.execute()
                                }
                            }
                        }
                    }
                }
            }

            // 4. The options once Tesseract is found.
            GridLayout {
                objectName: "options"
                visible: dialog.viewModel.showOptions
                width: body.innerWidth
                columns: 2
                columnSpacing: 14
                rowSpacing: 10

                Label {
                    text: qsTrId("pdf.ocr.languages")
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 6
                }
                Column {
                    id: languageColumn
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0

                    HintedField {
                        objectName: "languageFilter"
                        visible: dialog.viewModel.hasManyLanguages
                        width: parent.width
                        text: dialog.viewModel.languageFilter
                        placeholderText: qsTrId("pdf.ocr.findLanguage")
                        Accessible.name: qsTrId("pdf.ocr.findLanguage")
                        onTextEdited: dialog.viewModel.languageFilter = text
                    }
                    VBox {
                        objectName: "languageList"
                        width: parent.width
                        height: Math.min(168, languageFlow.implicitHeight + 10)
                        borderThickness: 1
                        borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
                        cornerRadius: 6

                        ScrollView {
                            id: languageScroller
                            objectName: "languageScroller"
                            anchors.fill: parent
                            anchors.margins: 1
                            clip: true
                            contentWidth: availableWidth
                            contentHeight: languageFlow.implicitHeight + 8
                            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                            Flow {
                                id: languageFlow
                                objectName: "languageFlow"
                                x: 8
                                y: 4
                                width: languageScroller.availableWidth - 16

                                Repeater {
                                    model: dialog.viewModel.visibleLanguages
                                    delegate: Item {
                                        id: languageItem
                                        required property QtObject item
                                        width: languageBox.width + 8
                                        height: languageBox.height
                                        CheckBox {
                                            id: languageBox
                                            objectName: "languageBox"
                                            width: Math.max(150, implicitWidth)
                                            text: languageItem.item.name
                                            checked: languageItem.item.isSelected
                                            ToolTip.text: languageItem.item.code
                                            ToolTip.visible: hovered
                                            ToolTip.delay: 600
                                            onToggled: {
                                                languageItem.item.isSelected = checked;
                                                checked = Qt.binding(() => languageItem.item.isSelected);
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    IconButton {
                        objectName: "addLanguageButton"
                        VStyle.classes: ["secondary"]
                        iconKey: "Icon.Plus"
                        text: qsTrId("pdf.ocr.addLanguage")
                        Accessible.name: text
                        enabled: dialog.viewModel.isFound && dialog.viewModel.addLanguageCommand.enabled
                        ToolTip.text: qsTrId("pdf.ocr.addLanguage.tip")
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        onClicked: dialog.viewModel.addLanguageCommand.execute()
                    }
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
                    CheckBox {
                        objectName: "includeTextBox"
                        text: qsTrId("pdf.ocr.includeText")
                        checked: dialog.viewModel.includePagesWithText
                        ToolTip.text: qsTrId("pdf.ocr.includeText.tip")
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        onToggled: {
                            dialog.viewModel.includePagesWithText = checked;
                            checked = Qt.binding(() => dialog.viewModel.includePagesWithText);
                        }
                    }
                }

                Label {
                    text: qsTrId("pdf.ocr.quality")
                    Layout.alignment: Qt.AlignVCenter
                }
                ComboBox {
                    objectName: "qualityBox"
                    model: [qsTrId("pdf.ocr.dpi.200"), qsTrId("pdf.ocr.dpi.300"), qsTrId("pdf.ocr.dpi.400")]
                    currentIndex: dialog.viewModel.resolutionIndex
                    Accessible.name: qsTrId("pdf.ocr.quality")
                    Layout.fillWidth: true
                    onActivated: (index) => dialog.viewModel.resolutionIndex = index
                }

                Item {
                    Layout.preferredWidth: 0
                    Layout.preferredHeight: 0
                }
                Label {
                    objectName: "engineLine"
                    VStyle.classes: ["caption"]
                    text: dialog.viewModel.engineText
                    visible: dialog.viewModel.isFound
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                }
            }

            // 5. The run in flight.
            Column {
                objectName: "runningPanel"
                visible: dialog.viewModel.isRunning
                width: body.innerWidth
                topPadding: 8
                bottomPadding: 8
                spacing: 8
                Paragraph {
                    objectName: "progressText"
                    text: dialog.viewModel.progressText
                    font.weight: Font.DemiBold
                }
                ProgressBar {
                    objectName: "progressBar"
                    width: parent.width
                    from: 0
                    to: 1
                    value: dialog.viewModel.progress
                    implicitHeight: 6
                }
                Paragraph {
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.ocr.running")
                }
            }

            // 6. Error line.
            Label {
                objectName: "errorLine"
                text: dialog.viewModel.error
                color: Theme.tokens["Vantle.ErrorBrush"] ?? "red"
                visible: dialog.viewModel.hasError
                width: body.innerWidth
                wrapMode: Text.Wrap
            }

            // 7. Problem line.
            Label {
                objectName: "problemLine"
                VStyle.classes: ["caption"]
                text: dialog.viewModel.problem
                visible: dialog.viewModel.showProblem
                width: body.innerWidth
                wrapMode: Text.Wrap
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
                    text: qsTrId("pdf.ocr.footer")
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 280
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
                        enabled: dialog.viewModel.cancelCommand.enabled
                        onClicked: dialog.viewModel.cancelCommand.execute()
                    }
                    IconButton {
                        objectName: "recognizeButton"
                        VStyle.classes: ["accent"]
                        width: Math.max(140, implicitWidth)
                        iconKey: "Icon.TextRecognition"
                        text: qsTrId("pdf.ocr.go")
                        Accessible.name: text
                        enabled: dialog.viewModel.recognizeCommand.enabled
                        onClicked: dialog.viewModel.recognizeCommand.execute()
                    }
                }
            }
        }
    }
}
