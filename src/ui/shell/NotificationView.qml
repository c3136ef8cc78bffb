import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// One notification in the flyout: severity icon, title with its time, message and severity.
Item {
    id: entry

    required property QtObject item

    implicitHeight: row.implicitHeight + 12

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 0
        VIcon {
            VStyle.classes: entry.item.severityClass !== "" ? ["sev", entry.item.severityClass] : ["sev"]
            icon: entry.item.iconGeometry
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            Layout.rightMargin: 10
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: entry.item.title
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    VStyle.classes: ["caption"]
                    text: entry.item.timeText
                    Layout.alignment: Qt.AlignTop
                }
            }
            Label {
                VStyle.classes: ["caption"]
                text: entry.item.message
                visible: entry.item.message !== ""
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                VStyle.classes: ["caption"]
                text: entry.item.severityText
                font.pixelSize: 11
            }
        }
    }
}
