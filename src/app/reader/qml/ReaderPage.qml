import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

// The reader page's layout, rooted in its view (ReaderPageView finds the named parts below by objectName).
// The page grid: the ribbon area, the document tab strip and the body grid with the page list in its middle
// column; over the body, the empty state while no document is open. The ribbon's tabs, the side panel and the
// properties panel come later; until then the ribbon area holds the open button and the page status.
ReaderPageView {
    id: view

    readonly property QtObject tab: view.vm ? view.vm.selectedDocument : null
    readonly property bool hasDocuments: view.vm ? view.vm.hasDocuments : false

    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    ColumnLayout {
        objectName: "PageGrid"
        anchors.fill: parent
        spacing: 0

        // Row 0: the ribbon area.
        RowLayout {
            objectName: "Ribbon"
            Layout.fillWidth: true
            Layout.margins: 6
            spacing: 8

            IconButton {
                objectName: "openButton"
                iconKey: "Icon.FolderOpen"
                text: qsTrId("pdf.cmd.open")
                onClicked: if (view.vm) view.vm.open()
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "pageStatus"
                visible: view.tab !== null
                VStyle.classes: ["secondary"]
                text: view.tab ? view.tab.pageStatus : ""
            }
            Label {
                objectName: "zoomText"
                visible: view.tab !== null
                VStyle.classes: ["secondary"]
                text: view.tab ? view.tab.zoomText : ""
            }
        }

        // Row 1: the document tab strip.
        ListView {
            id: docTabs
            objectName: "DocTabs"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            visible: view.hasDocuments
            orientation: ListView.Horizontal
            spacing: 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: view.vm ? view.vm.documents : null
            delegate: RowLayout {
                id: tabItem
                required property QtObject item
                spacing: 0
                height: docTabs.height

                Button {
                    objectName: "docTab"
                    VStyle.classes: tabItem.item === view.tab ? ["accent"] : []
                    text: tabItem.item ? tabItem.item.title : ""
                    onClicked: view.vm.selectedDocument = tabItem.item
                }
                IconButton {
                    objectName: "pinTab"
                    flat: true
                    iconKey: tabItem.item && tabItem.item.isPinned ? "Icon.PinOff" : "Icon.Pin"
                    Accessible.name: tabItem.item ? tabItem.item.title : ""
                    onClicked: view.vm.togglePin(tabItem.item)
                }
                IconButton {
                    objectName: "closeTab"
                    flat: true
                    visible: tabItem.item ? tabItem.item.isNotPinned : false
                    iconKey: "Icon.Close"
                    Accessible.name: qsTrId("pdf.tab.close")
                    onClicked: view.vm.close(tabItem.item)
                }
            }
        }

        // Row 2: the body grid, and the empty state over it.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                anchors.fill: parent
                color: Theme.tokens["Vantle.CanvasBrush"]
            }

            GridLayout {
                objectName: "BodyGrid"
                anchors.fill: parent
                visible: view.hasDocuments
                columns: 3
                rowSpacing: 0
                columnSpacing: 0

                Item {
                    objectName: "SidePanelSlot"
                    Layout.column: 0
                    Layout.fillHeight: true
                    Layout.preferredWidth: 0
                }

                // The page list: the selected tab's pages in a scroll area on the canvas.
                Flickable {
                    id: pages
                    objectName: "Pages"
                    Layout.column: 1
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    activeFocusOnTab: true
                    boundsBehavior: Flickable.StopAtBounds
                    contentWidth: pageItems.width
                    contentHeight: pageItems.height
                    Accessible.role: Accessible.Pane
                    Accessible.name: view.tab ? view.tab.fileName : ""

                    ScrollBar.vertical: ScrollBar {
                        objectName: "verticalBar"
                        policy: pages.contentHeight > pages.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }
                    ScrollBar.horizontal: ScrollBar {
                        objectName: "horizontalBar"
                        policy: pages.contentWidth > pages.width + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }

                    VirtualPageStack {
                        id: pageItems
                        objectName: "PageItems"
                        tab: view.tab
                        viewportY: pages.contentY
                        viewportWidth: pages.width
                        viewportHeight: pages.height
                        delegate: PageSheet {
                            reader: view.vm
                        }
                    }
                }

                Item {
                    objectName: "PropertiesSlot"
                    Layout.column: 2
                    Layout.fillHeight: true
                    Layout.preferredWidth: 0
                }
            }

            ColumnLayout {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: view.vm ? view.vm.hasNoDocuments : false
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
                    onClicked: if (view.vm) view.vm.open()
                }
            }
        }
    }
}
