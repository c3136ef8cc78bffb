// A ribbon drop-down: built like a ribbon command; its menu opens below it, aligned with its left edge.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

DropDownButton {
    id: control

    property bool large: false
    property string iconKey
    property string tip
    property bool active: true

    VStyle.classes: ["tool", large ? "ribbon-large" : "ribbon-small"]
    icon.name: iconKey
    ToolTip.text: tip
    Accessible.name: tip
    enabled: active
}
