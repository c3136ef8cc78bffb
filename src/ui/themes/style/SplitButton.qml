// A button with a separate drop-down part: a click on the main part runs the button's own command (clicked), a
// click on the part at its right end, behind a thin divider, opens the menu below the button. It looks like a
// neutral button. Put MenuItems in `menu`.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

Button {
    id: control

    property alias menu: popup.contentData
    readonly property Item dropDownPart: part
    readonly property Menu dropDownMenu: popup

    VStyle.kind: "split button"
    rightPadding: (styledPadding ? styledPadding.right : 12) + part.width

    // Above the main part, so its presses never reach the button's own command.
    T.AbstractButton {
        id: part
        objectName: "splitDropDown"
        x: control.width - width
        width: 28
        height: control.height
        enabled: control.enabled
        onClicked: popup.opened ? popup.close() : popup.open()
        contentItem: Label {
            text: "\u25BE"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: control.VStyle.values.foreground ?? control.palette.buttonText
        }
        background: Item {
            Rectangle {
                objectName: "splitDivider"
                width: 1
                y: 6
                height: parent.height - 12
                color: Theme.tokens["Vantle.ControlBorderBrush"] ?? "gray"
            }
        }
    }

    Menu {
        id: popup
        objectName: "splitMenu"
        y: control.height + 2
    }
}
