// The presentation's window: the page's bitmap centred on black and the page counter in the bottom-right
// corner. Its controller (PresentationWindow in C++) sets the window up, takes the keys and clicks, renders
// the pages and closes it.
import QtQuick
import Vantle.PdfVantle

Window {
    id: window

    required property QtObject controller

    color: "#FF000000"

    Item {
        anchors.fill: parent
        Accessible.name: qsTrId("pdf.cmd.present")

        PageBitmap {
            objectName: "image"
            anchors.centerIn: parent
            width: window.controller.imageWidth
            height: window.controller.imageHeight
            fillMode: PageBitmap.PreserveAspectFit
            image: window.controller.image
        }

        Text {
            objectName: "counter"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 24
            anchors.bottomMargin: 18
            font.pixelSize: 14
            color: "#B0FFFFFF"
            text: window.controller.counter
        }
    }
}
