// A menu opened at the pointer by a secondary click: the sheet's "context menu" kind, on the surface every
// flyout and menu shares. Views open it with popup(x, y) at the point of the click.
import QtQuick
import Vantle.Theme

Menu {
    VStyle.kind: "context menu"
    modal: false
}
