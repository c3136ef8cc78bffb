import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.PdfVantle

// One page of the selected document in the page list: the white sheet (its look, shadow and cursor come from
// the page rules for "sheet"), the rendered bitmap stretched over it, and above it the text selection, the
// search hits, the shape being drawn and the frame of the selected mark, each placed at the page view
// coordinates its page gives.
// The page list (VirtualPageStack) reuses sheets: `page` is the data item, null while the sheet is spare.
// No layer above the bitmap takes pointer input, except the text box or note being typed with its toolbar.
VBox {
    id: sheet

    property QtObject page: null
    // The reader page: its text style and the commands of the text toolbar.
    property QtObject reader: null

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

    // The text box or note being typed, over the page where its mark will be, and above it the toolbar with
    // the text style (text boxes only) and the add and cancel buttons. Every position and size arrives from
    // the draft in view units.
    Item {
        id: textLayer
        objectName: "textDraftLayer"
        readonly property QtObject draft: sheet.page ? sheet.page.textDraft : null
        readonly property QtObject textStyle: sheet.reader ? sheet.reader.textStyle : null
        anchors.fill: parent
        visible: sheet.page ? sheet.page.hasTextDraft : false

        // A new draft takes the keyboard, and Escape and Ctrl+Enter reach the reader before the editor: both
        // are the page view's (the editor is found by its style class).

        VBox {
            objectName: "textDraft"
            VStyle.classes: {
                const classes = ["textdraft"]
                if (textLayer.draft && textLayer.draft.isNote) classes.push("note")
                if (textLayer.draft && textLayer.draft.editing) classes.push("editing")
                return classes
            }
            x: (textLayer.draft ? textLayer.draft.left : 0) - 5
            y: (textLayer.draft ? textLayer.draft.top : 0) - 4
            width: Math.max(textLayer.draft ? textLayer.draft.minWidthDip : 0, editor.width + 8)
            height: Math.max(textLayer.draft ? textLayer.draft.minHeightDip : 0, editor.height + 6)
            borderBrush: Theme.tokens["Vantle.AccentBrush"] ?? "#2F6FEB"
            borderThickness: 1.5
            cornerRadius: 3
            fillContent: false
            padding: ({ left: 4, top: 3, right: 4, bottom: 3 })

            TextEdit {
                id: editor
                objectName: "textDraftBox"
                VStyle.classes: ["textdraftbox"]
                readonly property real minWidth: textLayer.draft ? textLayer.draft.editorMinWidth : 120
                readonly property real maxWidth: textLayer.draft ? Math.min(textLayer.draft.editorMaxWidth, 10000)
                                                                 : 10000
                x: 4
                y: 3
                // The natural width of the text, between the draft's limits; a wrapping draft breaks its lines
                // at the largest.
                width: Math.min(Math.max(implicitWidth, minWidth), maxWidth)
                text: textLayer.draft ? textLayer.draft.text : ""
                wrapMode: textLayer.draft && textLayer.draft.wraps ? TextEdit.Wrap : TextEdit.NoWrap
                font.family: textLayer.draft && textLayer.draft.fontFamily !== "" ? textLayer.draft.fontFamily
                                                                                   : Theme.uiFont.family
                font.pixelSize: textLayer.draft ? Math.max(1, textLayer.draft.fontSizeDip) : 14
                font.weight: textLayer.draft ? textLayer.draft.fontWeight : Font.Normal
                font.italic: textLayer.draft ? textLayer.draft.fontStyle === 1 : false
                color: textLayer.draft ? textLayer.draft.foreground : "black"
                selectByMouse: true
                selectionColor: Theme.tokens["Vantle.AccentBrush"] ?? "#2F6FEB"
                selectedTextColor: Theme.tokens["Vantle.OnAccentBrush"] ?? "white"
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTrId("pdf.text.editor")

                onTextChanged: if (textLayer.draft && textLayer.draft.text !== text) textLayer.draft.text = text

                Label {
                    objectName: "textDraftPlaceholder"
                    visible: editor.length === 0 && editor.preeditText === ""
                    text: qsTrId("pdf.text.placeholder")
                    font: editor.font
                    color: Theme.tokens["Vantle.TextTertiaryBrush"] ?? "gray"
                }
            }
        }

        VBox {
            id: textTools
            objectName: "textTools"
            VStyle.classes: ["card", "elevated", "texttools"]
            x: (textLayer.draft ? textLayer.draft.left : 0) - 5
            y: textLayer.draft ? textLayer.draft.toolbarTop : 0
            width: tools.implicitWidth + 12
            height: tools.implicitHeight + 8
            fillContent: false
            padding: ({ left: 6, top: 4, right: 6, bottom: 4 })

            HoverHandler {
                cursorShape: Qt.ArrowCursor
            }

            Row {
                id: tools
                x: 6
                y: 4
                spacing: 4

                Row {
                    objectName: "textStyleTools"
                    spacing: 4
                    visible: textLayer.draft ? textLayer.draft.isTextBox : true

                    ComboBox {
                        id: family
                        objectName: "textFamily"
                        width: 118
                        height: 30
                        model: [qsTrId("pdf.text.family.sans"), qsTrId("pdf.text.family.serif"),
                                qsTrId("pdf.text.family.mono"), qsTrId("pdf.text.family.hand")]
                        currentIndex: textLayer.textStyle ? textLayer.textStyle.familyIndex : 0
                        Accessible.name: qsTrId("pdf.text.font")
                        ToolTip.text: qsTrId("pdf.text.font")
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        onActivated: (index) => { if (textLayer.textStyle) textLayer.textStyle.familyIndex = index }
                        delegate: ItemDelegate {
                            required property int index
                            required property string modelData
                            width: family.width
                            highlighted: family.highlightedIndex === index
                            contentItem: Label {
                                text: modelData
                                font.family: textLayer.textStyle ? textLayer.textStyle.fontFamilies[index]
                                                                 : Theme.uiFont.family
                                elide: Text.ElideRight
                            }
                        }
                    }

                    NumberBox {
                        objectName: "textSize"
                        width: 92
                        height: 30
                        from: 4
                        to: 200
                        stepSize: 1
                        decimals: 0
                        allowsEmpty: true
                        allowsFractions: true
                        value: textLayer.textStyle ? textLayer.textStyle.sizeValue : 14
                        Accessible.name: qsTrId("pdf.text.size")
                        ToolTip.text: qsTrId("pdf.text.size")
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        onValueModified: if (textLayer.textStyle) textLayer.textStyle.sizeValue = value
                    }

                    Control {
                        objectName: "textColors"
                        VStyle.kind: "list box"
                        VStyle.classes: ["swatches"]
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.role: Accessible.List
                        Accessible.name: qsTrId("pdf.text.color")
                        contentItem: Row {
                            spacing: 2
                            Repeater {
                                model: textLayer.textStyle ? textLayer.textStyle.swatches : []
                                delegate: ItemDelegate {
                                    required property int index
                                    required property color modelData
                                    objectName: "textColor" + index
                                    highlighted: textLayer.textStyle ? textLayer.textStyle.colorIndex === index : false
                                    Accessible.name: qsTrId("pdf.text.color")
                                    onClicked: if (textLayer.textStyle) textLayer.textStyle.colorIndex = index
                                    contentItem: Item {
                                        implicitWidth: 16
                                        implicitHeight: 16
                                        Rectangle {
                                            anchors.fill: parent
                                            radius: width / 2
                                            color: modelData
                                        }
                                    }
                                }
                            }
                        }
                    }

                    ToggleButton {
                        objectName: "textBold"
                        VStyle.classes: ["tool"]
                        width: 30
                        height: 30
                        checked: textLayer.textStyle ? textLayer.textStyle.bold : false
                        Accessible.name: qsTrId("pdf.text.bold")
                        ToolTip.text: qsTrId("pdf.text.bold")
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        onToggled: if (textLayer.textStyle) textLayer.textStyle.bold = checked
                        contentItem: Label {
                            text: "B"
                            font.weight: Font.Bold
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }

                    ToggleButton {
                        objectName: "textItalic"
                        VStyle.classes: ["tool"]
                        width: 30
                        height: 30
                        checked: textLayer.textStyle ? textLayer.textStyle.italic : false
                        Accessible.name: qsTrId("pdf.text.italic")
                        ToolTip.text: qsTrId("pdf.text.italic")
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        onToggled: if (textLayer.textStyle) textLayer.textStyle.italic = checked
                        contentItem: Label {
                            text: "I"
                            font.italic: true
                            font.family: textLayer.textStyle ? textLayer.textStyle.fontFamilies[1] : "serif"
                            font.pixelSize: 15
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }

                    VBox {
                        VStyle.classes: ["divider"]
                        width: 1
                        height: 22
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                Button {
                    objectName: "textAdd"
                    VStyle.classes: ["accent"]
                    height: 30
                    leftPadding: 10
                    rightPadding: 10
                    enabled: sheet.reader ? sheet.reader.addTextDraftCommand.enabled : false
                    ToolTip.text: qsTrId("pdf.text.add.tip")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    Accessible.name: qsTrId("pdf.text.add")
                    onClicked: if (sheet.reader) sheet.reader.addTextDraftCommand.execute()
                    contentItem: Row {
                        spacing: 6
                        VIcon {
                            icon: "Icon.CheckCircle"
                            width: 13
                            height: 13
                            color: Theme.tokens["Vantle.OnAccentBrush"] ?? "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            text: qsTrId("pdf.text.add")
                            color: Theme.tokens["Vantle.OnAccentBrush"] ?? "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }

                Button {
                    objectName: "textCancel"
                    VStyle.classes: ["icon"]
                    width: 30
                    height: 30
                    Accessible.name: qsTrId("pdf.text.cancel")
                    ToolTip.text: qsTrId("pdf.text.cancel")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    onClicked: if (sheet.reader) sheet.reader.cancelTextDraftCommand.execute()
                    contentItem: Item {
                        VIcon {
                            icon: "Icon.Close"
                            width: 11
                            height: 11
                            anchors.centerIn: parent
                        }
                    }
                }
            }
        }
    }
}
