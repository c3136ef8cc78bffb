// A button that stays checked until pressed again: the style sheet's "toggle button" kind, which "button"
// rules do not reach.
import QtQuick
import Vantle.Theme

Button {
    VStyle.kind: "toggle button"
    checkable: true
}
