import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// The settings page: one scrolling column of setting cards in five sections (appearance, processing,
// behaviour, privacy, data and diagnostics). Every change goes straight to the page's model, which saves and
// applies it; the view keeps no state of its own.
Item {
    id: view

    required property QtObject viewModel
    readonly property var pagePadding: Theme.tokens["Vantle.PagePadding"]
    readonly property var errorBrush: Theme.tokens["Vantle.ErrorBrush"] ?? "red"
    readonly property var accentBrush: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
    // The width of a lead icon with its margins: action bars and notes start under the rows' texts.
    readonly property int leadWidth: 36

    ScrollView {
        id: scroller
        objectName: "settingsScroller"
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
                width: Math.min(880, parent.width - (view.pagePadding ? view.pagePadding.left + view.pagePadding.right : 56))
                spacing: 6

                Label {
                    objectName: "pageTitle"
                    VStyle.classes: ["title"]
                    text: view.viewModel.title
                    Layout.bottomMargin: 2
                }
                Label {
                    VStyle.classes: ["secondary"]
                    text: qsTrId("settings.subtitle")
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.bottomMargin: 14
                }

                // --- APPEARANCE ---
                SectionHeading { text: qsTrId("settings.appearance"); first: true }

                SettingCard {
                    objectName: "themeCard"
                    ColumnLayout {
                        spacing: 12
                        SettingRow {
                            icon: "Icon.Palette"
                            label: qsTrId("settings.theme")
                            caption: qsTrId("settings.theme.desc")
                        }
                        Control {
                            id: themeCards
                            objectName: "ThemeCards"
                            VStyle.kind: "list box"
                            VStyle.classes: ["cards"]
                            Layout.fillWidth: true
                            Layout.leftMargin: -6
                            Accessible.role: Accessible.List
                            Accessible.name: qsTrId("settings.theme")
                            contentItem: Flow {
                                spacing: 6
                                Repeater {
                                    model: view.viewModel.themes
                                    delegate: ThemeCardItem {}
                                }
                            }
                        }
                    }
                }

                SettingCard {
                    objectName: "accentCard"
                    ColumnLayout {
                        spacing: 10
                        SettingRow {
                            icon: "Icon.Highlight"
                            label: qsTrId("settings.accent")
                            caption: qsTrId("settings.accent.desc")
                            Label {
                                objectName: "accentInvalid"
                                VStyle.classes: ["caption"]
                                text: qsTrId("settings.accent.invalid")
                                color: view.errorBrush
                                visible: view.viewModel.customAccentInvalid
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            trailing: [
                                Rectangle {
                                    objectName: "accentPreview"
                                    implicitWidth: 22
                                    implicitHeight: 22
                                    radius: 11
                                    color: view.viewModel.effectiveAccentBrush
                                    border.width: 1
                                    border.color: Theme.tokens["Vantle.BorderStrongBrush"] ?? "gray"
                                    Layout.alignment: Qt.AlignVCenter
                                },
                                TextField {
                                    id: customAccent
                                    objectName: "customAccentBox"
                                    Layout.preferredWidth: 110
                                    text: view.viewModel.customAccent
                                    maximumLength: 7
                                    placeholderText: "#RRGGBB"
                                    ToolTip.text: qsTrId("settings.accent.custom")
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 600
                                    Accessible.name: qsTrId("settings.accent.custom")
                                    onTextEdited: view.viewModel.customAccent = text
                                    Label {
                                        objectName: "customAccentPlaceholder"
                                        VStyle.classes: ["tertiary"]
                                        x: customAccent.leftPadding
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: customAccent.placeholderText
                                        visible: customAccent.text === ""
                                    }
                                }
                            ]
                        }
                        Control {
                            objectName: "accentSwatches"
                            VStyle.kind: "list box"
                            VStyle.classes: ["swatches"]
                            Layout.fillWidth: true
                            Layout.leftMargin: 52
                            Accessible.role: Accessible.List
                            Accessible.name: qsTrId("settings.accent")
                            contentItem: Flow {
                                spacing: 4
                                Repeater {
                                    model: view.viewModel.accents
                                    delegate: AccentSwatchItem {}
                                }
                            }
                        }
                    }
                }

                SettingCard {
                    objectName: "languageCard"
                    SettingRow {
                        icon: "Icon.Translate"
                        label: qsTrId("settings.language")
                        caption: qsTrId("settings.language.note")
                        trailing: ComboBox {
                            objectName: "LanguageBox"
                            Layout.minimumWidth: 220
                            model: view.viewModel.languages
                            textRole: "label"
                            currentIndex: view.viewModel.languages.indexOf(view.viewModel.selectedLanguage)
                            Accessible.name: qsTrId("settings.language")
                            onActivated: (index) => view.viewModel.selectedLanguage = view.viewModel.languages[index]
                        }
                    }
                }

                // --- PROCESSING ---
                SectionHeading { text: qsTrId("settings.processing") }

                SettingCard {
                    objectName: "concurrencyCard"
                    SettingRow {
                        icon: "Icon.Speed"
                        label: qsTrId("settings.concurrency")
                        caption: view.viewModel.concurrencyHint
                        trailing: NumberBox {
                            objectName: "ConcurrencyBox"
                            Layout.preferredWidth: 140
                            from: 0
                            to: 64
                            stepSize: 1
                            value: view.viewModel.maxConcurrentJobs ?? 0
                            Accessible.name: qsTrId("settings.concurrency")
                            onValueModified: view.viewModel.maxConcurrentJobs = value
                        }
                    }
                }

                SettingCard {
                    objectName: "outputCard"
                    SettingRow {
                        icon: "Icon.Folder"
                        label: qsTrId("settings.output")
                        caption: view.viewModel.outputFolderText
                        captionWraps: false
                        trailing: RowLayout {
                            spacing: 6
                            Button {
                                objectName: "browseOutputButton"
                                VStyle.classes: ["secondary"]
                                text: qsTrId("common.browse")
                                enabled: view.viewModel.browseOutputFolderCommand.enabled
                                onClicked: view.viewModel.browseOutputFolderCommand.execute()
                            }
                            Button {
                                objectName: "clearOutputButton"
                                VStyle.classes: ["tool"]
                                text: qsTrId("common.clear")
                                enabled: view.viewModel.clearOutputFolderCommand.enabled
                                onClicked: view.viewModel.clearOutputFolderCommand.execute()
                            }
                        }
                    }
                }

                // --- BEHAVIOR ---
                SectionHeading { text: qsTrId("settings.behavior") }

                SettingCard {
                    objectName: "defaultAppCard"
                    visible: view.viewModel.defaultApp.isAvailable
                    SettingRow {
                        icon: "Icon.FileCheck"
                        label: view.viewModel.defaultApp.title
                        caption: view.viewModel.defaultApp.statusText
                        textRightMargin: 12
                        trailing: Item {
                            implicitWidth: Math.max(makeDefault.visible ? makeDefault.implicitWidth : 0,
                                                    defaultBadge.visible ? defaultBadge.implicitWidth : 0)
                            implicitHeight: Math.max(makeDefault.implicitHeight, defaultBadge.implicitHeight)
                            Button {
                                id: makeDefault
                                objectName: "MakeDefaultButton"
                                VStyle.classes: ["secondary"]
                                anchors.centerIn: parent
                                visible: !view.viewModel.defaultApp.isDefault
                                enabled: view.viewModel.defaultApp.makeDefaultCommand.enabled
                                Accessible.name: qsTrId("defaultApp.action")
                                onClicked: view.viewModel.defaultApp.makeDefaultCommand.execute()
                                contentItem: RowLayout {
                                    spacing: 6
                                    Label { text: qsTrId("defaultApp.action") }
                                    VIcon {
                                        icon: "Icon.External"
                                        Layout.preferredWidth: 11
                                        Layout.preferredHeight: 11
                                    }
                                }
                            }
                            VBox {
                                id: defaultBadge
                                objectName: "defaultBadge"
                                VStyle.classes: ["badge", "success"]
                                anchors.centerIn: parent
                                padding: ({ left: 10, top: 4, right: 10, bottom: 4 })
                                visible: view.viewModel.defaultApp.isDefault
                                RowLayout {
                                    spacing: 6
                                    VIcon {
                                        icon: "Icon.CheckCircle"
                                        color: Theme.tokens["Vantle.SuccessBrush"] ?? "green"
                                        Layout.preferredWidth: 13
                                        Layout.preferredHeight: 13
                                    }
                                    Label { text: qsTrId("defaultApp.default") }
                                }
                            }
                        }
                    }
                }

                SettingCard {
                    objectName: "notificationsCard"
                    SettingRow {
                        icon: "Icon.Bell"
                        label: qsTrId("settings.notifications")
                        caption: qsTrId("settings.notifications.desc")
                        trailing: Switch {
                            objectName: "notificationsSwitch"
                            checked: view.viewModel.showNotifications
                            Accessible.name: qsTrId("settings.notifications")
                            onToggled: view.viewModel.showNotifications = checked
                        }
                    }
                }

                SettingCard {
                    objectName: "restoreCard"
                    SettingRow {
                        icon: "Icon.Restore"
                        label: qsTrId("settings.restore")
                        caption: qsTrId("settings.restore.desc")
                        trailing: Switch {
                            objectName: "restoreSwitch"
                            checked: view.viewModel.restoreWorkspace
                            Accessible.name: qsTrId("settings.restore")
                            onToggled: view.viewModel.restoreWorkspace = checked
                        }
                    }
                }

                SettingCard {
                    objectName: "gpuCard"
                    SettingRow {
                        icon: "Icon.Monitor"
                        label: qsTrId("settings.gpu")
                        caption: qsTrId("settings.gpu.desc")
                        RowLayout {
                            objectName: "restartNote"
                            visible: view.viewModel.hardwareAccelerationRestartNeeded
                            spacing: 6
                            Layout.topMargin: 2
                            Layout.fillWidth: false
                            VIcon {
                                VStyle.classes: ["sev"]
                                icon: "Icon.Info"
                                color: view.accentBrush
                                Layout.preferredWidth: 13
                                Layout.preferredHeight: 13
                            }
                            Label {
                                VStyle.classes: ["caption"]
                                text: qsTrId("settings.gpu.restart")
                                color: view.accentBrush
                            }
                        }
                        trailing: Switch {
                            objectName: "gpuSwitch"
                            checked: view.viewModel.hardwareAcceleration
                            Accessible.name: qsTrId("settings.gpu")
                            onToggled: view.viewModel.hardwareAcceleration = checked
                        }
                    }
                }

                // --- PRIVACY ---
                SectionHeading { text: qsTrId("settings.privacy") }

                SettingCard {
                    objectName: "privacyCard"
                    RowLayout {
                        spacing: 0
                        VIcon {
                            VStyle.classes: ["lead"]
                            icon: "Icon.Lock"
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            Layout.leftMargin: 2
                            Layout.topMargin: 2
                            Layout.rightMargin: 16
                        }
                        ColumnLayout {
                            spacing: 4
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Label {
                                text: qsTrId("settings.privacy.headline")
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Label {
                                VStyle.classes: ["caption"]
                                text: qsTrId("settings.privacy.text")
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                    }
                }

                SettingCard {
                    objectName: "clipboardCard"
                    SettingRow {
                        icon: "Icon.Paste"
                        label: qsTrId("settings.clipboard")
                        caption: qsTrId("settings.clipboard.hint")
                        trailing: ComboBox {
                            objectName: "clipboardBox"
                            Layout.preferredWidth: 160
                            model: view.viewModel.clipboardClearChoices
                            textRole: "label"
                            currentIndex: view.viewModel.clipboardClearChoices.indexOf(view.viewModel.selectedClipboardClear)
                            // A stored delay that no entry offers still shows as the chosen one.
                            displayText: view.viewModel.selectedClipboardClear ? view.viewModel.selectedClipboardClear.label : ""
                            Accessible.name: qsTrId("settings.clipboard")
                            onActivated: (index) => view.viewModel.selectedClipboardClear = view.viewModel.clipboardClearChoices[index]
                        }
                    }
                }

                // --- DATA AND DIAGNOSTICS ---
                SectionHeading { text: qsTrId("settings.data") }

                SettingCard {
                    objectName: "dataCard"
                    ColumnLayout {
                        spacing: 12
                        SettingRow {
                            icon: "Icon.Folder"
                            label: qsTrId("settings.data.location")
                            caption: ""
                            TextEdit {
                                objectName: "dataFolderText"
                                VStyle.kind: "text block"
                                VStyle.classes: ["caption", "mono"]
                                text: view.viewModel.dataFolder
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.NoWrap
                                color: VStyle.values.foreground ?? palette.text
                                selectionColor: Theme.tokens["Vantle.SelectionBrush"] ?? view.accentBrush
                                selectedTextColor: color
                                font: VStyle.font
                                clip: true
                                // A path reads left to right, also in a right-to-left interface.
                                LayoutMirroring.enabled: false
                                horizontalAlignment: TextEdit.AlignLeft
                                Layout.fillWidth: true
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            trailing: Button {
                                objectName: "openDataButton"
                                VStyle.classes: ["secondary"]
                                text: qsTrId("settings.openData")
                                enabled: view.viewModel.openDataFolderCommand.enabled
                                onClicked: view.viewModel.openDataFolderCommand.execute()
                            }
                        }
                        Flow {
                            objectName: "dataActions"
                            spacing: 8
                            Layout.fillWidth: true
                            Layout.leftMargin: view.leadWidth
                            Button {
                                objectName: "exportSettingsButton"
                                VStyle.classes: ["secondary"]
                                text: qsTrId("settings.export")
                                enabled: view.viewModel.exportSettingsCommand.enabled
                                onClicked: view.viewModel.exportSettingsCommand.execute()
                            }
                            Button {
                                objectName: "importSettingsButton"
                                VStyle.classes: ["secondary"]
                                text: qsTrId("settings.import")
                                enabled: view.viewModel.importSettingsCommand.enabled
                                onClicked: view.viewModel.importSettingsCommand.execute()
                            }
                            Button {
                                objectName: "backupButton"
                                VStyle.classes: ["secondary"]
                                text: qsTrId("settings.backup")
                                enabled: view.viewModel.backupDatabaseCommand.enabled
                                onClicked: view.viewModel.backupDatabaseCommand.execute()
                            }
                            Button {
                                objectName: "diagnosticsButton"
                                VStyle.classes: ["secondary"]
                                text: qsTrId("settings.diagnostics.export")
                                enabled: view.viewModel.exportDiagnosticsCommand.enabled
                                onClicked: view.viewModel.exportDiagnosticsCommand.execute()
                            }
                            Button {
                                objectName: "resetButton"
                                VStyle.classes: ["tool"]
                                text: qsTrId("settings.reset")
                                enabled: view.viewModel.restoreDefaultsCommand.enabled
                                onClicked: view.viewModel.restoreDefaultsCommand.execute()
                                contentItem: Label {
                                    text: qsTrId("settings.reset")
                                    color: view.errorBrush
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                        Label {
                            VStyle.classes: ["caption"]
                            text: qsTrId("settings.diagnostics.note")
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.leftMargin: view.leadWidth
                        }
                    }
                }

                SettingCard {
                    objectName: "wipeCard"
                    borderBrush: view.errorBrush
                    borderThickness: 1
                    SettingRow {
                        icon: "Icon.Delete"
                        iconColor: view.errorBrush
                        label: qsTrId("settings.wipe.title")
                        labelBold: true
                        caption: qsTrId("settings.wipe.hint")
                        textRightMargin: 12
                        trailing: Button {
                            objectName: "deleteAllButton"
                            VStyle.classes: ["secondary"]
                            enabled: !view.viewModel.dataWipePending && view.viewModel.deleteAllDataCommand.enabled
                            Accessible.name: qsTrId("settings.wipe.action")
                            onClicked: view.viewModel.deleteAllDataCommand.execute()
                            contentItem: RowLayout {
                                spacing: 6
                                VIcon {
                                    icon: "Icon.Delete"
                                    color: view.errorBrush
                                    Layout.preferredWidth: 13
                                    Layout.preferredHeight: 13
                                }
                                Label {
                                    text: qsTrId("settings.wipe.action")
                                    color: view.errorBrush
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // A section heading; the first one sits closer to the subtitle.
    component SectionHeading: Label {
        property bool first: false
        VStyle.classes: ["section"]
        Layout.leftMargin: 2
        Layout.topMargin: first ? 6 : 18
        Layout.bottomMargin: 4
    }

    // A setting card: its one child is a setting row or a stack that holds one and more.
    component SettingCard: VBox {
        VStyle.classes: ["setting"]
        Layout.fillWidth: true
    }

    // A setting row: the lead icon, the text stack (label, caption and any further lines given as children)
    // filling the rest, and the row's control on the trailing side.
    component SettingRow: RowLayout {
        id: row
        property string icon
        property color iconColor: "transparent"
        property string label
        property bool labelBold: false
        property string caption
        property bool captionWraps: true
        property int textRightMargin: 0
        default property alias lines: stack.data
        property alias trailing: zone.data

        spacing: 0
        Layout.fillWidth: true

        VIcon {
            objectName: "leadIcon"
            VStyle.classes: ["lead"]
            icon: row.icon
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            Layout.leftMargin: 2
            Layout.rightMargin: 16
            Component.onCompleted: if (row.iconColor.a > 0) color = Qt.binding(() => row.iconColor)
        }
        ColumnLayout {
            id: stack
            spacing: 2
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.rightMargin: row.textRightMargin
            Label {
                objectName: "settingLabel"
                text: row.label
                font.weight: row.labelBold ? Font.DemiBold : Font.Normal
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "settingCaption"
                VStyle.classes: ["caption"]
                text: row.caption
                visible: text !== ""
                wrapMode: row.captionWraps ? Text.Wrap : Text.NoWrap
                elide: row.captionWraps ? Text.ElideNone : Text.ElideRight
                Layout.fillWidth: true
            }
        }
        RowLayout {
            id: zone
            spacing: 8
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: 12
            Layout.fillWidth: false
        }
    }

    // A theme card: a small picture of the theme drawn from the item's own colours, and its name.
    component ThemeCardItem: ItemDelegate {
        id: card
        required property QtObject modelData
        highlighted: view.viewModel.selectedTheme === card.modelData
        Accessible.name: card.modelData.label
        onClicked: view.viewModel.selectedTheme = card.modelData
        contentItem: ColumnLayout {
            width: 132
            spacing: 7
            VBox {
                objectName: "themePreview"
                Layout.preferredWidth: 132
                Layout.preferredHeight: 82
                cornerRadius: 8
                background: card.modelData.windowBrush
                borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
                borderThickness: 1
                clipToBounds: true
                RowLayout {
                    spacing: 0
                    VBox {
                        Layout.preferredWidth: 30
                        Layout.fillHeight: true
                        background: card.modelData.sidebarBrush
                        fillContent: false
                        Column {
                            x: 7
                            y: 12
                            width: parent.width - 14
                            spacing: 6
                            Rectangle { width: parent.width; height: 4; radius: 2; color: card.modelData.accentBrush }
                            Rectangle { width: parent.width; height: 4; radius: 2; color: card.modelData.secondaryTextBrush; opacity: 0.7 }
                            Rectangle { width: parent.width; height: 4; radius: 2; color: card.modelData.secondaryTextBrush; opacity: 0.7 }
                        }
                    }
                    VBox {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.leftMargin: 7
                        Layout.topMargin: 9
                        Layout.rightMargin: 7
                        Layout.bottomMargin: 8
                        cornerRadius: 5
                        background: card.modelData.surfaceBrush
                        fillContent: false
                        Column {
                            x: 8
                            y: 9
                            spacing: 5
                            Rectangle { width: 52; height: 5; radius: 2; color: card.modelData.textBrush }
                            Rectangle { width: 38; height: 4; radius: 2; color: card.modelData.secondaryTextBrush }
                            Item { width: 1; height: 4 - parent.spacing }
                            Rectangle { width: 30; height: 11; radius: 3; color: card.modelData.accentBrush }
                        }
                    }
                }
            }
            Label {
                objectName: "themeName"
                text: card.modelData.label
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                Layout.preferredWidth: 132
            }
        }
    }

    // An accent swatch: a circle of the colour; the automatic one is marked with an "A".
    component AccentSwatchItem: ItemDelegate {
        id: swatch
        required property QtObject modelData
        highlighted: view.viewModel.selectedAccent === swatch.modelData
        ToolTip.text: swatch.modelData.label
        ToolTip.visible: hovered
        ToolTip.delay: 400
        Accessible.name: swatch.modelData.label
        onClicked: view.viewModel.selectedAccent = swatch.modelData
        contentItem: Item {
            implicitWidth: 26
            implicitHeight: 26
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: swatch.modelData.brush
            }
            Label {
                objectName: "automaticMark"
                anchors.centerIn: parent
                visible: swatch.modelData.isAutomatic
                text: "A"
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: "white"
            }
        }
    }
}
