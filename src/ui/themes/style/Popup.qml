// A flyout: the popup surface menus share (menu fill, hairline border, medium corners) around any content. A
// "wide" flyout may grow with its content up to 900 px and no further: wider content must wrap, it never
// scrolls sideways.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.Popup {
    id: control

    VStyle.kind: "flyout presenter"

    readonly property var maxWidth: VStyle.values.maxWidth

    implicitWidth: {
        const wanted = Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                contentWidth + leftPadding + rightPadding)
        return maxWidth !== undefined ? Math.min(wanted, maxWidth) : wanted
    }
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 12
    font: VStyle.font

    background: VBox {
        objectName: "flyoutSurface"
        background: control.VStyle.values.background ?? "white"
        borderBrush: control.VStyle.values.borderBrush ?? "gray"
        borderThickness: control.VStyle.values.borderThickness ?? 1
        cornerRadius: control.VStyle.values.cornerRadius ?? 8
        boxShadow: "0 8 28 0 #2A000000, 0 1 3 0 #14000000"
    }
}
