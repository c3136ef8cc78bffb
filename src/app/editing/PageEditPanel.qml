// The page edit tools' panel over one PageEditOptions (`viewModel`): the five tools on the left, the chosen
// tool's settings on the right, the pages to change and Apply at the bottom. The panel keeps no state of its
// own: the reader and the organizer each show their one settings object in five of these, and they agree
// because every control is bound to it. Lengths are millimetres and sizes points, as the boxes say; the
// settings object applies every limit when it builds the edits.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.PdfVantle

Item {
    id: panel

    required property PageEditOptions viewModel
    // The scope drop-down list (shown where the holder offers a choice of pages).
    readonly property Item scopeBox: scopeList

    implicitWidth: 600 + 2 * 2
    implicitHeight: Math.max(340, settings.implicitHeight + footer.implicitHeight + 14 + 4) + 2 * 2

    // A text beside an input, centred against it.
    component FieldLabel: Label {
        Layout.alignment: Qt.AlignVCenter
        Layout.rightMargin: 8
    }
    // A unit after a box.
    component UnitLabel: Label {
        Layout.alignment: Qt.AlignVCenter
        Layout.leftMargin: 6
        VStyle.classes: ["secondary"]
    }
    component Caption: Label {
        Layout.fillWidth: true
        VStyle.classes: ["caption"]
        wrapMode: Text.Wrap
    }
    // A number box over one optional number of the settings: empty means no value, fractions are kept, and
    // "0.#" shows at most one decimal.
    component OptionalNumberBox: NumberBox {
        width: 124
        Layout.preferredWidth: 124
        Layout.alignment: Qt.AlignVCenter
        stepSize: 1
        decimals: 1
        trimsZeros: true
        allowsEmpty: true
        allowsFractions: true
        ToolTip.visible: hovered && ToolTip.text !== ""
        ToolTip.delay: 600
    }
    // One of the six places on the miniature page; the six are one group, so a click on the chosen one keeps
    // it.
    component Spot: RadioButton {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        VStyle.classes: ["spot"]
        ToolTip.visible: hovered
        ToolTip.delay: 600
    }
    // A drop-down list whose selected entry follows one index of the settings.
    component IndexList: ComboBox {
        id: list
        property int boundIndex: 0
        signal picked(int index)
        Layout.alignment: Qt.AlignVCenter
        currentIndex: boundIndex
        onActivated: (index) => picked(index)
        // A new model (texts re-read in another language) puts the list on its first entry: show the bound
        // entry again.
        onModelChanged: Qt.callLater(() => list.currentIndex = Qt.binding(() => list.boundIndex))
    }

    Item {
        id: frame
        x: 2
        y: 2
        width: panel.width - 4
        height: panel.height - 4

        // Column 0: the tools, with a line on their right.
        Item {
            id: tools
            anchors.left: parent.left
            width: 176
            height: frame.height

            ListBox {
                id: toolList
                objectName: "ToolList"
                width: parent.width - 10 - 1
                VStyle.classes: ["nav"]
                textRole: "text"
                iconRole: "icon"
                iconSize: 15
                model: [
                    {icon: "Icon.Crop", text: qsTrId("pdf.edit.crop")},
                    {icon: "Icon.Resize", text: qsTrId("pdf.edit.resize")},
                    {icon: "Icon.Hash", text: qsTrId("pdf.edit.numbers")},
                    {icon: "Icon.Header", text: qsTrId("pdf.edit.header")},
                    {icon: "Icon.Stamp", text: qsTrId("pdf.edit.watermark")}
                ]
                Accessible.name: qsTrId("pdf.edit")
                onActivated: (index) => panel.viewModel.toolIndex = index
                // A click selects in the list itself; the settings' tool stays what it shows.
                Binding on currentIndex {
                    value: panel.viewModel.toolIndex
                }
            }
            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
            }
        }

        // Column 1: the settings above, the note, the pages and Apply at the bottom.
        Item {
            id: content
            anchors.left: tools.right
            anchors.leftMargin: 18
            anchors.right: parent.right
            anchors.rightMargin: 4
            y: 4
            height: frame.height - 4

            ColumnLayout {
                id: settings
                objectName: "Settings"
                width: parent.width
                spacing: 12

                Label {
                    objectName: "ToolTitle"
                    VStyle.classes: ["subtitle"]
                    text: panel.viewModel.toolTitle
                }

                // Crop.
                ColumnLayout {
                    objectName: "CropSection"
                    Layout.fillWidth: true
                    spacing: 10
                    visible: panel.viewModel.isCropTool

                    RowLayout {
                        spacing: 8
                        RadioButton {
                            objectName: "CropAuto"
                            text: qsTrId("pdf.edit.crop.auto")
                            checked: panel.viewModel.cropAuto
                            onToggled: panel.viewModel.cropAuto = checked
                        }
                        OptionalNumberBox {
                            objectName: "CropPadding"
                            from: 0
                            to: 100
                            enabled: panel.viewModel.cropAuto
                            value: panel.viewModel.cropPadding
                            onValueModified: panel.viewModel.cropPadding = value
                            ToolTip.text: qsTrId("pdf.edit.crop.padding")
                            Accessible.name: qsTrId("pdf.edit.crop.padding")
                        }
                        UnitLabel {
                            Layout.leftMargin: 0
                            text: qsTrId("pdf.edit.mm")
                        }
                    }
                    RadioButton {
                        objectName: "CropMargins"
                        text: qsTrId("pdf.edit.crop.margins")
                        checked: panel.viewModel.cropMargins
                        onToggled: panel.viewModel.cropMargins = checked
                    }
                    GridLayout {
                        objectName: "CropMarginGrid"
                        Layout.leftMargin: 28
                        enabled: panel.viewModel.cropMargins
                        columns: 5
                        columnSpacing: 0
                        rowSpacing: 8

                        FieldLabel { text: qsTrId("pdf.edit.left") }
                        OptionalNumberBox {
                            objectName: "CropLeft"
                            from: 0
                            to: 1000
                            value: panel.viewModel.cropLeft
                            onValueModified: panel.viewModel.cropLeft = value
                            Accessible.name: qsTrId("pdf.edit.left")
                        }
                        Item { implicitWidth: 16 }
                        FieldLabel { text: qsTrId("pdf.edit.right") }
                        OptionalNumberBox {
                            objectName: "CropRight"
                            from: 0
                            to: 1000
                            value: panel.viewModel.cropRight
                            onValueModified: panel.viewModel.cropRight = value
                            Accessible.name: qsTrId("pdf.edit.right")
                        }
                        FieldLabel { text: qsTrId("pdf.edit.top") }
                        OptionalNumberBox {
                            objectName: "CropTop"
                            from: 0
                            to: 1000
                            value: panel.viewModel.cropTop
                            onValueModified: panel.viewModel.cropTop = value
                            Accessible.name: qsTrId("pdf.edit.top")
                        }
                        Item { implicitWidth: 16 }
                        FieldLabel { text: qsTrId("pdf.edit.bottom") }
                        OptionalNumberBox {
                            objectName: "CropBottom"
                            from: 0
                            to: 1000
                            value: panel.viewModel.cropBottom
                            onValueModified: panel.viewModel.cropBottom = value
                            Accessible.name: qsTrId("pdf.edit.bottom")
                        }
                    }
                    Caption { text: qsTrId("pdf.edit.crop.note") }
                }

                // Resize.
                ColumnLayout {
                    objectName: "ResizeSection"
                    Layout.fillWidth: true
                    spacing: 10
                    visible: panel.viewModel.isResizeTool

                    RowLayout {
                        spacing: 10
                        Label {
                            Layout.alignment: Qt.AlignVCenter
                            text: qsTrId("pdf.edit.resize.paper")
                        }
                        IndexList {
                            objectName: "PaperList"
                            Layout.preferredWidth: 150
                            model: panel.viewModel.paperNames
                            boundIndex: panel.viewModel.paperIndex
                            onPicked: (index) => panel.viewModel.paperIndex = index
                            Accessible.name: qsTrId("pdf.edit.resize.paper")
                        }
                    }
                    RowLayout {
                        objectName: "CustomPaperRow"
                        spacing: 8
                        visible: panel.viewModel.isCustomPaper
                        Label {
                            Layout.alignment: Qt.AlignVCenter
                            text: qsTrId("pdf.edit.width")
                        }
                        OptionalNumberBox {
                            objectName: "PaperWidth"
                            from: 13
                            to: 5080
                            value: panel.viewModel.paperWidth
                            onValueModified: panel.viewModel.paperWidth = value
                            Accessible.name: qsTrId("pdf.edit.width")
                        }
                        Label {
                            Layout.alignment: Qt.AlignVCenter
                            Layout.leftMargin: 8
                            text: qsTrId("pdf.edit.height")
                        }
                        OptionalNumberBox {
                            objectName: "PaperHeight"
                            from: 13
                            to: 5080
                            value: panel.viewModel.paperHeight
                            onValueModified: panel.viewModel.paperHeight = value
                            Accessible.name: qsTrId("pdf.edit.height")
                        }
                        Label {
                            Layout.alignment: Qt.AlignVCenter
                            VStyle.classes: ["secondary"]
                            text: qsTrId("pdf.edit.mm")
                        }
                    }
                    CheckBox {
                        objectName: "KeepOrientation"
                        Layout.fillWidth: true
                        text: qsTrId("pdf.edit.resize.orientation")
                        checked: panel.viewModel.keepOrientation
                        onToggled: panel.viewModel.keepOrientation = checked
                    }
                    Caption { text: qsTrId("pdf.edit.resize.note") }
                }

                // Page numbers.
                ColumnLayout {
                    objectName: "NumbersSection"
                    Layout.fillWidth: true
                    spacing: 8
                    visible: panel.viewModel.isNumbersTool

                    TextField {
                        objectName: "NumbersText"
                        Layout.fillWidth: true
                        text: panel.viewModel.numbersTemplate
                        onTextEdited: panel.viewModel.numbersTemplate = text
                        Accessible.name: qsTrId("pdf.edit.text")
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: [
                                {text: "1", preset: "plain"},
                                {text: "1 / 12", preset: "total"},
                                {text: qsTrId("pdf.edit.numbers.wordSample"), preset: "word"},
                                {text: "\u2013 1 \u2013", preset: "dash"}
                            ]
                            Button {
                                required property var modelData
                                objectName: "Preset_" + modelData.preset
                                VStyle.classes: ["chip"]
                                text: modelData.text
                                onClicked: panel.viewModel.numbersPresetCommand.execute(modelData.preset)
                            }
                        }
                    }
                    RowLayout {
                        spacing: 8
                        Label {
                            Layout.alignment: Qt.AlignVCenter
                            text: qsTrId("pdf.edit.numbers.start")
                        }
                        OptionalNumberBox {
                            objectName: "NumbersStart"
                            from: -100000
                            to: 100000
                            decimals: 0
                            value: panel.viewModel.numbersStart
                            onValueModified: panel.viewModel.numbersStart = value
                            Accessible.name: qsTrId("pdf.edit.numbers.start")
                        }
                    }
                }

                // Header and footer.
                ColumnLayout {
                    objectName: "HeaderSection"
                    Layout.fillWidth: true
                    spacing: 8
                    visible: panel.viewModel.isHeaderTool

                    TextField {
                        objectName: "HeaderText"
                        Layout.fillWidth: true
                        text: panel.viewModel.headerTemplate
                        onTextEdited: panel.viewModel.headerTemplate = text
                        Accessible.name: qsTrId("pdf.edit.text")
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Label {
                            height: 26
                            verticalAlignment: Text.AlignVCenter
                            VStyle.classes: ["secondary"]
                            text: qsTrId("pdf.edit.insert")
                        }
                        Repeater {
                            model: [
                                {text: qsTrId("pdf.edit.token.file"), token: "{file}"},
                                {text: qsTrId("pdf.edit.token.date"), token: "{date}"},
                                {text: qsTrId("pdf.edit.token.n"), token: "{n}"},
                                {text: qsTrId("pdf.edit.token.total"), token: "{total}"}
                            ]
                            Button {
                                required property var modelData
                                objectName: "Token_" + modelData.token.slice(1, -1)
                                VStyle.classes: ["chip"]
                                text: modelData.text
                                onClicked: panel.viewModel.insertTokenCommand.execute(modelData.token)
                            }
                        }
                    }
                }

                // Where page numbers and headers go, and their size.
                RowLayout {
                    objectName: "PositionBlock"
                    spacing: 0
                    visible: panel.viewModel.isPositionTool

                    // The miniature page keeps left on the left, also in a right-to-left language: it
                    // stands for the page, which does not turn around.
                    Rectangle {
                        objectName: "MiniPage"
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 74
                        implicitHeight: 96
                        radius: 4
                        color: Theme.tokens["Vantle.SurfaceBrush"] ?? "white"
                        border.width: 1
                        border.color: Theme.tokens["Vantle.BorderStrongBrush"] ?? "gray"
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true

                        GridLayout {
                            anchors.fill: parent
                            anchors.margins: 1
                            columns: 3
                            rowSpacing: 0
                            columnSpacing: 0

                            Spot {
                                objectName: "AtTopLeft"
                                checked: panel.viewModel.atTopLeft
                                onToggled: panel.viewModel.atTopLeft = checked
                                ToolTip.text: qsTrId("pdf.edit.pos.topLeft")
                                Accessible.name: qsTrId("pdf.edit.pos.topLeft")
                            }
                            Spot {
                                objectName: "AtTopCenter"
                                checked: panel.viewModel.atTopCenter
                                onToggled: panel.viewModel.atTopCenter = checked
                                ToolTip.text: qsTrId("pdf.edit.pos.topCenter")
                                Accessible.name: qsTrId("pdf.edit.pos.topCenter")
                            }
                            Spot {
                                objectName: "AtTopRight"
                                checked: panel.viewModel.atTopRight
                                onToggled: panel.viewModel.atTopRight = checked
                                ToolTip.text: qsTrId("pdf.edit.pos.topRight")
                                Accessible.name: qsTrId("pdf.edit.pos.topRight")
                            }
                            Item {
                                Layout.columnSpan: 3
                                Layout.fillHeight: true
                            }
                            Spot {
                                objectName: "AtBottomLeft"
                                checked: panel.viewModel.atBottomLeft
                                onToggled: panel.viewModel.atBottomLeft = checked
                                ToolTip.text: qsTrId("pdf.edit.pos.bottomLeft")
                                Accessible.name: qsTrId("pdf.edit.pos.bottomLeft")
                            }
                            Spot {
                                objectName: "AtBottomCenter"
                                checked: panel.viewModel.atBottomCenter
                                onToggled: panel.viewModel.atBottomCenter = checked
                                ToolTip.text: qsTrId("pdf.edit.pos.bottomCenter")
                                Accessible.name: qsTrId("pdf.edit.pos.bottomCenter")
                            }
                            Spot {
                                objectName: "AtBottomRight"
                                checked: panel.viewModel.atBottomRight
                                onToggled: panel.viewModel.atBottomRight = checked
                                ToolTip.text: qsTrId("pdf.edit.pos.bottomRight")
                                Accessible.name: qsTrId("pdf.edit.pos.bottomRight")
                            }
                        }
                    }

                    GridLayout {
                        Layout.alignment: Qt.AlignTop
                        Layout.leftMargin: 18
                        columns: 3
                        columnSpacing: 0
                        rowSpacing: 8

                        FieldLabel { text: qsTrId("pdf.edit.size") }
                        OptionalNumberBox {
                            objectName: "StampFontSize"
                            from: 4
                            to: 72
                            value: panel.viewModel.stampFontSize
                            onValueModified: panel.viewModel.stampFontSize = value
                            Accessible.name: qsTrId("pdf.edit.size")
                        }
                        UnitLabel { text: qsTrId("pdf.edit.pt") }
                        FieldLabel { text: qsTrId("pdf.edit.margin") }
                        OptionalNumberBox {
                            objectName: "StampMargin"
                            from: 0
                            to: 200
                            value: panel.viewModel.stampMargin
                            onValueModified: panel.viewModel.stampMargin = value
                            Accessible.name: qsTrId("pdf.edit.margin")
                        }
                        UnitLabel { text: qsTrId("pdf.edit.mm") }
                    }
                }

                // Watermark.
                ColumnLayout {
                    objectName: "WatermarkSection"
                    Layout.fillWidth: true
                    spacing: 10
                    visible: panel.viewModel.isWatermarkTool

                    TextField {
                        objectName: "WatermarkText"
                        Layout.fillWidth: true
                        text: panel.viewModel.watermarkText
                        onTextEdited: panel.viewModel.watermarkText = text
                        Accessible.name: qsTrId("pdf.edit.text")
                    }
                    GridLayout {
                        columns: 5
                        columnSpacing: 0
                        rowSpacing: 10

                        FieldLabel { text: qsTrId("pdf.edit.size") }
                        OptionalNumberBox {
                            objectName: "WatermarkFontSize"
                            from: 8
                            to: 300
                            stepSize: 2
                            decimals: 0
                            value: panel.viewModel.watermarkFontSize
                            onValueModified: panel.viewModel.watermarkFontSize = value
                            Accessible.name: qsTrId("pdf.edit.size")
                        }
                        Item { implicitWidth: 24 }
                        FieldLabel { text: qsTrId("pdf.edit.rotation") }
                        IndexList {
                            objectName: "AngleList"
                            Layout.preferredWidth: 124
                            model: ["0\u00b0", "45\u00b0", "90\u00b0"]
                            boundIndex: panel.viewModel.watermarkAngleIndex
                            onPicked: (index) => panel.viewModel.watermarkAngleIndex = index
                            Accessible.name: qsTrId("pdf.edit.rotation")
                        }

                        FieldLabel { text: qsTrId("pdf.edit.color") }
                        IndexList {
                            id: colorList
                            objectName: "ColorList"
                            readonly property var colors: [
                                {fill: "#6B6B6B", text: qsTrId("pdf.edit.color.gray")},
                                {fill: "#D32F2F", text: qsTrId("pdf.edit.color.red")},
                                {fill: "#1E5AA8", text: qsTrId("pdf.edit.color.blue")}
                            ]
                            Layout.preferredWidth: 124
                            model: colors
                            textRole: "text"
                            boundIndex: panel.viewModel.watermarkColorIndex
                            onPicked: (index) => panel.viewModel.watermarkColorIndex = index
                            Accessible.name: qsTrId("pdf.edit.color")
                            contentItem: Row {
                                spacing: 8
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 12
                                    height: 12
                                    radius: 6
                                    visible: colorList.currentIndex >= 0
                                    color: colorList.currentIndex >= 0 ? colorList.colors[colorList.currentIndex].fill
                                                                       : "transparent"
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: colorList.displayText
                                }
                            }
                            delegate: MenuItem {
                                id: colorEntry
                                required property var modelData
                                required property int index
                                width: ListView.view ? ListView.view.width : implicitWidth
                                text: modelData.text
                                highlighted: colorList.highlightedIndex === index
                                Accessible.name: modelData.text
                                contentItem: Row {
                                    spacing: 8
                                    Rectangle {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 12
                                        height: 12
                                        radius: 6
                                        color: colorEntry.modelData.fill
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: colorEntry.text
                                        font.weight: colorList.currentIndex === colorEntry.index ? Font.DemiBold
                                                                                                 : Font.Normal
                                    }
                                }
                            }
                        }
                        Item { implicitWidth: 24 }
                        FieldLabel { text: qsTrId("pdf.edit.opacity") }
                        RowLayout {
                            spacing: 6
                            Slider {
                                objectName: "Opacity"
                                Layout.preferredWidth: 96
                                from: 5
                                to: 100
                                stepSize: 1
                                value: panel.viewModel.watermarkOpacity
                                onMoved: panel.viewModel.watermarkOpacity = value
                                Accessible.name: qsTrId("pdf.edit.opacity")
                            }
                            Label {
                                objectName: "OpacityText"
                                Layout.alignment: Qt.AlignVCenter
                                VStyle.classes: ["secondary"]
                                text: Number(panel.viewModel.watermarkOpacity).toLocaleString(Qt.locale(), "f", 0)
                                      + "%"
                            }
                        }
                    }
                }

                Caption {
                    objectName: "LatinNote"
                    visible: panel.viewModel.isStampTool
                    text: qsTrId("pdf.edit.latinNote")
                }
            }

            // The note, the pages to change and Apply, at the bottom.
            ColumnLayout {
                id: footer
                objectName: "Footer"
                width: parent.width
                y: parent.height - height
                spacing: 10

                Caption { text: qsTrId("pdf.edit.note") }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 6

                        Label {
                            objectName: "ScopeText"
                            Layout.fillWidth: true
                            visible: panel.viewModel.hasScopeText
                            VStyle.classes: ["secondary"]
                            wrapMode: Text.Wrap
                            text: panel.viewModel.scopeText
                        }
                        RowLayout {
                            objectName: "ScopeChoice"
                            Layout.fillWidth: true
                            spacing: 8
                            visible: panel.viewModel.showScopeChoice

                            IndexList {
                                id: scopeList
                                objectName: "ScopeBox"
                                Layout.minimumWidth: 170
                                // The second entry is the holder's own text with the number of selected pages.
                                readonly property var entries: [qsTrId("pdf.edit.scope.allPages"),
                                                                panel.viewModel.selectedPagesText,
                                                                qsTrId("pdf.edit.scope.range")]
                                model: 3
                                displayText: currentIndex >= 0 ? entries[currentIndex] : ""
                                boundIndex: panel.viewModel.scopeIndex
                                onPicked: (index) => panel.viewModel.scopeIndex = index
                                ToolTip.text: qsTrId("pdf.edit.scope")
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                                Accessible.name: qsTrId("pdf.edit.scope")
                                delegate: MenuItem {
                                    required property int index
                                    width: ListView.view ? ListView.view.width : implicitWidth
                                    text: scopeList.entries[index]
                                    highlighted: scopeList.highlightedIndex === index
                                    font.weight: scopeList.currentIndex === index ? Font.DemiBold : Font.Normal
                                }
                            }
                            TextField {
                                objectName: "RangeBox"
                                Layout.preferredWidth: 120
                                visible: panel.viewModel.isRangeScope
                                placeholderText: "1-3, 5"
                                text: panel.viewModel.rangeText
                                onTextEdited: panel.viewModel.rangeText = text
                                Accessible.name: qsTrId("pdf.edit.scope.range")
                            }
                            // Apply stays at the end of the row.
                            Item {
                                Layout.fillWidth: true
                            }
                        }
                    }
                    Button {
                        objectName: "ApplyButton"
                        Layout.alignment: Qt.AlignVCenter
                        VStyle.classes: ["accent"]
                        icon.name: "Icon.CheckCircle"
                        text: qsTrId("pdf.edit.apply")
                        enabled: panel.viewModel.isIdle
                                 && (panel.viewModel.applyCommand ? panel.viewModel.applyCommand.enabled : true)
                        onClicked: if (panel.viewModel.applyCommand) panel.viewModel.applyCommand.execute()
                    }
                }
            }
        }
    }
}
