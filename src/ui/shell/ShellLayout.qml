import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// The main window's regions: title bar (44), body (sidebar and content, with the notification flyout and the
// toasts above the content), status bar, and the command palette over all three rows. Named parts keep the
// names the window's code looks up.
Item {
    id: layout

    required property QtObject shell
    required property QtObject host
    required property Window appWindow

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // --- title bar ---
        VBox {
            id: titleBar
            objectName: "TitleBar"
            VStyle.classes: ["chrome"]
            Layout.fillWidth: true
            Layout.preferredHeight: 44

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                property point pressedAt
                onPressed: (mouse) => { pressedAt = Qt.point(mouse.x, mouse.y) }
                // The system takes the move over once the pointer leaves the press point, so a double
                // click still reaches this area.
                onPositionChanged: (mouse) => {
                    if (pressed && Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) > 3)
                        layout.host.titleBarPressed()
                }
                onDoubleClicked: layout.host.titleBarDoubleClicked()
            }

            RowLayout {
                anchors.fill: parent
                spacing: 0

                Row {
                    objectName: "appTitle"
                    spacing: 10
                    Layout.leftMargin: 14
                    Layout.alignment: Qt.AlignVCenter
                    enabled: false
                    VBox {
                        VStyle.classes: ["appmark"]
                        anchors.verticalCenter: parent.verticalCenter
                        VIcon { icon: layout.shell.productIcon }
                    }
                    Label {
                        objectName: "productName"
                        text: layout.shell.productName
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        objectName: "tagline"
                        VStyle.classes: ["secondary"]
                        text: layout.shell.tagline
                        visible: layout.shell.hasTagline
                        leftPadding: -4
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Button {
                        objectName: "paletteButton"
                        VStyle.classes: ["search"]
                        width: Math.min(420, parent.width)
                        anchors.centerIn: parent
                        ToolTip.text: qsTrId("cmd.palette")
                        ToolTip.visible: hovered
                        Accessible.name: qsTrId("cmd.palette")
                        onClicked: layout.shell.palette.openCommand.execute()
                        contentItem: RowLayout {
                            spacing: 0
                            VIcon {
                                icon: "Icon.Search"
                                Layout.preferredWidth: 14
                                Layout.preferredHeight: 14
                                Layout.rightMargin: 8
                                color: Theme.tokens["Vantle.TextTertiaryBrush"]
                            }
                            Label {
                                VStyle.classes: ["tertiary"]
                                text: qsTrId("palette.search")
                                Layout.fillWidth: true
                            }
                            VBox {
                                VStyle.classes: ["kbd"]
                                visible: layout.shell.paletteGestureText !== ""
                                Label { text: layout.shell.paletteGestureText }
                            }
                        }
                    }
                }

                Button {
                    objectName: "bellButton"
                    VStyle.classes: ["icon"]
                    Layout.alignment: Qt.AlignVCenter
                    Layout.rightMargin: 4
                    ToolTip.text: qsTrId("shell.notifications")
                    ToolTip.visible: hovered
                    Accessible.name: qsTrId("shell.notifications")
                    onClicked: layout.shell.toggleNotificationCenterCommand.execute()
                    contentItem: Item {
                        implicitWidth: bell.implicitWidth
                        implicitHeight: bell.implicitHeight
                        VIcon { id: bell; icon: "Icon.Bell"; anchors.centerIn: parent }
                        Rectangle {
                            objectName: "unreadBadge"
                            visible: layout.shell.unreadNotifications !== 0
                            color: Theme.tokens["Vantle.AccentBrush"]
                            radius: 7
                            width: Math.max(14, badgeText.implicitWidth + 6)
                            height: 14
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.topMargin: -6
                            anchors.rightMargin: -8
                            Label {
                                id: badgeText
                                objectName: "unreadCount"
                                anchors.centerIn: parent
                                text: layout.shell.unreadNotifications
                                font.pixelSize: 9
                                font.weight: Font.Bold
                                color: Theme.tokens["Vantle.OnAccentBrush"]
                            }
                        }
                    }
                }

                // The caption buttons keep to the 150-wide column at the trailing side.
                Row {
                    objectName: "captionButtons"
                    Layout.preferredWidth: 150
                    Layout.fillHeight: true
                    layoutDirection: Qt.RightToLeft
                    CaptionButton {
                        objectName: "closeButton"
                        height: parent.height
                        Accessible.name: qsTrId("common.close")
                        onClicked: layout.appWindow.close()
                        VIcon { icon: "Icon.Close"; width: 14; height: 14; anchors.centerIn: parent }
                    }
                    CaptionButton {
                        objectName: "maximizeButton"
                        height: parent.height
                        Accessible.name: qsTrId("shell.window.maximize")
                        onClicked: layout.host.toggleMaximized()
                        Rectangle {
                            anchors.centerIn: parent
                            width: 10
                            height: 10
                            color: "transparent"
                            border.width: 1
                            border.color: layout.appWindow.palette.windowText
                        }
                    }
                    CaptionButton {
                        objectName: "minimizeButton"
                        height: parent.height
                        Accessible.name: qsTrId("shell.window.minimize")
                        onClicked: layout.host.minimize()
                        Rectangle {
                            anchors.centerIn: parent
                            width: 10
                            height: 1
                            color: layout.appWindow.palette.windowText
                        }
                    }
                }
            }
        }

        // --- body ---
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            VBox {
                id: sidebar
                objectName: "Sidebar"
                VStyle.classes: ["sidebar"]
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                width: 228

                ColumnLayout {
                    anchors.fill: parent
                    anchors.topMargin: 4
                    anchors.bottomMargin: 8
                    spacing: 0

                    Flickable {
                        objectName: "navigationScroller"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        contentHeight: groups.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        flickableDirection: Flickable.VerticalFlick
                        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                        Column {
                            id: groups
                            width: parent.width - 2
                            Repeater {
                                model: layout.shell.navigationGroups
                                delegate: NavigationGroupView {
                                    width: groups.width
                                    shell: layout.shell
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        NavigationList {
                            objectName: "footerPages"
                            Layout.fillWidth: true
                            shell: layout.shell
                            pages: layout.shell.footerPages
                            selected: layout.shell.selectedFooterPage
                            Accessible.name: qsTrId("shell.navigation.footer")
                            onChosen: (page) => { layout.shell.selectedFooterPage = page }
                        }
                        Button {
                            objectName: "collapseButton"
                            VStyle.classes: ["tool"]
                            Layout.fillWidth: true
                            Layout.leftMargin: 8
                            Layout.rightMargin: 8
                            Layout.topMargin: 4
                            ToolTip.text: qsTrId("cmd.sidebar")
                            ToolTip.visible: hovered
                            Accessible.name: qsTrId("cmd.sidebar")
                            onClicked: layout.shell.toggleSidebarCommand.execute()
                            contentItem: Row {
                                spacing: 12
                                leftPadding: 3
                                VIcon {
                                    objectName: "CollapseIcon"
                                    icon: "Icon.ChevronLeft"
                                    color: Theme.tokens["Vantle.TextTertiaryBrush"]
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Label {
                                    objectName: "collapseLabel"
                                    VStyle.classes: ["tertiary"]
                                    text: qsTrId("shell.collapse")
                                    visible: !layout.shell.isSidebarCollapsed
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }
                }
            }

            VBox {
                id: resizer
                objectName: "SidebarResizer"
                property bool dragging: false
                VStyle.classes: dragging ? ["resizer", "dragging"] : ["resizer"]
                VStyle.hovered: resizerArea.containsMouse
                VStyle.visualFocus: activeFocus
                x: sidebar.width - width + 4
                z: 10
                width: 7
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                visible: !layout.shell.isSidebarCollapsed
                activeFocusOnTab: true
                ToolTip.text: qsTrId("shell.sidebar.resize")
                ToolTip.visible: resizerArea.containsMouse && !dragging
                ToolTip.delay: 600
                Accessible.role: Accessible.Separator
                Accessible.name: qsTrId("shell.sidebar.resize")
                Keys.onPressed: (event) => { event.accepted = layout.host.resizerKey(event.key) }
                MouseArea {
                    id: resizerArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.SizeHorCursor
                    acceptedButtons: Qt.LeftButton
                    onPressed: layout.host.resizerPressed(1)
                    onDoubleClicked: layout.host.resizerPressed(2)
                    onPositionChanged: (mouse) => {
                        if (pressed)
                            layout.host.resizerMoved(mapToItem(sidebar, mouse.x, 0).x)
                    }
                    onReleased: layout.host.resizerReleased()
                    onCanceled: layout.host.resizerReleased()
                }
            }

            VBox {
                objectName: "contentArea"
                VStyle.classes: ["canvas"]
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: sidebar.right
                anchors.right: parent.right
                ContentHost {
                    objectName: "contentHost"
                    anchors.fill: parent
                    registry: layout.host.views
                    viewModel: layout.shell.selectedPage
                }
            }

            // The notification flyout, built the first time it opens (the window's first frame does not wait for
            // it).
            Loader {
                visible: layout.shell.isNotificationCenterOpen
                active: false
                width: 400
                height: Math.min(520, parent.height - 16, item ? item.flyoutHeight : 0)
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 8
                anchors.rightMargin: 14
                z: 20
                Binding on active {
                    when: layout.shell.isNotificationCenterOpen
                    value: true
                    restoreMode: Binding.RestoreNone
                }
                sourceComponent: VBox {
                    objectName: "notificationCenter"
                    readonly property real flyoutHeight: flyoutColumn.implicitHeight
                    VStyle.classes: ["card", "elevated"]
                    padding: 0

                    ColumnLayout {
                        id: flyoutColumn
                        anchors.fill: parent
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            Layout.topMargin: 12
                            Layout.rightMargin: 10
                            Layout.bottomMargin: 8
                            Label {
                                VStyle.classes: ["subtitle"]
                                text: qsTrId("shell.notifications")
                                Layout.fillWidth: true
                            }
                            Row {
                                spacing: 2
                                Button {
                                    objectName: "clearNotifications"
                                    VStyle.classes: ["tool"]
                                    text: qsTrId("common.clear")
                                    onClicked: layout.shell.clearNotificationsCommand.execute()
                                }
                                Button {
                                    VStyle.classes: ["icon"]
                                    Accessible.name: qsTrId("common.dismiss")
                                    onClicked: layout.shell.toggleNotificationCenterCommand.execute()
                                    contentItem: Item {
                                        implicitWidth: 12
                                        implicitHeight: 12
                                        VIcon { icon: "Icon.Close"; width: 12; height: 12; anchors.centerIn: parent }
                                    }
                                }
                            }
                        }
                        Column {
                            objectName: "notificationsEmpty"
                            visible: layout.shell.notifications.count === 0
                            spacing: 6
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 24
                            Layout.bottomMargin: 24
                            VIcon {
                                icon: "Icon.Bell"
                                width: 28
                                height: 28
                                color: Theme.tokens["Vantle.TextTertiaryBrush"]
                                anchors.horizontalCenter: parent.horizontalCenter
                            }
                            Label {
                                VStyle.classes: ["secondary"]
                                text: qsTrId("shell.notifications.empty")
                            }
                        }
                        ListView {
                            objectName: "notificationList"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.preferredHeight: contentHeight
                            Layout.leftMargin: 8
                            Layout.rightMargin: 8
                            Layout.bottomMargin: 8
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: layout.shell.notifications
                            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                            delegate: NotificationView { width: ListView.view.width }
                        }
                    }
                }
            }

            // The toasts; hidden while the flyout is open.
            Column {
                objectName: "toastStack"
                visible: !layout.shell.isNotificationCenterOpen
                width: 380
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                anchors.bottomMargin: 14
                anchors.rightMargin: 16
                z: 20
                Repeater {
                    model: layout.shell.toasts
                    delegate: ToastView {
                        width: 380
                        onDismissed: (toast) => layout.shell.dismissToastCommand.execute(toast)
                    }
                }
            }
        }

        // --- status bar ---
        VBox {
            objectName: "statusBar"
            VStyle.classes: ["statusbar"]
            Layout.fillWidth: true
            implicitHeight: Math.max(statusRow.implicitHeight, jobsButton.implicitHeight) + 8

            RowLayout {
                id: statusRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 8
                Rectangle {
                    objectName: "readyDot"
                    width: 7
                    height: 7
                    radius: 3.5
                    color: Theme.tokens["Vantle.SuccessBrush"]
                }
                Label {
                    objectName: "statusText"
                    VStyle.classes: ["caption"]
                    text: layout.shell.statusText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StatusBar
                    Accessible.name: text
                }
                // Present but invisible, so that screen readers that watch it read every new notice.
                Label {
                    objectName: "Announcer"
                    text: layout.shell.announcement
                    opacity: 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 1
                    clip: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    id: jobsButton
                    objectName: "jobsButton"
                    VStyle.classes: ["tool"]
                    leftPadding: 8
                    rightPadding: 8
                    Accessible.name: qsTrId("page.jobs")
                    onClicked: layout.shell.openJobsCommand.execute()
                    contentItem: RowLayout {
                        spacing: 8
                        ProgressBar {
                            objectName: "jobsProgress"
                            VStyle.classes: ["slim"]
                            from: 0
                            to: 100
                            value: layout.shell.overallJobProgress
                            visible: layout.shell.hasActiveJobs
                            Layout.preferredWidth: 90
                        }
                        VIcon {
                            icon: "Icon.Jobs"
                            Layout.preferredWidth: 12
                            Layout.preferredHeight: 12
                            color: Theme.tokens["Vantle.TextTertiaryBrush"]
                        }
                        Label {
                            objectName: "jobsSummary"
                            VStyle.classes: ["caption"]
                            text: layout.shell.jobsSummaryText
                        }
                    }
                }
            }
        }
    }

    // --- command palette, over all rows ---
    Rectangle {
        objectName: "paletteOverlay"
        anchors.fill: parent
        z: 50
        visible: layout.shell.palette.isOpen
        color: Theme.tokens["Vantle.ScrimBrush"] ?? "#66000000"
        MouseArea {
            anchors.fill: parent
            onPressed: layout.host.paletteBackdropPressed()
        }

        // The palette itself is built the first time it opens.
        Loader {
            active: false
            width: 620
            height: Math.min(460, item ? item.cardHeight : 0)
            anchors.top: parent.top
            anchors.topMargin: 72
            anchors.horizontalCenter: parent.horizontalCenter
            Binding on active {
                when: layout.shell.palette.isOpen
                value: true
                restoreMode: Binding.RestoreNone
            }
            sourceComponent: VBox {
                objectName: "paletteCard"
                readonly property real cardHeight: paletteColumn.implicitHeight
                VStyle.classes: ["card", "elevated"]
                padding: 0
                // A press inside the card never reaches the scrim.
                MouseArea { anchors.fill: parent }

                ColumnLayout {
                    id: paletteColumn
                    anchors.fill: parent
                    spacing: 0
                    VBox {
                        Layout.fillWidth: true
                        borderBrush: Theme.tokens["Vantle.BorderBrush"]
                        borderThickness: ({ left: 0, top: 0, right: 0, bottom: 1 })
                        implicitHeight: paletteInputRow.implicitHeight + 8
                        RowLayout {
                            id: paletteInputRow
                            anchors.fill: parent
                            anchors.leftMargin: 14
                            anchors.rightMargin: 14
                            anchors.topMargin: 4
                            anchors.bottomMargin: 4
                            VIcon {
                                icon: "Icon.Search"
                                Layout.preferredWidth: 16
                                Layout.preferredHeight: 16
                                color: Theme.tokens["Vantle.TextTertiaryBrush"]
                            }
                            TextField {
                                objectName: "PaletteInput"
                                Layout.fillWidth: true
                                text: layout.shell.palette.query
                                placeholderText: qsTrId("palette.placeholder")
                                font.pixelSize: 15
                                background: null
                                Accessible.name: qsTrId("cmd.palette")
                                onTextEdited: layout.shell.palette.query = text
                                Keys.onPressed: (event) => { event.accepted = layout.host.paletteKey(event.key) }
                            }
                        }
                    }
                    Control {
                        objectName: "PaletteList"
                        VStyle.kind: "list box"
                        VStyle.classes: ["plain"]
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: paletteResults.contentHeight + 12
                        padding: 6
                        contentItem: ListView {
                            id: paletteResults
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: layout.shell.palette.results
                            delegate: ItemDelegate {
                                id: resultItem
                                required property QtObject item
                                width: ListView.view.width
                                highlighted: layout.shell.palette.selected === item
                                onClicked: layout.shell.palette.selected = item
                                onDoubleClicked: {
                                    layout.shell.palette.selected = item
                                    layout.shell.palette.executeSelected()
                                }
                                contentItem: RowLayout {
                                    Label {
                                        text: resultItem.item.title
                                        Layout.fillWidth: true
                                        Layout.margins: 2
                                        elide: Text.ElideRight
                                    }
                                    VBox {
                                        VStyle.classes: ["kbd"]
                                        visible: resultItem.item.gestureText !== ""
                                        Label { text: resultItem.item.gestureText }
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
