import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// A choice of a tool page: the label, a combo box of the options' labels across the full width, the hint.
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
    ComboBox {
        objectName: "choiceBox"
        model: template.field.labels
        currentIndex: template.field.selectedIndex
        Accessible.name: template.field.label
        Layout.fillWidth: true
        onActivated: (index) => template.field.selectedIndex = index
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
