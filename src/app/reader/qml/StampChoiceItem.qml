// A ready-made stamp of the stamp drop-down: its word in a small frame of its own colour, as the stamp will
// look on the page. A click arms the stamp; a word wider than the button ends in an ellipsis.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

Button {
    id: stamp

    // A stamp choice: its word (`text`) and its colour (`brush`).
    required property var modelData
    required property QtObject reader

    VStyle.classes: ["action"]
    width: 122
    leftPadding: 6
    rightPadding: 6
    topPadding: 6
    bottomPadding: 6
    Accessible.name: modelData.text
    ToolTip.text: modelData.text
    ToolTip.visible: hovered
    ToolTip.delay: 600
    readonly property QtObject command: reader ? reader.useStampCommand : null
    enabled: command ? command.enabled : false
    onClicked: if (command) command.execute(modelData)

    contentItem: Item {
        implicitWidth: frame.implicitWidth
        implicitHeight: frame.implicitHeight
        Rectangle {
            id: frame
            objectName: "stampFrame"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            implicitWidth: word.implicitWidth + 12
            implicitHeight: word.implicitHeight + 6
            color: "#FFFFFFFF"
            border.color: stamp.modelData.brush
            border.width: 2
            radius: 3
            Label {
                id: word
                objectName: "stampWord"
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 12
                text: stamp.modelData.text
                color: stamp.modelData.brush
                font.weight: Font.Bold
                font.pixelSize: 12
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
