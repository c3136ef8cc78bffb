// A combo box: a field that shows the chosen entry and drops a list of the others below itself. Its face and its
// list take the toolkit's combo box brushes; themes without them fall back to the control face tokens.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.ComboBox {
    id: control

    VStyle.kind: "combo box"
    VStyle.hovered: control.hovered
    VStyle.pressed: control.pressed
    VStyle.enabled: control.enabled
    VStyle.visualFocus: control.visualFocus

    function token(key, fallback) {
        return Theme.tokens[key] ?? Theme.tokens[fallback]
    }

    implicitWidth: Math.max(120, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(32, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10 + 18
    topPadding: 6
    bottomPadding: 6
    font: VStyle.font
    opacity: VStyle.values.opacity ?? 1

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: control.VStyle.values.foreground ?? control.palette.buttonText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Text {
        objectName: "chevron"
        text: "\u25BE"
        x: control.mirrored ? 10 : control.width - width - 10
        y: (control.height - height) / 2
        font: control.font
        color: control.VStyle.values.foreground ?? control.palette.buttonText
    }

    background: VBox {
        objectName: "comboFace"
        implicitWidth: 120
        implicitHeight: 32
        background: control.token(control.pressed ? "ComboBoxBackgroundPressed"
                                  : control.hovered ? "ComboBoxBackgroundPointerOver" : "ComboBoxBackground",
                                  control.pressed ? "Vantle.ControlPressedBrush"
                                  : control.hovered ? "Vantle.ControlHoverBrush" : "Vantle.ControlBrush")
        borderBrush: control.visualFocus || control.popup.visible
                     ? Theme.tokens["Vantle.AccentBrush"]
                     : control.token(control.hovered ? "ComboBoxBorderBrushPointerOver" : "ComboBoxBorderBrush",
                                     "Vantle.ControlBorderBrush")
        borderThickness: 1
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
    }

    delegate: MenuItem {
        required property var model
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        text: control.textRole !== "" ? model[control.textRole] : model.modelData
        highlighted: control.highlightedIndex === index
        checkable: false
        font.weight: control.currentIndex === index ? Font.DemiBold : Font.Normal
    }

    popup: T.Popup {
        objectName: "comboPopup"
        y: control.height + 2
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        padding: 4

        contentItem: ListView {
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            clip: true
        }

        background: VBox {
            objectName: "comboListSurface"
            background: control.token("ComboBoxDropDownBackground", "Vantle.MenuBrush")
            borderBrush: control.token("ComboBoxDropDownBorderBrush", "Vantle.BorderBrush")
            borderThickness: 1
            cornerRadius: Theme.tokens["Vantle.RadiusMedium"] ?? 8
            boxShadow: "0 8 28 0 #2A000000, 0 1 3 0 #14000000"
        }
    }
}
