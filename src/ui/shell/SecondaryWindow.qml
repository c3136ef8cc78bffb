// A second window around one page view (in "host"), with its own toasts in the bottom right corner. Its
// controller (SecondaryWindow in C++) takes dialogs and toasts over while the window is active, gives them
// back when it hides, removes a toast whose dismiss button is clicked and asks the page before closing.
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.UI

ApplicationWindow {
    id: window

    required property SecondaryWindow controller
    property bool mirrored: false

    width: 1280
    height: 860
    minimumWidth: 640
    minimumHeight: 420
    font: Theme.uiFont

    onClosing: (close) => close.accepted = controller.closing()

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: window.mirrored
        LayoutMirroring.childrenInherit: true

        Item {
            objectName: "host"
            anchors.fill: parent
        }

        Column {
            objectName: "toastList"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 16
            anchors.bottomMargin: 14
            width: 380
            spacing: 8

            Repeater {
                model: window.controller.toasts
                delegate: VBox {
                    id: toast
                    required property var item
                    objectName: "toast"
                    width: 380
                    height: content.implicitHeight + 20
                    VStyle.classes: ["toast", item.severityClass]
                    Row {
                        id: content
                        x: 12
                        y: 10
                        spacing: 10
                        VIcon {
                            icon: toast.item.iconGeometry ?? ""
                            width: 20
                            height: 20
                        }
                        Column {
                            width: 380 - 20 - 28 - 40
                            spacing: 4
                            Label {
                                width: parent.width
                                text: toast.item.title
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                            }
                            Label {
                                width: parent.width
                                visible: text !== ""
                                text: toast.item.message
                                wrapMode: Text.Wrap
                            }
                            Label {
                                visible: !toast.item.hasActions
                                text: toast.item.severityText
                                VStyle.classes: ["caption"]
                            }
                            Row {
                                visible: toast.item.hasActions
                                spacing: 8
                                Repeater {
                                    model: toast.item.actions
                                    delegate: Button {
                                        required property var modelData
                                        objectName: "toastAction"
                                        VStyle.classes: modelData.isPrimary ? ["secondary", "toastaction", "accent"]
                                                                            : ["secondary", "toastaction"]
                                        text: modelData.text
                                        padding: 5
                                        leftPadding: 12
                                        rightPadding: 12
                                        onClicked: {
                                            modelData.command.execute();
                                            window.controller.click(this);
                                        }
                                    }
                                }
                            }
                        }
                        Button {
                            objectName: "dismiss"
                            property var tag: toast.item
                            VStyle.classes: ["icon", "dismiss"]
                            icon.name: "Icon.Close"
                            width: 28
                            height: 28
                            Accessible.name: qsTrId("common.dismiss")
                            onClicked: window.controller.click(this)
                        }
                    }
                }
            }
        }
    }
}
