// A menu item bound to a command: enabled while the command can run, runs it with `parameter`. `tag` carries
// an item's own value for a handler that reads it (the zoom presets carry their factor). `gesture` is the
// shortcut shown beside the item, written as the shell's commands write gestures ("Ctrl+2"); the key itself
// belongs to the shell command that runs the same command.
import QtQuick
import QtQuick.Controls
import Vantle.UI

MenuItem {
    property QtObject command: null
    property var parameter: undefined
    property string tag
    property string tip
    property string gesture

    keyHint: KeyGestureText.displayText(gesture)
    enabled: command ? command.enabled : true
    onTriggered: if (command) command.execute(parameter)
}
