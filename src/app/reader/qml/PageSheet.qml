import QtQuick
import Vantle.Theme
import Vantle.PdfVantle

// One page of the selected document in the page list: the white sheet (its look, shadow and cursor come from
// the page rules for "sheet"), the rendered bitmap stretched over it, and above it the text selection, the
// search hits, the shape being drawn and the frame of the selected mark, each placed at the page view
// coordinates its page gives.
// The page list (VirtualPageStack) reuses sheets: `page` is the data item, null while the sheet is spare.
// No layer above the bitmap takes pointer input, so presses reach the page list's handlers.
VBox {
    id: sheet

    property QtObject page: null

    VStyle.classes: ["sheet"]
    fillContent: false
    width: sheet.page ? sheet.page.width : 0
    height: sheet.page ? sheet.page.height : 0
    Accessible.role: Accessible.Graphic
    Accessible.name: sheet.page ? sheet.page.automationName : ""

    // The page bitmap: stretched to the sheet in both directions, so a bitmap of any pixel size fills the
    // same area. While the page has none the sheet shows its white background.
    PageBitmap {
        objectName: "pageBitmap"
        anchors.fill: parent
        image: sheet.page ? sheet.page.image : null
    }

    // Text selection.
    Repeater {
        model: sheet.page ? sheet.page.selection : null
        delegate: VBox {
            required property var model
            VStyle.classes: ["sel"]
            x: model.left
            y: model.top
            width: model.width
            height: model.height
            opacity: 0.45
        }
    }

    // Search hits; the current one is drawn with the current-hit brushes.
    Repeater {
        model: sheet.page ? sheet.page.highlights : null
        delegate: VBox {
            required property var model
            VStyle.classes: model.isCurrent ? ["hit", "current"] : ["hit"]
            x: model.left
            y: model.top
            width: model.width
            height: model.height
            opacity: 0.55
        }
    }

    // The shape being drawn with a drawing tool, in the style it will get. Made only while a gesture draws,
    // so no painted item covers the page otherwise.
    Loader {
        objectName: "drawingPreview"
        anchors.fill: parent
        active: sheet.page ? sheet.page.hasPreview : false
        sourceComponent: InkPath {
            path: sheet.page ? sheet.page.preview : undefined
            color: sheet.page ? sheet.page.previewBrush : "transparent"
            fill: sheet.page ? sheet.page.previewFill : "transparent"
            lineWidth: sheet.page ? sheet.page.previewThickness : 2
        }
    }

    // The frame of the selected mark, drawn 3 outside it, with a handle on each corner while the mark can be
    // resized (top-left, top-right, bottom-right, bottom-left: the handles' numbers).
    Item {
        id: frame
        objectName: "markFrame"
        readonly property bool resizable: sheet.page ? sheet.page.frame.resizable : false
        visible: sheet.page ? sheet.page.hasFrame : false
        x: sheet.page ? sheet.page.frame.left : 0
        y: sheet.page ? sheet.page.frame.top : 0
        width: sheet.page ? sheet.page.frame.width : 0
        height: sheet.page ? sheet.page.frame.height : 0

        VBox {
            VStyle.classes: ["markframe"]
            anchors.fill: parent
            anchors.margins: -3
        }
        Repeater {
            model: [[0, 0], [1, 0], [1, 1], [0, 1]]
            delegate: VBox {
                required property var modelData
                VStyle.classes: ["handle"]
                visible: frame.resizable
                x: modelData[0] * frame.width - width / 2
                y: modelData[1] * frame.height - height / 2
            }
        }
    }
}
