import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// A note of a tool page: a callout coloured by its severity with the matching icon and a text the user can
// select and copy.
VBox {
    id: template

    required property QtObject field

    objectName: "noteCallout"
    VStyle.classes: ["callout"].concat(field.isError ? ["error"] : [], field.isWarning ? ["warning"] : [],
                                       field.isSuccess ? ["success"] : [])
    visible: field.isVisible

    RowLayout {
        id: row
        spacing: 0
        SeverityIcons {
            isError: template.field.isError
            isWarning: template.field.isWarning
            isSuccess: template.field.isSuccess
            isInfo: template.field.isInfo
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            Layout.rightMargin: 10
        }
        TextEdit {
            objectName: "noteText"
            text: template.field.text
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Theme.tokens["Vantle.TextPrimaryBrush"] ?? "black"
            font: Theme.uiFont
            Layout.fillWidth: true
        }
    }
}
