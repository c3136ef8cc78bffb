// Every window of the program: background, text colour and interface font from the window styles; the font and
// the palette reach every control inside, which keeps its own size and weight. The window also draws the focus
// ring of the control that has visible keyboard focus, on its overlay so that no clipping parent cuts it.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.ApplicationWindow {
    id: window

    VStyle.kind: "window"
    color: VStyle.values.background ?? window.palette.window
    font: VStyle.font
    palette.windowText: VStyle.values.foreground ?? "black"
    palette.text: VStyle.values.foreground ?? "black"
    palette.buttonText: VStyle.values.foreground ?? "black"

    // Shown only while the focus came by keyboard (visual focus); it lies 2 outside the control on every side.
    VBox {
        id: focusRing
        objectName: "focusRing"
        readonly property Item target: window.activeFocusControl
        readonly property bool shown: target !== null && target.visualFocus === true && target.visible
        parent: T.Overlay.overlay
        visible: shown
        z: 1000
        background: "transparent"
        borderBrush: Theme.tokens["Vantle.FocusBrush"] ?? "blue"
        borderThickness: 2
        cornerRadius: 6
        fillContent: false
        function place() {
            if (!shown || !parent || !target)
                return
            const p = target.mapToItem(parent, 0, 0)
            x = p.x - 2
            y = p.y - 2
            width = target.width + 4
            height = target.height + 4
        }
        onShownChanged: place()
        onTargetChanged: place()
        Connections {
            target: focusRing.target
            ignoreUnknownSignals: true
            function onXChanged() { focusRing.place() }
            function onYChanged() { focusRing.place() }
            function onWidthChanged() { focusRing.place() }
            function onHeightChanged() { focusRing.place() }
        }
    }

    Component.onCompleted: VStyle.refresh()
}
