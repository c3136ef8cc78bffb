// A button that opens a menu below itself. Without "tool" it looks like a neutral button; with "tool" it is
// flat like the tool buttons. Put MenuItems in `menu`.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

Button {
    id: control

    property alias menu: popup.contentData

    VStyle.kind: "drop-down button"
    rightPadding: (styledPadding ? styledPadding.right : 12) + 14

    onClicked: popup.opened ? popup.close() : popup.open()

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
