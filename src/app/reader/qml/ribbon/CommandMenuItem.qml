// A menu item bound to a command: enabled while the command can run, runs it with `parameter`. `tag` carries
// an item's own value for a handler that reads it (the zoom presets carry their factor). `gesture` is the
// shortcut shown beside the item, written as the shell's commands write gestures ("Ctrl+2"); the key itself
// belongs to the shell command that runs the same command. `shown` hides the item without leaving a gap (a
// hidden item of a menu would keep its height) and keeps the keyboard off it.
import QtQuick
import QtQuick.Controls
import Vantle.UI

MenuItem {
    property QtObject command: null
    property var parameter: undefined
    property string tag
    property string tip
    property string gesture
    property bool shown: true

    visible: shown
    height: shown ? implicitHeight : 0
    icon.width: 14
    icon.height: 14
    keyHint: KeyGestureText.displayText(gesture)
    enabled: shown && (command ? command.enabled : true)
    onTriggered: if (command) command.execute(parameter)
}
