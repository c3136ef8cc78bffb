// The update window: the offered version and its notes, the download's progress, errors with a retry, and the
// buttons. Its layout is fixed; everything it shows comes from its controller (UpdateWindow in C++).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

ApplicationWindow {
    id: window

    required property UpdateWindow controller

    title: controller.title
    flags: controller.mandatory ? Qt.Window : Qt.Dialog
    modality: Qt.WindowModal
    font: Theme.uiFont
    width: 520
    height: content.implicitHeight + 42
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    VStyle.classes: ["update-window"]

    onClosing: (close) => close.accepted = controller.canClose()

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: !window.controller.mandatory && window.controller.buttonsEnabled
        onActivated: window.controller.secondary()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: window.controller.buttonsEnabled
        onActivated: window.controller.primary()
    }

    Item {
        anchors.fill: parent
        Accessible.name: window.title
        LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
        LayoutMirroring.childrenInherit: true

        ColumnLayout {
            id: content
            objectName: "content"
            x: 24
            y: 22
            width: window.width - 48
            spacing: 14

            RowLayout {
                spacing: 16
                Layout.fillWidth: true
                VBox {
                    objectName: "appmark"
                    VStyle.classes: ["appmark"]
                    cornerRadius: 14
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    Layout.alignment: Qt.AlignTop
                    VIcon {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: window.controller.productIcon !== null
                        icon: window.controller.productIcon ?? ""
                    }
                }
                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    Label {
                        objectName: "headline"
                        VStyle.classes: ["title"]
                        text: window.controller.headline
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "message"
                        VStyle.classes: ["secondary"]
                        text: window.controller.message
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            VBox {
                objectName: "notes"
                visible: window.controller.notes !== ""
                VStyle.classes: ["card"]
                padding: ({left: 14, top: 10, right: 14, bottom: 10})
                fillContent: true
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 6
                    Label {
                        VStyle.classes: ["section"]
                        text: qsTrId("update.notes")
                    }
                    Flickable {
                        clip: true
                        contentHeight: notesText.implicitHeight
                        implicitHeight: Math.min(180, notesText.implicitHeight)
                        Layout.fillWidth: true
                        Label {
                            id: notesText
                            width: parent.width
                            text: window.controller.notes
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            ProgressBar {
                objectName: "progress"
                from: 0
                to: 1
                value: window.controller.progress
                indeterminate: window.controller.progressIndeterminate
                visible: window.controller.progressVisible
                implicitHeight: 6
                Layout.fillWidth: true
            }

            Label {
                objectName: "status"
                VStyle.classes: ["caption"]
                text: window.controller.statusText
                visible: window.controller.statusVisible
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Label {
                objectName: "error"
                VStyle.classes: ["caption", "bad"]
                text: window.controller.errorText
                visible: window.controller.errorVisible
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            RowLayout {
                Layout.fillWidth: true
                Button {
                    objectName: "downloadPage"
                    VStyle.classes: ["link"]
                    text: qsTrId("update.openDownloadPage")
                    visible: window.controller.downloadPageVisible
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: window.controller.openDownloadPage()
                }
                Item {
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "primary"
                        VStyle.classes: ["accent"]
                        text: window.controller.primaryText
                        enabled: window.controller.buttonsEnabled
                        Layout.minimumWidth: 110
                        onClicked: window.controller.primary()
                    }
                    Button {
                        objectName: "secondary"
                        text: window.controller.secondaryText
                        enabled: window.controller.buttonsEnabled
                        Layout.minimumWidth: 88
                        onClicked: window.controller.secondary()
                    }
                }
            }
        }
    }
}
