// The Home tab: File, Undo, Clipboard, Go to, Zoom and Show. Every group but File is enabled only while a
// document tab is selected.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

RibbonBody {
    id: home

    required property QtObject vm
    // The page view: the zoom presets and the page box are its to handle.
    required property Item pageView
    readonly property QtObject tab: vm ? vm.selectedDocument : null
    readonly property bool hasSelection: vm ? vm.hasSelection : false

    RibbonGroup {
        objectName: "FileGroup"
        label: qsTrId("pdf.ribbon.group.file")
        RibbonButton {
            objectName: "NewButton"
            large: true
            text: qsTrId("pdf.create.new")
            tip: qsTrId("pdf.create.tip")
            iconKey: "Icon.FilePlus"
            command: home.vm ? home.vm.newDocumentCommand : null
        }
        RibbonButton {
            objectName: "OpenButton"
            large: true
            text: qsTrId("pdf.open")
            tip: qsTrId("pdf.cmd.open")
            iconKey: "Icon.FolderOpen"
            command: home.vm ? home.vm.openCommand : null
        }
        RibbonButton {
            objectName: "SaveAsButton"
            large: true
            active: home.hasSelection
            text: qsTrId("pdf.reader.saveAs")
            tip: qsTrId("pdf.reader.saveAs.tip")
            iconKey: "Icon.Save"
            command: home.vm ? home.vm.saveAsCommand : null
        }
        RibbonColumn {
            enabled: home.hasSelection
            RibbonButton {
                objectName: "PrintButton"
                text: qsTrId("pdf.ribbon.print")
                tip: qsTrId("pdf.cmd.print")
                iconKey: "Icon.Printer"
                command: home.vm ? home.vm.printCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.ribbon.close")
                tip: qsTrId("pdf.cmd.close")
                iconKey: "Icon.Close"
                command: home.vm ? home.vm.closeCurrentCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.ribbon.organize")
                tip: qsTrId("pdf.cmd.organizeCurrent")
                iconKey: "Icon.Apps"
                command: home.vm ? home.vm.organizeCurrentCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "UndoGroup"
        label: qsTrId("pdf.ribbon.group.undo")
        enabled: home.hasSelection
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.org.undo")
                tip: qsTrId("pdf.reader.undo.tip")
                iconKey: "Icon.Undo"
                command: home.vm ? home.vm.undoEditCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.org.redo")
                tip: qsTrId("pdf.reader.redo.tip")
                iconKey: "Icon.Redo"
                command: home.vm ? home.vm.redoEditCommand : null
            }
            RibbonButton {
                objectName: "HistoryButton"
                text: qsTrId("pdf.history.button")
                tip: qsTrId("pdf.history.tip")
                iconKey: "Icon.Clock"
                command: home.vm ? home.vm.showHistoryCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "ClipboardGroup"
        label: qsTrId("pdf.ribbon.group.clipboard")
        enabled: home.hasSelection
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.ribbon.copy")
                tip: qsTrId("pdf.cmd.copy")
                iconKey: "Icon.Copy"
                command: home.vm ? home.vm.copyCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.ribbon.selectText")
                tip: qsTrId("pdf.cmd.selectPage")
                iconKey: "Icon.TextBox"
                command: home.vm ? home.vm.selectPageCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "GoToGroup"
        label: qsTrId("pdf.ribbon.group.navigate")
        enabled: home.hasSelection
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.ribbon.previous")
                tip: qsTrId("pdf.cmd.previousPage")
                iconKey: "Icon.ArrowUp"
                command: home.vm ? home.vm.previousPageCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.ribbon.next")
                tip: qsTrId("pdf.cmd.nextPage")
                iconKey: "Icon.ArrowDown"
                command: home.vm ? home.vm.nextPageCommand : null
            }
            Row {
                leftPadding: 6
                topPadding: 2
                spacing: 6
                TextField {
                    id: pageBox
                    objectName: "PageBox"
                    width: 56
                    height: 24
                    leftPadding: 4
                    rightPadding: 4
                    topPadding: 0
                    bottomPadding: 0
                    horizontalAlignment: TextInput.AlignHCenter
                    verticalAlignment: TextInput.AlignVCenter
                    Accessible.name: qsTrId("pdf.page.number")
                    onAccepted: home.pageView.onPageBoxAccepted(text)
                    // The box shows the current page while it does not have the focus; leaving it without Enter
                    // thereby discards what was typed.
                    Binding on text {
                        when: !pageBox.activeFocus
                        value: home.tab ? String(home.tab.currentPage) : ""
                        restoreMode: Binding.RestoreNone
                    }
                }
                Label {
                    objectName: "PageCountLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    VStyle.classes: ["secondary"]
                    // A fixed format, not a translated text.
                    text: home.tab ? "/ " + home.tab.pageCount : ""
                }
            }
        }
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.ribbon.first")
                tip: qsTrId("pdf.cmd.firstPage")
                iconKey: "Icon.PageFirst"
                command: home.vm ? home.vm.firstPageCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.ribbon.last")
                tip: qsTrId("pdf.cmd.lastPage")
                iconKey: "Icon.PageLast"
                command: home.vm ? home.vm.lastPageCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.ribbon.goTo")
                tip: qsTrId("pdf.cmd.goToPage")
                iconKey: "Icon.Hash"
                command: home.vm ? home.vm.goToPageCommand : null
            }
        }
    }
    ZoomGroup {
        objectName: "ZoomGroup"
        vm: home.vm
        pageView: home.pageView
    }
    RibbonGroup {
        objectName: "ShowGroup"
        label: qsTrId("pdf.ribbon.group.present")
        enabled: home.hasSelection
        RibbonButton {
            large: true
            text: qsTrId("pdf.ribbon.present")
            tip: qsTrId("pdf.cmd.present")
            iconKey: "Icon.Present"
            command: home.vm ? home.vm.presentCommand : null
        }
    }
}
