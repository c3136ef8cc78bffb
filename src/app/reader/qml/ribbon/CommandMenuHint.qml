// A hint among a menu's entries, not a command: a caption that wraps within 260 DIP, shown but never chosen.
// `shown` hides it without leaving a gap.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

MenuItem {
    id: hint

    property bool shown: true

    visible: shown
    height: shown ? implicitHeight : 0
    enabled: false
    leftPadding: 12
    rightPadding: 12
    topPadding: 2
    bottomPadding: 4
    contentItem: Item {
        implicitWidth: 260 - hint.leftPadding - hint.rightPadding
        implicitHeight: caption.implicitHeight
        Label {
            id: caption
            width: parent.width
            VStyle.classes: ["caption"]
            text: hint.text
            wrapMode: Text.Wrap
        }
    }
}
