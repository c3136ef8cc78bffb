// The Edit tab: text on the page, the page's own content, links and comparison, the five page-edit tools
// and undo, redo and the version history. Every group is enabled only while a document tab is selected.
// The page-edit buttons carry their tool's number as their tag and open a wide flyout with an edit panel over
// the reader's one set of page-edit settings; the page view sets the tool as a flyout opens, and opens one
// when the reader asks for a tool. The "Add link" toggle is a mark-tool toggle the page view drives.
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.PdfVantle

RibbonBody {
    id: editTab

    required property QtObject vm
    readonly property bool hasSelection: vm ? vm.hasSelection : false
    readonly property QtObject edit: vm ? vm.edit : null

    // A page-edit button: its tag is its tool's number, and its wide flyout holds a panel, made the first time it
    // opens. The flyout takes the keys while open, so Escape closes it; a click on the button closes it too.
    component PageEditButton: RibbonDropDown {
        id: button
        property string tag
        property bool shownOnce: false
        large: true
        flyout: RibbonFlyout {
            VStyle.classes: ["wide"]
            columnWidth: panel.item ? panel.item.implicitWidth : 604
            // Near the window's end edge it moves in rather than leave the window.
            margins: 8
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            onAboutToShow: button.shownOnce = true
            Loader {
                id: panel
                active: button.shownOnce && editTab.edit !== null
                sourceComponent: PageEditPanel {
                    viewModel: editTab.edit
                }
            }
        }
    }

    RibbonGroup {
        objectName: "EditTextGroup"
        label: qsTrId("pdf.ribbon.group.text")
        enabled: editTab.hasSelection
        RibbonToggle {
            objectName: "AddTextToggle"
            large: true
            text: qsTrId("pdf.text.tool")
            tip: qsTrId("pdf.text.tool.tip")
            iconKey: "Icon.TextBox"
            checked: editTab.vm ? editTab.vm.isTextTool : false
            onToggled: if (editTab.vm) editTab.vm.isTextTool = checked
        }
    }
    RibbonGroup {
        objectName: "ContentGroup"
        label: qsTrId("pdf.ribbon.group.content")
        enabled: editTab.hasSelection
        RibbonToggle {
            objectName: "EditContentToggle"
            large: true
            text: qsTrId("pdf.content.edit")
            tip: qsTrId("pdf.content.edit.tip")
            iconKey: "Icon.Cursor"
            checked: !!(editTab.vm && editTab.vm.isEditingContent)
            onToggled: if (editTab.vm) editTab.vm.isEditingContent = checked
        }
        RibbonToggle {
            objectName: "LinkToggle"
            large: true
            markTool: true
            tag: "Link"
            text: qsTrId("pdf.content.link")
            tip: qsTrId("pdf.content.link.tip")
            iconKey: "Icon.External"
        }
        RibbonButton {
            objectName: "CompareButton"
            large: true
            text: qsTrId("pdf.compare.button")
            tip: qsTrId("pdf.compare.button.tip")
            iconKey: "Icon.Compare"
            command: editTab.vm ? editTab.vm.compareWithCommand : null
        }
    }
    RibbonGroup {
        objectName: "PageSizeGroup"
        label: qsTrId("pdf.ribbon.group.page")
        enabled: editTab.hasSelection
        PageEditButton {
            objectName: "CropButton"
            tag: "0"
            text: qsTrId("pdf.edit.crop")
            tip: qsTrId("pdf.edit.crop.tip")
            iconKey: "Icon.Crop"
        }
        PageEditButton {
            objectName: "ResizeButton"
            tag: "1"
            text: qsTrId("pdf.edit.resize")
            tip: qsTrId("pdf.edit.resize.tip")
            iconKey: "Icon.Resize"
        }
    }
    RibbonGroup {
        objectName: "StampsGroup"
        label: qsTrId("pdf.ribbon.group.stamps")
        enabled: editTab.hasSelection
        PageEditButton {
            objectName: "NumbersButton"
            tag: "2"
            text: qsTrId("pdf.edit.numbers")
            tip: qsTrId("pdf.edit.numbers.tip")
            iconKey: "Icon.Hash"
        }
        PageEditButton {
            objectName: "HeaderButton"
            tag: "3"
            text: qsTrId("pdf.edit.header")
            tip: qsTrId("pdf.edit.header.tip")
            iconKey: "Icon.Header"
        }
        PageEditButton {
            objectName: "WatermarkButton"
            tag: "4"
            text: qsTrId("pdf.edit.watermark")
            tip: qsTrId("pdf.edit.watermark.tip")
            iconKey: "Icon.Stamp"
        }
    }
    RibbonGroup {
        objectName: "EditUndoGroup"
        label: qsTrId("pdf.ribbon.group.undo")
        enabled: editTab.hasSelection
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.org.undo")
                tip: qsTrId("pdf.reader.undo.tip")
                iconKey: "Icon.Undo"
                command: editTab.vm ? editTab.vm.undoEditCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.org.redo")
                tip: qsTrId("pdf.reader.redo.tip")
                iconKey: "Icon.Redo"
                command: editTab.vm ? editTab.vm.redoEditCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.history.button")
                tip: qsTrId("pdf.history.tip")
                iconKey: "Icon.Clock"
                command: editTab.vm ? editTab.vm.showHistoryCommand : null
            }
        }
    }
}
