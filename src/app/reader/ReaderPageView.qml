import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

// The reader page until its ribbon, side panel and page view controller arrive: the document tabs (select,
// pin, close), the selected document's pages in a column drawn by the tab's render pump, and the empty state
// with the open button.
Item {
    id: view

    required property QtObject viewModel
    readonly property QtObject tab: view.viewModel.selectedDocument

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "tabStrip"
            Layout.fillWidth: true
            Layout.margins: 6
            spacing: 6

            IconButton {
                objectName: "openButton"
                iconKey: "Icon.FolderOpen"
                text: qsTrId("pdf.cmd.open")
                onClicked: view.viewModel.open()
            }

            ListView {
                id: docTabs
                objectName: "docTabs"
                Layout.fillWidth: true
                Layout.preferredHeight: 34
                orientation: ListView.Horizontal
                spacing: 4
                clip: true
                model: view.viewModel.documents
                delegate: RowLayout {
                    id: tabItem
                    required property QtObject item
                    spacing: 0
                    height: docTabs.height

                    Button {
                        objectName: "docTab"
                        VStyle.classes: tabItem.item === view.tab ? ["accent"] : []
                        text: tabItem.item.title
                        onClicked: view.viewModel.selectedDocument = tabItem.item
                    }
                    IconButton {
                        objectName: "pinTab"
                        flat: true
                        iconKey: tabItem.item.isPinned ? "Icon.PinOff" : "Icon.Pin"
                        Accessible.name: tabItem.item.title
                        onClicked: view.viewModel.togglePin(tabItem.item)
                    }
                    IconButton {
                        objectName: "closeTab"
                        flat: true
                        visible: tabItem.item.isNotPinned
                        iconKey: "Icon.Close"
                        Accessible.name: qsTrId("pdf.tab.close")
                        onClicked: view.viewModel.close(tabItem.item)
                    }
                }
            }

            Label {
                objectName: "pageStatus"
                visible: view.tab !== null
                text: view.tab ? view.tab.pageStatus + "  " + view.tab.zoomText : ""
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: pages
                objectName: "pages"
                anchors.fill: parent
                visible: view.tab !== null
                clip: true
                spacing: 14
                topMargin: 18
                bottomMargin: 18
                model: view.tab ? view.tab.displayedPages : null
                onWidthChanged: pages.reportViewport()
                onHeightChanged: pages.reportViewport()
                onModelChanged: pages.reportViewport()
                onContentYChanged: if (view.tab) view.tab.onScrolled(Math.max(0, pages.contentY + pages.topMargin))

                function reportViewport() {
                    if (view.tab && pages.width > 0 && pages.height > 0) view.tab.setViewport(pages.width, pages.height)
                }

                Connections {
                    target: view.tab
                    function onScrollRequested(tab, offset) {
                        pages.contentY = offset - pages.topMargin
                    }
                }

                delegate: Item {
                    id: pageItem
                    required property QtObject item
                    width: pages.width
                    height: pageItem.item.height

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: pageItem.item.width
                        height: pageItem.item.height
                        color: "#FFFFFFFF"
                        border.color: "#22000000"

                        PageBitmap {
                            anchors.fill: parent
                            image: pageItem.item.image
                        }
                    }

                    Component.onCompleted: if (view.tab) view.tab.pageRealized(pageItem.item)
                    Component.onDestruction: if (view.tab) view.tab.pageUnrealized(pageItem.item)
                }
            }

            ColumnLayout {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: view.viewModel.hasNoDocuments
                spacing: 10

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    VStyle.classes: ["title"]
                    text: qsTrId("pdf.empty.title")
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTrId("pdf.empty.text")
                }
                IconButton {
                    Layout.alignment: Qt.AlignHCenter
                    VStyle.classes: ["accent"]
                    iconKey: "Icon.FolderOpen"
                    text: qsTrId("pdf.cmd.open")
                    onClicked: view.viewModel.open()
                }
            }
        }
    }
}
