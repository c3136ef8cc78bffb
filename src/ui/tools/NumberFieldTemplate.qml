import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// A number of a tool page: the label, a number box across the full width (empty when the field has no value),
// the hint.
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
    NumberBox {
        objectName: "numberBox"
        from: template.field.minimum
        to: template.field.maximum
        stepSize: template.field.increment
        // "0" shows whole numbers; "0.00" two decimals, and so on.
        decimals: {
            const point = template.field.formatString.indexOf(".")
            return point < 0 ? 0 : template.field.formatString.length - point - 1
        }
        allowsEmpty: true
        allowsFractions: true
        value: template.field.value
        Accessible.name: template.field.label
        Layout.fillWidth: true
        onValueModified: template.field.value = value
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
