import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// The view of a tool hub: the header, the search box and filter row of a catalog, the sections of tiles whose
// column count the hub derives from the width this view reports, the empty state and the sensitive banner.
Item {
    id: view

    required property QtObject viewModel
    readonly property var pagePadding: Theme.tokens["Vantle.PagePadding"]
    readonly property bool isHub: viewModel && viewModel.setAvailableWidth !== undefined
                                  && viewModel.sections !== undefined

    // The tile grids have the scroller's width less 4.
    function reportWidth() {
        if (view.isHub) view.viewModel.setAvailableWidth(tileScroller.width - 4)
    }
    onViewModelChanged: reportWidth()

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: view.pagePadding ? view.pagePadding.left : 28
        anchors.topMargin: view.pagePadding ? view.pagePadding.top : 22
        anchors.rightMargin: view.pagePadding ? view.pagePadding.right : 28
        anchors.bottomMargin: view.pagePadding ? view.pagePadding.bottom : 22
        spacing: 16

        // --- header ---
        RowLayout {
            objectName: "hubHeader"
            spacing: 0
            Layout.fillWidth: true
            VBox {
                VStyle.classes: ["tooltile"]
                fillContent: false
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                Layout.rightMargin: 14
                Layout.alignment: Qt.AlignVCenter
                VIcon {
                    icon: view.viewModel.icon
                    width: 22
                    height: 22
                    anchors.centerIn: parent
                }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                Label {
                    objectName: "hubTitle"
                    VStyle.classes: ["title"]
                    text: view.viewModel.title
                    Layout.fillWidth: true
                }
                Label {
                    VStyle.classes: ["secondary"]
                    text: view.viewModel.description
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            VBox {
                VStyle.classes: ["badge"]
                padding: ({ left: 9, top: 3, right: 9, bottom: 3 })
                Layout.alignment: Qt.AlignTop
                Row {
                    spacing: 6
                    VIcon {
                        icon: "Icon.Monitor"
                        color: Theme.tokens["Vantle.TextSecondaryBrush"] ?? "gray"
                        width: 12
                        height: 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        VStyle.classes: ["caption"]
                        text: qsTrId("tool.local")
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }

        // --- search and filters (catalog only) ---
        ColumnLayout {
            objectName: "searchRow"
            visible: view.viewModel.isCatalog
            spacing: 12
            Layout.fillWidth: true
            TextField {
                objectName: "searchBox"
                VStyle.classes: ["clearButton"]
                leadingIcon: "Icon.Search"
                text: view.viewModel.query
                placeholderText: qsTrId("hub.search")
                Accessible.name: qsTrId("hub.search")
                Layout.minimumWidth: 420
                Layout.maximumWidth: 560
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft
                onTextChanged: if (view.viewModel.query !== text) view.viewModel.query = text
            }
            ListBox {
                objectName: "filterList"
                VStyle.classes: ["segmented"]
                model: view.viewModel.filters
                textRole: "label"
                currentIndex: view.viewModel.selectedFilterIndex
                Accessible.name: qsTrId("hub.filters")
                // The tray spans the row: the style's wrapping list has no width of its own to settle on.
                Layout.fillWidth: true
                onActivated: (index) => view.viewModel.selectedFilterIndex = index
            }
        }

        // --- sections ---
        ScrollView {
            id: tileScroller
            objectName: "TileScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            onWidthChanged: view.reportWidth()

            Column {
                width: tileScroller.availableWidth
                spacing: 22
                bottomPadding: 8

                ColumnLayout {
                    objectName: "noResults"
                    visible: view.viewModel.showNoResults
                    spacing: 10
                    width: Math.min(420, parent.width)
                    x: (parent.width - width) / 2
                    Item { Layout.preferredHeight: 20 }
                    VIcon {
                        icon: "Icon.StarOutline"
                        color: Theme.tokens["Vantle.TextTertiaryBrush"] ?? "gray"
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Label {
                        objectName: "noResultsText"
                        VStyle.classes: ["secondary"]
                        text: view.viewModel.noResultsText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        Layout.fillWidth: true
                    }
                }

                Repeater {
                    objectName: "sectionList"
                    model: view.viewModel.sections
                    delegate: Column {
                        id: sectionItem
                        required property QtObject item
                        objectName: "toolSection"
                        width: parent ? parent.width : 0
                        spacing: 10
                        Label {
                            objectName: "sectionTitle"
                            VStyle.classes: ["section"]
                            visible: sectionItem.item.title !== ""
                            text: sectionItem.item.title
                        }
                        Grid {
                            objectName: "tileGrid"
                            readonly property int columnCount: view.viewModel.tileColumns
                            columns: columnCount
                            columnSpacing: 12
                            rowSpacing: 12
                            width: parent.width
                            Repeater {
                                model: sectionItem.item.tiles
                                delegate: Button {
                                    id: tileButton
                                    required property QtObject modelData
                                    readonly property QtObject tile: modelData
                                    objectName: "toolTile"
                                    VStyle.classes: ["action", "tile"]
                                    width: (sectionItem.width - 12 * (view.viewModel.tileColumns - 1)) / view.viewModel.tileColumns
                                    Accessible.name: tile.title
                                    Accessible.description: tile.description
                                    ToolTip.text: tile.description
                                    ToolTip.visible: hovered && tile.description !== ""
                                    ToolTip.delay: 600
                                    onClicked: tile.openCommand.execute()
                                    contentItem: RowLayout {
                                        spacing: 0
                                        VBox {
                                            VStyle.classes: ["tooltile"]
                                            fillContent: false
                                            Layout.preferredWidth: 44
                                            Layout.preferredHeight: 44
                                            Layout.rightMargin: 14
                                            Layout.alignment: Qt.AlignTop
                                            VIcon {
                                                icon: tileButton.tile.icon
                                                width: 22
                                                height: 22
                                                anchors.centerIn: parent
                                            }
                                        }
                                        ColumnLayout {
                                            spacing: 3
                                            Layout.fillWidth: true
                                            Layout.alignment: Qt.AlignTop
                                            Label {
                                                objectName: "tileTitle"
                                                text: tileButton.tile.title
                                                font.weight: Font.DemiBold
                                                elide: Text.ElideRight
                                                Layout.fillWidth: true
                                                Layout.topMargin: 2
                                            }
                                            Label {
                                                objectName: "tileDescription"
                                                VStyle.classes: ["caption"]
                                                text: tileButton.tile.description
                                                wrapMode: Text.Wrap
                                                maximumLineCount: 2
                                                elide: Text.ElideRight
                                                Layout.fillWidth: true
                                            }
                                        }
                                        Button {
                                            objectName: "favoriteButton"
                                            VStyle.classes: ["icon"]
                                            implicitWidth: 26
                                            implicitHeight: 26
                                            Layout.alignment: Qt.AlignTop
                                            Layout.topMargin: -4
                                            Layout.rightMargin: -6
                                            Layout.leftMargin: 6
                                            Accessible.name: tileButton.tile.favoriteLabel
                                            ToolTip.text: tileButton.tile.favoriteLabel
                                            ToolTip.visible: hovered
                                            ToolTip.delay: 600
                                            onClicked: tileButton.tile.toggleFavoriteCommand.execute()
                                            contentItem: Item {
                                                VIcon {
                                                    objectName: "starIcon"
                                                    icon: "Icon.Star"
                                                    visible: tileButton.tile.isFavorite
                                                    color: Theme.tokens["Vantle.WarningBrush"] ?? "orange"
                                                    width: 14
                                                    height: 14
                                                    anchors.centerIn: parent
                                                }
                                                VIcon {
                                                    objectName: "starOutlineIcon"
                                                    icon: "Icon.StarOutline"
                                                    visible: !tileButton.tile.isFavorite
                                                    color: Theme.tokens["Vantle.TextTertiaryBrush"] ?? "gray"
                                                    width: 14
                                                    height: 14
                                                    anchors.centerIn: parent
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // --- sensitive banner ---
        VBox {
            objectName: "hubBanner"
            VStyle.classes: ["banner"]
            visible: view.viewModel.isSensitive
            Layout.fillWidth: true
            RowLayout {
                spacing: 0
                VIcon {
                    icon: "Icon.ShieldLock"
                    color: Theme.tokens["Vantle.SuccessBrush"] ?? "green"
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    Layout.rightMargin: 10
                    Layout.alignment: Qt.AlignVCenter
                }
                Label {
                    VStyle.classes: ["caption"]
                    text: view.viewModel.sensitiveBanner
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
            }
        }
    }
}
