// A one-line text box. With "secret" the sheet gives it a password character: every character shows as that
// bullet, and the text itself is kept, so taking the class off shows it again; `revealPassword` shows a secret
// in the clear while it is set. With "clearButton" a button that empties the box shows while it holds text.
// `leadingIcon` (an icon key) draws an icon inside the box before the text.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.TextField {
    id: control

    VStyle.kind: "text box"
    VStyle.hovered: control.hovered
    VStyle.enabled: control.enabled
    VStyle.visualFocus: control.activeFocus && (control.focusReason === Qt.TabFocusReason
                                                || control.focusReason === Qt.BacktabFocusReason)

    readonly property string maskCharacter: VStyle.values.passwordCharacter ?? ""
    property bool revealPassword: false
    property string leadingIcon: ""
    readonly property bool hasClearButton: VStyle.classes.indexOf("clearButton") >= 0

    implicitWidth: Math.max(160, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(32, contentHeight + topPadding + bottomPadding)
    leftPadding: leadingIcon !== "" ? 32 : 10
    rightPadding: hasClearButton ? 32 : 10
    topPadding: 6
    bottomPadding: 6
    font: VStyle.font
    echoMode: maskCharacter !== "" && !revealPassword ? TextInput.Password : TextInput.Normal
    passwordCharacter: maskCharacter !== "" ? maskCharacter : "\u2022"
    color: VStyle.values.foreground ?? palette.text
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    placeholderTextColor: Theme.tokens["Vantle.TextTertiaryBrush"] ?? "gray"

    Text {
        objectName: "placeholder"
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        visible: control.length === 0 && control.preeditText === "" && control.placeholderText !== ""
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    VIcon {
        objectName: "leadingIcon"
        visible: control.leadingIcon !== ""
        icon: control.leadingIcon !== "" ? control.leadingIcon : null
        color: Theme.tokens["Vantle.TextTertiaryBrush"] ?? "gray"
        width: 14
        height: 14
        x: control.mirrored ? control.width - 10 - width : 10
        anchors.verticalCenter: parent.verticalCenter
    }

    T.Button {
        id: clearButton
        objectName: "clearButton"
        visible: control.hasClearButton && control.length > 0
        focusPolicy: Qt.NoFocus
        width: 24
        height: 24
        x: control.mirrored ? 4 : control.width - 4 - width
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: qsTrId("common.clear")
        onClicked: control.clear()
        contentItem: VIcon {
            icon: "Icon.Close"
            color: clearButton.hovered ? (Theme.tokens["Vantle.TextPrimaryBrush"] ?? "black")
                                       : (Theme.tokens["Vantle.TextTertiaryBrush"] ?? "gray")
        }
        background: Item {}
    }

    background: VBox {
        background: Theme.tokens["Vantle.ControlBrush"] ?? "white"
        borderBrush: control.activeFocus ? (Theme.tokens["Vantle.AccentBrush"] ?? "blue")
                                         : (Theme.tokens["Vantle.ControlBorderBrush"] ?? "gray")
        borderThickness: 1
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
    }
}
