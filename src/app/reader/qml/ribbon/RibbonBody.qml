// A ribbon tab's body: a border holding a sideways-scrolling row of groups.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

VBox {
    id: body

    default property alias groups: stack.data

    VStyle.kind: "border"
    VStyle.classes: ["ribbon-body"]
    fillContent: false
    readonly property var inner: padding ?? ({left: 0, top: 0, right: 0, bottom: 0})
    // The tab control's content host does not size what it shows: the body spans the ribbon.
    width: parent ? parent.width : implicitWidth
    implicitHeight: 112
    height: implicitHeight

    Flickable {
        id: viewer
        objectName: "ribbonViewer"
        x: body.inner.left
        y: body.inner.top
        width: body.width - body.inner.left - body.inner.right
        height: body.height - body.inner.top - body.inner.bottom
        VStyle.kind: "scroll viewer"
        clip: true
        contentWidth: stack.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar {
            policy: viewer.contentWidth > viewer.width + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Row {
            id: stack
            VStyle.kind: "stack panel"
            height: viewer.height - 12
        }
    }
}
