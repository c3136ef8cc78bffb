import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// A text input of a tool page: the label with generate, paste, load and reveal buttons, then one box of
// several lines or one line over the same text, then the hint. A secret shows as bullets until revealed;
// while a secret of several lines is hidden, it is edited in a masked one-line box, so that no box ever holds
// it in the clear on screen.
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
        ToolHeaderButton {
            objectName: "generateButton"
            visible: template.field.hasGenerator
            command: template.field.generateCommand
            iconKey: "Icon.Dice"
            labelKey: "tool.generateValue"
            tipKey: "tool.generateValue.tip"
        }
        ToolHeaderButton {
            objectName: "pasteButton"
            visible: template.field.showPaste
            command: template.field.pasteCommand
            iconKey: "Icon.Paste"
            labelKey: "tool.paste"
        }
        ToolHeaderButton {
            objectName: "loadFileButton"
            visible: template.field.canLoadFile
            command: template.field.loadFileCommand
            iconKey: "Icon.FolderOpen"
            labelKey: "tool.loadFile"
        }
        Button {
            id: revealButton
            objectName: "revealButton"
            VStyle.classes: ["icon"]
            visible: template.field.isSecret
            implicitWidth: 28
            implicitHeight: 24
            onClicked: template.field.toggleRevealCommand.execute()
            Accessible.name: qsTrId("tool.reveal")
            ToolTip.text: qsTrId("tool.reveal")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            contentItem: Item {
                VIcon {
                    objectName: "eyeIcon"
                    icon: "Icon.Eye"
                    visible: !template.field.isRevealed
                    width: 14
                    height: 14
                    anchors.centerIn: parent
                }
                VIcon {
                    objectName: "eyeOffIcon"
                    icon: "Icon.EyeOff"
                    visible: template.field.isRevealed
                    width: 14
                    height: 14
                    anchors.centerIn: parent
                }
            }
        }
    }

    ScrollView {
        id: multiScroller
        objectName: "multilineScroller"
        visible: template.field.isMultilineShown
        Layout.fillWidth: true
        Layout.minimumHeight: template.field.minHeight
        Layout.preferredHeight: Math.min(420, Math.max(template.field.minHeight, multiline.implicitHeight))
        Layout.maximumHeight: 420
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        TextArea {
            id: multiline
            objectName: "multilineInput"
            VStyle.classes: template.field.isMono ? ["mono"] : []
            text: template.field.text
            placeholderText: template.field.placeholder
            wrapMode: TextEdit.Wrap
            Accessible.name: template.field.label
            // Tab moves the focus on instead of typing a tab.
            Keys.onTabPressed: (event) => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason) }
            Keys.onBacktabPressed: (event) => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason) }
            onTextChanged: if (template.field.text !== text) template.field.text = text
        }
    }

    TextField {
        objectName: "singleLineInput"
        visible: template.field.isSingleLine || template.field.isMultilineMasked
        VStyle.classes: (template.field.isMono ? ["mono"] : []).concat(template.field.isSecret ? ["secret"] : [])
        revealPassword: template.field.isRevealed
        text: template.field.text
        placeholderText: template.field.placeholder
        Accessible.name: template.field.label
        Layout.fillWidth: true
        onTextChanged: if (template.field.text !== text) template.field.text = text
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
