// The print dialog around its model (PrintDialogViewModel): on the left the preview of one printed sheet with
// its printable area and page navigation, on the right the printer, copies, pages and layout choices, the
// summary and the Print and Cancel buttons. The window can be resized; the settings column keeps its width and
// scrolls when the window is low. Escape cancels and Enter prints (while Print can run). Every value shown and
// every action is the model's; it decides when the window closes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property PrintDialogViewModel viewModel

    // One side of the dashed printable-area outline: dashes of 4 with gaps of 3, as small rectangles (the
    // software scene graph has no dashed strokes).
    component DashedSide: Item {
        id: side
        property bool horizontal: true
        property real length: 0
        width: horizontal ? length : 1
        height: horizontal ? 1 : length
        clip: true
        Repeater {
            model: Math.max(0, Math.ceil(side.length / 7))
            delegate: Rectangle {
                required property int index
                color: "#33000000"
                x: side.horizontal ? index * 7 : 0
                y: side.horizontal ? 0 : index * 7
                width: side.horizontal ? 4 : 1
                height: side.horizontal ? 1 : 4
            }
        }
    }
    // A section heading of the settings column.
    component Section: Label {
        VStyle.classes: ["section"]
        topPadding: 10
    }
    // A label of the layout grid, centred beside its choice.
    component GridLabel: Label {
        Layout.alignment: Qt.AlignVCenter
        Layout.rightMargin: 12
    }

    title: qsTrId("pdf.print.title")
    resizable: true
    width: 1000
    height: 700
    minimumWidth: 820
    minimumHeight: 600
    cancelCommand: viewModel.cancelCommand
    confirmCommand: viewModel.printCommand

    Item {
        // 1. The preview area.
        Rectangle {
            id: previewArea
            objectName: "previewArea"
            anchors.left: parent.left
            anchors.right: panel.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: Theme.tokens["Vantle.CanvasBrush"] ?? "lightgray"

            Item {
                id: sheetRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: navigation.top

                VBox {
                    id: sheet
                    objectName: "sheet"
                    // The sheet is white paper in every theme.
                    background: "#FFFFFFFF"
                    boxShadow: "0 1 3 0 #40000000, 0 8 24 0 #29000000"
                    fillContent: false
                    width: dialog.viewModel.sheetWidth
                    height: dialog.viewModel.sheetHeight
                    anchors.centerIn: parent
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTrId("pdf.print.preview")

                    // The outline and the page are cut off at the sheet's edges; the shadow is not.
                    Item {
                        objectName: "sheetContent"
                        anchors.fill: parent
                        clip: true

                        Item {
                            id: outline
                            objectName: "printableArea"
                            x: dialog.viewModel.printableArea.x
                            y: dialog.viewModel.printableArea.y
                            width: dialog.viewModel.printableArea.width
                            height: dialog.viewModel.printableArea.height
                            DashedSide {
                                length: outline.width
                            }
                            DashedSide {
                                length: outline.width
                                y: Math.max(0, outline.height - 1)
                            }
                            DashedSide {
                                horizontal: false
                                length: outline.height
                            }
                            DashedSide {
                                horizontal: false
                                length: outline.height
                                x: Math.max(0, outline.width - 1)
                            }
                        }
                        PageBitmap {
                            objectName: "previewImage"
                            x: dialog.viewModel.imageLeft
                            y: dialog.viewModel.imageTop
                            width: dialog.viewModel.imageWidth
                            height: dialog.viewModel.imageHeight
                            image: dialog.viewModel.previewImage
                            fillMode: PageBitmap.Stretch
                        }
                    }
                }

                ProgressBar {
                    objectName: "busyBar"
                    VStyle.classes: ["slim"]
                    indeterminate: true
                    width: 120
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.topMargin: 14
                    visible: dialog.viewModel.isLoading
                }
            }

            Row {
                id: navigation
                spacing: 8
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                Button {
                    objectName: "previousButton"
                    VStyle.classes: ["icon"]
                    enabled: dialog.viewModel.previousPageCommand.enabled
                    onClicked: dialog.viewModel.previousPageCommand.execute()
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("pdf.cmd.previousPage")
                    Accessible.name: qsTrId("pdf.cmd.previousPage")
                    contentItem: Item {
                        implicitWidth: 14
                        implicitHeight: 14
                        VIcon {
                            icon: "Icon.ChevronLeft"
                            width: 14
                            height: 14
                            anchors.centerIn: parent
                        }
                    }
                }
                Label {
                    objectName: "previewText"
                    text: dialog.viewModel.previewText
                    width: Math.max(150, implicitWidth)
                    horizontalAlignment: Text.AlignHCenter
                    anchors.verticalCenter: parent.verticalCenter
                }
                Button {
                    objectName: "nextButton"
                    VStyle.classes: ["icon"]
                    enabled: dialog.viewModel.nextPageCommand.enabled
                    onClicked: dialog.viewModel.nextPageCommand.execute()
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("pdf.cmd.nextPage")
                    Accessible.name: qsTrId("pdf.cmd.nextPage")
                    contentItem: Item {
                        implicitWidth: 14
                        implicitHeight: 14
                        VIcon {
                            icon: "Icon.ChevronRight"
                            width: 14
                            height: 14
                            anchors.centerIn: parent
                        }
                    }
                }
            }
        }

        // 2. The settings panel.
        VBox {
            id: panel
            objectName: "settingsPanel"
            width: 340
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            background: Theme.tokens["Vantle.SurfaceBrush"] ?? "white"
            borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
            borderThickness: [1, 0, 0, 0]
            fillContent: false

            Item {
                id: panelContent
                anchors.fill: parent
                anchors.leftMargin: 22
                anchors.topMargin: 20
                anchors.rightMargin: 22
                anchors.bottomMargin: 18

                // 2.1 The header.
                Row {
                    id: header
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    spacing: 12
                    VBox {
                        width: 40
                        height: 40
                        cornerRadius: 12
                        background: Theme.tokens["Vantle.AccentSubtleBrush"] ?? "transparent"
                        fillContent: false
                        VIcon {
                            icon: "Icon.Printer"
                            width: 20
                            height: 20
                            anchors.centerIn: parent
                            color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
                        }
                    }
                    Column {
                        spacing: 2
                        width: header.width - 40 - header.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            VStyle.classes: ["subtitle"]
                            text: qsTrId("pdf.print.title")
                        }
                        Label {
                            objectName: "documentTitle"
                            VStyle.classes: ["caption"]
                            text: dialog.viewModel.title
                            width: parent.width
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }

                // 2.2 The footer.
                Column {
                    id: footer
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    spacing: 10
                    Label {
                        objectName: "summaryText"
                        VStyle.classes: ["secondary"]
                        text: dialog.viewModel.summaryText
                        width: parent.width
                        wrapMode: Text.Wrap
                    }
                    Row {
                        spacing: 8
                        anchors.right: parent.right
                        Button {
                            objectName: "cancelButton"
                            VStyle.classes: ["secondary"]
                            width: Math.max(90, implicitWidth)
                            text: qsTrId("common.cancel")
                            onClicked: dialog.viewModel.cancelCommand.execute()
                        }
                        IconButton {
                            objectName: "printButton"
                            VStyle.classes: ["accent"]
                            width: Math.max(110, implicitWidth)
                            iconKey: "Icon.Printer"
                            iconSize: 14
                            text: qsTrId("pdf.print.go")
                            enabled: dialog.viewModel.printCommand.enabled
                            onClicked: dialog.viewModel.printCommand.execute()
                        }
                    }
                }

                // 2.3 The settings, scrolling vertically only.
                ScrollView {
                    id: scroller
                    objectName: "settingsScroller"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: header.bottom
                    anchors.topMargin: 16
                    anchors.bottom: footer.top
                    anchors.bottomMargin: 12
                    contentWidth: availableWidth
                    contentHeight: settings.implicitHeight
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    clip: true

                    Column {
                        id: settings
                        width: scroller.availableWidth
                        spacing: 6

                        Label {
                            VStyle.classes: ["section"]
                            text: qsTrId("pdf.print.printer")
                        }
                        ComboBox {
                            objectName: "printerBox"
                            width: parent.width
                            model: dialog.viewModel.printers
                            currentIndex: dialog.viewModel.printers.indexOf(dialog.viewModel.selectedPrinter)
                            Accessible.name: qsTrId("pdf.print.printer")
                            onActivated: (index) => dialog.viewModel.selectedPrinter = dialog.viewModel.printers[index]
                        }
                        Button {
                            objectName: "propertiesButton"
                            VStyle.classes: ["link"]
                            text: qsTrId("pdf.print.properties")
                            enabled: dialog.viewModel.printerPropertiesCommand.enabled
                            onClicked: dialog.viewModel.printerPropertiesCommand.execute()
                        }
                        VBox {
                            objectName: "problemBox"
                            VStyle.classes: ["callout", "warning"]
                            width: parent.width
                            padding: ({ left: 10, top: 8, right: 10, bottom: 8 })
                            fillContent: true
                            visible: dialog.viewModel.hasProblem
                            Label {
                                objectName: "problemText"
                                text: dialog.viewModel.problem
                                wrapMode: Text.Wrap
                            }
                        }

                        Section {
                            text: qsTrId("pdf.print.copies")
                        }
                        Row {
                            spacing: 12
                            NumberBox {
                                objectName: "copiesBox"
                                width: 124
                                from: 1
                                to: 999
                                stepSize: 1
                                decimals: 0
                                allowsEmpty: true
                                // Typed fractions round, so the box shows the copies that print.
                                allowsFractions: false
                                value: dialog.viewModel.copies
                                Accessible.name: qsTrId("pdf.print.copies")
                                onValueModified: dialog.viewModel.copies = value
                            }
                            CheckBox {
                                objectName: "collateBox"
                                text: qsTrId("pdf.print.collate")
                                checked: dialog.viewModel.collate
                                anchors.verticalCenter: parent.verticalCenter
                                onToggled: dialog.viewModel.collate = checked
                            }
                        }

                        Section {
                            text: qsTrId("pdf.print.pages")
                        }
                        ComboBox {
                            objectName: "pagesBox"
                            width: parent.width
                            model: [qsTrId("pdf.print.pages.all"), qsTrId("pdf.print.pages.current"),
                                    qsTrId("pdf.print.pages.range")]
                            currentIndex: dialog.viewModel.pagesIndex
                            Accessible.name: qsTrId("pdf.print.pages")
                            onActivated: (index) => dialog.viewModel.pagesIndex = index
                        }
                        HintedField {
                            objectName: "rangeBox"
                            width: parent.width
                            visible: dialog.viewModel.isRange
                            text: dialog.viewModel.rangeText
                            placeholderText: "1-3, 5, 8-"
                            Accessible.name: qsTrId("pdf.print.pages.range")
                            onTextEdited: dialog.viewModel.rangeText = text
                        }

                        Section {
                            text: qsTrId("pdf.print.layout")
                        }
                        GridLayout {
                            objectName: "layoutGrid"
                            width: parent.width
                            columns: 2
                            columnSpacing: 0
                            rowSpacing: 6
                            GridLabel {
                                text: qsTrId("pdf.print.orientation")
                            }
                            ComboBox {
                                objectName: "orientationBox"
                                Layout.fillWidth: true
                                model: [qsTrId("pdf.print.orientation.auto"), qsTrId("pdf.print.orientation.portrait"),
                                        qsTrId("pdf.print.orientation.landscape")]
                                currentIndex: dialog.viewModel.orientationIndex
                                Accessible.name: qsTrId("pdf.print.orientation")
                                onActivated: (index) => dialog.viewModel.orientationIndex = index
                            }
                            GridLabel {
                                text: qsTrId("pdf.print.scale")
                            }
                            ComboBox {
                                objectName: "scaleBox"
                                Layout.fillWidth: true
                                model: [qsTrId("pdf.print.scale.fit"), qsTrId("pdf.print.scale.actual")]
                                currentIndex: dialog.viewModel.scaleIndex
                                Accessible.name: qsTrId("pdf.print.scale")
                                onActivated: (index) => dialog.viewModel.scaleIndex = index
                            }
                            GridLabel {
                                text: qsTrId("pdf.print.color")
                            }
                            ComboBox {
                                objectName: "colorBox"
                                Layout.fillWidth: true
                                model: [qsTrId("pdf.print.color.color"), qsTrId("pdf.print.color.bw")]
                                currentIndex: dialog.viewModel.colorIndex
                                Accessible.name: qsTrId("pdf.print.color")
                                onActivated: (index) => dialog.viewModel.colorIndex = index
                            }
                            GridLabel {
                                text: qsTrId("pdf.print.duplex")
                            }
                            ComboBox {
                                objectName: "duplexBox"
                                Layout.fillWidth: true
                                model: [qsTrId("pdf.print.duplex.none"), qsTrId("pdf.print.duplex.long"),
                                        qsTrId("pdf.print.duplex.short")]
                                currentIndex: dialog.viewModel.duplexIndex
                                Accessible.name: qsTrId("pdf.print.duplex")
                                onActivated: (index) => dialog.viewModel.duplexIndex = index
                            }
                        }

                        Label {
                            objectName: "note"
                            VStyle.classes: ["caption"]
                            text: qsTrId("pdf.print.note")
                            width: parent.width
                            wrapMode: Text.Wrap
                            topPadding: 8
                        }
                    }
                }
            }
        }
    }
}
