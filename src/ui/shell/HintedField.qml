// A one-line text box that shows its placeholder text while it is empty (the style's text box draws none).
import QtQuick
import QtQuick.Controls
import Vantle.Theme

TextField {
    id: field

    Label {
        VStyle.classes: ["tertiary"]
        x: field.leftPadding
        width: field.width - field.leftPadding - field.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        text: field.placeholderText
        elide: Text.ElideRight
        visible: field.text === "" && field.preeditText === ""
    }
}
