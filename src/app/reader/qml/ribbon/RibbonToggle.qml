// A ribbon toggle: built like a ribbon command; its checked state follows a view-model flag that the layout
// binds. A toggle that chooses a mark tool has neither binding nor command; the page view checks and handles
// it by its tag.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

ToggleButton {
    id: control

    property QtObject command: null
    property var parameter: undefined
    property bool large: false
    property string iconKey
    property string tip
    property string tag
    property bool active: true
    // A mark-tool toggle: its tag names the tool, and the page view checks it while that tool is chosen.
    property bool markTool: false

    VStyle.classes: markTool ? ["tool", large ? "ribbon-large" : "ribbon-small", "marktool"]
                             : ["tool", large ? "ribbon-large" : "ribbon-small"]
    icon.name: iconKey
    ToolTip.text: tip
    Accessible.name: text
    enabled: active && (command ? command.enabled : true)
    onClicked: if (command) command.execute(parameter)
}
