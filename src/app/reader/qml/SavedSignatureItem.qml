// A saved hand signature of the sign drop-down: a button showing the signature (its strokes, its typed name in
// the handwriting face, or its picture, by its kind) that arms it, and beside it a small button that forgets
// it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.PdfVantle

Item {
    id: row

    // A hand signature: `isDrawn`, `isTyped` or `isImage`, `preview`, `typedText`, `imagePreview`, `brush`.
    required property var modelData
    required property QtObject reader

    implicitWidth: use.implicitWidth + forget.implicitWidth + 4
    implicitHeight: 64 + 6

    RowLayout {
        anchors.fill: parent
        anchors.bottomMargin: 6
        spacing: 0

        Button {
            id: use
            objectName: "useSignatureButton"
            VStyle.classes: ["action"]
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            leftPadding: 12
            rightPadding: 12
            topPadding: 6
            bottomPadding: 6
            Accessible.name: qsTrId("pdf.sign.useSaved")
            ToolTip.text: qsTrId("pdf.sign.useSaved")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            readonly property QtObject command: row.reader ? row.reader.useSignatureCommand : null
            enabled: command ? command.enabled : false
            onClicked: if (command) command.execute(row.modelData)

            contentItem: Item {
                implicitWidth: 230
                implicitHeight: 50
                Rectangle {
                    objectName: "signaturePreview"
                    width: 230
                    height: 50
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#FFFFFFFF"
                    InkPath {
                        objectName: "drawnSignature"
                        x: 6
                        y: 3
                        width: parent.width - 12
                        height: parent.height - 6
                        visible: row.modelData.isDrawn
                        path: row.modelData.preview
                        color: row.modelData.brush
                        lineWidth: 1.8
                    }
                    Label {
                        objectName: "typedSignature"
                        x: 6
                        width: parent.width - 12
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.modelData.isTyped
                        text: row.modelData.typedText
                        // The handwriting face the engine gives a typed signature (the fourth family, Hand).
                        font.family: row.reader && row.reader.textStyle ? row.reader.textStyle.fontFamilies[3] : "cursive"
                        font.pixelSize: 22
                        color: row.modelData.brush
                        elide: Text.ElideRight
                    }
                    PageBitmap {
                        objectName: "pictureSignature"
                        anchors.fill: parent
                        visible: row.modelData.isImage
                        image: row.modelData.imagePreview
                        fillMode: PageBitmap.PreserveAspectFit
                    }
                }
            }
        }
        Button {
            id: forget
            objectName: "forgetSignatureButton"
            VStyle.classes: ["icon"]
            Layout.leftMargin: 4
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: qsTrId("pdf.sign.forget")
            ToolTip.text: qsTrId("pdf.sign.forget")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            readonly property QtObject command: row.reader ? row.reader.forgetSignatureCommand : null
            enabled: command ? command.enabled : false
            onClicked: if (command) command.execute(row.modelData)
            contentItem: Item {
                implicitWidth: 14
                implicitHeight: 14
                VIcon {
                    anchors.fill: parent
                    icon: "Icon.Delete"
                }
            }
        }
    }
}
