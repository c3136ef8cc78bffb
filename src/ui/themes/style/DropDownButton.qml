// A button that opens a menu below itself. Without "tool" it looks like a neutral button; with "tool" it is
// flat like the tool buttons. Put MenuItems in `menu`, or a flyout (a Popup holding any content: lists, check
// boxes, buttons) in `flyout`, which then opens in place of the menu.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

Button {
    id: control

    property alias menu: popup.contentData
    property QtObject flyout: null
    // The popup a click opens and closes: the flyout when there is one, else the menu.
    readonly property QtObject dropDown: flyout ? flyout : popup

    VStyle.kind: "drop-down button"
    rightPadding: (styledPadding ? styledPadding.right : 12) + 14

    onClicked: dropDown.opened ? dropDown.close() : dropDown.open()
    // A flyout opens at its button.
    onFlyoutChanged: if (flyout) flyout.parent = control

    Label {
        objectName: "chevron"
        text: "\u25BE"
        x: control.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        color: control.VStyle.values.foreground ?? control.palette.buttonText
    }

    Menu {
        id: popup
        objectName: "dropDownMenu"
        y: control.height + 2
    }
}
