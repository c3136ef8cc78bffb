// One page of the thumbnail strip: a white frame of the page's thumbnail size holding the rendered thumbnail
// (stretched over it), the page number below, and the drop lines above and below that show where dragged
// pages would go. A page without a thumbnail (not rendered yet, or its render failed) keeps the white frame.
// The frame's border and the number take the selected look from the page rules of the list item around it.
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.PdfVantle

Item {
    id: thumb

    // The page (a PdfPageViewModel).
    property QtObject page: null

    implicitWidth: stack.implicitWidth
    implicitHeight: stack.implicitHeight

    Column {
        id: stack
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        Accessible.role: Accessible.Graphic
        Accessible.name: thumb.page ? thumb.page.automationName : ""

        VBox {
            id: frame
            objectName: "thumbFrame"
            VStyle.classes: ["thumb"]
            VStyle.templateValues: ({
                background: "#FFFFFFFF",
                borderBrush: Theme.tokens["Vantle.BorderBrush"],
                borderThickness: 1
            })
            anchors.horizontalCenter: parent.horizontalCenter
            width: 122
            height: thumb.page ? thumb.page.thumbnailHeight : 0

            PageBitmap {
                objectName: "thumbBitmap"
                anchors.fill: parent
                anchors.margins: 1
                image: thumb.page ? thumb.page.thumbnail : null
            }
        }
        Label {
            objectName: "thumbNumber"
            VStyle.classes: ["caption"]
            anchors.horizontalCenter: parent.horizontalCenter
            text: thumb.page ? thumb.page.number : ""
        }
    }

    VBox {
        objectName: "dropBefore"
        VStyle.classes: ["dropline"]
        anchors.left: parent.left
        anchors.right: parent.right
        y: -7
        height: VStyle.values.height ?? 4
        visible: thumb.page ? thumb.page.isDropBefore : false
    }
    VBox {
        objectName: "dropAfter"
        VStyle.classes: ["dropline"]
        anchors.left: parent.left
        anchors.right: parent.right
        y: parent.height + 7 - height
        height: VStyle.values.height ?? 4
        visible: thumb.page ? thumb.page.isDropAfter : false
    }
}
