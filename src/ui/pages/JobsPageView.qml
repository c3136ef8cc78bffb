import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// The jobs page: the header with the page-wide commands, the job cards (or the empty state in their place) and
// the log of the selected job. Everything comes from the page's model; the view keeps no state of its own.
Item {
    id: view

    required property QtObject viewModel
    readonly property var pagePadding: Theme.tokens["Vantle.PagePadding"]
    readonly property var accentBrush: Theme.tokens["Vantle.AccentBrush"]
    readonly property var accentSubtleBrush: Theme.tokens["Vantle.AccentSubtleBrush"]
    // The log's lines are in the first installed family of the theme's monospaced stack, at 12 pixels.
    readonly property string monoFamily: {
        const installed = Qt.fontFamilies()
        for (const name of String(Theme.tokens["Vantle.MonoFont"] ?? "").split(",")) {
            if (installed.indexOf(name.trim()) >= 0)
                return name.trim()
        }
        return "monospace"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: view.pagePadding ? view.pagePadding.left : 28
        anchors.topMargin: view.pagePadding ? view.pagePadding.top : 22
        anchors.rightMargin: view.pagePadding ? view.pagePadding.right : 28
        anchors.bottomMargin: view.pagePadding ? view.pagePadding.bottom : 22
        spacing: 0

        // --- header: the title on the leading side, the page-wide commands on the trailing side ---
        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "pageTitle"
                    VStyle.classes: ["title"]
                    text: view.viewModel.title
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                Label {
                    VStyle.classes: ["secondary"]
                    text: qsTrId("jobs.subtitle")
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            RowLayout {
                spacing: 8
                Layout.alignment: Qt.AlignVCenter
                Layout.fillWidth: false
                Button {
                    objectName: "clearFinishedButton"
                    VStyle.classes: ["secondary"]
                    text: qsTrId("jobs.clearFinished")
                    enabled: view.viewModel.clearFinishedCommand.enabled
                    onClicked: view.viewModel.clearFinishedCommand.execute()
                }
                Button {
                    objectName: "cancelAllButton"
                    VStyle.classes: ["secondary"]
                    text: qsTrId("jobs.cancelAll")
                    enabled: view.viewModel.cancelAllCommand.enabled
                    onClicked: view.viewModel.cancelAllCommand.execute()
                }
            }
        }

        // --- the cards, or the empty state in their place ---
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "emptyState"
                visible: view.viewModel.isEmpty
                anchors.centerIn: parent
                width: Math.min(420, parent.width)
                spacing: 10
                VBox {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 56
                    cornerRadius: 16
                    background: view.accentSubtleBrush ?? "transparent"
                    fillContent: false
                    VIcon {
                        icon: "Icon.Jobs"
                        width: 24
                        height: 24
                        anchors.centerIn: parent
                        color: view.accentBrush ?? "blue"
                    }
                }
                Label {
                    VStyle.classes: ["subtitle"]
                    text: qsTrId("jobs.empty.title")
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    VStyle.classes: ["secondary"]
                    text: qsTrId("jobs.empty")
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
            }

            ListView {
                id: jobList
                objectName: "jobList"
                VStyle.kind: "list box"
                VStyle.classes: ["plain"]
                anchors.fill: parent
                visible: !view.viewModel.isEmpty
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: view.viewModel.jobs
                Accessible.role: Accessible.List
                Accessible.name: qsTrId("page.jobs")
                ScrollBar.vertical: ScrollBar {}
                delegate: JobCard {
                    width: jobList.width
                }
            }
        }

        // --- the log of the selected job ---
        VBox {
            objectName: "logPanel"
            VStyle.classes: ["card"]
            visible: view.viewModel.selectedJob !== null
            padding: 0
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.preferredHeight: 190
            ColumnLayout {
                spacing: 0
                Label {
                    VStyle.classes: ["section"]
                    text: qsTrId("jobs.log")
                    Layout.leftMargin: 16
                    Layout.topMargin: 12
                    Layout.bottomMargin: 6
                }
                ListView {
                    id: logList
                    objectName: "logList"
                    VStyle.kind: "list box"
                    VStyle.classes: ["plain", "mono"]
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.bottomMargin: 8
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: view.viewModel.logLines
                    Accessible.role: Accessible.List
                    Accessible.name: qsTrId("jobs.log")
                    ScrollBar.vertical: ScrollBar {}
                    // Log lines keep their left-to-right order in a right-to-left interface.
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true
                    delegate: Label {
                        required property string modelData
                        width: logList.width
                        VStyle.classes: ["mono"]
                        text: modelData
                        font: Qt.font({ family: view.monoFamily, pixelSize: 12 })
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 1
                        bottomPadding: 1
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    // One job card: the icon tile, the title with its state badge, the progress bar, the detail line and the
    // job's commands. The commands are the page's, each given the card.
    component JobCard: ItemDelegate {
        id: entry

        required property QtObject item

        highlighted: view.viewModel.selectedJob === entry.item
        leftPadding: 0
        rightPadding: 0
        topPadding: 2
        bottomPadding: 2
        Accessible.name: entry.item.title
        onClicked: view.viewModel.selectedJob = entry.item

        contentItem: VBox {
            objectName: "jobCard"
            VStyle.classes: ["card"]
            padding: ({ left: 14, top: 12, right: 14, bottom: 12 })
            // The selected card's frame takes the accent, so the selection shows on the card itself.
            borderBrush: entry.highlighted ? (view.accentBrush ?? "blue") : (Theme.tokens["Vantle.BorderBrush"] ?? "gray")

            GridLayout {
                columns: 3
                rows: 3
                rowSpacing: 0
                columnSpacing: 0

                VBox {
                    Layout.row: 0
                    Layout.column: 0
                    Layout.rowSpan: 3
                    Layout.alignment: Qt.AlignTop
                    Layout.rightMargin: 12
                    Layout.preferredWidth: 34
                    Layout.preferredHeight: 34
                    cornerRadius: 10
                    background: view.accentSubtleBrush ?? "transparent"
                    fillContent: false
                    VIcon {
                        icon: "Icon.Jobs"
                        width: 16
                        height: 16
                        anchors.centerIn: parent
                        color: view.accentBrush ?? "blue"
                    }
                }

                // The title takes what it needs, up to the room the badge leaves (a longer one is cut), and the
                // badge follows it.
                Item {
                    id: titleRow
                    Layout.row: 0
                    Layout.column: 1
                    Layout.fillWidth: true
                    implicitHeight: Math.max(jobTitle.implicitHeight, stateBadge.implicitHeight)
                    Label {
                        id: jobTitle
                        objectName: "jobTitle"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, Math.min(implicitWidth, titleRow.width - stateBadge.width - 8))
                        text: entry.item.title
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    VBox {
                        id: stateBadge
                        objectName: "stateBadge"
                        VStyle.classes: entry.item.isFailed ? ["badge", "error"] : ["badge"]
                        anchors.left: jobTitle.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            objectName: "stateText"
                            VStyle.classes: ["caption"]
                            text: entry.item.stateText
                            font.pixelSize: 11
                        }
                    }
                }

                ProgressBar {
                    objectName: "jobProgress"
                    VStyle.classes: ["slim"]
                    Layout.row: 1
                    Layout.column: 1
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 4
                    from: 0
                    to: 100
                    value: entry.item.progressPercent
                    visible: entry.item.isActive
                    Accessible.name: entry.item.title
                }

                Label {
                    objectName: "jobDetail"
                    VStyle.classes: ["caption"]
                    Layout.row: 2
                    Layout.column: 1
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    text: entry.item.detailText
                    visible: text !== ""
                    wrapMode: Text.Wrap
                }

                RowLayout {
                    Layout.row: 0
                    Layout.column: 2
                    Layout.rowSpan: 3
                    Layout.alignment: Qt.AlignVCenter
                    Layout.leftMargin: 12
                    spacing: 2
                    Layout.fillWidth: false
                    Button {
                        objectName: "pauseResumeButton"
                        VStyle.classes: ["tool"]
                        text: qsTrId("jobs.pauseResume")
                        visible: entry.item.isActive
                        enabled: view.viewModel.pauseResumeCommand.enabled
                        onClicked: view.viewModel.pauseResumeCommand.execute(entry.item)
                    }
                    Button {
                        objectName: "cancelButton"
                        VStyle.classes: ["tool"]
                        text: qsTrId("common.cancel")
                        visible: entry.item.isActive
                        enabled: view.viewModel.cancelCommand.enabled
                        onClicked: view.viewModel.cancelCommand.execute(entry.item)
                    }
                    Button {
                        objectName: "retryButton"
                        VStyle.classes: ["tool"]
                        text: qsTrId("jobs.retry")
                        visible: entry.item.canRetry
                        enabled: view.viewModel.retryCommand.enabled
                        onClicked: view.viewModel.retryCommand.execute(entry.item)
                    }
                    Button {
                        objectName: "duplicateButton"
                        VStyle.classes: ["tool"]
                        text: qsTrId("jobs.duplicate")
                        enabled: view.viewModel.duplicateCommand.enabled
                        onClicked: view.viewModel.duplicateCommand.execute(entry.item)
                    }
                }
            }
        }
    }
}
