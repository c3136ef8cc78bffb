import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// A list of name/value rows of a tool page: the label, the summary, and the rows, each with its severity icon
// (its slot kept when it has none, so the names line up), its name, its value (left to right, selectable) and a
// copy button when the value is not empty.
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
    Label {
        objectName: "listSummary"
        VStyle.classes: ["caption"]
        visible: template.field.hasSummary
        text: template.field.summary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ItemsControl {
        objectName: "rowList"
        visible: template.field.hasRows
        model: template.field.rows
        Accessible.name: template.field.label
        Layout.fillWidth: true
        delegate: RowLayout {
            id: rowItem
            required property QtObject item
            objectName: "toolRow"
            width: template.width
            spacing: 0
            SeverityIcons {
                isError: rowItem.item.isError
                isWarning: rowItem.item.isWarning
                isSuccess: rowItem.item.isSuccess
                isInfo: rowItem.item.isInfo
                size: 14
                Layout.preferredWidth: 22
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 5
                ToolTip.text: rowItem.item.severityText
            }
            Label {
                objectName: "rowName"
                VStyle.classes: ["secondary"]
                text: rowItem.item.name
                wrapMode: Text.Wrap
                Layout.preferredWidth: 150
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 4
                Layout.rightMargin: 12
            }
            TextEdit {
                objectName: "rowValue"
                // A secret row shows its masked form; copying still takes the real value.
                text: rowItem.item.isSensitive ? "\u2022\u2022\u2022" : rowItem.item.value
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font: Theme.monoFont
                color: Theme.tokens["Vantle.TextPrimaryBrush"] ?? "black"
                LayoutMirroring.enabled: false
                horizontalAlignment: TextEdit.AlignLeft
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 3
            }
            Button {
                objectName: "rowCopyButton"
                VStyle.classes: ["icon"]
                visible: rowItem.item.canCopy
                implicitWidth: 26
                implicitHeight: 24
                Layout.leftMargin: 6
                Layout.alignment: Qt.AlignTop
                Accessible.name: qsTrId("tool.copy")
                ToolTip.text: qsTrId("tool.copy")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                enabled: rowItem.item.copyCommand.enabled
                onClicked: rowItem.item.copyCommand.execute()
                contentItem: Item {
                    VIcon {
                        icon: "Icon.Copy"
                        width: 12
                        height: 12
                        anchors.centerIn: parent
                    }
                }
            }
        }
    }
}
