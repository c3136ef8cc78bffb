// A text box of several lines ("text box" to the style sheet, like the one-line field). Long lines wrap at the
// box's width; "mono" text keeps left-to-right order in a right-to-left interface, as code and logs must.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.TextArea {
    id: control

    VStyle.kind: "text box"
    VStyle.hovered: control.hovered
    VStyle.enabled: control.enabled
    VStyle.visualFocus: control.activeFocus && (control.focusReason === Qt.TabFocusReason
                                                || control.focusReason === Qt.BacktabFocusReason)

    implicitWidth: Math.max(160, implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(64, implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    font: VStyle.font
    color: VStyle.values.foreground ?? palette.text
    placeholderTextColor: Theme.tokens["Vantle.TextTertiaryBrush"] ?? "gray"
    selectionColor: Theme.tokens["Vantle.AccentBrush"] ?? palette.highlight
    selectedTextColor: Theme.tokens["Vantle.OnAccentBrush"] ?? palette.highlightedText
    wrapMode: TextEdit.Wrap
    selectByMouse: true
    LayoutMirroring.enabled: VStyle.values.flowDirection === "LeftToRight" ? false
                             : (control.parent ? control.parent.LayoutMirroring.enabled : false)

    Text {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        visible: control.length === 0 && control.preeditText === "" && control.placeholderText !== ""
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }

    background: VBox {
        background: Theme.tokens["Vantle.ControlBrush"] ?? "white"
        borderBrush: control.activeFocus ? (Theme.tokens["Vantle.AccentBrush"] ?? "blue")
                                         : (Theme.tokens["Vantle.ControlBorderBrush"] ?? "gray")
        borderThickness: 1
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
    }
}
