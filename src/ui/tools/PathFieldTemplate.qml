import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// A path of a tool page: the label, a box the user may type the path into (left to right in every language)
// with a browse button after it, the hint.
ColumnLayout {
    id: template

    required property QtObject field

    spacing: 6
    visible: field.isVisible

    Label {
        objectName: "fieldLabel"
        VStyle.classes: ["fieldlabel"]
        text: template.field.label
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        TextField {
            objectName: "pathInput"
            VStyle.classes: ["mono"]
            text: template.field.path
            Accessible.name: template.field.label
            LayoutMirroring.enabled: false
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            onTextChanged: if (template.field.path !== text) template.field.path = text
        }
        IconButton {
            objectName: "browseButton"
            VStyle.classes: ["secondary"]
            iconKey: "Icon.FolderOpen"
            text: qsTrId("common.browse")
            enabled: template.field.browseCommand.enabled
            Accessible.name: template.field.label
            onClicked: template.field.browseCommand.execute()
        }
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
