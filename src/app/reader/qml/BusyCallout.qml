// The callout over the bottom of the document area while the reader works on a longer operation: a running
// bar and what the reader is doing. It holds no state of its own; it shows exactly while the reader is busy.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

VBox {
    id: callout

    property QtObject vm: null

    VStyle.classes: ["callout"]
    padding: ({ left: 16, top: 10, right: 16, bottom: 10 })
    fillContent: true
    implicitWidth: content.implicitWidth + 32
    implicitHeight: content.implicitHeight + 20
    visible: vm ? vm.isBusy : false

    Row {
        id: content
        spacing: 12

        ProgressBar {
            objectName: "busyBar"
            anchors.verticalCenter: parent.verticalCenter
            width: 80
            indeterminate: true
        }
        Label {
            objectName: "busyText"
            anchors.verticalCenter: parent.verticalCenter
            text: callout.vm ? callout.vm.busyText : ""
        }
    }
}
