// The compare page: the title, the two files with swap and compare, and either the empty state or the
// result: the compared pages on the left, and on the right the selected page's changed words and its two
// pictures with rectangles over the differences. Every value is the model's; every action is a command.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

Item {
    id: view

    required property QtObject viewModel
    readonly property QtObject vm: viewModel

    // The looks of the rectangles and the legend by kind: a translucent fill with an opaque outline.
    readonly property var kindColors: ({
        removed: { fill: "#33E53935", line: "#FFE53935", width: 1.5 },
        added: { fill: "#332E7D32", line: "#FF2E7D32", width: 1.5 },
        visual: { fill: "#26F9A825", line: "#FFF9A825", width: 2 }
    })

    // The row of an object in one of the model's lists; -1 when it is not there.
    function rowOf(list, item) {
        if (!item)
            return -1
        for (let i = 0; i < list.count; ++i)
            if (list.get(i) === item)
                return i
        return -1
    }

    // One file button: the side's dot, its caption and the chosen file's name.
    component FileButton: Button {
        id: fileButton
        property string captionKey
        property color dot
        property string fileName
        VStyle.classes: ["secondary"]
        Accessible.name: qsTrId(captionKey)
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        contentItem: GridLayout {
            columns: 2
            columnSpacing: 10
            rowSpacing: 0
            Rectangle {
                width: 10
                height: 10
                radius: 5
                color: fileButton.dot
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    VStyle.classes: ["caption"]
                    text: qsTrId(fileButton.captionKey)
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "fileName"
                    text: fileButton.fileName
                    font.weight: 600
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }

    // One picture pane: the page picture 460 wide on a white card, the note when the side has no page, and
    // the rectangles at the model's coordinates. The whole pane shrinks to a narrower column, never grows.
    component PicturePane: Item {
        id: pane
        property var picture
        property bool hasPicture
        property real pictureHeight
        property QtObject marks
        readonly property real factor: Math.min(1, width / view.vm.pictureWidth)
        implicitHeight: card.height * factor

        VBox {
            id: card
            objectName: "pictureCard"
            VStyle.classes: ["card"]
            padding: ({ left: 0, top: 0, right: 0, bottom: 0 })
            background: "#FFFFFFFF"
            clipToBounds: true
            fillContent: false
            width: view.vm.pictureWidth
            height: Math.max(120, pane.pictureHeight)
            scale: pane.factor
            transformOrigin: Item.TopLeft

            PageBitmap {
                objectName: "picture"
                image: pane.picture
                width: view.vm.pictureWidth
                height: pane.pictureHeight
                fillMode: PageBitmap.Stretch
            }
            Label {
                objectName: "noPage"
                VStyle.classes: ["secondary"]
                text: qsTrId("pdf.compare.noPage")
                visible: !pane.hasPicture
                x: 16
                y: 16
                width: parent.width - 32
                wrapMode: Text.Wrap
            }
            Item {
                objectName: "marks"
                anchors.fill: parent
                enabled: false
                Repeater {
                    model: pane.marks
                    delegate: Rectangle {
                        required property QtObject item
                        objectName: "diff"
                        x: item.left
                        y: item.top
                        width: item.width
                        height: item.height
                        radius: 2
                        color: view.kindColors[item.kind].fill
                        border.color: view.kindColors[item.kind].line
                        border.width: view.kindColors[item.kind].width
                    }
                }
            }
        }
    }

    component LegendEntry: RowLayout {
        property color swatch
        property string textKey
        spacing: 5
        Rectangle {
            width: 12
            height: 12
            radius: 3
            color: parent.swatch
            Layout.alignment: Qt.AlignVCenter
        }
        Label {
            VStyle.classes: ["caption"]
            text: qsTrId(parent.textKey)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.topMargin: 22
        anchors.rightMargin: 28
        anchors.bottomMargin: 18
        spacing: 0

        // ---- header ----
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            Label {
                VStyle.classes: ["display"]
                text: qsTrId("page.pdfCompare")
            }
            Label {
                VStyle.classes: ["secondary"]
                text: qsTrId("pdf.compare.intro")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        // ---- the two files ----
        VBox {
            objectName: "fileCard"
            VStyle.classes: ["card"]
            padding: ({ left: 16, top: 12, right: 16, bottom: 12 })
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            GridLayout {
                columns: 4
                columnSpacing: 12
                FileButton {
                    objectName: "originalButton"
                    captionKey: "pdf.compare.original"
                    dot: "#FFE53935"
                    fileName: view.vm.originalName
                    enabled: view.vm.chooseOriginalCommand.enabled
                    onClicked: view.vm.chooseOriginalCommand.execute()
                }
                Button {
                    objectName: "swapButton"
                    VStyle.classes: ["icon"]
                    Layout.alignment: Qt.AlignVCenter
                    enabled: view.vm.swapCommand.enabled
                    onClicked: view.vm.swapCommand.execute()
                    ToolTip.text: qsTrId("pdf.compare.swap")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    Accessible.name: qsTrId("pdf.compare.swap")
                    contentItem: Item {
                        implicitWidth: 16
                        implicitHeight: 16
                        VIcon {
                            icon: "Icon.Swap"
                            anchors.fill: parent
                        }
                    }
                }
                FileButton {
                    objectName: "changedButton"
                    captionKey: "pdf.compare.changed"
                    dot: "#FF2E7D32"
                    fileName: view.vm.changedName
                    enabled: view.vm.chooseChangedCommand.enabled
                    onClicked: view.vm.chooseChangedCommand.execute()
                }
                IconButton {
                    objectName: "compareButton"
                    VStyle.classes: ["accent"]
                    iconKey: "Icon.Compare"
                    iconSize: 14
                    text: qsTrId("pdf.compare.go")
                    Layout.fillHeight: true
                    Layout.minimumWidth: 130
                    enabled: view.vm.compareCommand.enabled
                    onClicked: view.vm.compareCommand.execute()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // ---- empty state ----
            ColumnLayout {
                objectName: "emptyState"
                visible: view.vm.hasNoResult
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 440)
                spacing: 10
                VIcon {
                    icon: "Icon.Compare"
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: qsTrId("pdf.compare.empty")
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    VStyle.classes: ["secondary"]
                    text: qsTrId("pdf.compare.empty.note")
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                    Layout.maximumWidth: 440
                }
                ProgressBar {
                    objectName: "busyBar"
                    indeterminate: true
                    visible: view.vm.isBusy
                    Layout.preferredWidth: 220
                    Layout.alignment: Qt.AlignHCenter
                }
            }

            // ---- result ----
            RowLayout {
                objectName: "result"
                visible: view.vm.hasResult
                anchors.fill: parent
                spacing: 20

                VBox {
                    objectName: "pagesCard"
                    VStyle.classes: ["card"]
                    padding: ({ left: 0, top: 0, right: 0, bottom: 0 })
                    Layout.preferredWidth: 300
                    Layout.fillHeight: true

                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            Layout.topMargin: 12
                            Layout.rightMargin: 16
                            Layout.bottomMargin: 12
                            Label {
                                objectName: "summary"
                                text: view.vm.summary
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Flow {
                                spacing: 12
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                LegendEntry { swatch: "#FFE53935"; textKey: "pdf.compare.legend.removed" }
                                LegendEntry { swatch: "#FF2E7D32"; textKey: "pdf.compare.legend.added" }
                                LegendEntry { swatch: "#FFF9A825"; textKey: "pdf.compare.legend.visual" }
                            }
                        }
                        Rectangle {
                            color: Theme.tokens["Vantle.BorderBrush"] ?? "#FFE0E0E0"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 1
                        }
                        ListView {
                            id: pageList
                            objectName: "pageList"
                            clip: true
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.margins: 6
                            ScrollBar.vertical: ScrollBar {}
                            model: view.vm.pages
                            currentIndex: view.rowOf(view.vm.pages, view.vm.selectedPage)
                            Accessible.name: qsTrId("pdf.compare.pages")
                            delegate: ItemDelegate {
                                id: row
                                required property QtObject item
                                required property int index
                                objectName: "pageRow"
                                width: ListView.view.width
                                highlighted: ListView.isCurrentItem
                                onClicked: view.vm.selectedPage = row.item
                                contentItem: GridLayout {
                                    columns: 2
                                    columnSpacing: 10
                                    rowSpacing: 0
                                    Item {
                                        implicitWidth: 8
                                        Layout.fillHeight: true
                                        Rectangle {
                                            objectName: "changeDot"
                                            y: 6
                                            width: 8
                                            height: 8
                                            radius: 4
                                            color: row.item.hasChanges
                                                   ? (Theme.tokens["Vantle.WarningBrush"] ?? "#FFF9A825")
                                                   : (Theme.tokens["Vantle.BorderBrush"] ?? "#FFE0E0E0")
                                        }
                                    }
                                    ColumnLayout {
                                        spacing: 0
                                        Layout.fillWidth: true
                                        Label {
                                            text: row.item.title
                                            font.weight: Font.DemiBold
                                            Layout.fillWidth: true
                                        }
                                        Label {
                                            objectName: "rowDetail"
                                            VStyle.classes: ["caption"]
                                            text: row.item.detail
                                            wrapMode: Text.Wrap
                                            Layout.fillWidth: true
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                ScrollView {
                    id: detail
                    objectName: "detailPane"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                    ColumnLayout {
                        width: detail.availableWidth
                        spacing: 12
                        Label {
                            objectName: "words"
                            VStyle.classes: ["secondary"]
                            text: view.vm.selectedPage ? view.vm.selectedPage.words : ""
                            visible: text !== ""
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        RowLayout {
                            spacing: 20
                            Layout.fillWidth: true
                            ColumnLayout {
                                spacing: 6
                                Layout.fillWidth: true
                                Layout.preferredWidth: 0
                                Layout.alignment: Qt.AlignTop
                                Label {
                                    VStyle.classes: ["caption"]
                                    text: view.vm.originalName
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                PicturePane {
                                    objectName: "originalPane"
                                    picture: view.vm.originalPicture
                                    hasPicture: view.vm.hasOriginalPicture
                                    pictureHeight: view.vm.originalHeight
                                    marks: view.vm.originalMarks
                                    Layout.fillWidth: true
                                }
                            }
                            ColumnLayout {
                                spacing: 6
                                Layout.fillWidth: true
                                Layout.preferredWidth: 0
                                Layout.alignment: Qt.AlignTop
                                Label {
                                    VStyle.classes: ["caption"]
                                    text: view.vm.changedName
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                PicturePane {
                                    objectName: "changedPane"
                                    picture: view.vm.changedPicture
                                    hasPicture: view.vm.hasChangedPicture
                                    pictureHeight: view.vm.changedHeight
                                    marks: view.vm.changedMarks
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
