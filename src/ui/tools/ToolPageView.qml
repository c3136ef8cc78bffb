import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// The one view of every tool page: the header (back to the hub, the page's tile, title and description, the
// "Local · offline" badge and "Clear all"), the mode selector when there are several modes, the selected mode
// as an inputs card beside a result card, and the banner of a sensitive tool. Everything it shows lives in the
// page's model; each field is drawn by the template of its kind.
Item {
    id: view

    required property QtObject viewModel
    readonly property var pagePadding: Theme.tokens["Vantle.PagePadding"]
    readonly property QtObject mode: viewModel.selectedMode

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: view.pagePadding ? view.pagePadding.left : 28
        anchors.topMargin: view.pagePadding ? view.pagePadding.top : 22
        anchors.rightMargin: view.pagePadding ? view.pagePadding.right : 28
        anchors.bottomMargin: view.pagePadding ? view.pagePadding.bottom : 22
        spacing: 14

        // --- header ---
        RowLayout {
            objectName: "toolHeader"
            spacing: 0
            Layout.fillWidth: true
            Button {
                objectName: "backButton"
                VStyle.classes: ["icon"]
                visible: view.viewModel.hasParent
                Layout.alignment: Qt.AlignVCenter
                Layout.rightMargin: 8
                Accessible.name: qsTrId("tool.back")
                ToolTip.text: qsTrId("tool.back")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: view.viewModel.backToHubCommand.execute()
                contentItem: Item {
                    implicitWidth: 16
                    implicitHeight: 16
                    VIcon {
                        icon: "Icon.ArrowLeft"
                        width: 16
                        height: 16
                        anchors.centerIn: parent
                    }
                }
            }
            VBox {
                objectName: "headerTile"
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
                    objectName: "toolTitle"
                    VStyle.classes: ["title"]
                    text: view.viewModel.title
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "toolDescription"
                    VStyle.classes: ["secondary"]
                    text: view.viewModel.description
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.maximumWidth: 900
                }
            }
            RowLayout {
                spacing: 8
                Layout.alignment: Qt.AlignTop
                VBox {
                    objectName: "localBadge"
                    VStyle.classes: ["badge"]
                    padding: ({ left: 9, top: 3, right: 9, bottom: 3 })
                    Layout.alignment: Qt.AlignVCenter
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
                IconButton {
                    objectName: "clearAllButton"
                    VStyle.classes: ["secondary"]
                    iconKey: "Icon.Delete"
                    text: qsTrId("tool.clearAll")
                    ToolTip.text: qsTrId("tool.clearAll.tip")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    onClicked: view.viewModel.clearAllCommand.execute()
                }
            }
        }

        // --- mode selector ---
        ListBox {
            objectName: "modeSelector"
            VStyle.classes: ["segmented"]
            visible: view.viewModel.hasModes
            model: view.viewModel.modes
            textRole: "title"
            currentIndex: view.viewModel.selectedModeIndex
            Accessible.name: qsTrId("tool.modes")
            // The tray spans the row: the style's wrapping list has no width of its own to settle on.
            Layout.fillWidth: true
            onActivated: (index) => view.viewModel.selectedModeIndex = index
        }

        // --- the selected mode: inputs card, gutter, result card ---
        RowLayout {
            objectName: "modeBody"
            visible: view.mode !== null
            spacing: 16
            Layout.fillWidth: true
            Layout.fillHeight: true

            VBox {
                objectName: "inputsCard"
                VStyle.classes: ["card"]
                padding: 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 5
                ColumnLayout {
                    spacing: 0
                    ScrollView {
                        id: inputsScroller
                        objectName: "inputsScroller"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        contentWidth: availableWidth
                        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                        Column {
                            objectName: "inputsList"
                            x: 18
                            topPadding: 16
                            bottomPadding: 16
                            width: inputsScroller.availableWidth - 36
                            spacing: 16
                            Repeater {
                                model: view.mode ? view.mode.inputs : null
                                delegate: ToolFieldHost {
                                    required property QtObject item
                                    field: item
                                    width: parent ? parent.width : 0
                                }
                            }
                        }
                    }
                    VBox {
                        objectName: "actionBar"
                        borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
                        borderThickness: ({ left: 0, top: 1, right: 0, bottom: 0 })
                        padding: ({ left: 16, top: 12, right: 16, bottom: 12 })
                        Layout.fillWidth: true
                        Flow {
                            spacing: 8
                            Repeater {
                                model: view.mode ? view.mode.actions : null
                                delegate: Button {
                                    id: actionButton
                                    required property QtObject item
                                    objectName: "actionButton"
                                    VStyle.classes: item.isPrimary ? ["accent"] : ["secondary"]
                                    implicitWidth: Math.max(96, implicitContentWidth + leftPadding + rightPadding)
                                    enabled: item.command.enabled
                                    Accessible.name: item.label
                                    onClicked: item.command.execute()
                                    contentItem: Item {
                                        implicitWidth: actionRow.implicitWidth
                                        implicitHeight: actionRow.implicitHeight
                                        Row {
                                            id: actionRow
                                            anchors.centerIn: parent
                                            spacing: 7
                                            VIcon {
                                                visible: actionButton.item.icon !== null
                                                icon: actionButton.item.icon
                                                color: actionButton.item.isPrimary
                                                       ? (Theme.tokens["Vantle.OnAccentBrush"] ?? "white")
                                                       : (actionButton.VStyle.values.foreground ?? (Theme.tokens["Vantle.TextPrimaryBrush"] ?? "black"))
                                                width: 13
                                                height: 13
                                                anchors.verticalCenter: parent.verticalCenter
                                            }
                                            Label {
                                                text: actionButton.item.label
                                                color: actionButton.item.isPrimary
                                                       ? (Theme.tokens["Vantle.OnAccentBrush"] ?? "white")
                                                       : (actionButton.VStyle.values.foreground ?? (Theme.tokens["Vantle.TextPrimaryBrush"] ?? "black"))
                                                anchors.verticalCenter: parent.verticalCenter
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            VBox {
                objectName: "resultCard"
                VStyle.classes: ["card"]
                padding: 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 6
                ColumnLayout {
                    spacing: 0
                    VBox {
                        objectName: "resultHeader"
                        borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
                        borderThickness: ({ left: 0, top: 0, right: 0, bottom: 1 })
                        padding: ({ left: 18, top: 12, right: 18, bottom: 12 })
                        Layout.fillWidth: true
                        RowLayout {
                            Label {
                                VStyle.classes: ["subtitle"]
                                text: qsTrId("tool.result")
                                Layout.fillWidth: true
                            }
                            ProgressBar {
                                objectName: "busyBar"
                                VStyle.classes: ["slim"]
                                indeterminate: true
                                visible: view.viewModel.isBusy
                                Layout.preferredWidth: 80
                                Layout.alignment: Qt.AlignVCenter
                            }
                        }
                    }
                    ScrollView {
                        id: resultScroller
                        objectName: "resultScroller"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        contentWidth: availableWidth
                        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                        Column {
                            x: 18
                            topPadding: 16
                            bottomPadding: 16
                            width: resultScroller.availableWidth - 36
                            spacing: 16
                            VBox {
                                objectName: "errorCallout"
                                VStyle.classes: ["callout", "error"]
                                visible: view.viewModel.hasError
                                width: parent.width
                                RowLayout {
                                    spacing: 0
                                    VIcon {
                                        VStyle.classes: ["sev", "error"]
                                        icon: "Icon.AlertCircle"
                                        Layout.preferredWidth: 16
                                        Layout.preferredHeight: 16
                                        Layout.alignment: Qt.AlignTop
                                        Layout.topMargin: 1
                                        Layout.rightMargin: 10
                                    }
                                    TextEdit {
                                        objectName: "errorText"
                                        text: view.viewModel.error
                                        readOnly: true
                                        selectByMouse: true
                                        wrapMode: TextEdit.Wrap
                                        color: Theme.tokens["Vantle.TextPrimaryBrush"] ?? "black"
                                        font: Theme.uiFont
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                            ColumnLayout {
                                objectName: "emptyState"
                                visible: view.mode ? view.mode.showEmpty : false
                                spacing: 10
                                width: Math.min(360, parent.width)
                                x: (parent.width - width) / 2
                                Item { Layout.preferredHeight: 18 }
                                VBox {
                                    VStyle.classes: ["tooltile"]
                                    fillContent: false
                                    Layout.preferredWidth: 44
                                    Layout.preferredHeight: 44
                                    Layout.alignment: Qt.AlignHCenter
                                    VIcon {
                                        icon: view.viewModel.icon
                                        width: 22
                                        height: 22
                                        anchors.centerIn: parent
                                    }
                                }
                                Label {
                                    objectName: "emptyText"
                                    VStyle.classes: ["secondary"]
                                    text: view.mode ? view.mode.emptyText : ""
                                    wrapMode: Text.Wrap
                                    horizontalAlignment: Text.AlignHCenter
                                    Layout.fillWidth: true
                                }
                            }
                            Column {
                                objectName: "outputsList"
                                visible: view.mode ? view.mode.hasRun : false
                                width: parent.width
                                spacing: 16
                                Repeater {
                                    model: view.mode ? view.mode.outputs : null
                                    delegate: ToolFieldHost {
                                        required property QtObject item
                                        field: item
                                        width: parent ? parent.width : 0
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        Item {
            visible: view.mode === null
            Layout.fillHeight: true
        }

        // --- sensitive banner ---
        VBox {
            objectName: "sensitiveBanner"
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
                    objectName: "bannerText"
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
