// A ribbon command that opens a flyout below itself, left edges aligned (right edges in a right-to-left
// interface). Put the flyout's content in the button; the page view finds the flyout through `flyout` and,
// for a numeric `tag`, knows which tool it shows. `wide` gives the flyout the theme's wide presenter.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

RibbonButton {
    id: control

    default property alias content: popup.contentData
    property string tag
    property bool wide: false
    readonly property Popup flyout: popup

    // The flyout is about to show (a click, or the page view opening it).
    signal flyoutOpening()

    onClicked: popup.opened ? popup.close() : popup.open()

    Popup {
        id: popup
        objectName: "flyout"
        VStyle.classes: control.wide ? ["wide"] : []
        y: control.height + 2
        x: control.mirrored ? control.width - width : 0
        // The flyout takes the keys while open, so Escape closes it.
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onAboutToShow: control.flyoutOpening()
    }
}
