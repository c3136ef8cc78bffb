// A labelled group of ribbon controls: the controls in a row, the group label below them. The ribbon's
// adaptive narrowing finds groups by their "ribbon-group" class and marks them "compact".
import QtQuick
import QtQuick.Controls
import Vantle.Theme

VBox {
    id: group

    default property alias controls: row.data
    property string label

    VStyle.kind: "border"
    VStyle.classes: ["ribbon-group"]
    // The row and the label place themselves; the box only draws the group's divider.
    fillContent: false
    readonly property var inner: padding ?? ({left: 0, top: 0, right: 0, bottom: 0})
    readonly property var outer: margin ?? ({left: 0, top: 0, right: 0, bottom: 0})
    implicitWidth: Math.max(row.implicitWidth, caption.implicitWidth) + inner.left + inner.right + outer.right
    implicitHeight: row.implicitHeight + caption.implicitHeight
    // Groups span the body's height, so every label sits on one line at the bottom.
    height: parent ? parent.height : implicitHeight

    Row {
        id: row
        x: group.inner.left
        y: group.inner.top
        spacing: 2
    }
    Label {
        id: caption
        x: group.inner.left
        width: group.width - group.inner.left - group.inner.right - group.outer.right
        y: group.height - height - group.inner.bottom
        VStyle.classes: ["ribbon-group-label"]
        horizontalAlignment: Text.AlignHCenter
        text: group.label
    }
}
