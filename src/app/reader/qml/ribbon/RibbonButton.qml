// A ribbon command: an icon with its label below it (large) or beside it (small). A button bound to a
// command runs it with `parameter` and is enabled while the command can run and any enabling binding of its
// own, its column or its group holds (a disabled column or group disables its controls).
import QtQuick
import QtQuick.Controls
import Vantle.Theme

Button {
    id: control

    property QtObject command: null
    property var parameter: undefined
    property bool large: false
    property string iconKey
    property string tip
    // The control's own enabling binding, besides the command's state.
    property bool active: true

    VStyle.classes: ["tool", large ? "ribbon-large" : "ribbon-small"]
    icon.name: iconKey
    ToolTip.text: tip
    Accessible.name: text
    enabled: active && (command ? command.enabled : true)
    onClicked: if (command) command.execute(parameter)
}
