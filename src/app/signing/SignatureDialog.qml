// The create-signature dialog around its model (SignatureViewModel): a navigation pane with the three ways
// (draw, type, picture), the chosen way's section with the ink colour and the remember box under it, and the
// footer with Cancel and Use signature. The pad is the item named "Pad": a press of the left button (a pen or
// a finger counts as one) starts a stroke, moves extend it while the pad holds the pointer, also outside it,
// and a release ends it. Escape cancels.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property SignatureViewModel viewModel

    title: qsTrId("pdf.sign.create.title")
    resizable: true
    width: 860
    height: 520
    minimumWidth: 760
    minimumHeight: 460
    cancelCommand: viewModel.cancelCommand

    // A white, framed box of the three sections.
    component WhiteBox: VBox {
        background: "#FFFFFFFF"
        cornerRadius: 8
        borderThickness: [1, 1, 1, 1]
        borderBrush: Theme.tokens["Vantle.BorderStrongBrush"] ?? "gray"
    }

    Item {
        // 1. The navigation pane.
        VBox {
            id: pane
            objectName: "navigationPane"
            width: 220
            height: parent.height
            background: Theme.tokens["Vantle.SurfaceAltBrush"] ?? "transparent"
            borderThickness: [0, 0, 1, 0]
            borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
            padding: ({ left: 12, top: 18, right: 12, bottom: 18 })

            Column {
                Row {
                    spacing: 10
                    leftPadding: 6
                    bottomPadding: 16
                    VBox {
                        width: 34
                        height: 34
                        background: Theme.tokens["Vantle.AccentSubtleBrush"] ?? "transparent"
                        cornerRadius: 10
                        fillContent: false
                        VIcon {
                            icon: "Icon.Signature"
                            width: 17
                            height: 17
                            anchors.centerIn: parent
                            color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
                        }
                    }
                    Label {
                        VStyle.classes: ["subtitle"]
                        text: qsTrId("pdf.sign.create.short")
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Control {
                    id: modes
                    objectName: "modeList"
                    VStyle.kind: "list box"
                    VStyle.classes: ["nav"]
                    width: parent.width
                    Accessible.role: Accessible.List
                    Accessible.name: qsTrId("pdf.sign.create.title")
                    contentItem: Column {
                        Repeater {
                            model: [{ icon: "Icon.Draw", key: "pdf.sign.draw" },
                                { icon: "Icon.TextBox", key: "pdf.sign.type" },
                                { icon: "Icon.Image", key: "pdf.sign.image" }]
                            delegate: ItemDelegate {
                                id: mode
                                required property var modelData
                                required property int index
                                objectName: "mode" + index
                                width: modes.width
                                highlighted: dialog.viewModel.modeIndex === index
                                Accessible.name: qsTrId(modelData.key)
                                onClicked: dialog.viewModel.modeIndex = index
                                contentItem: Row {
                                    spacing: 10
                                    VIcon {
                                        icon: mode.modelData.icon
                                        width: 15
                                        height: 15
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Label {
                                        text: qsTrId(mode.modelData.key)
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // 2. The chosen way.
        ScrollView {
            id: scroller
            objectName: "scroller"
            anchors.left: pane.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: footer.top
            contentWidth: availableWidth
            contentHeight: body.implicitHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            clip: true

            Column {
                id: body
                objectName: "body"
                width: scroller.availableWidth
                leftPadding: 26
                topPadding: 22
                rightPadding: 26
                bottomPadding: 8
                spacing: 12
                readonly property real innerWidth: width - leftPadding - rightPadding

                Label {
                    VStyle.classes: ["secondary"]
                    width: body.innerWidth
                    text: qsTrId("pdf.sign.note")
                    wrapMode: Text.Wrap
                }

                // 2.1 Draw.
                Column {
                    objectName: "drawSection"
                    spacing: 8
                    visible: dialog.viewModel.isDraw
                    WhiteBox {
                        id: pad
                        objectName: "Pad"
                        width: 520
                        height: 180
                        clip: true
                        fillContent: false
                        Accessible.role: Accessible.Canvas
                        Accessible.name: qsTrId("pdf.sign.pad")
                        // The signing line and its mark.
                        Rectangle {
                            x: 24
                            width: parent.width - 48
                            height: 1
                            y: parent.height - 44 - height
                            color: "#33000000"
                        }
                        Label {
                            x: 24
                            y: parent.height - 50 - height
                            text: "✕"
                            color: "#66000000"
                            font.pixelSize: 16
                        }
                        InkPath {
                            objectName: "ink"
                            anchors.fill: parent
                            path: dialog.viewModel.ink
                            color: dialog.viewModel.inkBrush
                            lineWidth: 2.6
                        }
                        // The pointer grab keeps a drag that leaves the pad with the pad, so it runs along its edge.
                        MouseArea {
                            objectName: "padInput"
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
                            cursorShape: Qt.CrossCursor
                            preventStealing: true
                            onPressed: (mouse) => {
                                if (mouse.button === Qt.LeftButton)
                                    dialog.viewModel.beginStroke(mouse.x, mouse.y);
                            }
                            onPositionChanged: (mouse) => {
                                if (mouse.buttons & Qt.LeftButton)
                                    dialog.viewModel.extendStroke(mouse.x, mouse.y);
                            }
                            onReleased: dialog.viewModel.endStroke()
                            onCanceled: dialog.viewModel.endStroke()
                        }
                    }
                    Button {
                        objectName: "clearButton"
                        VStyle.classes: ["secondary"]
                        text: qsTrId("pdf.sign.clear")
                        onClicked: dialog.viewModel.clearCommand.execute()
                    }
                }

                // 2.2 Type.
                Column {
                    objectName: "typeSection"
                    spacing: 10
                    visible: dialog.viewModel.isType
                    HintedField {
                        objectName: "nameBox"
                        width: 520
                        text: dialog.viewModel.typedName
                        placeholderText: qsTrId("pdf.sign.type.placeholder")
                        Accessible.name: qsTrId("pdf.sign.type")
                        onTextEdited: dialog.viewModel.typedName = text
                    }
                    WhiteBox {
                        objectName: "typedPreview"
                        width: 520
                        height: 130
                        clip: true
                        fillContent: false
                        Label {
                            objectName: "typedText"
                            x: 20
                            width: parent.width - 40
                            anchors.verticalCenter: parent.verticalCenter
                            text: dialog.viewModel.typedName
                            font.family: dialog.viewModel.handFamily
                            font.pixelSize: 40
                            color: dialog.viewModel.inkBrush
                            elide: Text.ElideRight
                        }
                    }
                }

                // 2.3 Picture.
                Column {
                    objectName: "imageSection"
                    spacing: 10
                    visible: dialog.viewModel.isImage
                    WhiteBox {
                        objectName: "pictureFrame"
                        width: 520
                        height: 180
                        clip: true
                        fillContent: false
                        PageBitmap {
                            objectName: "picture"
                            anchors.fill: parent
                            anchors.margins: 10
                            image: dialog.viewModel.picture
                            fillMode: PageBitmap.PreserveAspectFit
                            visible: dialog.viewModel.hasPicture
                        }
                        Label {
                            objectName: "pictureEmpty"
                            VStyle.classes: ["caption"]
                            anchors.fill: parent
                            anchors.margins: 10
                            text: qsTrId("pdf.sign.image.empty")
                            color: "#99000000"
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            visible: !dialog.viewModel.hasPicture
                        }
                    }
                    IconButton {
                        objectName: "choosePictureButton"
                        VStyle.classes: ["secondary"]
                        iconKey: "Icon.FolderOpen"
                        text: qsTrId("pdf.sign.image.choose")
                        enabled: dialog.viewModel.choosePictureCommand.enabled
                        onClicked: dialog.viewModel.choosePictureCommand.execute()
                    }
                }

                // 2.4 The ink colour, for drawings and names.
                Row {
                    objectName: "inkRow"
                    spacing: 18
                    visible: !dialog.viewModel.isImage
                    ButtonGroup {
                        id: inkGroup
                    }
                    Label {
                        text: qsTrId("pdf.sign.ink")
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Repeater {
                        model: [{ key: "pdf.sign.ink.blue", index: "0" }, { key: "pdf.sign.ink.black", index: "1" }]
                        delegate: RadioButton {
                            required property var modelData
                            objectName: modelData.key === "pdf.sign.ink.blue" ? "blueButton" : "blackButton"
                            ButtonGroup.group: inkGroup
                            text: qsTrId(modelData.key)
                            checked: IndexConverter.convert(dialog.viewModel.colorIndex, modelData.index)
                            onToggled: {
                                const index = IndexConverter.convertBack(checked, modelData.index);
                                if (index !== undefined)
                                    dialog.viewModel.colorIndex = index;
                            }
                        }
                    }
                }

                CheckBox {
                    objectName: "rememberBox"
                    text: qsTrId("pdf.sign.remember")
                    checked: dialog.viewModel.remember
                    onToggled: dialog.viewModel.remember = checked
                }
            }
        }

        // 3. The footer.
        VBox {
            id: footer
            objectName: "footer"
            anchors.left: pane.right
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            borderThickness: [0, 1, 0, 0]
            borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
            padding: ({ left: 26, top: 12, right: 26, bottom: 12 })
            fillContent: true

            RowLayout {
                spacing: 12
                Label {
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.sign.footer")
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 340
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                Item {
                    Layout.fillWidth: true
                }
                Row {
                    spacing: 8
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    Button {
                        objectName: "cancelButton"
                        VStyle.classes: ["secondary"]
                        width: Math.max(90, implicitWidth)
                        text: qsTrId("common.cancel")
                        onClicked: dialog.viewModel.cancelCommand.execute()
                    }
                    IconButton {
                        objectName: "useButton"
                        VStyle.classes: ["accent"]
                        width: Math.max(110, implicitWidth)
                        iconKey: "Icon.CheckCircle"
                        iconSize: 14
                        iconLeftToRight: true
                        text: qsTrId("pdf.sign.use")
                        enabled: dialog.viewModel.useCommand.enabled
                        onClicked: dialog.viewModel.useCommand.execute()
                    }
                }
            }
        }
    }
}
