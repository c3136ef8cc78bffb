// The version history window around its model (PdfHistoryDialogViewModel): the document's name and how many
// versions are kept; the versions on the left (newest first, the document as it is now marked "Current"), the
// preview of the chosen one with its comparison line on the right, or the empty state when none is kept; the
// note and the Delete, Open as a copy, Restore and Close buttons below. Arrow keys move through the list and
// Delete removes the chosen version; Escape closes. Every value and action is the model's.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property PdfHistoryDialogViewModel viewModel

    title: qsTrId("pdf.history.title")
    resizable: true
    width: 1040
    height: 680
    minimumWidth: 760
    minimumHeight: 460
    cancelCommand: viewModel.closeCommand

    Item {
        id: root

        // 1. The header: the clock badge, the document's name and the count.
        Row {
            id: header
            objectName: "header"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.topMargin: 18
            spacing: 12

            VBox {
                width: 40
                height: 40
                cornerRadius: 12
                background: Theme.tokens["Vantle.AccentSubtleBrush"] ?? "transparent"
                fillContent: false
                VIcon {
                    icon: "Icon.Clock"
                    color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
                    width: 20
                    height: 20
                    anchors.centerIn: parent
                }
            }
            Column {
                spacing: 2
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    objectName: "title"
                    VStyle.classes: ["subtitle"]
                    text: dialog.viewModel.title
                }
                Label {
                    objectName: "count"
                    VStyle.classes: ["caption"]
                    text: dialog.viewModel.countText
                }
            }
        }

        // 2. The body: the empty state, or the list beside the preview.
        Item {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.bottom: footer.top
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.topMargin: 16
            anchors.bottomMargin: 14

            Column {
                objectName: "emptyState"
                anchors.centerIn: parent
                spacing: 10
                visible: !dialog.viewModel.hasItems
                VIcon {
                    icon: "Icon.Clock"
                    color: Theme.tokens["Vantle.TextTertiaryBrush"] ?? "gray"
                    width: 30
                    height: 30
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Label {
                    VStyle.classes: ["secondary"]
                    text: qsTrId("pdf.history.empty")
                    width: Math.min(460, implicitWidth)
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            Item {
                objectName: "mainArea"
                anchors.fill: parent
                visible: dialog.viewModel.hasItems

                // The versions.
                VBox {
                    id: listCard
                    VStyle.classes: ["card"]
                    width: 300
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    padding: 4
                    fillContent: true
                    Control {
                        VStyle.kind: "list box"
                        VStyle.classes: ["plain"]
                        Accessible.role: Accessible.List
                        Accessible.name: qsTrId("pdf.history.versions")
                        contentItem: ListView {
                            id: list
                            objectName: "versionList"
                            clip: true
                            focus: true
                            keyNavigationEnabled: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: dialog.viewModel.items
                            currentIndex: dialog.viewModel.selectedIndex
                            onCurrentIndexChanged: dialog.viewModel.selectedIndex = currentIndex
                            Keys.onDeletePressed: dialog.viewModel.deleteCommand.execute()
                            // The model chooses the row after a delete; the view follows it.
                            Connections {
                                target: dialog.viewModel
                                function onSelectedItemChanged() {
                                    list.currentIndex = dialog.viewModel.selectedIndex;
                                }
                            }
                            delegate: ItemDelegate {
                                id: entry
                                required property QtObject item
                                required property int index
                                objectName: "versionRow"
                                width: list.width
                                highlighted: ListView.isCurrentItem
                                Accessible.name: item.timeText + ", " + item.reasonText
                                onClicked: {
                                    list.forceActiveFocus();
                                    list.currentIndex = index;
                                }
                                contentItem: RowLayout {
                                    spacing: 8
                                    Column {
                                        Layout.fillWidth: true
                                        Label {
                                            text: entry.item.timeText
                                        }
                                        Label {
                                            VStyle.classes: ["caption"]
                                            text: entry.item.reasonText
                                        }
                                    }
                                    Column {
                                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                                        spacing: 2
                                        VBox {
                                            objectName: "currentBadge"
                                            VStyle.classes: ["badge", "info"]
                                            visible: entry.item.isCurrent
                                            anchors.right: parent.right
                                            Label {
                                                text: qsTrId("pdf.history.current")
                                                font.pixelSize: 11
                                            }
                                        }
                                        Label {
                                            VStyle.classes: ["caption"]
                                            text: entry.item.sizeText
                                            anchors.right: parent.right
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // The preview of the chosen version and the comparison line.
                Item {
                    anchors.left: listCard.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom

                    Row {
                        id: previewTitle
                        spacing: 8
                        anchors.top: parent.top
                        ProgressBar {
                            objectName: "loadingBar"
                            VStyle.classes: ["slim"]
                            indeterminate: true
                            width: 60
                            visible: dialog.viewModel.isLoading
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            VStyle.classes: ["section"]
                            text: qsTrId("pdf.history.preview")
                        }
                    }
                    VBox {
                        id: previewCard
                        VStyle.classes: ["card"]
                        background: Theme.tokens["Vantle.CanvasBrush"] ?? "lightgray"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: previewTitle.bottom
                        anchors.topMargin: 8
                        anchors.bottom: compare.top
                        anchors.bottomMargin: 10
                        fillContent: true
                        ScrollView {
                            id: previewScroll
                            objectName: "preview"
                            clip: true
                            Accessible.name: qsTrId("pdf.history.preview")
                            contentWidth: availableWidth
                            Flow {
                                width: previewScroll.availableWidth
                                padding: 14
                                spacing: 14
                                Repeater {
                                    model: dialog.viewModel.previewPages
                                    delegate: VBox {
                                        required property var modelData
                                        objectName: "previewPage"
                                        // Pages are white paper in every theme.
                                        background: "#FFFFFFFF"
                                        boxShadow: "0 1 2 0 #33000000, 0 3 10 0 #1F000000"
                                        fillContent: true
                                        width: picture.implicitWidth
                                        height: picture.implicitHeight
                                        PageBitmap {
                                            id: picture
                                            image: parent.modelData
                                            fillMode: PageBitmap.Stretch
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Row {
                        id: compare
                        spacing: 8
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        VIcon {
                            icon: "Icon.Swap"
                            color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
                            width: 13
                            height: 13
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            objectName: "compareSummary"
                            text: dialog.viewModel.compareSummary
                            width: compare.width - 21
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        // 3. The footer: the note and the buttons.
        RowLayout {
            id: footer
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.bottomMargin: 16
            spacing: 12
            Label {
                objectName: "note"
                VStyle.classes: ["caption"]
                text: qsTrId("pdf.history.note")
                wrapMode: Text.Wrap
                Layout.maximumWidth: 420
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
            }
            Item {
                Layout.fillWidth: true
            }
            Row {
                spacing: 8
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                IconButton {
                    objectName: "deleteButton"
                    VStyle.classes: ["ghost"]
                    iconKey: "Icon.Delete"
                    iconColor: Theme.tokens["Vantle.ErrorBrush"] ?? "red"
                    text: qsTrId("pdf.history.delete")
                    enabled: dialog.viewModel.deleteCommand.enabled
                    onClicked: dialog.viewModel.deleteCommand.execute()
                }
                IconButton {
                    objectName: "openCopyButton"
                    VStyle.classes: ["secondary"]
                    iconKey: "Icon.FilePlus"
                    text: qsTrId("pdf.history.openCopy")
                    enabled: dialog.viewModel.openCopyCommand.enabled
                    onClicked: dialog.viewModel.openCopyCommand.execute()
                }
                IconButton {
                    objectName: "restoreButton"
                    VStyle.classes: ["accent"]
                    iconKey: "Icon.Restore"
                    iconColor: Theme.tokens["Vantle.OnAccentBrush"] ?? "white"
                    text: qsTrId("pdf.history.restore")
                    enabled: dialog.viewModel.restoreCommand.enabled
                    onClicked: dialog.viewModel.restoreCommand.execute()
                }
                Button {
                    objectName: "closeButton"
                    VStyle.classes: ["secondary"]
                    text: qsTrId("common.close")
                    implicitWidth: Math.max(80, implicitContentWidth + leftPadding + rightPadding)
                    onClicked: dialog.viewModel.closeCommand.execute()
                }
            }
        }
    }
}
