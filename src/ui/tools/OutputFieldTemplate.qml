import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// A result of a tool page: the label with hide, open-in-editor, copy and save buttons (none while the result is
// empty), then either the masked panel of a hidden secret (twelve fixed bullets, never the value) or a
// read-only box of the text, left to right in every language; then the hint.
ColumnLayout {
    id: template

    required property QtObject field

    spacing: 6
    visible: field.isVisible

    RowLayout {
        spacing: 2
        Layout.fillWidth: true
        Label {
            objectName: "fieldLabel"
            VStyle.classes: ["fieldlabel"]
            text: template.field.label
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        Row {
            objectName: "outputButtons"
            spacing: 2
            visible: template.field.hasText
            ToolHeaderButton {
                objectName: "hideButton"
                visible: template.field.canHide
                command: template.field.toggleRevealCommand
                iconKey: "Icon.EyeOff"
                iconSize: 13
                labelKey: "tool.hide"
            }
            ToolHeaderButton {
                objectName: "openInEditorButton"
                visible: template.field.canOpenInEditor
                command: template.field.openInEditorCommand
                iconKey: "Icon.Braces"
                iconSize: 13
                labelKey: "tool.openInEditor"
                tipKey: "tool.openInEditor.tip"
            }
            ToolHeaderButton {
                objectName: "copyButton"
                command: template.field.copyCommand
                iconKey: "Icon.Copy"
                iconSize: 13
                labelKey: "tool.copy"
            }
            ToolHeaderButton {
                objectName: "saveButton"
                visible: template.field.canSave
                command: template.field.saveCommand
                iconKey: "Icon.Save"
                iconSize: 13
                labelKey: "tool.save"
            }
        }
    }

    VBox {
        objectName: "maskedPanel"
        VStyle.classes: ["masked"]
        visible: template.field.isMasked
        Layout.fillWidth: true
        RowLayout {
            spacing: 0
            VIcon {
                icon: "Icon.ShieldLock"
                color: Theme.tokens["Vantle.TextTertiaryBrush"] ?? "gray"
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                Layout.rightMargin: 12
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                Label {
                    objectName: "maskBullets"
                    text: "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
                    font.pixelSize: 15
                    color: Theme.tokens["Vantle.TextSecondaryBrush"] ?? "gray"
                }
                Label {
                    VStyle.classes: ["caption"]
                    text: qsTrId("tool.masked")
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            IconButton {
                objectName: "showButton"
                VStyle.classes: ["secondary"]
                iconKey: "Icon.Eye"
                text: qsTrId("tool.show")
                Layout.alignment: Qt.AlignVCenter
                onClicked: template.field.toggleRevealCommand.execute()
            }
        }
    }

    ScrollView {
        objectName: "multilineOutputScroller"
        visible: template.field.isMultilineShown
        Layout.fillWidth: true
        Layout.minimumHeight: template.field.minHeight
        Layout.preferredHeight: Math.min(480, Math.max(template.field.minHeight, multiline.implicitHeight))
        Layout.maximumHeight: 480
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        TextArea {
            id: multiline
            objectName: "multilineOutput"
            VStyle.classes: template.field.isMono ? ["mono"] : []
            // Nothing of a hidden secret is in the box.
            text: template.field.isMultilineShown ? template.field.text : ""
            readOnly: true
            wrapMode: TextEdit.Wrap
            Accessible.name: template.field.label
        }
    }

    TextField {
        objectName: "singleLineOutput"
        VStyle.classes: template.field.isMono ? ["mono"] : []
        visible: template.field.isSingleLineShown
        text: template.field.isSingleLineShown ? template.field.text : ""
        readOnly: true
        LayoutMirroring.enabled: false
        horizontalAlignment: TextInput.AlignLeft
        Accessible.name: template.field.label
        Layout.fillWidth: true
    }

    Label {
        objectName: "fieldHint"
        VStyle.classes: ["caption"]
        visible: template.field.hasHint
        text: template.field.hint
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
