// Text of the program ("text block" to the style sheet): the text classes size and colour it, and it takes the
// window's text colour and font otherwise.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.Label {
    id: control

    VStyle.kind: "text block"
    color: VStyle.values.foreground ?? control.palette.windowText
    linkColor: control.palette.link
    font: VStyle.font
    // A compact toolbar hides the labels beside its commands.
    visible: VStyle.values.visible ?? true
    // "mono" text keeps left-to-right order in a right-to-left interface; other text follows its surroundings.
    LayoutMirroring.enabled: VStyle.values.flowDirection === "LeftToRight" ? false
                             : (control.parent ? control.parent.LayoutMirroring.enabled : false)

    Component.onCompleted: VStyle.refresh()
}
