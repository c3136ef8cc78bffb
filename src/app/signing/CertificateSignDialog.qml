// The certificate signing dialog around its model (CertificateSignViewModel): the listed certificates (or the
// note that the personal store has none), the file password and the button that opens a PKCS #12 file, the
// notice of a failed opening, the reason with its suggestions, the location and the options, and the footer
// with Cancel and Sign. Escape cancels. The password box shows only bullets.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property CertificateSignViewModel viewModel

    // A text that wraps across the column it is in.
    component Paragraph: Label {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.Wrap
    }

    title: qsTrId("pdf.cert.title")
    resizable: true
    width: 760
    height: 680
    minimumWidth: 640
    minimumHeight: 520
    cancelCommand: viewModel.cancelCommand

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
                bottomPadding: 8
                spacing: 12
                readonly property real innerWidth: width - leftPadding - rightPadding

                // 1. The header.
                Row {
                    width: body.innerWidth
                    spacing: 12
                    VBox {
                        width: 40
                        height: 40
                        background: Theme.tokens["Vantle.AccentSubtleBrush"] ?? "transparent"
                        cornerRadius: 10
                        fillContent: false
                        anchors.verticalCenter: parent.verticalCenter
                        VIcon {
                            icon: "Icon.Certificate"
                            width: 20
                            height: 20
                            anchors.centerIn: parent
                            color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
                        }
                    }
                    Column {
                        width: parent.width - 52
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            VStyle.classes: ["title"]
                            text: qsTrId("pdf.cert.title")
                        }
                        Paragraph {
                            VStyle.classes: ["secondary"]
                            text: qsTrId("pdf.cert.note")
                        }
                    }
                }

                // 2. The certificates.
                Label {
                    topPadding: 6
                    text: qsTrId("pdf.cert.choose")
                    font.weight: Font.DemiBold
                }
                VBox {
                    objectName: "certificateCard"
                    VStyle.classes: ["card"]
                    width: body.innerWidth
                    padding: 4
                    fillContent: true
                    visible: !dialog.viewModel.hasNoCertificates
                    Control {
                        VStyle.kind: "list box"
                        VStyle.classes: ["plain"]
                        implicitHeight: Math.min(170, list.contentHeight)
                        Accessible.role: Accessible.List
                        Accessible.name: qsTrId("pdf.cert.choose")
                        contentItem: ListView {
                            id: list
                            objectName: "certificateList"
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: dialog.viewModel.certificates
                            delegate: ItemDelegate {
                                id: entry
                                required property QtObject item
                                objectName: "certificateRow"
                                width: list.width
                                highlighted: dialog.viewModel.selected === item
                                Accessible.name: item.name
                                onClicked: dialog.viewModel.selected = item
                                contentItem: Row {
                                    spacing: 10
                                    leftPadding: 4
                                    rightPadding: 4
                                    topPadding: 2
                                    bottomPadding: 2
                                    VIcon {
                                        icon: "Icon.Certificate"
                                        width: 16
                                        height: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Column {
                                        Label {
                                            text: entry.item.name
                                            font.weight: Font.DemiBold
                                        }
                                        Label {
                                            VStyle.classes: ["caption"]
                                            text: entry.item.details
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                VBox {
                    objectName: "noneBox"
                    VStyle.classes: ["callout"]
                    width: body.innerWidth
                    padding: ({ left: 12, top: 10, right: 12, bottom: 10 })
                    fillContent: true
                    visible: dialog.viewModel.hasNoCertificates
                    Label {
                        text: qsTrId("pdf.cert.none")
                        wrapMode: Text.Wrap
                    }
                }

                // 3. A certificate file.
                Row {
                    spacing: 8
                    HintedField {
                        objectName: "passwordBox"
                        width: 220
                        echoMode: TextInput.Password
                        passwordCharacter: "\u2022"
                        text: dialog.viewModel.filePassword
                        placeholderText: qsTrId("pdf.cert.file.password")
                        Accessible.name: qsTrId("pdf.cert.file.password")
                        onTextEdited: dialog.viewModel.filePassword = text
                    }
                    IconButton {
                        objectName: "openFileButton"
                        VStyle.classes: ["secondary"]
                        iconKey: "Icon.FolderOpen"
                        text: qsTrId("pdf.cert.file")
                        enabled: dialog.viewModel.openFileCommand.enabled
                        onClicked: dialog.viewModel.openFileCommand.execute()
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

                // 4. Reason and location.
                GridLayout {
                    width: body.innerWidth
                    columns: 2
                    columnSpacing: 14
                    rowSpacing: 10
                    Label {
                        Layout.topMargin: 6
                        Layout.alignment: Qt.AlignVCenter
                        text: qsTrId("pdf.cert.reason")
                    }
                    HintedField {
                        id: reasonBox
                        objectName: "reasonBox"
                        Layout.topMargin: 6
                        Layout.fillWidth: true
                        text: dialog.viewModel.reason
                        Accessible.name: qsTrId("pdf.cert.reason")
                        // The suggestions that hold the typed text, ignoring case; all of them while it is empty.
                        readonly property var suggestions: dialog.viewModel.reasons.filter(
                            reason => reason.toLowerCase().indexOf(text.toLowerCase()) >= 0)
                        onTextEdited: {
                            dialog.viewModel.reason = text;
                            if (suggestions.length > 0)
                                suggestionPopup.open();
                            else
                                suggestionPopup.close();
                        }
                        onActiveFocusChanged: if (activeFocus && suggestions.length > 0) suggestionPopup.open()
                        Popup {
                            id: suggestionPopup
                            objectName: "reasonSuggestions"
                            y: reasonBox.height
                            width: reasonBox.width
                            padding: 2
                            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                            contentItem: ListView {
                                implicitHeight: contentHeight
                                model: reasonBox.suggestions
                                delegate: ItemDelegate {
                                    required property string modelData
                                    width: ListView.view.width
                                    text: modelData
                                    onClicked: {
                                        dialog.viewModel.reason = modelData;
                                        suggestionPopup.close();
                                    }
                                }
                            }
                        }
                    }
                    Label {
                        Layout.alignment: Qt.AlignVCenter
                        text: qsTrId("pdf.cert.location")
                    }
                    HintedField {
                        objectName: "locationBox"
                        Layout.fillWidth: true
                        text: dialog.viewModel.location
                        placeholderText: qsTrId("pdf.cert.location.placeholder")
                        Accessible.name: qsTrId("pdf.cert.location")
                        onTextEdited: dialog.viewModel.location = text
                    }
                }

                // 5. The options.
                CheckBox {
                    objectName: "visibleBox"
                    text: qsTrId("pdf.cert.visible")
                    checked: dialog.viewModel.visible
                    onToggled: dialog.viewModel.visible = checked
                }
                Column {
                    width: body.innerWidth
                    spacing: 6
                    CheckBox {
                        objectName: "timestampBox"
                        text: qsTrId("pdf.cert.timestamp")
                        checked: dialog.viewModel.addTimestamp
                        onToggled: dialog.viewModel.addTimestamp = checked
                    }
                    Label {
                        VStyle.classes: ["caption"]
                        x: 28
                        width: parent.width - 28
                        text: qsTrId("pdf.cert.timestamp.note")
                        wrapMode: Text.Wrap
                    }
                    HintedField {
                        objectName: "serverBox"
                        x: 28
                        width: parent.width - 28
                        visible: dialog.viewModel.addTimestamp
                        text: dialog.viewModel.timestampServer
                        placeholderText: "https://…"
                        Accessible.name: qsTrId("pdf.cert.timestamp.server")
                        ToolTip.text: qsTrId("pdf.cert.timestamp.server")
                        ToolTip.visible: hovered
                        onTextEdited: dialog.viewModel.timestampServer = text
                    }
                }
                Column {
                    width: body.innerWidth
                    spacing: 6
                    CheckBox {
                        objectName: "ltvBox"
                        text: qsTrId("pdf.cert.ltv")
                        checked: dialog.viewModel.addValidationData
                        onToggled: dialog.viewModel.addValidationData = checked
                    }
                    Label {
                        VStyle.classes: ["caption"]
                        x: 28
                        width: parent.width - 28
                        text: qsTrId("pdf.cert.ltv.note")
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        // 6. The footer.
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
                    text: qsTrId("pdf.cert.footer")
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 420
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
                        objectName: "signButton"
                        VStyle.classes: ["accent"]
                        width: Math.max(110, implicitWidth)
                        iconKey: "Icon.Certificate"
                        iconSize: 14
                        iconLeftToRight: true
                        text: qsTrId("pdf.cert.sign")
                        enabled: dialog.viewModel.signCommand.enabled
                        onClicked: dialog.viewModel.signCommand.execute()
                    }
                }
            }
        }
    }
}
