import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// One toast: a card with the severity stripe and icon, title, message, the severity or the actions, and a
// dismiss button that reports `dismissed`.
VBox {
    id: toast

    required property QtObject item

    signal dismissed(QtObject toast)

    VStyle.classes: ["card", "elevated"]
    padding: 0
    implicitHeight: Math.max(content.implicitHeight + 24, 44) + 8

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 0
        VBox {
            VStyle.classes: toast.item.severityClass !== "" ? ["stripe", toast.item.severityClass] : ["stripe"]
            Layout.leftMargin: 6
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            Layout.fillHeight: true
        }
        VIcon {
            VStyle.classes: toast.item.severityClass !== "" ? ["sev", toast.item.severityClass] : ["sev"]
            icon: toast.item.iconGeometry
            Layout.alignment: Qt.AlignTop
            Layout.leftMargin: 12
            Layout.topMargin: 14
        }
        ColumnLayout {
            id: content
            spacing: 3
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.topMargin: 12
            Layout.rightMargin: 4
            Layout.bottomMargin: 12
            Label {
                objectName: "toastTitle"
                text: toast.item.title
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "toastMessage"
                VStyle.classes: ["caption"]
                text: toast.item.message
                visible: toast.item.message !== ""
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "toastSeverity"
                VStyle.classes: ["caption"]
                text: toast.item.severityText
                font.pixelSize: 11
                visible: !toast.item.hasActions
            }
            Row {
                objectName: "toastActions"
                spacing: 8
                visible: toast.item.hasActions
                topPadding: 8
                Repeater {
                    model: toast.item.actions
                    delegate: Button {
                        required property var modelData
                        VStyle.classes: modelData.isPrimary ? ["secondary", "toastaction", "accent"]
                                                            : ["secondary", "toastaction"]
                        text: modelData.text
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 5
                        bottomPadding: 5
                        onClicked: modelData.command.execute()
                    }
                }
            }
        }
        Button {
            objectName: "dismissToast"
            VStyle.classes: ["icon"]
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 8
            Layout.rightMargin: 8
            Accessible.name: qsTrId("common.dismiss")
            onClicked: toast.dismissed(toast.item)
            contentItem: Item {
                VIcon { icon: "Icon.Close"; width: 11; height: 11; anchors.centerIn: parent }
            }
        }
    }
}
