// The print callout: floats over the bottom of the document area while a print job runs, with its progress
// text and a button that cancels it. Nothing starts a print job on Linux, so it stays hidden there.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

VBox {
    id: callout

    required property QtObject vm

    VStyle.classes: ["callout"]
    padding: ({ left: 16, top: 10, right: 16, bottom: 10 })
    visible: vm ? vm.isPrinting : false

    RowLayout {
        spacing: 12
        ProgressBar {
            Layout.preferredWidth: 80
            Layout.alignment: Qt.AlignVCenter
            indeterminate: true
        }
        Label {
            objectName: "PrintStatus"
            Layout.alignment: Qt.AlignVCenter
            text: callout.vm ? callout.vm.printStatus : ""
        }
        Button {
            objectName: "CancelPrintButton"
            VStyle.classes: ["tool"]
            text: qsTrId("common.cancel")
            readonly property QtObject command: callout.vm ? callout.vm.cancelPrintCommand : null
            enabled: command ? command.enabled : false
            onClicked: if (command) command.execute()
        }
    }
}
