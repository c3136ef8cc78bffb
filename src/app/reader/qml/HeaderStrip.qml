// The header strip over the right-hand end of the ribbon's row of tabs: the busy bar, the search group (the
// search box, match case and the two arrows), the selected tab's search summary and the button that shows or
// hides the ribbon. The page view finds `SearchBox` by name and gives it its keys.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme

RowLayout {
    id: strip

    required property QtObject vm
    readonly property QtObject tab: vm ? vm.selectedDocument : null

    spacing: 4
    height: 36

    ProgressBar {
        objectName: "BusyBar"
        Layout.preferredWidth: 60
        Layout.rightMargin: 6
        Layout.alignment: Qt.AlignVCenter
        VStyle.classes: ["slim"]
        indeterminate: true
        visible: strip.vm ? strip.vm.isBusy : false
    }

    VBox {
        objectName: "SearchGroup"
        Layout.alignment: Qt.AlignVCenter
        VStyle.kind: "border"
        VStyle.classes: ["segmented"]
        enabled: strip.vm ? strip.vm.hasSelection : false

        RowLayout {
            spacing: 2

            VIcon {
                Layout.leftMargin: 8
                Layout.preferredWidth: 13
                Layout.preferredHeight: 13
                Layout.alignment: Qt.AlignVCenter
                icon: "Icon.Search"
                color: Theme.tokens["Vantle.TextSecondaryBrush"] ?? "gray"
            }
            TextField {
                objectName: "SearchBox"
                Layout.preferredWidth: 190
                Layout.preferredHeight: 26
                Layout.minimumHeight: 26
                leftPadding: 6
                rightPadding: 6
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                background: Item {}
                placeholderText: qsTrId("pdf.search.placeholder")
                Accessible.name: qsTrId("pdf.cmd.find")
                text: strip.vm ? strip.vm.searchText : ""
                onTextEdited: if (strip.vm) strip.vm.searchText = text
            }
            ToggleButton {
                objectName: "MatchCaseToggle"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 26
                VStyle.classes: ["tool"]
                padding: 0
                checkable: false
                checked: strip.vm ? strip.vm.matchCase : false
                ToolTip.text: qsTrId("pdf.search.matchCase")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                Accessible.name: qsTrId("pdf.search.matchCase")
                onClicked: strip.vm.matchCase = !strip.vm.matchCase
                contentItem: Label {
                    text: "Aa"
                    font.weight: Font.DemiBold
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            StripButton {
                objectName: "FindPreviousButton"
                iconKey: "Icon.ArrowUp"
                tip: qsTrId("pdf.cmd.findPrevious")
                command: strip.vm ? strip.vm.findPreviousCommand : null
            }
            StripButton {
                objectName: "FindNextButton"
                iconKey: "Icon.ArrowDown"
                tip: qsTrId("pdf.cmd.findNext")
                command: strip.vm ? strip.vm.findNextCommand : null
            }
        }
    }

    Label {
        objectName: "SearchSummary"
        Layout.alignment: Qt.AlignVCenter
        Layout.minimumWidth: 64
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        VStyle.classes: ["caption"]
        text: strip.tab ? strip.tab.searchSummary : ""
    }

    Button {
        id: ribbonButton
        objectName: "RibbonToggleButton"
        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        Layout.alignment: Qt.AlignVCenter
        VStyle.classes: ["icon"]
        readonly property bool collapsed: strip.vm ? strip.vm.ribbonCollapsed : false
        readonly property QtObject command: strip.vm ? strip.vm.toggleRibbonCommand : null
        enabled: command ? command.enabled : false
        ToolTip.text: qsTrId("pdf.ribbon.toggle.tip")
        ToolTip.visible: hovered
        ToolTip.delay: 600
        Accessible.name: qsTrId("pdf.ribbon.toggle")
        onClicked: if (command) command.execute()
        // Both arrows share one cell, so swapping them does not move the strip.
        contentItem: Item {
            VIcon {
                objectName: "collapseArrow"
                anchors.centerIn: parent
                width: 12
                height: 12
                icon: "Icon.ArrowUp"
                visible: !ribbonButton.collapsed
            }
            VIcon {
                objectName: "expandArrow"
                anchors.centerIn: parent
                width: 12
                height: 12
                icon: "Icon.ArrowDown"
                visible: ribbonButton.collapsed
            }
        }
    }

    // An icon button of the search group: 26 square with a 12 square icon, bound to a command.
    component StripButton: Button {
        id: stripButton
        property QtObject command: null
        property string iconKey
        property string tip

        Layout.preferredWidth: 26
        Layout.preferredHeight: 26
        VStyle.classes: ["icon"]
        enabled: command ? command.enabled : false
        ToolTip.text: tip
        ToolTip.visible: hovered
        ToolTip.delay: 600
        Accessible.name: tip
        onClicked: command.execute()
        contentItem: Item {
            VIcon {
                anchors.centerIn: parent
                width: 12
                height: 12
                icon: stripButton.iconKey
            }
        }
    }
}
