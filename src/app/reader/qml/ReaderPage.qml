import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

// The reader page's layout, rooted in its view (ReaderPageView finds the named parts below by objectName).
// The page grid: the ribbon area with its seven tabs (Home, Comment, Fill & Sign, Tools, Pages, Edit, View) and
// the header strip over the right-hand end of their row, the document tab strip, and the body grid with the
// side panel, the page list in its middle column and the properties panel; over the body, from bottom to top,
// the busy callout, the print callout and the empty state while no document is open.
ReaderPageView {
    id: view

    readonly property QtObject tab: view.vm ? view.vm.selectedDocument : null
    readonly property bool hasDocuments: view.vm ? view.vm.hasDocuments : false

    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    // The page list's and the thumbnail list's menus; the view opens them where the right button was pressed.
    // Each is built when it first opens: together they hold a quarter of the page's controls, and the page is
    // built anew whenever the reader is shown.
    Loader {
        objectName: "PageMenuLoader"
        active: false
        sourceComponent: PageContextMenu {
            objectName: "PageMenu"
            vm: view.vm
        }
    }
    Loader {
        objectName: "ThumbnailMenuLoader"
        active: false
        sourceComponent: PageContextMenu {
            objectName: "ThumbnailMenu"
            vm: view.vm
            thumbnails: true
        }
    }

    ColumnLayout {
        objectName: "PageGrid"
        anchors.fill: parent
        spacing: 0

        // Row 0: the ribbon. Its selected tab and collapsed state live in the view model; choosing a tab writes
        // the index back. A tab's body, once built, stays alive while another one is shown.
        Item {
            objectName: "Ribbon"
            Layout.fillWidth: true
            implicitHeight: ribbonTabs.implicitHeight

            TabBar {
                id: ribbonTabs
                objectName: "RibbonTabs"
                width: parent.width
                VStyle.classes: view.vm && view.vm.ribbonCollapsed ? ["ribbon", "collapsed"] : ["ribbon"]
                RibbonBehavior.isAdaptive: true
                Accessible.name: qsTrId("pdf.ribbon.name")
                currentIndex: view.vm ? view.vm.ribbonTab : 0
                onCurrentIndexChanged: {
                    build(currentIndex)
                    if (view.vm && view.vm.ribbonTab !== currentIndex)
                        view.vm.ribbonTab = currentIndex
                }
                Component.onCompleted: build(currentIndex)
                selectedContent: ribbonBodies[currentIndex] ?? null

                function build(index) {
                    const body = ribbonBodies[index]
                    if (body && body.active === false)
                        body.active = true
                }

                // Home's body is built with the page; every other tab's the first time its tab is chosen,
                // as the page is built anew whenever the reader is shown and most visits use one or two tabs.
                readonly property list<Item> ribbonBodies: [
                    HomeTab {
                        objectName: "HomeTab"
                        vm: view.vm
                        pageView: view
                    },
                    RibbonBodyLoader {
                        objectName: "CommentTabLoader"
                        sourceComponent: CommentTab {
                            objectName: "CommentTab"
                            vm: view.vm
                        }
                    },
                    RibbonBodyLoader {
                        objectName: "FillTabLoader"
                        sourceComponent: FillSignTab {
                            objectName: "FillTab"
                            vm: view.vm
                        }
                    },
                    RibbonBodyLoader {
                        objectName: "ToolsTabLoader"
                        sourceComponent: ToolsTab {
                            objectName: "ToolsTab"
                            vm: view.vm
                        }
                    },
                    RibbonBodyLoader {
                        objectName: "PagesTabLoader"
                        sourceComponent: PagesTab {
                            objectName: "PagesTab"
                            vm: view.vm
                        }
                    },
                    RibbonBodyLoader {
                        objectName: "EditTabLoader"
                        sourceComponent: EditTab {
                            objectName: "EditTab"
                            vm: view.vm
                        }
                    },
                    RibbonBodyLoader {
                        objectName: "ViewTabLoader"
                        sourceComponent: ViewTab {
                            objectName: "ViewTab"
                            vm: view.vm
                            pageView: view
                        }
                    }
                ]

                TabButton { text: qsTrId("pdf.ribbon.home"); width: implicitWidth }
                TabButton { text: qsTrId("pdf.ribbon.comment"); width: implicitWidth }
                TabButton { text: qsTrId("pdf.ribbon.fillSign"); width: implicitWidth }
                TabButton { text: qsTrId("pdf.ribbon.tools"); width: implicitWidth }
                TabButton { text: qsTrId("pdf.ribbon.pages"); width: implicitWidth }
                TabButton { text: qsTrId("pdf.ribbon.edit"); width: implicitWidth }
                TabButton { text: qsTrId("pdf.ribbon.view"); width: implicitWidth }
            }

            // Over the right-hand end of the row of tabs. In a narrow window it covers the tab names it lies
            // over, in the row's own colour, rather than mixing its texts with theirs.
            Rectangle {
                x: headerStrip.x - 8
                width: headerStrip.width + 16
                height: headerStrip.height
                color: ribbonTabs.VStyle.values.background ?? "transparent"
            }
            HeaderStrip {
                id: headerStrip
                objectName: "HeaderStrip"
                vm: view.vm
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.rightMargin: 10
            }
        }

        // Row 1: the document tab strip.
        DocTabs {
            objectName: "DocTabs"
            Layout.fillWidth: true
            vm: view.vm
            visible: view.hasDocuments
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

                // The side panel: thumbnails or bookmarks of the selected document; hiding it gives its width
                // to the page list.
                SidePanel {
                    objectName: "SidePanel"
                    Layout.column: 0
                    Layout.fillHeight: true
                    Layout.preferredWidth: 232
                    visible: view.vm ? view.vm.showThumbnails : false
                    vm: view.vm
                    tab: view.tab
                    pageView: view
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

                PropertiesPanel {
                    objectName: "PropertiesPanel"
                    Layout.column: 2
                    Layout.fillHeight: true
                    Layout.preferredWidth: 280
                    visible: view.vm ? view.vm.showProperties : false
                    doc: view.tab
                }
            }

            // Over the body, while a longer operation runs.
            BusyCallout {
                objectName: "BusyCallout"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                vm: view.vm
            }

            // At the same place while a print job runs; above the busy callout when both show.
            PrintCallout {
                objectName: "PrintCallout"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                vm: view.vm
            }

            // Fills the document area while no document is open, over everything else in it.
            Rectangle {
                objectName: "emptyState"
                anchors.fill: parent
                color: Theme.tokens["Vantle.CanvasBrush"]
                visible: view.vm ? view.vm.hasNoDocuments : false

                VBox {
                    objectName: "emptyCard"
                    VStyle.classes: ["card"]
                    anchors.centerIn: parent
                    width: Math.min(560, parent.width - 32)
                    padding: ({left: 36, top: 32, right: 36, bottom: 32})
                    fillContent: true

                    ColumnLayout {
                        spacing: 12

                        VBox {
                            objectName: "emptyAppMark"
                            VStyle.classes: ["appmark"]
                            cornerRadius: 18
                            fillContent: false
                            Layout.preferredWidth: 64
                            Layout.preferredHeight: 64
                            Layout.alignment: Qt.AlignHCenter
                            VIcon {
                                icon: "Icon.FileDocument"
                                width: 30
                                height: 30
                                anchors.centerIn: parent
                            }
                        }
                        Label {
                            VStyle.classes: ["title"]
                            text: qsTrId("pdf.empty.title")
                            horizontalAlignment: Text.AlignHCenter
                            Layout.fillWidth: true
                        }
                        Label {
                            VStyle.classes: ["secondary"]
                            text: qsTrId("pdf.empty.text")
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        IconButton {
                            objectName: "emptyOpenButton"
                            VStyle.classes: ["accent"]
                            iconKey: "Icon.FolderOpen"
                            iconSize: 14
                            text: qsTrId("pdf.open.button")
                            Layout.topMargin: 6
                            Layout.alignment: Qt.AlignHCenter
                            readonly property QtObject command: view.vm ? view.vm.openCommand : null
                            enabled: command ? command.enabled : false
                            onClicked: if (command) command.execute(undefined)
                        }
                        VBox {
                            VStyle.classes: ["kbd"]
                            Layout.alignment: Qt.AlignHCenter
                            Label { text: "Ctrl+O" }
                        }
                    }
                }
            }
        }
    }
}
