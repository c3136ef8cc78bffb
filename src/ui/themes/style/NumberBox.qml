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

    // The spinner buttons sit inside the frame, each wide enough for its glyph with room around it, and are
    // rounded to follow the frame's corners at their inset.
    readonly property real spinnerInset: 3
    readonly property real spinnerGap: 2
    readonly property real spinnerButtonWidth: 28
    readonly property var frameRadius: Theme.tokens["ControlCornerRadius"]
    readonly property real spinnerRadius: Math.max(0, (frameRadius ? frameRadius.topLeft : 6) - spinnerInset)

    editable: true
    implicitWidth: Math.max(120, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 32
    leftPadding: 10
    rightPadding: 6 + 2 * spinnerInset + spinnerGap + 2 * spinnerButtonWidth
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
        x: control.mirrored ? control.spinnerInset : control.width - width - control.spinnerInset
        y: control.spinnerInset
        // Set outright: a box takes its implicit size from its content, the glyph alone.
        width: control.spinnerButtonWidth
        height: control.height - 2 * control.spinnerInset
        background: control.up.pressed ? (Theme.tokens["Vantle.PressedBrush"] ?? "gray")
                    : control.up.hovered ? (Theme.tokens["Vantle.HoverBrush"] ?? "lightgray") : "transparent"
        cornerRadius: control.spinnerRadius
        VStyle.kind: "repeat button"
        VStyle.part: "PART_IncreaseButton"
        VStyle.templatedParent: spinner
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId("common.increase")
        Accessible.onPressAction: control.increase()
        Label {
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "+"
            font: control.font
            color: control.palette.text
        }
    }

    down.indicator: VBox {
        objectName: "PART_DecreaseButton"
        x: control.mirrored ? control.spinnerInset + control.up.indicator.width + control.spinnerGap
                            : control.width - width - control.spinnerInset - control.up.indicator.width
                              - control.spinnerGap
        y: control.spinnerInset
        // Set outright: a box takes its implicit size from its content, the glyph alone.
        width: control.spinnerButtonWidth
        height: control.height - 2 * control.spinnerInset
        background: control.down.pressed ? (Theme.tokens["Vantle.PressedBrush"] ?? "gray")
                    : control.down.hovered ? (Theme.tokens["Vantle.HoverBrush"] ?? "lightgray") : "transparent"
        cornerRadius: control.spinnerRadius
        VStyle.kind: "repeat button"
        VStyle.part: "PART_DecreaseButton"
        VStyle.templatedParent: spinner
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId("common.decrease")
        Accessible.onPressAction: control.decrease()
        Label {
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "\u2212"
            font: control.font
            color: control.palette.text
        }
    }

    background: VBox {
        background: Theme.tokens["Vantle.ControlBrush"] ?? "white"
        borderBrush: control.activeFocus ? (Theme.tokens["Vantle.AccentBrush"] ?? "blue")
                                         : (Theme.tokens["Vantle.ControlBorderBrush"] ?? "gray")
        borderThickness: 1
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
    }
}
