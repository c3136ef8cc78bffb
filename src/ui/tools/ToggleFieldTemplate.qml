import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// A switch of a tool page: a check box named by its label, and the hint lined up under the check box's text.
ColumnLayout {
    id: template

    required property QtObject field

    spacing: 2
    visible: field.isVisible

    CheckBox {
        objectName: "toggleBox"
        text: template.field.label
        checked: template.field.isOn
        Accessible.name: template.field.label
        onToggled: template.field.isOn = checked
    }
    Label {
        objectName: "fieldHint"
        VStyle.classes: ["caption"]
        visible: template.field.hasHint
        text: template.field.hint
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: 28
    }
}
