// A button whose content is a small icon beside its text, as the tool dialogs' buttons show them. The icon is
// a key of the icon set; on an accent button the text takes the colour of content on the accent, and the icon
// the button's own foreground. The style keeps a disabled accent button in full colour, so here it fades: it
// must not look clickable.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

Button {
    id: button

    property string iconKey
    property real iconSize: 13
    // Keeps the icon left of the text in a right-to-left interface too.
    property bool iconLeftToRight: false
    // The icon's own colour (a theme brush); the button's foreground while transparent.
    property color iconColor: "transparent"

    readonly property bool isAccent: VStyle.classes.indexOf("accent") >= 0
    opacity: isAccent && !enabled ? 0.45 : (VStyle.values.opacity ?? 1)
    Accessible.name: text

    contentItem: Item {
        implicitWidth: iconRow.implicitWidth
        implicitHeight: iconRow.implicitHeight
        Row {
            id: iconRow
            anchors.centerIn: parent
            spacing: 6
            LayoutMirroring.enabled: button.iconLeftToRight ? false : button.LayoutMirroring.enabled
            VIcon {
                objectName: "buttonIcon"
                icon: button.iconKey
                width: button.iconSize
                height: button.iconSize
                anchors.verticalCenter: parent.verticalCenter
                Binding on color {
                    when: button.iconColor.a > 0
                    value: button.iconColor
                }
            }
            Label {
                text: button.text
                font: button.font
                anchors.verticalCenter: parent.verticalCenter
                color: button.isAccent ? (Theme.tokens["Vantle.OnAccentBrush"] ?? "white")
                                       : (button.VStyle.values.foreground ?? button.palette.buttonText)
            }
        }
    }
}
