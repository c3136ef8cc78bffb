// A colour choice of the style drop-down: a filled circle 22 across, or for a highlight colour a rounded
// rectangle 28 by 16. The list draws which one is selected.
import QtQuick
import QtQuick.Controls

ItemDelegate {
    id: swatch

    required property color modelData
    required property int index
    // A highlight colour (a band of colour) rather than an ink colour (a dot).
    property bool band: false

    contentItem: Item {
        implicitWidth: swatch.band ? 28 : 22
        implicitHeight: swatch.band ? 16 : 22
        Rectangle {
            objectName: "swatchFill"
            anchors.fill: parent
            radius: swatch.band ? 3 : width / 2
            color: swatch.modelData
        }
    }
}
