// A one-line text box. With "secret" the sheet gives it a password character: every character shows as that
// bullet, and the text itself is kept, so taking the class off shows it again.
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

    implicitWidth: Math.max(160, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(32, contentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    font: VStyle.font
    echoMode: maskCharacter !== "" ? TextInput.Password : TextInput.Normal
    passwordCharacter: maskCharacter !== "" ? maskCharacter : "\u2022"
    color: VStyle.values.foreground ?? palette.text
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    background: VBox {
        background: Theme.tokens["Vantle.ControlBrush"] ?? "white"
        borderBrush: control.activeFocus ? (Theme.tokens["Vantle.AccentBrush"] ?? "blue")
                                         : (Theme.tokens["Vantle.ControlBorderBrush"] ?? "gray")
        borderThickness: 1
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
    }
}
