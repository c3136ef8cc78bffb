// The small modal dialog of the dialog service (confirm, three-way choice, prompt, password prompt). Its layout
// is fixed: message, optional text box, buttons on the right; never wider than 560.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme

ApplicationWindow {
    id: dialog

    property string message
    property string primaryText
    property string secondaryText
    property string cancelText
    property bool hasSecondary: false
    property bool hasTextBox: false
    property bool masked: false
    property string initialValue
    property bool mirrored: false

    // What the user did: 0 nothing (closed otherwise), 1 primary, 2 secondary, 3 cancel.
    property int outcome: 0
    readonly property string enteredText: box.text

    function finish(value) {
        if (outcome !== 0)
            return;
        outcome = value;
        close();
    }

    flags: Qt.Dialog
    modality: Qt.WindowModal
    font: Theme.uiFont
    width: Math.min(560, content.implicitWidth + 48)
    height: content.implicitHeight + 48
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: dialog.mirrored
        LayoutMirroring.childrenInherit: true

        ColumnLayout {
            id: content
            objectName: "content"
            x: 24
            y: 24
            width: dialog.width - 48
            spacing: 16

            Label {
                objectName: "message"
                text: dialog.message
                wrapMode: Text.Wrap
                Layout.maximumWidth: 500
                Layout.fillWidth: true
            }

            TextField {
                id: box
                objectName: "textBox"
                visible: dialog.hasTextBox
                text: dialog.initialValue
                echoMode: dialog.masked ? TextInput.Password : TextInput.Normal
                passwordCharacter: "\u25CF"
                inputMethodHints: dialog.masked ? (Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText)
                                                : Qt.ImhNone
                Accessible.name: dialog.title
                Layout.minimumWidth: 320
                Layout.fillWidth: true
                onAccepted: dialog.finish(1)
            }

            RowLayout {
                spacing: 8
                Layout.alignment: Qt.AlignRight

                Button {
                    objectName: "primaryButton"
                    text: dialog.primaryText
                    highlighted: true
                    Layout.minimumWidth: 88
                    onClicked: dialog.finish(1)
                }
                Button {
                    objectName: "secondaryButton"
                    visible: dialog.hasSecondary
                    text: dialog.secondaryText
                    Layout.minimumWidth: 88
                    onClicked: dialog.finish(2)
                }
                Button {
                    objectName: "cancelButton"
                    text: dialog.cancelText
                    Layout.minimumWidth: 88
                    onClicked: dialog.finish(3)
                }
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: dialog.finish(1)
    }
    Shortcut {
        sequence: "Escape"
        onActivated: dialog.finish(3)
    }

    onVisibleChanged: {
        if (visible && hasTextBox)
            box.forceActiveFocus();
    }
}
