// The View tab: Zoom, Layout, Turn the view and Panels. It changes how the selected document is shown, never
// the document; every group is enabled only while a document tab is selected. New window moves the selected
// document to a window of its own.
import QtQuick
import QtQuick.Controls

RibbonBody {
    id: viewTab

    required property QtObject vm
    // The page view: the zoom presets are its to handle.
    required property Item pageView
    readonly property QtObject tab: vm ? vm.selectedDocument : null
    readonly property bool hasSelection: vm ? vm.hasSelection : false

    ZoomGroup {
        objectName: "ViewZoomGroup"
        vm: viewTab.vm
        pageView: viewTab.pageView
    }
    RibbonGroup {
        objectName: "LayoutGroup"
        label: qsTrId("pdf.ribbon.group.layout")
        enabled: viewTab.hasSelection
        // The toggle shows the tab's state, not its own: a click runs the command and the state follows.
        RibbonToggle {
            objectName: "SinglePageToggle"
            large: true
            checkable: false
            checked: viewTab.tab ? viewTab.tab.isSinglePage : false
            text: qsTrId("pdf.ribbon.singlePage")
            tip: qsTrId("pdf.cmd.singlePage")
            iconKey: "Icon.File"
            command: viewTab.vm ? viewTab.vm.toggleSinglePageCommand : null
        }
        RibbonButton {
            large: true
            text: qsTrId("pdf.ribbon.present")
            tip: qsTrId("pdf.cmd.present")
            iconKey: "Icon.Present"
            command: viewTab.vm ? viewTab.vm.presentCommand : null
        }
        // The selected document moves to a window of its own (an empty parameter names it).
        RibbonButton {
            objectName: "NewWindowButton"
            large: true
            text: qsTrId("pdf.ribbon.newWindow")
            tip: qsTrId("pdf.tab.newWindow.tip")
            iconKey: "Icon.External"
            command: viewTab.vm ? viewTab.vm.openInNewWindowCommand : null
        }
    }
    RibbonGroup {
        objectName: "TurnGroup"
        label: qsTrId("pdf.ribbon.group.rotateView")
        enabled: viewTab.hasSelection
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.ribbon.viewLeft")
                tip: qsTrId("pdf.cmd.rotateBack")
                iconKey: "Icon.RotateLeft"
                command: viewTab.vm ? viewTab.vm.rotateCounterclockwiseCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.ribbon.viewRight")
                tip: qsTrId("pdf.cmd.rotate")
                iconKey: "Icon.RotateRight"
                command: viewTab.vm ? viewTab.vm.rotateClockwiseCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "PanelsGroup"
        label: qsTrId("pdf.ribbon.group.panels")
        enabled: viewTab.hasSelection
        RibbonColumn {
            // The panel toggles write their switches, which other commands change too; they show the switch.
            RibbonToggle {
                objectName: "PagesPanelToggle"
                checkable: false
                checked: viewTab.vm ? viewTab.vm.showThumbnails : false
                text: qsTrId("pdf.panel.pages")
                tip: qsTrId("pdf.cmd.thumbnails")
                iconKey: "Icon.Apps"
                onClicked: viewTab.vm.showThumbnails = !viewTab.vm.showThumbnails
            }
            RibbonButton {
                text: qsTrId("pdf.panel.bookmarks")
                tip: qsTrId("pdf.cmd.bookmarks")
                iconKey: "Icon.Tree"
                command: viewTab.vm ? viewTab.vm.showBookmarksCommand : null
            }
            RibbonToggle {
                objectName: "PropertiesPanelToggle"
                checkable: false
                checked: viewTab.vm ? viewTab.vm.showProperties : false
                text: qsTrId("pdf.cmd.properties")
                tip: qsTrId("pdf.cmd.properties")
                iconKey: "Icon.Info"
                onClicked: viewTab.vm.showProperties = !viewTab.vm.showProperties
            }
        }
    }
}
