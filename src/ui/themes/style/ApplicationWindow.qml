// Every window of the program: background, text colour and interface font from the window styles; the font and
// the palette reach every control inside, which keeps its own size and weight.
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

    Component.onCompleted: VStyle.refresh()
}
