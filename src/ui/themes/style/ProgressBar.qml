// A progress bar: a track and the filled part. "statbar" makes it an 8-high meter in the accent colour on the
// alternate surface, "slim" a 4-high bar with round ends.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.ProgressBar {
    id: control

    VStyle.kind: "progress bar"
    VStyle.enabled: control.enabled

    readonly property var radii: VStyle.values.cornerRadius
    readonly property real radius: radii === undefined ? 3 : (typeof radii === "number" ? radii : radii.topLeft)

    implicitWidth: Math.max(VStyle.values.minWidth ?? 120, 120)
    implicitHeight: VStyle.values.height ?? Math.max(VStyle.values.minHeight ?? 0, 6)

    contentItem: Item {
        Rectangle {
            objectName: "fill"
            width: control.indeterminate ? parent.width / 3 : control.visualPosition * parent.width
            height: parent.height
            radius: control.radius
            // The fill is the accent colour: "statbar" names it, and the base look uses it too (a progress bar
            // does not take the text colour it inherits).
            color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
        }
    }

    background: Rectangle {
        radius: control.radius
        color: control.VStyle.values.background ?? Theme.tokens["Vantle.SurfaceAltBrush"] ?? "lightgray"
    }
}
