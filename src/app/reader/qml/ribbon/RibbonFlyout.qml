// A ribbon drop-down's flyout: it opens below its button with the start edges aligned, and holds a column of
// a fixed width (children that should span it bind their width to `columnWidth`).
import QtQuick
import QtQuick.Controls

Popup {
    id: flyout

    default property alias content: column.data
    property real columnWidth: 260
    // The popup's own spacing, between the items of the column.
    spacing: 8

    // A popup is mirrored with the item it opens at.
    x: mirrored && parent ? parent.width - width : 0
    y: parent ? parent.height + 2 : 0

    Column {
        id: column
        padding: 4
        spacing: flyout.spacing
        width: flyout.columnWidth + leftPadding + rightPadding
    }
}
