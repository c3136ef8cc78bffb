// A number box: a text field between two spinner buttons. Its value is a number between from and to; a box
// that `allowsFractions` keeps what is typed after the decimal separator (else it rounds to whole numbers),
// and one that `allowsEmpty` holds no value at all (undefined) once its text is cleared. The text shows
// `decimals` digits after the separator, so a box may hold 2.7 and show 3.
//
// Typing takes effect when the text is committed (Enter, or the focus leaving): a number is clamped into the
// range, a text that is no number (or an empty one, where the box needs a value) puts the value's text back.
// The spinner buttons (held down, they repeat) and the arrow keys step by stepSize, an empty box from `from`.
// Each change the user makes is announced by valueModified, after the value has changed. A binding on value
// survives the user's changes: the box holds the new value while valueModified is handled, then gives the
// binding back, so the box shows what its model accepted.
//
// Assistive technology reads the text field under the box's own name, and the spinner buttons by the texts
// of "common.increase" and "common.decrease" in the current language.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.Control {
    id: control

    property real from: 0
    property real to: 99
    property real stepSize: 1
    // A number, or undefined for an empty box (only where allowsEmpty).
    property var value: 0
    property bool allowsEmpty: false
    property bool allowsFractions: false
    // Digits shown after the decimal separator; with trimsZeros at most that many, the zeros at the end (and a
    // separator left alone) dropped, so that 5 shows as "5" and 2.5 as "2.5" with one decimal.
    property int decimals: 0
    property bool trimsZeros: false
    // Whether whole numbers show the locale's group separators ("10,000"); a plain count reads "10000".
    property bool groupsDigits: true
    property bool editable: true
    readonly property string displayText: textFromValue(value)
    readonly property bool hasValue: isNumber(value)

    signal valueModified()

    VStyle.kind: "numeric up-down"
    VStyle.hovered: control.hovered
    VStyle.enabled: control.enabled
    VStyle.visualFocus: numberText.activeFocus && (numberText.focusReason === Qt.TabFocusReason
                                                   || numberText.focusReason === Qt.BacktabFocusReason)

    // The spinner buttons sit inside the frame, each wide enough for its glyph with room around it, and are
    // rounded to follow the frame's corners at their inset.
    readonly property real spinnerInset: 3
    readonly property real spinnerGap: 2
    readonly property real spinnerButtonWidth: 28
    readonly property var frameRadius: Theme.tokens["ControlCornerRadius"]
    readonly property real spinnerRadius: Math.max(0, (frameRadius ? frameRadius.topLeft : 6) - spinnerInset)
    readonly property real low: Math.min(from, to)
    readonly property real high: Math.max(from, to)

    hoverEnabled: true
    implicitWidth: Math.max(120, numberText.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 32
    // The spinner buttons sit at the trailing end (on the left in a right-to-left interface); the text keeps
    // clear of them.
    readonly property real spinnerRoom: 6 + 2 * spinnerInset + spinnerGap + 2 * spinnerButtonWidth
    leftPadding: mirrored ? spinnerRoom : 10
    rightPadding: mirrored ? 10 : spinnerRoom
    font: VStyle.font
    opacity: VStyle.values.opacity ?? 1

    Accessible.role: Accessible.SpinBox

    function isNumber(v) {
        return typeof v === "number" && !isNaN(v);
    }
    function textFromValue(v) {
        if (!isNumber(v))
            return "";
        let text = Number(v).toLocaleString(control.locale, 'f', Math.max(0, control.decimals));
        if (!control.groupsDigits && control.locale.groupSeparator !== "")
            text = text.split(control.locale.groupSeparator).join("");
        const point = control.locale.decimalPoint;
        if (!control.trimsZeros || control.decimals <= 0 || text.indexOf(point) < 0)
            return text;
        let end = text.length;
        while (text[end - 1] === "0")
            --end;
        if (text.substring(end - point.length, end) === point)
            end -= point.length;
        return text.substring(0, end);
    }
    // The number a text stands for in the box's locale (or with a plain "." as the separator); NaN for none.
    function valueFromText(text) {
        for (const locale of [control.locale, Qt.locale("C")]) {
            try {
                const n = Number.fromLocaleString(locale, text);
                if (!isNaN(n))
                    return n;
            } catch (e) {
            }
        }
        return NaN;
    }
    function clamp(n) {
        return Math.min(control.high, Math.max(control.low, control.allowsFractions ? n : Math.round(n)));
    }
    function increase() {
        step(1);
    }
    function decrease() {
        step(-1);
    }
    function step(direction) {
        commit();
        const start = hasValue ? value : control.from;
        modify(clamp(hasValue ? start + direction * control.stepSize : start));
    }

    // The user's change: the value the box holds while valueModified is handled (see the header).
    property var pending: undefined
    property bool modifying: false
    property bool edited: false
    Binding {
        target: control
        property: "value"
        value: control.pending
        when: control.modifying
        restoreMode: Binding.RestoreBinding
    }
    function modify(next) {
        if (next === value || (!isNumber(next) && !hasValue))
            return;
        pending = next;
        modifying = true;
        valueModified();
        modifying = false;
        showValue();
    }
    function commit() {
        if (!edited)
            return;
        edited = false;
        const text = numberText.text.trim();
        if (text === "") {
            if (control.allowsEmpty)
                modify(undefined);
        } else {
            const n = valueFromText(text);
            if (!isNaN(n))
                modify(clamp(n));
        }
        showValue();
    }
    // Puts the value's text back in the field (also when the value itself did not change).
    function showValue() {
        numberText.text = control.displayText;
        numberText.text = Qt.binding(() => control.displayText);
    }

    contentItem: TextInput {
        id: numberText
        objectName: "numberText"
        text: control.displayText
        font: control.font
        color: control.palette.text
        selectionColor: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
        horizontalAlignment: Qt.AlignLeft
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        activeFocusOnTab: true
        selectByMouse: true
        clip: true
        inputMethodHints: control.allowsFractions ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
        // Digits, signs, separators and spaces; the rest cannot be typed.
        validator: RegularExpressionValidator {
            // Written as a text so that the spaces and the minus sign reach the pattern as characters.
            regularExpression: new RegExp("[0-9\\s.,'\u00a0\u202f+\\-\u2212]*")
        }
        Accessible.role: Accessible.EditableText
        Accessible.name: control.Accessible.name
        onTextEdited: control.edited = true
        onEditingFinished: control.commit()
        Keys.onUpPressed: control.increase()
        Keys.onDownPressed: control.decrease()
    }

    // The spinner that holds the two repeat buttons.
    Item {
        id: spinner
        VStyle.kind: "button spinner"
    }

    // Held down, a spinner button steps again after a pause, then quickly.
    Timer {
        id: repeater
        property int direction: 0
        interval: 300
        repeat: true
        onTriggered: {
            interval = 100;
            control.step(direction);
        }
    }
    function press(direction) {
        step(direction);
        repeater.direction = direction;
        repeater.interval = 300;
        repeater.restart();
    }

    component SpinnerButton: VBox {
        id: button
        property int direction: 1
        property alias pressed: area.pressed
        property alias hovered: area.containsMouse
        property string glyph
        y: control.spinnerInset
        // Set outright: a box takes its implicit size from its content, the glyph alone.
        width: control.spinnerButtonWidth
        height: control.height - 2 * control.spinnerInset
        enabled: control.enabled && control.editable
                 && (!control.hasValue
                     || (button.direction > 0 ? control.value < control.high : control.value > control.low))
        background: area.pressed ? (Theme.tokens["Vantle.PressedBrush"] ?? "gray")
                    : area.containsMouse ? (Theme.tokens["Vantle.HoverBrush"] ?? "lightgray") : "transparent"
        cornerRadius: control.spinnerRadius
        VStyle.kind: "repeat button"
        VStyle.part: objectName
        VStyle.templatedParent: spinner
        Accessible.role: Accessible.Button
        Accessible.onPressAction: control.step(button.direction)
        Label {
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: button.glyph
            font: control.font
            color: control.palette.text
            opacity: button.enabled ? 1 : 0.4
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onPressed: control.press(button.direction)
            onReleased: repeater.stop()
            onCanceled: repeater.stop()
            onEnabledChanged: if (!enabled) repeater.stop()
        }
    }

    SpinnerButton {
        objectName: "PART_IncreaseButton"
        direction: 1
        glyph: "+"
        x: control.mirrored ? control.spinnerInset : control.width - width - control.spinnerInset
        Accessible.name: qsTrId("common.increase")
    }

    SpinnerButton {
        objectName: "PART_DecreaseButton"
        direction: -1
        glyph: "\u2212"
        x: control.mirrored ? control.spinnerInset + control.spinnerButtonWidth + control.spinnerGap
                            : control.width - width - control.spinnerInset - control.spinnerButtonWidth
                              - control.spinnerGap
        Accessible.name: qsTrId("common.decrease")
    }

    background: VBox {
        background: Theme.tokens["Vantle.ControlBrush"] ?? "white"
        borderBrush: numberText.activeFocus ? (Theme.tokens["Vantle.AccentBrush"] ?? "blue")
                                            : (Theme.tokens["Vantle.ControlBorderBrush"] ?? "gray")
        borderThickness: 1
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
    }
}
