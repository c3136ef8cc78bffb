import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.UI

// A small "tool" button of a field's header line: an icon and a short text, with a tooltip and an accessible
// name from text keys. It runs the command it is given and is disabled while the command cannot run.
Button {
    id: button

    property QtObject command
    property string iconKey
    property real iconSize: 12
    property string labelKey
    property string tipKey: labelKey

    VStyle.classes: ["tool"]
    leftPadding: 6
    rightPadding: 6
    topPadding: 2
    bottomPadding: 2
    enabled: command ? command.enabled : false
    onClicked: if (command) command.execute()
    Accessible.name: qsTrId(button.labelKey)
    ToolTip.text: qsTrId(button.tipKey)
    ToolTip.visible: hovered
    ToolTip.delay: 600

    contentItem: Row {
        spacing: 5
        VIcon {
            icon: button.iconKey
            width: button.iconSize
            height: button.iconSize
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: qsTrId(button.labelKey)
            font: button.labelFont(12, false)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
