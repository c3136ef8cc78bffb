// The field properties dialog around its model (FieldPropertiesViewModel): the header with the field's kind,
// the name with its problem line, the tooltip, then what the kind has (choices, value when on, text size) and
// the flags, and the footer with Cancel and OK. OK is the default button; Escape cancels. Every text with a
// value comes from the model; the window shows and edits, the model decides.
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property FieldPropertiesViewModel viewModel

    // A check box with a margin of 20 at its end and 4 below it.
    component Flag: Item {
        id: flag
        property alias text: box.text
        property alias checked: box.checked
        property alias boxName: box.objectName
        signal toggled(bool on)
        width: box.implicitWidth + 20
        height: box.implicitHeight + 4
        CheckBox {
            id: box
            anchors.left: parent.left
            onToggled: flag.toggled(checked)
        }
    }

    // A caption text that wraps across the body.
    component Note: Label {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.Wrap
    }

    title: qsTrId("pdf.field.title")
    width: 520
    cancelCommand: viewModel.cancelCommand
    confirmCommand: viewModel.okCommand

    Column {
        Column {
            id: body
            objectName: "body"
            width: parent.width
            leftPadding: 24
            topPadding: 20
            rightPadding: 24
            bottomPadding: 10
            spacing: 12
            readonly property real innerWidth: width - leftPadding - rightPadding

            // 1. Header.
            Row {
                spacing: 12
                VBox {
                    objectName: "badge"
                    width: 38
                    height: 38
                    background: Theme.tokens["Vantle.AccentSubtleBrush"] ?? "transparent"
                    cornerRadius: 10
                    // The icon keeps its own size in the middle of the badge.
                    fillContent: false
                    VIcon {
                        icon: "Icon.TextBox"
                        width: 18
                        height: 18
                        anchors.centerIn: parent
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        VStyle.classes: ["subtitle"]
                        text: qsTrId("pdf.field.title")
                    }
                    Label {
                        objectName: "typeName"
                        VStyle.classes: ["caption"]
                        text: dialog.viewModel.typeName
                    }
                }
            }

            // 2. Name.
            Column {
                width: body.innerWidth
                spacing: 4
                Label {
                    text: qsTrId("pdf.field.name")
                }
                TextField {
                    objectName: "nameBox"
                    width: parent.width
                    text: dialog.viewModel.name
                    Accessible.name: qsTrId("pdf.field.name")
                    onTextEdited: dialog.viewModel.name = text
                }
                Note {
                    objectName: "radioNote"
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.field.name.radio")
                    visible: dialog.viewModel.isRadio
                }
                Note {
                    objectName: "nameProblem"
                    text: dialog.viewModel.nameProblem
                    color: Theme.tokens["Vantle.ErrorBrush"] ?? "red"
                    visible: dialog.viewModel.hasNameProblem
                }
            }

            // 3. Tooltip.
            Column {
                width: body.innerWidth
                spacing: 4
                Label {
                    text: qsTrId("pdf.field.tooltip")
                }
                HintedField {
                    objectName: "tooltipBox"
                    width: parent.width
                    text: dialog.viewModel.tooltip
                    placeholderText: qsTrId("pdf.field.tooltip.placeholder")
                    Accessible.name: qsTrId("pdf.field.tooltip")
                    onTextEdited: dialog.viewModel.tooltip = text
                }
            }

            // 4. Choices.
            Column {
                objectName: "choices"
                width: body.innerWidth
                spacing: 4
                visible: dialog.viewModel.isChoice
                Label {
                    text: qsTrId("pdf.field.options")
                }
                ScrollView {
                    width: parent.width
                    height: 110
                    TextArea {
                        objectName: "optionsBox"
                        text: dialog.viewModel.optionsText
                        wrapMode: TextEdit.NoWrap
                        Accessible.name: qsTrId("pdf.field.options")
                        onTextChanged: if (text !== dialog.viewModel.optionsText) dialog.viewModel.optionsText = text
                    }
                }
            }

            // 5. Value when on.
            Column {
                objectName: "valueWhenOn"
                width: body.innerWidth
                spacing: 4
                visible: dialog.viewModel.isToggle
                Label {
                    text: qsTrId("pdf.field.export")
                }
                TextField {
                    objectName: "exportBox"
                    width: parent.width
                    text: dialog.viewModel.exportValue
                    Accessible.name: qsTrId("pdf.field.export")
                    onTextEdited: dialog.viewModel.exportValue = text
                }
                Note {
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.field.export.note")
                }
            }

            // 6. Text size.
            Row {
                objectName: "textSize"
                spacing: 10
                visible: dialog.viewModel.isText
                Label {
                    text: qsTrId("pdf.field.fontSize")
                    anchors.verticalCenter: parent.verticalCenter
                }
                NumberBox {
                    objectName: "fontSizeBox"
                    width: 120
                    from: 0
                    to: 72
                    stepSize: 1
                    decimals: 0
                    allowsEmpty: true
                    allowsFractions: true
                    value: dialog.viewModel.fontSize
                    Accessible.name: qsTrId("pdf.field.fontSize")
                    onValueModified: dialog.viewModel.fontSize = value
                }
                Label {
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.field.fontSize.auto")
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            // 7. Flags, each with room to its end and below it.
            Flow {
                width: body.innerWidth
                Flag {
                    boxName: "requiredBox"
                    text: qsTrId("pdf.field.required")
                    checked: dialog.viewModel.required
                    onToggled: (on) => dialog.viewModel.required = on
                }
                Flag {
                    boxName: "readOnlyBox"
                    text: qsTrId("pdf.field.readOnly")
                    checked: dialog.viewModel.readOnly
                    onToggled: (on) => dialog.viewModel.readOnly = on
                }
                Flag {
                    boxName: "multilineBox"
                    text: qsTrId("pdf.field.multiline")
                    visible: dialog.viewModel.isText
                    checked: dialog.viewModel.multiline
                    onToggled: (on) => dialog.viewModel.multiline = on
                }
            }
        }

        // Footer.
        VBox {
            objectName: "footer"
            width: parent.width
            borderThickness: [0, 1, 0, 0]
            borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
            padding: ({ left: 24, top: 12, right: 24, bottom: 12 })
            fillContent: true

            Item {
                implicitHeight: buttons.implicitHeight
                Row {
                    id: buttons
                    anchors.right: parent.right
                    spacing: 8
                    Button {
                        objectName: "cancelButton"
                        VStyle.classes: ["secondary"]
                        width: Math.max(90, implicitWidth)
                        text: qsTrId("common.cancel")
                        onClicked: dialog.viewModel.cancelCommand.execute()
                    }
                    Button {
                        objectName: "okButton"
                        VStyle.classes: ["accent"]
                        width: Math.max(90, implicitWidth)
                        text: qsTrId("pdf.field.ok")
                        enabled: dialog.viewModel.okCommand.enabled
                        // The style keeps a disabled accent button in full colour; faded, it no longer looks clickable.
                        opacity: enabled ? 1 : 0.45
                        onClicked: dialog.viewModel.okCommand.execute()
                    }
                }
            }
        }
    }
}
