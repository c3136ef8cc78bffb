import QtQuick
import Vantle.Theme

// The four overlapping severity icons of a note or a row, of which the one for the item's severity shows.
Item {
    id: icons

    property bool isError
    property bool isWarning
    property bool isSuccess
    property bool isInfo
    property real size: 16
    property string tip: ""

    implicitWidth: size
    implicitHeight: size

    VIcon {
        objectName: "errorIcon"
        VStyle.classes: ["sev", "error"]
        icon: "Icon.AlertCircle"
        visible: icons.isError
        anchors.fill: parent
    }
    VIcon {
        objectName: "warningIcon"
        VStyle.classes: ["sev", "warning"]
        icon: "Icon.AlertCircle"
        visible: icons.isWarning
        anchors.fill: parent
    }
    VIcon {
        objectName: "successIcon"
        VStyle.classes: ["sev", "success"]
        icon: "Icon.CheckCircle"
        visible: icons.isSuccess
        anchors.fill: parent
    }
    VIcon {
        objectName: "infoIcon"
        VStyle.classes: ["sev"]
        icon: "Icon.Info"
        visible: icons.isInfo
        anchors.fill: parent
    }
}
