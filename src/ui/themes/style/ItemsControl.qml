// A plain items control: one item per model entry, made by `delegate`, in a column (or a row with
// `orientation: Qt.Horizontal`). It only lays items out and offers no choice of its own, so the sheet keeps it
// out of what assistive technology reads while the items inside stay readable. Kinds derived from it (list
// boxes, menus, tab strips) keep their own place in that tree.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.Control {
    id: control

    property alias model: repeater.model
    property alias delegate: repeater.delegate
    readonly property alias count: repeater.count
    property int orientation: Qt.Vertical

    VStyle.kind: "items control"
    VStyle.enabled: control.enabled

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font: VStyle.font

    Accessible.role: Accessible.Grouping
    Accessible.ignored: VStyle.values.accessibilityView === "Raw"

    contentItem: Grid {
        objectName: "itemsPanel"
        columns: control.orientation === Qt.Vertical ? 1 : Math.max(1, repeater.count)
        spacing: control.spacing
        Repeater {
            id: repeater
        }
    }

    Component.onCompleted: VStyle.refresh()
}
