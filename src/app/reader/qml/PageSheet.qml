import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.PdfVantle

// One page of the selected document in the page list: the white sheet (its look, shadow and cursor come from
// the page rules for "sheet"), the rendered bitmap stretched over it, and above it the text selection, the
// search hits, the form's field outlines and editor, the shape being drawn and the frame of the selected mark, each placed at the page view
// coordinates its page gives.
// The page list (VirtualPageStack) reuses sheets: `page` is the data item, null while the sheet is spare.
// No layer above the bitmap takes pointer input, except the field editor and the text box or note being typed
// with its toolbar.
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

    // The outlines of the form's fields with their labels (what to enter, or the name in design mode): inside
    // a box wide enough, else to its right. Drawn only; clicks reach the page beneath.
    Repeater {
        objectName: "fieldBoxes"
        model: sheet.page ? sheet.page.fieldBoxes : []
        delegate: Item {
            required property var modelData
            x: modelData.left
            y: modelData.top
            width: modelData.width
            height: modelData.height

            VBox {
                VStyle.classes: {
                    const classes = ["fieldbox"]
                    if (modelData.required) classes.push("required")
                    if (modelData.readOnly) classes.push("readonly")
                    if (modelData.designing) classes.push("designing")
                    return classes
                }
                width: modelData.width
                height: modelData.height
            }
            Label {
                VStyle.classes: modelData.designing ? ["fieldlabel", "designing"] : ["fieldlabel"]
                visible: modelData.hasLabel
                text: modelData.label
                font.pixelSize: modelData.labelSize
                x: modelData.labelLeft
                y: modelData.labelTop
                width: modelData.labelWidth
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // The in-place editor of a text, drop-down or list field over its widget: a text box, or the list of
    // choices. Enter (Ctrl+Enter in a field of several lines) stores the value, Tab stores it and opens the
    // next field, Escape drops it; a picked choice is stored at once.
    Item {
        id: fieldLayer
        objectName: "fieldDraftLayer"
        readonly property QtObject draft: sheet.page ? sheet.page.fieldDraft : null
        anchors.fill: parent
        visible: sheet.page ? sheet.page.hasFieldDraft : false

        // A new editor takes the keyboard with its whole text selected, so typing replaces the old value.
        onDraftChanged: if (draft) Qt.callLater(fieldLayer.focusEditor)

        function focusEditor() {
            if (!fieldLayer.draft) return
            if (fieldLine.shown) {
                fieldLine.forceActiveFocus()
                fieldLine.selectAll()
            } else if (fieldText.shown) {
                fieldText.forceActiveFocus()
                fieldText.selectAll()
            } else {
                fieldChoices.forceActiveFocus()
            }
        }

        // The keyboard goes back to the page list.
        function focusPages() {
            let item = sheet.parent
            while (item && item.objectName !== "Pages") item = item.parent
            if (item) item.forceActiveFocus()
        }

        function keyPressed(event) {
            if (!sheet.reader) return
            if (event.key === Qt.Key_Escape) {
                sheet.reader.cancelFieldDraftCommand.execute()
                fieldLayer.focusPages()
                event.accepted = true
            } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                sheet.reader.commitFieldDraft(true)
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                const multiline = fieldLayer.draft && fieldLayer.draft.field.multiline
                if (!multiline || (event.modifiers & Qt.ControlModifier)) {
                    sheet.reader.commitFieldDraft(false)
                    event.accepted = true
                }
            }
        }

        VBox {
            objectName: "fieldDraft"
            VStyle.classes: ["fielddraft"]
            x: fieldLayer.draft ? fieldLayer.draft.left : 0
            y: fieldLayer.draft ? fieldLayer.draft.top : 0
            // A list of choices is at least 160 wide, whatever its widget.
            width: fieldLayer.draft ? Math.max(fieldLayer.draft.width, fieldLayer.draft.isChoice ? 160 : 0) : 0
            height: fieldLayer.draft && fieldLayer.draft.isChoice
                    ? Math.max(fieldLayer.draft.height, Math.min(240, fieldChoices.contentHeight + 4))
                    : (fieldLayer.draft ? fieldLayer.draft.height : 0)
            fillContent: false

            // One line: Enter stores; a password field shows bullets.
            TextField {
                id: fieldLine
                objectName: "fieldDraftBox"
                VStyle.classes: ["fielddraftbox"]
                readonly property bool shown: fieldLayer.draft ? fieldLayer.draft.isText && !fieldLayer.draft.field.multiline
                                                               : false
                visible: shown
                anchors.fill: parent
                leftPadding: 3
                topPadding: 1
                rightPadding: 3
                bottomPadding: 1
                implicitWidth: 0
                implicitHeight: 0
                verticalAlignment: TextInput.AlignVCenter
                text: fieldLayer.draft ? fieldLayer.draft.text : ""
                font.pixelSize: fieldLayer.draft ? fieldLayer.draft.fontSize : 12
                echoMode: fieldLayer.draft && fieldLayer.draft.field.password ? TextInput.Password : TextInput.Normal
                passwordCharacter: "\u2022"
                Accessible.name: fieldLayer.draft ? fieldLayer.draft.field.tooltip : ""
                ToolTip.text: fieldLayer.draft ? fieldLayer.draft.field.tooltip : ""
                ToolTip.visible: hovered && ToolTip.text !== ""
                ToolTip.delay: 600
                onTextChanged: if (shown && fieldLayer.draft.text !== text) fieldLayer.draft.text = text
                Keys.onPressed: (event) => fieldLayer.keyPressed(event)
            }

            // Several lines: Enter starts a new one, Ctrl+Enter stores.
            TextArea {
                id: fieldText
                objectName: "fieldDraftArea"
                VStyle.classes: ["fielddraftbox"]
                readonly property bool shown: fieldLayer.draft ? fieldLayer.draft.isText && fieldLayer.draft.field.multiline
                                                               : false
                visible: shown
                anchors.fill: parent
                leftPadding: 3
                topPadding: 1
                rightPadding: 3
                bottomPadding: 1
                implicitWidth: 0
                implicitHeight: 0
                verticalAlignment: TextEdit.AlignVCenter
                wrapMode: TextEdit.Wrap
                text: fieldLayer.draft ? fieldLayer.draft.text : ""
                font.pixelSize: fieldLayer.draft ? fieldLayer.draft.fontSize : 12
                Accessible.name: fieldLayer.draft ? fieldLayer.draft.field.tooltip : ""
                ToolTip.text: fieldLayer.draft ? fieldLayer.draft.field.tooltip : ""
                ToolTip.visible: hovered && ToolTip.text !== ""
                ToolTip.delay: 600
                onTextChanged: if (shown && fieldLayer.draft.text !== text) fieldLayer.draft.text = text
                Keys.onPressed: (event) => fieldLayer.keyPressed(event)
            }

            ListView {
                id: fieldChoices
                objectName: "fieldChoices"
                VStyle.classes: ["fieldchoices"]
                visible: fieldLayer.draft ? fieldLayer.draft.isChoice : false
                width: parent.width
                height: Math.min(240, contentHeight)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: true
                model: fieldLayer.draft && fieldLayer.draft.isChoice ? fieldLayer.draft.options : []
                currentIndex: fieldLayer.draft ? fieldLayer.draft.optionIndex : -1
                onCurrentIndexChanged: if (fieldLayer.draft && activeFocus && currentIndex !== fieldLayer.draft.optionIndex)
                                           fieldLayer.draft.optionIndex = currentIndex
                Accessible.role: Accessible.List
                Accessible.name: fieldLayer.draft ? fieldLayer.draft.field.tooltip : ""
                Keys.onPressed: (event) => fieldLayer.keyPressed(event)
                delegate: ItemDelegate {
                    required property int index
                    required property string modelData
                    objectName: "fieldChoice" + index
                    width: fieldChoices.width
                    text: modelData
                    font.pixelSize: fieldLayer.draft ? Math.min(fieldLayer.draft.fontSize, 14) : 12
                    highlighted: fieldChoices.currentIndex === index
                    // A picked choice is stored at once.
                    onClicked: {
                        if (!fieldLayer.draft || !sheet.reader) return
                        fieldLayer.draft.optionIndex = index
                        sheet.reader.commitFieldDraft(false)
                    }
                }
            }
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

                // The lines stand as far apart as they will on the page.
                TextLineHeight {
                    target: editor
                    lineHeight: textLayer.draft ? textLayer.draft.lineHeightDip : 17
                }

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
                    readonly property QtObject command: sheet.reader ? sheet.reader.addTextDraftCommand : null
                    enabled: command ? command.enabled : false
                    ToolTip.text: qsTrId("pdf.text.add.tip")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    Accessible.name: qsTrId("pdf.text.add")
                    onClicked: if (command) command.execute()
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
                    readonly property QtObject command: sheet.reader ? sheet.reader.cancelTextDraftCommand : null
                    onClicked: if (command) command.execute()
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
