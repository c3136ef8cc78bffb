// A menu item bound to a command: enabled while the command can run, runs it with `parameter`. `tag` carries
// an item's own value for a handler that reads it (the zoom presets carry their factor).
import QtQuick
import QtQuick.Controls

MenuItem {
    property QtObject command: null
    property var parameter: undefined
    property string tag
    property string tip

    enabled: command ? command.enabled : true
    onTriggered: if (command) command.execute(parameter)
}
