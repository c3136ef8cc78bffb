// The context menus of the page list and of the thumbnail list: one list of entries, of which the thumbnail
// menu shows the page commands and "Select all pages", and the page menu the entries for what is selected on
// the page (text, an own text box or note, a mark, a form field, the page's own text, picture or link), adding
// text or a note where the right button was pressed, the page commands and zooming. Entries follow their
// bindings, so the shown set is the selection's when the menu opens; hidden entries leave no gap. The page
// commands act on the selected pages, which the page view sets up on the right press before the menu opens;
// their "Edit pages" sub-menu opens a page edit tool of the Edit tab.
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.Style as VS
import Vantle.PdfVantle

VS.ContextMenu {
    id: menu

    property QtObject vm: null
    // The thumbnail menu rather than the page menu.
    property bool thumbnails: false

    readonly property bool onPage: !thumbnails
    readonly property QtObject tab: vm ? vm.selectedDocument : null
    readonly property bool hasTextSelection: tab ? tab.hasTextSelection : false
    readonly property bool hasField: vm !== null && vm.hasSelectedField

    CommandMenuItem {
        objectName: "copyItem"
        shown: menu.onPage
        text: qsTrId("pdf.cmd.copy")
        icon.name: "Icon.Copy"
        gesture: "Ctrl+C"
        command: menu.vm ? menu.vm.copyCommand : null
        enabled: shown && menu.hasTextSelection && (command ? command.enabled : false)
    }
    CommandMenuItem {
        objectName: "selectPageItem"
        shown: menu.onPage
        text: qsTrId("pdf.cmd.selectPage")
        icon.name: "Icon.TextBox"
        gesture: "Ctrl+A"
        command: menu.vm ? menu.vm.selectPageCommand : null
    }
    CommandMenuItem {
        objectName: "editMarkItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.canEditSelectedMark
        text: qsTrId("pdf.mark.edit")
        icon.name: "Icon.Edit"
        command: menu.vm ? menu.vm.editMarkCommand : null
    }
    CommandMenuItem {
        objectName: "borderItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.isTextBoxSelected
        text: qsTrId("pdf.textbox.ctx.border")
        icon.name: "Icon.Square"
        command: menu.vm ? menu.vm.toggleTextBorderCommand : null
    }
    CommandMenuItem {
        objectName: "fitTextItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.isSizedTextBoxSelected
        text: qsTrId("pdf.textbox.ctx.fit")
        icon.name: "Icon.FitPage"
        command: menu.vm ? menu.vm.fitTextBoxCommand : null
    }
    CommandMenuItem {
        objectName: "duplicateMarkItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.hasSelectedMark
        text: qsTrId("pdf.textbox.ctx.duplicate")
        icon.name: "Icon.Copy"
        command: menu.vm ? menu.vm.duplicateMarkCommand : null
    }
    CommandMenuItem {
        objectName: "deleteMarkItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.hasSelectedMark
        text: qsTrId("pdf.mark.deleteItem")
        icon.name: "Icon.Delete"
        gesture: "Delete"
        command: menu.vm ? menu.vm.deleteMarkCommand : null
    }
    CommandMenuSeparator { shown: menu.onPage && menu.vm !== null && menu.vm.hasSelectedMark }
    // A selected text run, picture or link of the page itself (content editing).
    CommandMenuItem {
        objectName: "editContentTextItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.isTextContentSelected
        text: qsTrId("pdf.content.ctx.editText")
        icon.name: "Icon.Edit"
        command: menu.vm ? menu.vm.editContentTextCommand : null
    }
    CommandMenuItem {
        objectName: "replaceContentImageItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.isImageContentSelected
        text: qsTrId("pdf.content.ctx.replaceImage")
        icon.name: "Icon.Image"
        command: menu.vm ? menu.vm.replaceContentImageCommand : null
    }
    CommandMenuItem {
        objectName: "deleteContentItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.hasSelectedContent
        text: qsTrId("pdf.content.ctx.delete")
        icon.name: "Icon.Delete"
        gesture: "Delete"
        command: menu.vm ? menu.vm.deleteMarkCommand : null
    }
    CommandMenuItem {
        objectName: "deleteLinkItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.hasSelectedLink
        text: qsTrId("pdf.content.ctx.deleteLink")
        icon.name: "Icon.Delete"
        gesture: "Delete"
        command: menu.vm ? menu.vm.deleteMarkCommand : null
    }
    CommandMenuHint {
        objectName: "contentHintItem"
        shown: menu.onPage && menu.vm !== null && menu.vm.hasSelectedContent
        text: qsTrId("pdf.content.ctx.hint")
    }
    CommandMenuSeparator { shown: menu.onPage && menu.vm !== null && menu.vm.hasSelectedItem }
    // A selected form field.
    CommandMenuItem {
        objectName: "fillFieldItem"
        shown: menu.onPage && menu.hasField
        text: qsTrId("pdf.field.ctx.fill")
        icon.name: "Icon.TextBox"
        command: menu.vm ? menu.vm.fillSelectedFieldCommand : null
    }
    CommandMenuItem {
        objectName: "fieldPropertiesItem"
        shown: menu.onPage && menu.hasField
        text: qsTrId("pdf.field.ctx.properties")
        icon.name: "Icon.Edit"
        command: menu.vm ? menu.vm.fieldPropertiesCommand : null
    }
    CommandMenuItem {
        objectName: "fieldSizeItem"
        shown: menu.onPage && menu.hasField
        text: qsTrId("pdf.field.ctx.size")
        icon.name: "Icon.FitPage"
        command: menu.vm ? menu.vm.resizeFieldCommand : null
    }
    CommandMenuItem {
        objectName: "duplicateFieldItem"
        shown: menu.onPage && menu.hasField
        text: qsTrId("pdf.field.ctx.duplicate")
        icon.name: "Icon.Copy"
        command: menu.vm ? menu.vm.duplicateFieldCommand : null
    }
    CommandMenuItem {
        objectName: "deleteFieldItem"
        shown: menu.onPage && menu.hasField
        text: qsTrId("pdf.field.ctx.delete")
        icon.name: "Icon.Delete"
        gesture: "Delete"
        command: menu.vm ? menu.vm.deleteMarkCommand : null
    }
    CommandMenuHint {
        objectName: "fieldHintItem"
        shown: menu.onPage && menu.hasField
        text: qsTrId("pdf.field.ctx.hint")
    }
    CommandMenuSeparator { shown: menu.onPage && menu.hasField }
    CommandMenuItem {
        objectName: "addTextItem"
        shown: menu.onPage
        text: qsTrId("pdf.text.here")
        icon.name: "Icon.TextBox"
        command: menu.vm ? menu.vm.addTextHereCommand : null
    }
    CommandMenuItem {
        objectName: "addNoteItem"
        shown: menu.onPage
        text: qsTrId("pdf.mark.note.here")
        icon.name: "Icon.Note"
        command: menu.vm ? menu.vm.addNoteHereCommand : null
    }
    CommandMenuItem {
        objectName: "highlightItem"
        shown: menu.onPage && menu.hasTextSelection
        text: qsTrId("pdf.mark.highlight")
        icon.name: "Icon.Highlight"
        command: menu.vm ? menu.vm.highlightCommand : null
    }
    CommandMenuSeparator { shown: menu.onPage }

    // The page commands, in both menus. The rotation icons are drawn as they are in every UI language.
    CommandMenuItem {
        objectName: "rotateLeftItem"
        text: qsTrId("pdf.pages.rotateLeft")
        icon.name: "Icon.RotateLeft"
        command: menu.vm ? menu.vm.rotatePagesLeftCommand : null
    }
    CommandMenuItem {
        objectName: "rotateRightItem"
        text: qsTrId("pdf.pages.rotateRight")
        icon.name: "Icon.RotateRight"
        command: menu.vm ? menu.vm.rotatePagesRightCommand : null
    }
    CommandMenuSeparator {}
    CommandMenuItem {
        objectName: "duplicatePagesItem"
        text: qsTrId("pdf.pages.duplicate")
        icon.name: "Icon.Copy"
        command: menu.vm ? menu.vm.duplicatePagesCommand : null
    }
    CommandMenuItem {
        objectName: "movePagesUpItem"
        text: qsTrId("pdf.pages.moveUp")
        icon.name: "Icon.ArrowUp"
        command: menu.vm ? menu.vm.movePagesUpCommand : null
    }
    CommandMenuItem {
        objectName: "movePagesDownItem"
        text: qsTrId("pdf.pages.moveDown")
        icon.name: "Icon.ArrowDown"
        command: menu.vm ? menu.vm.movePagesDownCommand : null
    }
    CommandMenuItem {
        objectName: "deletePagesItem"
        text: qsTrId("pdf.pages.delete")
        icon.name: "Icon.Delete"
        // The Delete key deletes pages in the thumbnail list only.
        gesture: menu.thumbnails ? "Delete" : ""
        command: menu.vm ? menu.vm.deletePagesCommand : null
    }
    CommandMenuSeparator {}
    CommandMenuItem {
        objectName: "insertBlankItem"
        text: qsTrId("pdf.ctx.insertBlank")
        icon.name: "Icon.FilePlus"
        command: menu.vm ? menu.vm.insertBlankPageCommand : null
    }
    CommandMenuItem {
        objectName: "insertFileItem"
        text: qsTrId("pdf.ctx.insertFile")
        icon.name: "Icon.Import"
        command: menu.vm ? menu.vm.insertFromFileCommand : null
    }
    CommandMenuItem {
        objectName: "insertImagesItem"
        text: qsTrId("pdf.ctx.insertImage")
        icon.name: "Icon.Image"
        command: menu.vm ? menu.vm.insertImagesCommand : null
    }
    CommandMenuItem {
        objectName: "extractItem"
        text: qsTrId("pdf.ctx.extract")
        icon.name: "Icon.Download"
        command: menu.vm ? menu.vm.extractPagesCommand : null
    }
    CommandMenuSeparator {}
    // The page edit tools, each opening its panel in the Edit tab; the parameter is the tool's number there.
    VS.Menu {
        id: editPages
        objectName: "editPagesMenu"
        title: qsTrId("pdf.ctx.edit")
        iconName: "Icon.Edit"

        CommandMenuItem {
            text: qsTrId("pdf.edit.crop")
            icon.name: "Icon.Crop"
            command: menu.vm ? menu.vm.openEditToolCommand : null
            parameter: "0"
        }
        CommandMenuItem {
            text: qsTrId("pdf.edit.resize")
            icon.name: "Icon.Resize"
            command: menu.vm ? menu.vm.openEditToolCommand : null
            parameter: "1"
        }
        CommandMenuItem {
            text: qsTrId("pdf.edit.numbers")
            icon.name: "Icon.Hash"
            command: menu.vm ? menu.vm.openEditToolCommand : null
            parameter: "2"
        }
        CommandMenuItem {
            text: qsTrId("pdf.edit.header")
            icon.name: "Icon.Header"
            command: menu.vm ? menu.vm.openEditToolCommand : null
            parameter: "3"
        }
        CommandMenuItem {
            text: qsTrId("pdf.edit.watermark")
            icon.name: "Icon.Stamp"
            command: menu.vm ? menu.vm.openEditToolCommand : null
            parameter: "4"
        }
    }
    CommandMenuSeparator {}

    CommandMenuItem {
        objectName: "selectAllPagesItem"
        shown: menu.thumbnails
        text: qsTrId("pdf.ctx.selectAll")
        icon.name: "Icon.CheckCircle"
        gesture: "Ctrl+A"
        command: menu.vm ? menu.vm.selectAllPagesCommand : null
    }
    CommandMenuItem {
        objectName: "zoomInItem"
        shown: menu.onPage
        text: qsTrId("pdf.cmd.zoomIn")
        icon.name: "Icon.ZoomIn"
        command: menu.vm ? menu.vm.zoomInCommand : null
    }
    CommandMenuItem {
        objectName: "zoomOutItem"
        shown: menu.onPage
        text: qsTrId("pdf.cmd.zoomOut")
        icon.name: "Icon.ZoomOut"
        command: menu.vm ? menu.vm.zoomOutCommand : null
    }
    CommandMenuItem {
        objectName: "fitWidthItem"
        shown: menu.onPage
        text: qsTrId("pdf.cmd.fitWidth")
        icon.name: "Icon.FitWidth"
        gesture: "Ctrl+2"
        command: menu.vm ? menu.vm.fitWidthCommand : null
    }
    CommandMenuItem {
        objectName: "fitPageItem"
        shown: menu.onPage
        text: qsTrId("pdf.cmd.fitPage")
        icon.name: "Icon.FitPage"
        gesture: "Ctrl+0"
        command: menu.vm ? menu.vm.fitPageCommand : null
    }
    CommandMenuSeparator { shown: menu.onPage }
    CommandMenuItem {
        objectName: "printItem"
        shown: menu.onPage
        text: qsTrId("pdf.ribbon.print")
        icon.name: "Icon.Printer"
        gesture: "Ctrl+P"
        command: menu.vm ? menu.vm.printCommand : null
    }
}
