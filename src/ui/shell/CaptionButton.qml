import QtQuick
import QtQuick.Controls
import Vantle.Theme

// One of the window's own caption buttons (minimize, maximize, close): 50 wide, the full title-bar height; its
// glyph is its child.
Button {
    id: control
    default property alias glyph: face.data
    VStyle.classes: ["icon"]
    width: 50
    implicitWidth: 50
    focusPolicy: Qt.NoFocus
    contentItem: Item { id: face }
    background: Rectangle {
        color: control.down ? Qt.rgba(0.5, 0.5, 0.5, 0.3) : control.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15)
                                                                              : "transparent"
    }
}
