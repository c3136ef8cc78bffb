// A numeric up-down: a text field between the two spinner buttons. Assistive technology reads the text field
// under the up-down's own name, and the spinner buttons by the texts of "common.increase" and
// "common.decrease" in the current language.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.SpinBox {
    id: control

    VStyle.kind: "numeric up-down"
    VStyle.hovered: control.hovered
    VStyle.enabled: control.enabled
    VStyle.visualFocus: control.visualFocus

    editable: true
    implicitWidth: Math.max(120, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 32
    leftPadding: 10
    rightPadding: 10 + up.implicitIndicatorWidth + down.implicitIndicatorWidth
    font: VStyle.font
    opacity: VStyle.values.opacity ?? 1

    validator: IntValidator {
        bottom: Math.min(control.from, control.to)
        top: Math.max(control.from, control.to)
    }

    contentItem: TextInput {
        objectName: "numberText"
        text: control.displayText
        font: control.font
        color: control.palette.text
        selectionColor: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
        horizontalAlignment: Qt.AlignLeft
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: control.inputMethodHints
        Accessible.role: Accessible.EditableText
        Accessible.name: control.Accessible.name
    }

    // The spinner that holds the two repeat buttons.
    Item {
        id: spinner
        VStyle.kind: "button spinner"
    }

    up.indicator: VBox {
        objectName: "PART_IncreaseButton"
        x: control.width - width - 1
        y: 1
        implicitWidth: 26
        height: control.height - 2
        background: control.up.pressed ? (Theme.tokens["Vantle.PressedBrush"] ?? "gray")
                    : control.up.hovered ? (Theme.tokens["Vantle.HoverBrush"] ?? "lightgray") : "transparent"
        cornerRadius: 4
        VStyle.kind: "repeat button"
        VStyle.part: "PART_IncreaseButton"
        VStyle.templatedParent: spinner
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId("common.increase")
        Accessible.onPressAction: control.increase()
        Label { text: "+"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }

    down.indicator: VBox {
        objectName: "PART_DecreaseButton"
        x: control.width - width - 1 - control.up.indicator.width
        y: 1
        implicitWidth: 26
        height: control.height - 2
        background: control.down.pressed ? (Theme.tokens["Vantle.PressedBrush"] ?? "gray")
                    : control.down.hovered ? (Theme.tokens["Vantle.HoverBrush"] ?? "lightgray") : "transparent"
        cornerRadius: 4
        VStyle.kind: "repeat button"
        VStyle.part: "PART_DecreaseButton"
        VStyle.templatedParent: spinner
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId("common.decrease")
        Accessible.onPressAction: control.decrease()
        Label { text: "\u2212"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }

    background: VBox {
        background: Theme.tokens["Vantle.ControlBrush"] ?? "white"
        borderBrush: control.activeFocus ? (Theme.tokens["Vantle.AccentBrush"] ?? "blue")
                                         : (Theme.tokens["Vantle.ControlBorderBrush"] ?? "gray")
        borderThickness: 1
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
    }
}
