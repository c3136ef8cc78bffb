import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// The about page: the product's identity with the system-information copy, the update state with its buttons
// (only where the program checks for updates), the privacy statement and the notice on open-source
// components. Every binding reads the page's model.
Item {
    id: view

    required property QtObject viewModel
    readonly property var pagePadding: Theme.tokens["Vantle.PagePadding"]
    readonly property QtObject updates: view.viewModel.updates

    ScrollView {
        id: scroller
        objectName: "aboutScroller"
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
                spacing: 14

                // --- identity ---
                VBox {
                    objectName: "identityCard"
                    VStyle.classes: ["card"]
                    padding: ({ left: 24, top: 22, right: 24, bottom: 22 })
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 0
                        VBox {
                            objectName: "appMark"
                            VStyle.classes: ["appmark"]
                            width: 56
                            height: 56
                            cornerRadius: 16
                            fillContent: false
                            Layout.preferredWidth: 56
                            Layout.preferredHeight: 56
                            Layout.rightMargin: 18
                            Layout.alignment: Qt.AlignVCenter
                            VIcon {
                                objectName: "productIcon"
                                icon: view.viewModel.productIcon
                                width: 28
                                height: 28
                                anchors.centerIn: parent
                            }
                        }
                        ColumnLayout {
                            spacing: 3
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Layout.alignment: Qt.AlignVCenter
                            Label {
                                objectName: "productName"
                                VStyle.classes: ["title"]
                                text: view.viewModel.productName
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "versionText"
                                VStyle.classes: ["secondary"]
                                text: view.viewModel.versionText
                            }
                            Button {
                                id: websiteLink
                                objectName: "websiteLink"
                                readonly property color linkColor: VStyle.values.foreground ?? Theme.tokens["Vantle.AccentBrush"] ?? "blue"
                                VStyle.classes: ["link"]
                                visible: view.viewModel.hasWebsite
                                leftPadding: 0
                                rightPadding: 0
                                topPadding: 0
                                bottomPadding: 0
                                Layout.topMargin: 2
                                Layout.alignment: Qt.AlignLeft
                                enabled: view.viewModel.openWebsiteCommand.enabled
                                ToolTip.text: view.viewModel.websiteTip
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                                Accessible.name: view.viewModel.websiteTip
                                text: view.viewModel.websiteText
                                onClicked: view.viewModel.openWebsiteCommand.execute()
                                contentItem: RowLayout {
                                    spacing: 6
                                    VIcon {
                                        icon: "Icon.Globe"
                                        color: websiteLink.linkColor
                                        Layout.preferredWidth: 13
                                        Layout.preferredHeight: 13
                                    }
                                    Label {
                                        objectName: "websiteText"
                                        text: websiteLink.text
                                        color: websiteLink.linkColor
                                        font.underline: websiteLink.hovered
                                    }
                                }
                            }
                        }
                        Button {
                            objectName: "copySystemInfoButton"
                            VStyle.classes: ["secondary"]
                            text: qsTrId("about.copySystemInfo")
                            enabled: view.viewModel.copyDiagnosticsSummaryCommand.enabled
                            Layout.alignment: Qt.AlignVCenter
                            Layout.leftMargin: 12
                            onClicked: view.viewModel.copyDiagnosticsSummaryCommand.execute()
                        }
                    }
                }

                // --- updates, where the program checks for them ---
                Label {
                    objectName: "updatesHeading"
                    VStyle.classes: ["section"]
                    text: qsTrId("about.updates")
                    visible: view.viewModel.hasUpdates
                    Layout.leftMargin: 2
                    Layout.topMargin: 6
                }
                VBox {
                    objectName: "updatesRow"
                    VStyle.classes: ["setting"]
                    visible: view.viewModel.hasUpdates
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 0
                        LeadIcon { icon: "Icon.Refresh" }
                        ColumnLayout {
                            spacing: 4
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Layout.alignment: Qt.AlignVCenter
                            Label {
                                objectName: "updateStatus"
                                text: view.updates ? view.updates.statusText : ""
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "updatesText"
                                VStyle.classes: ["caption"]
                                text: view.viewModel.updatesText
                                visible: text !== ""
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                        RowLayout {
                            spacing: 8
                            Layout.alignment: Qt.AlignVCenter
                            Layout.leftMargin: 16
                            Layout.fillWidth: false
                            Button {
                                objectName: "installUpdateButton"
                                VStyle.classes: ["accent"]
                                text: qsTrId("update.install")
                                visible: view.updates !== null && view.updates.canInstall
                                enabled: view.updates !== null && view.updates.installNowCommand.enabled
                                onClicked: view.updates.installNowCommand.execute()
                            }
                            Button {
                                objectName: "checkUpdatesButton"
                                VStyle.classes: ["secondary"]
                                text: qsTrId("about.updates.check")
                                enabled: view.updates !== null && view.updates.checkNowCommand.enabled
                                onClicked: view.updates.checkNowCommand.execute()
                            }
                        }
                    }
                }

                // --- privacy ---
                Label {
                    VStyle.classes: ["section"]
                    text: qsTrId("settings.privacy")
                    Layout.leftMargin: 2
                    Layout.topMargin: 6
                }
                VBox {
                    objectName: "privacyRow"
                    VStyle.classes: ["setting"]
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 0
                        LeadIcon { icon: "Icon.Lock" }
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

                // --- open-source components ---
                Label {
                    VStyle.classes: ["section"]
                    text: qsTrId("about.thirdParty")
                    Layout.leftMargin: 2
                    Layout.topMargin: 6
                }
                VBox {
                    objectName: "noticesRow"
                    VStyle.classes: ["setting"]
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 0
                        LeadIcon { icon: "Icon.Info" }
                        ColumnLayout {
                            spacing: 4
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Label {
                                objectName: "thirdPartyText"
                                VStyle.classes: ["caption"]
                                text: qsTrId("about.thirdParty.text")
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "uiFrameworkText"
                                VStyle.classes: ["caption"]
                                text: view.viewModel.uiFrameworkText
                            }
                        }
                    }
                }
            }
        }
    }

    // The leading icon of a row.
    component LeadIcon: VIcon {
        VStyle.classes: ["lead"]
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredWidth: 18
        Layout.preferredHeight: 18
        Layout.leftMargin: 2
        Layout.rightMargin: 16
    }
}
