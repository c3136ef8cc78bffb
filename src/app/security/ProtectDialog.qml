// The protect dialog around its model (ProtectViewModel): the header and note, the password to open and the
// permissions password (each in two masked boxes), the printing choice, the five permissions, the problem
// notice and the footer with Cancel and Protect. No button is the default: Enter does not protect. Escape
// cancels. The boxes hand every character to the model as typed.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property ProtectViewModel viewModel

    title: qsTrId("pdf.protect.title")
    width: 620
    cancelCommand: viewModel.cancelCommand

    // A masked password box; the model's value is its text.
    component PasswordBox: HintedField {
        VStyle.classes: ["secret"]
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    }
    component Permission: CheckBox {
        rightPadding: 20
        bottomPadding: 4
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
                iconKey: "Icon.Lock"
                title: qsTrId("pdf.protect.title")
            }
            Label {
                VStyle.classes: ["secondary"]
                text: qsTrId("pdf.protect.note")
                width: body.innerWidth
                wrapMode: Text.Wrap
            }

            // The password to open.
            Label {
                text: qsTrId("pdf.protect.open")
                font.weight: 600
                topPadding: 4
            }
            Label {
                VStyle.classes: ["caption"]
                text: qsTrId("pdf.protect.open.note")
                width: body.innerWidth
                wrapMode: Text.Wrap
            }
            RowLayout {
                width: body.innerWidth
                spacing: 12
                PasswordBox {
                    objectName: "openPasswordBox"
                    text: dialog.viewModel.openPassword
                    placeholderText: qsTrId("pdf.protect.password")
                    Accessible.name: qsTrId("pdf.protect.open")
                    onTextEdited: dialog.viewModel.openPassword = text
                }
                PasswordBox {
                    objectName: "openConfirmBox"
                    text: dialog.viewModel.openConfirm
                    placeholderText: qsTrId("pdf.protect.confirm")
                    Accessible.name: qsTrId("pdf.protect.confirm")
                    onTextEdited: dialog.viewModel.openConfirm = text
                }
            }

            // The permissions password.
            Label {
                text: qsTrId("pdf.protect.owner")
                font.weight: 600
                topPadding: 8
            }
            Label {
                VStyle.classes: ["caption"]
                text: qsTrId("pdf.protect.owner.note")
                width: body.innerWidth
                wrapMode: Text.Wrap
            }
            RowLayout {
                width: body.innerWidth
                spacing: 12
                PasswordBox {
                    objectName: "permissionsPasswordBox"
                    text: dialog.viewModel.permissionsPassword
                    placeholderText: qsTrId("pdf.protect.password")
                    Accessible.name: qsTrId("pdf.protect.owner")
                    onTextEdited: dialog.viewModel.permissionsPassword = text
                }
                PasswordBox {
                    objectName: "permissionsConfirmBox"
                    text: dialog.viewModel.permissionsConfirm
                    placeholderText: qsTrId("pdf.protect.confirm")
                    Accessible.name: qsTrId("pdf.protect.confirm")
                    onTextEdited: dialog.viewModel.permissionsConfirm = text
                }
            }

            // Printing and the other permissions.
            Row {
                spacing: 12
                Label {
                    text: qsTrId("pdf.protect.print")
                    anchors.verticalCenter: parent.verticalCenter
                }
                ComboBox {
                    objectName: "printBox"
                    width: 230
                    model: [qsTrId("pdf.protect.print.full"), qsTrId("pdf.protect.print.low"),
                            qsTrId("pdf.protect.print.none")]
                    currentIndex: dialog.viewModel.printIndex
                    Accessible.name: qsTrId("pdf.protect.print")
                    onActivated: (index) => dialog.viewModel.printIndex = index
                }
            }
            Flow {
                width: body.innerWidth
                Permission {
                    objectName: "allowCopyBox"
                    text: qsTrId("pdf.protect.allow.copy")
                    checked: dialog.viewModel.allowCopy
                    onToggled: dialog.viewModel.allowCopy = checked
                }
                Permission {
                    objectName: "allowEditBox"
                    text: qsTrId("pdf.protect.allow.edit")
                    checked: dialog.viewModel.allowEdit
                    onToggled: dialog.viewModel.allowEdit = checked
                }
                Permission {
                    objectName: "allowCommentsBox"
                    text: qsTrId("pdf.protect.allow.comments")
                    checked: dialog.viewModel.allowComments
                    onToggled: dialog.viewModel.allowComments = checked
                }
                Permission {
                    objectName: "allowFormsBox"
                    text: qsTrId("pdf.protect.allow.forms")
                    checked: dialog.viewModel.allowForms
                    onToggled: dialog.viewModel.allowForms = checked
                }
                Permission {
                    objectName: "allowAssembleBox"
                    text: qsTrId("pdf.protect.allow.assemble")
                    checked: dialog.viewModel.allowAssemble
                    onToggled: dialog.viewModel.allowAssemble = checked
                }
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
        }

        DialogFooter {
            objectName: "footer"
            width: parent.width
            note: qsTrId("pdf.protect.footer")
            noteWidth: 300

            Button {
                objectName: "cancelButton"
                VStyle.classes: ["secondary"]
                width: Math.max(90, implicitWidth)
                text: qsTrId("common.cancel")
                onClicked: dialog.viewModel.cancelCommand.execute()
            }
            IconButton {
                objectName: "protectButton"
                VStyle.classes: ["accent"]
                width: Math.max(120, implicitWidth)
                iconKey: "Icon.Lock"
                text: qsTrId("pdf.protect.go")
                enabled: dialog.viewModel.protectCommand.enabled
                onClicked: dialog.viewModel.protectCommand.execute()
            }
        }
    }
}
