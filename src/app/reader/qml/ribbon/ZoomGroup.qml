// The Zoom group, the same on the Home and View tabs: zoom in and out, the zoom drop-down with the fit modes
// and the fixed zoom values, and the three fit commands. Enabled only while a document tab is selected.
import QtQuick
import QtQuick.Controls

RibbonGroup {
    id: zoom

    required property QtObject vm
    // The page view: the zoom presets are its to handle.
    required property Item pageView
    readonly property QtObject tab: vm ? vm.selectedDocument : null

    label: qsTrId("pdf.ribbon.group.zoom")
    enabled: vm ? vm.hasSelection : false

    component ZoomPreset: CommandMenuItem {
        objectName: "zoomPreset"
        onTriggered: zoom.pageView.onZoomPreset(this)
    }

    RibbonColumn {
        RibbonButton {
            text: qsTrId("pdf.ribbon.zoomIn")
            tip: qsTrId("pdf.cmd.zoomIn")
            iconKey: "Icon.ZoomIn"
            command: zoom.vm ? zoom.vm.zoomInCommand : null
        }
        RibbonButton {
            text: qsTrId("pdf.ribbon.zoomOut")
            tip: qsTrId("pdf.cmd.zoomOut")
            iconKey: "Icon.ZoomOut"
            command: zoom.vm ? zoom.vm.zoomOutCommand : null
        }
        RibbonDropDown {
            objectName: "ZoomDropDown"
            text: zoom.tab ? zoom.tab.zoomText : "\u2014"
            tip: qsTrId("pdf.zoom")
            iconKey: "Icon.Search"
            menu: [
                CommandMenuItem {
                    text: qsTrId("pdf.cmd.fitWidth")
                    gesture: "Ctrl+2"
                    command: zoom.vm ? zoom.vm.fitWidthCommand : null
                },
                CommandMenuItem {
                    text: qsTrId("pdf.cmd.fitPage")
                    gesture: "Ctrl+0"
                    command: zoom.vm ? zoom.vm.fitPageCommand : null
                },
                CommandMenuItem {
                    text: qsTrId("pdf.cmd.actualSize")
                    gesture: "Ctrl+1"
                    command: zoom.vm ? zoom.vm.actualSizeCommand : null
                },
                MenuSeparator {},
                // The percentages are fixed texts; each tag is its factor in the invariant culture.
                ZoomPreset { text: "50%"; tag: "0.5" },
                ZoomPreset { text: "75%"; tag: "0.75" },
                ZoomPreset { text: "100%"; tag: "1" },
                ZoomPreset { text: "125%"; tag: "1.25" },
                ZoomPreset { text: "150%"; tag: "1.5" },
                ZoomPreset { text: "200%"; tag: "2" },
                ZoomPreset { text: "300%"; tag: "3" },
                ZoomPreset { text: "400%"; tag: "4" }
            ]
        }
    }
    RibbonColumn {
        RibbonButton {
            text: qsTrId("pdf.cmd.fitWidth")
            tip: qsTrId("pdf.cmd.fitWidth")
            iconKey: "Icon.FitWidth"
            command: zoom.vm ? zoom.vm.fitWidthCommand : null
        }
        RibbonButton {
            text: qsTrId("pdf.cmd.fitPage")
            tip: qsTrId("pdf.cmd.fitPage")
            iconKey: "Icon.FitPage"
            command: zoom.vm ? zoom.vm.fitPageCommand : null
        }
        RibbonButton {
            text: qsTrId("pdf.cmd.actualSize")
            tip: qsTrId("pdf.cmd.actualSize")
            iconKey: "Icon.FileDocument"
            command: zoom.vm ? zoom.vm.actualSizeCommand : null
        }
    }
}
