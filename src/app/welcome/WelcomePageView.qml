import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// The welcome page: the greeting, the default-application prompt, the ways in with the recent files beside
// them, and the shortcuts. Every binding reads the page's model; every action is one of its commands.
Item {
    id: view

    required property QtObject viewModel
    readonly property var pagePadding: Theme.tokens["Vantle.PagePadding"]

    ScrollView {
        id: scroller
        objectName: "welcomeScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: content.implicitHeight

        Item {
            id: content
            width: scroller.availableWidth
            implicitHeight: column.implicitHeight + (view.pagePadding ? view.pagePadding.top + view.pagePadding.bottom : 44)

            ColumnLayout {
                id: column
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.leftMargin: view.pagePadding ? view.pagePadding.left : 28
                anchors.topMargin: view.pagePadding ? view.pagePadding.top : 22
                width: Math.min(1080, parent.width - (view.pagePadding ? view.pagePadding.left + view.pagePadding.right : 56))
                spacing: 22

                // --- hero ---
                VBox {
                    objectName: "heroCard"
                    VStyle.classes: ["card"]
                    padding: ({ left: 28, top: 26, right: 28, bottom: 26 })
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 0
                        VBox {
                            VStyle.classes: ["appmark"]
                            cornerRadius: 18
                            fillContent: false
                            Layout.preferredWidth: 64
                            Layout.preferredHeight: 64
                            Layout.rightMargin: 22
                            Layout.alignment: Qt.AlignTop
                            VIcon {
                                icon: "Icon.FileDocument"
                                width: 30
                                height: 30
                                anchors.centerIn: parent
                            }
                        }
                        ColumnLayout {
                            spacing: 6
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Layout.alignment: Qt.AlignVCenter
                            Label {
                                objectName: "heading"
                                VStyle.classes: ["display"]
                                text: view.viewModel.heading
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "tagline"
                                VStyle.classes: ["secondary"]
                                text: qsTrId("pdf.tagline")
                                font.pixelSize: 14
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                                Layout.maximumWidth: 720
                            }
                            Label {
                                objectName: "versionText"
                                VStyle.classes: ["caption"]
                                text: view.viewModel.versionText
                                Layout.topMargin: 2
                            }
                        }
                    }
                }

                // --- default application prompt ---
                VBox {
                    objectName: "defaultAppCard"
                    VStyle.classes: ["card"]
                    padding: ({ left: 20, top: 16, right: 20, bottom: 16 })
                    visible: view.viewModel.defaultApp.showPrompt
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 0
                        VIcon {
                            VStyle.classes: ["lead"]
                            icon: "Icon.FileCheck"
                            color: Theme.tokens["Vantle.AccentBrush"]
                            Layout.preferredWidth: 14
                            Layout.preferredHeight: 14
                            Layout.rightMargin: 12
                            Layout.alignment: Qt.AlignVCenter
                        }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Layout.alignment: Qt.AlignVCenter
                            Label {
                                text: view.viewModel.defaultApp.title
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Label {
                                VStyle.classes: ["caption"]
                                text: view.viewModel.defaultApp.description
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                        RowLayout {
                            spacing: 8
                            Layout.leftMargin: 16
                            Layout.alignment: Qt.AlignVCenter
                            Button {
                                VStyle.classes: ["tool"]
                                text: qsTrId("defaultApp.notNow")
                                onClicked: view.viewModel.defaultApp.dismissCommand.execute()
                            }
                            Button {
                                id: makeDefault
                                VStyle.classes: ["tool", "accent"]
                                text: qsTrId("defaultApp.action")
                                onClicked: view.viewModel.defaultApp.makeDefaultCommand.execute()
                                contentItem: RowLayout {
                                    spacing: 6
                                    Label {
                                        text: makeDefault.text
                                        color: makeDefault.VStyle.values.foreground ?? Theme.tokens["Vantle.OnAccentBrush"] ?? "white"
                                    }
                                    VIcon {
                                        icon: "Icon.External"
                                        Layout.preferredWidth: 11
                                        Layout.preferredHeight: 11
                                    }
                                }
                            }
                        }
                    }
                }

                // --- start and recent files ---
                GridLayout {
                    columns: 3
                    columnSpacing: 0
                    Layout.fillWidth: true

                    ColumnLayout {
                        spacing: 10
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop

                        Label {
                            VStyle.classes: ["section"]
                            text: qsTrId("welcome.start")
                        }
                        ActionButton {
                            objectName: "continueButton"
                            visible: view.viewModel.hasOpenDocuments
                            iconKey: "Icon.FileDocument"
                            title: qsTrId("pdf.welcome.continue.title")
                            caption: view.viewModel.openDocumentsText
                            chevron: true
                            onClicked: view.viewModel.continueReadingCommand.execute()
                        }
                        ActionButton {
                            objectName: "openButton"
                            iconKey: "Icon.FolderOpen"
                            title: qsTrId("pdf.welcome.open.title")
                            caption: qsTrId("pdf.welcome.open.text")
                            keyHint: "Ctrl+O"
                            enabled: view.viewModel.openCommand.enabled
                            onClicked: view.viewModel.openCommand.execute()
                        }
                        ActionButton {
                            objectName: "createButton"
                            iconKey: "Icon.FilePlus"
                            title: qsTrId("pdf.create.title")
                            caption: qsTrId("pdf.welcome.create.text")
                            keyHint: "Ctrl+N"
                            enabled: view.viewModel.createCommand.enabled
                            onClicked: view.viewModel.createCommand.execute()
                        }
                        ActionButton {
                            objectName: "organizeButton"
                            iconKey: "Icon.Apps"
                            title: qsTrId("pdf.welcome.organize.title")
                            caption: qsTrId("pdf.welcome.organize.text")
                            enabled: view.viewModel.organizeCommand.enabled
                            onClicked: view.viewModel.organizeCommand.execute()
                        }
                        VBox {
                            objectName: "privacyCard"
                            VStyle.classes: ["card"]
                            padding: ({ left: 18, top: 16, right: 18, bottom: 16 })
                            Layout.fillWidth: true
                            ColumnLayout {
                                spacing: 10
                                Label {
                                    text: qsTrId("pdf.welcome.private.title")
                                    font.weight: Font.DemiBold
                                }
                                RowLayout {
                                    spacing: 10
                                    VIcon {
                                        icon: "Icon.Lock"
                                        color: Theme.tokens["Vantle.SuccessBrush"]
                                        Layout.preferredWidth: 15
                                        Layout.preferredHeight: 15
                                        Layout.alignment: Qt.AlignTop
                                    }
                                    Label {
                                        VStyle.classes: ["caption"]
                                        text: qsTrId("pdf.welcome.private.text")
                                        wrapMode: Text.Wrap
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                        }
                    }

                    Item {
                        Layout.preferredWidth: 24
                    }

                    ColumnLayout {
                        spacing: 10
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop

                        Label {
                            VStyle.classes: ["section"]
                            text: qsTrId("pdf.welcome.recent")
                        }
                        VBox {
                            objectName: "recentCard"
                            VStyle.classes: ["card"]
                            padding: ({ left: 6, top: 6, right: 6, bottom: 6 })
                            visible: view.viewModel.hasRecentFiles
                            Layout.fillWidth: true
                            ColumnLayout {
                                spacing: 0
                                Repeater {
                                    objectName: "recentList"
                                    model: view.viewModel.recentFiles
                                    delegate: RecentRow {}
                                }
                            }
                        }
                        VBox {
                            objectName: "noRecentCard"
                            VStyle.classes: ["card"]
                            padding: ({ left: 18, top: 16, right: 18, bottom: 16 })
                            visible: view.viewModel.hasNoRecentFiles
                            Layout.fillWidth: true
                            RowLayout {
                                spacing: 0
                                VIcon {
                                    VStyle.classes: ["lead"]
                                    icon: "Icon.Clock"
                                    Layout.preferredWidth: 18
                                    Layout.preferredHeight: 18
                                    Layout.rightMargin: 12
                                }
                                Label {
                                    VStyle.classes: ["caption"]
                                    text: qsTrId("pdf.welcome.recent.empty")
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }

                // --- shortcuts ---
                ColumnLayout {
                    spacing: 10
                    Layout.fillWidth: true
                    Label {
                        VStyle.classes: ["section"]
                        text: qsTrId("welcome.tips")
                    }
                    Flow {
                        objectName: "shortcuts"
                        spacing: 18
                        Layout.fillWidth: true
                        Button {
                            objectName: "paletteHint"
                            VStyle.classes: ["ghost"]
                            leftPadding: 4
                            rightPadding: 4
                            topPadding: 2
                            bottomPadding: 2
                            onClicked: view.viewModel.showCommandsCommand.execute()
                            contentItem: KeyHint { keys: "Ctrl+Shift+P"; textKey: "welcome.tip.palette" }
                        }
                        KeyHint { keys: "Ctrl+F"; textKey: "pdf.cmd.find" }
                        KeyHint { keys: "Ctrl+G"; textKey: "pdf.cmd.goToPage" }
                        KeyHint { keys: "Ctrl+2"; textKey: "pdf.cmd.fitWidth" }
                        KeyHint { keys: "F4"; textKey: "pdf.cmd.thumbnails" }
                        KeyHint { keys: "F5"; textKey: "pdf.cmd.present" }
                    }
                }
            }
        }
    }

    // A way in: a large button with its icon, title, caption and, when it has one, its shortcut.
    component ActionButton: Button {
        id: action
        property string iconKey
        property string title
        property string caption
        property string keyHint
        property bool chevron: false
        VStyle.classes: ["action"]
        Layout.fillWidth: true
        Accessible.name: action.title
        contentItem: RowLayout {
            spacing: 0
            VIcon {
                VStyle.classes: ["lead"]
                icon: action.iconKey
                Layout.rightMargin: 14
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Label {
                    text: action.title
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    VStyle.classes: ["caption"]
                    text: action.caption
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            VBox {
                VStyle.classes: ["kbd"]
                visible: action.keyHint !== ""
                Layout.leftMargin: 12
                Layout.alignment: Qt.AlignTop
                Label { text: action.keyHint }
            }
            VIcon {
                icon: "Icon.ChevronRight"
                visible: action.chevron
                color: Theme.tokens["Vantle.TextTertiaryBrush"]
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                Layout.leftMargin: 12
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }

    // A shortcut as the page lists it: the keys, then what they do.
    component KeyHint: RowLayout {
        id: hint
        property string keys
        property string textKey
        spacing: 6
        VBox {
            VStyle.classes: ["kbd"]
            Label { text: hint.keys }
        }
        Label {
            VStyle.classes: ["caption"]
            text: qsTrId(hint.textKey)
        }
    }

    // One recent file: opens it; the star pins it to the top.
    component RecentRow: Button {
        id: row
        required property var modelData
        objectName: "recentRow"
        VStyle.classes: ["ghost"]
        leftPadding: 10
        rightPadding: 10
        topPadding: 8
        bottomPadding: 8
        Layout.fillWidth: true
        ToolTip.text: row.modelData.path
        ToolTip.visible: hovered
        ToolTip.delay: 600
        Accessible.name: row.modelData.displayName
        onClicked: view.viewModel.openRecentCommand.execute(row.modelData)
        contentItem: RowLayout {
            spacing: 0
            VIcon {
                icon: "Icon.FileDocument"
                color: Theme.tokens["Vantle.AccentBrush"]
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Layout.rightMargin: 12
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Label {
                    objectName: "recentName"
                    text: row.modelData.displayName
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    VStyle.classes: ["caption"]
                    text: row.modelData.path
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
            }
            Button {
                objectName: "favoriteButton"
                VStyle.classes: ["icon"]
                implicitWidth: 28
                implicitHeight: 28
                Layout.leftMargin: 8
                Layout.alignment: Qt.AlignVCenter
                ToolTip.text: qsTrId("pdf.welcome.favorite")
                ToolTip.visible: hovered
                Accessible.name: qsTrId("pdf.welcome.favorite")
                onClicked: view.viewModel.toggleFavoriteCommand.execute(row.modelData)
                contentItem: Item {
                    VIcon {
                        objectName: "starIcon"
                        icon: row.modelData.isFavorite ? "Icon.Star" : "Icon.StarOutline"
                        color: row.modelData.isFavorite ? Theme.tokens["Vantle.WarningBrush"] : Theme.tokens["Vantle.TextTertiaryBrush"]
                        width: 15
                        height: 15
                        anchors.centerIn: parent
                    }
                }
            }
        }
    }
}
