// A menu separator that `shown` hides without leaving a gap.
import QtQuick
import QtQuick.Controls

MenuSeparator {
    property bool shown: true

    visible: shown
    height: shown ? implicitHeight : 0
}
