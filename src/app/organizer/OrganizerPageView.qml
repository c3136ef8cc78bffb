import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

// The organizer page: a ribbon with Home, Pages and Edit, a summary bar, and the page cards with the empty
// state and the busy notice over them. Everything shown and every command is the page model's; the view's
// own code only turns left-button gestures on the card list into selection calls and moves, marks the drop
// position while a drag lasts, hands the window's pixel ratio to the model, tells the shared page edit
// settings which tool a flyout opens, and reports which cards the list shows.
FocusScope {
    id: view

    required property QtObject viewModel
    // Any other model leaves the view inert: no pointer input reaches it.
    readonly property OrganizerPageViewModel vm: viewModel instanceof OrganizerPageViewModel ? viewModel : null
    readonly property bool hasPages: vm ? vm.hasPages : false
    readonly property bool hasSelection: vm ? vm.hasSelection : false
    readonly property bool canSave: vm ? vm.canSave : false

    // A pointer this far (|dx| + |dy|) from its press point starts a drag.
    readonly property real dragThreshold: 6
    // The gesture on the card list: the card pressed, where, whether a drag began, the drop index marked.
    property QtObject pressedPage: null
    property point pressPoint
    property bool dragging: false
    property int dropIndex: -1

    activeFocusOnTab: true
    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    // The window's pixel ratio, copied each time the view is put into a window.
    readonly property var hostWindow: Window.window
    onHostWindowChanged: if (hostWindow && vm) vm.renderScaling = Screen.devicePixelRatio
    Component.onCompleted: {
        if (hostWindow && vm) vm.renderScaling = Screen.devicePixelRatio
        hookEditFlyouts(editTab)
    }

    // ---- Keys: they act while the focus is inside the view ----
    readonly property var keyBindings: [
        { key: Qt.Key_Delete, mods: Qt.NoModifier, command: "deleteCommand" },
        { key: Qt.Key_A, mods: Qt.ControlModifier, command: "selectAllCommand" },
        { key: Qt.Key_Escape, mods: Qt.NoModifier, command: "selectNoneCommand" },
        { key: Qt.Key_Z, mods: Qt.ControlModifier, command: "undoCommand" },
        { key: Qt.Key_Y, mods: Qt.ControlModifier, command: "redoCommand" },
        { key: Qt.Key_D, mods: Qt.ControlModifier, command: "duplicateCommand" },
        { key: Qt.Key_Left, mods: Qt.ControlModifier, command: "moveLeftCommand" },
        { key: Qt.Key_Right, mods: Qt.ControlModifier, command: "moveRightCommand" },
        { key: Qt.Key_R, mods: Qt.ControlModifier, command: "rotateRightCommand" },
        { key: Qt.Key_R, mods: Qt.ControlModifier | Qt.ShiftModifier, command: "rotateLeftCommand" }
    ]
    Keys.onPressed: (event) => {
        if (!vm)
            return
        const mods = event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)
        for (const binding of keyBindings) {
            if (binding.key === event.key && binding.mods === mods) {
                const command = vm[binding.command]
                if (command.enabled)
                    command.execute(undefined)
                event.accepted = true
                return
            }
        }
    }

    // ---- The edit tab's flyouts: opening one first switches the shared panel to its button's tool ----
    function hookEditFlyouts(item) {
        for (let i = 0; i < item.children.length; ++i)
            hookEditFlyouts(item.children[i])
        if (item.flyout === undefined || item.flyout === null || typeof item.tag !== "string")
            return
        const text = item.tag.trim()
        if (!/^[+-]?[0-9]+$/.test(text))
            return
        const tool = parseInt(text, 10)
        item.flyout.aboutToShow.connect(function () {
            if (view.vm)
                view.vm.edit.toolIndex = tool
        })
    }

    // ---- Cards under the pointer ----
    // The card at a point of `from` (a pointer position): [page, card] or null. Only the list's visible area
    // holds cards, so a point over the ribbon or the summary bar finds none.
    function cardAtPoint(from, x, y) {
        const p = from.mapToItem(cards, x, y)
        if (p.x < 0 || p.y < 0 || p.x >= cards.width || p.y >= cards.height)
            return null
        const cell = cards.itemAt(p.x + cards.contentX, p.y + cards.contentY)
        if (!cell || !cell.card || !cell.card.enabled)
            return null
        const q = from.mapToItem(cell.card, x, y)
        if (q.x < 0 || q.y < 0 || q.x >= cell.card.width || q.y >= cell.card.height)
            return null
        return { page: cell.page, card: cell.card, x: q.x }
    }
    // Where dropped pages would go: before the card under the pointer over its left half, after it over its
    // right half, else at the end.
    function dropIndexAt(from, x, y) {
        if (!vm)
            return -1
        const found = cardAtPoint(from, x, y)
        if (!found)
            return vm.pages.count
        const index = found.page.position - 1
        return found.x > 0.5 * found.card.width ? index + 1 : index
    }
    function setDropIndex(index) {
        if (!vm || index === dropIndex)
            return
        dropIndex = index
        for (let i = 0; i < vm.pages.count; ++i)
            vm.pages.get(i).isDropTarget = (i === index)
    }
    function toggleHeld(modifiers) {
        return (modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0
    }

    function onPressed(mouse) {
        if (!vm || !(mouse.buttons & Qt.LeftButton))
            return
        view.forceActiveFocus()
        const found = cardAtPoint(pointer, mouse.x, mouse.y)
        if (!found) {
            vm.selectNoneCommand.execute(undefined)
            return
        }
        const toggle = toggleHeld(mouse.modifiers)
        const range = (mouse.modifiers & Qt.ShiftModifier) !== 0
        // A plain press on a selected card waits for the release, so that a drag moves the whole selection.
        if (toggle || range || !found.page.isSelected)
            vm.Click(found.page, toggle, range)
        pressedPage = found.page
        pressPoint = pointer.mapToItem(view, mouse.x, mouse.y)
        dragging = false
    }
    function onMoved(mouse) {
        if (!vm || !pressedPage || !(mouse.buttons & Qt.LeftButton))
            return
        const p = pointer.mapToItem(view, mouse.x, mouse.y)
        if (!dragging && Math.abs(p.x - pressPoint.x) + Math.abs(p.y - pressPoint.y) < dragThreshold)
            return
        dragging = true
        pointer.cursorShape = Qt.DragMoveCursor
        setDropIndex(dropIndexAt(pointer, mouse.x, mouse.y))
    }
    function onReleased(mouse) {
        if (vm) {
            if (dragging && dropIndex >= 0) {
                const index = dropIndex
                setDropIndex(-1)
                vm.MoveSelectedTo(index)
            } else if (pressedPage && !dragging
                       && (mouse.modifiers & (Qt.ControlModifier | Qt.MetaModifier | Qt.ShiftModifier)) === 0) {
                vm.Click(pressedPage, false, false)
            }
        }
        pressedPage = null
        dragging = false
        pointer.cursorShape = undefined
    }

    // The list tells the model which cards it shows, so thumbnails are drawn for those (and a screen around).
    function reportVisibleRange() {
        if (!vm || cards.count === 0 || cards.width <= 0 || cards.height <= 0)
            return
        const columns = Math.max(1, Math.floor(cards.width / cards.cellWidth))
        const top = Math.max(0, cards.contentY - cards.originY)
        const firstRow = Math.floor(top / cards.cellHeight)
        const lastRow = Math.floor(Math.max(top, top + cards.height - 1) / cards.cellHeight)
        const first = Math.min(cards.count - 1, firstRow * columns)
        const last = Math.min(cards.count - 1, (lastRow + 1) * columns - 1)
        vm.SetVisibleRange(first, last)
    }

    // ---- Parts of the layout ----

    // The one page edit panel each Edit flyout shows, over the model's shared settings.
    Component {
        id: editPanel
        PageEditPanel { viewModel: view.vm.edit }
    }

    // A ribbon drop-down whose flyout holds what is declared inside it, as wide as flyoutWidth or else as its
    // content. A tag names the page edit tool the flyout shows.
    component FlyoutButton: RibbonDropDown {
        id: flyoutButton
        property string tag
        property bool wide: false
        property real flyoutWidth: -1
        // Whether the flyout has opened yet.
        property bool shownOnce: false
        default property alias flyoutContent: popup.content
        flyout: RibbonFlyout {
            id: popup
            objectName: flyoutButton.objectName + "Flyout"
            VStyle.classes: flyoutButton.wide ? ["wide"] : []
            columnWidth: flyoutButton.flyoutWidth > 0 ? flyoutButton.flyoutWidth
                                                      : (content.length > 0 ? content[0].implicitWidth : 260)
            onAboutToShow: flyoutButton.shownOnce = true
        }
    }
    // A page edit tool's button. Its flyout's panel is made the first time the flyout opens: the page is built
    // anew whenever it is shown, and five panels built with it took most of that time.
    component EditPanelButton: FlyoutButton {
        id: editButton
        wide: true
        large: true
        Loader { objectName: "editPanel"; active: editButton.shownOnce && view.vm !== null; sourceComponent: editPanel }
    }
    // The stack of the split and interleave flyouts, as wide as their flyout's column.
    component FlyoutStack: ColumnLayout {
        width: parent ? parent.width - parent.leftPadding - parent.rightPadding : implicitWidth
        spacing: 10
    }
    // One page card: the sheet with its picture and badges, the position and the label, and the drop line in
    // the gap before it.
    component Card: Item {
        id: cell
        property QtObject page: null
        readonly property Item card: cardBox
        readonly property bool selected: page ? page.isSelected : false

        width: 176
        implicitHeight: cardBox.height + 12
        height: implicitHeight

        VBox {
            id: cardBox
            objectName: "pagecard"
            x: 6
            y: 6
            width: 164
            // Border 2 and padding 10 above, padding 8 and border 2 below.
            height: cardColumn.implicitHeight + 2 + 10 + 8 + 2
            VStyle.classes: cell.selected ? ["pagecard", "selected"] : ["pagecard"]
            VStyle.hovered: hover.hovered
            background: cell.selected ? Theme.tokens["Vantle.AccentSubtleBrush"]
                                      : hover.hovered ? Theme.tokens["Vantle.HoverBrush"] : "#00FFFFFF"
            borderBrush: cell.selected ? Theme.tokens["Vantle.AccentBrush"] : "#00FFFFFF"
            borderThickness: 2
            cornerRadius: 10
            fillContent: false
            Accessible.role: Accessible.ListItem
            Accessible.name: cell.page ? cell.page.label : ""

            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }

            Column {
                id: cardColumn
                x: 2 + 10
                y: 2 + 10
                width: cardBox.width - 24
                spacing: 6

                Item {
                    objectName: "pictureArea"
                    width: parent.width
                    height: 214

                    VBox {
                        id: sheet
                        objectName: "sheetthumb"
                        VStyle.classes: ["sheetthumb"]
                        width: 132
                        height: cell.page ? cell.page.thumbnailHeight : 0
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        background: "#FFFFFFFF"
                        boxShadow: "0 1 2 0 #33000000, 0 3 10 0 #1F000000"
                        fillContent: false

                        PageBitmap {
                            objectName: "cardPicture"
                            anchors.fill: parent
                            image: cell.page ? cell.page.thumbnail : null
                        }
                        Label {
                            objectName: "blankText"
                            anchors.centerIn: parent
                            visible: cell.page ? cell.page.isBlank : false
                            color: "#99000000"
                            text: qsTrId("pdf.org.blank")
                        }
                        VBox {
                            objectName: "turnBadge"
                            VStyle.classes: ["badge", "info"]
                            visible: cell.page ? cell.page.isTurned : false
                            background: Theme.tokens["Vantle.SurfaceBrush"]
                            LayoutMirroring.enabled: false
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.topMargin: -8
                            anchors.rightMargin: -8
                            VIcon {
                                icon: "Icon.RotateRight"
                                width: 11
                                height: 11
                            }
                        }
                        VBox {
                            objectName: "editBadge"
                            VStyle.classes: ["badge", "info"]
                            visible: cell.page ? cell.page.isEdited : false
                            background: Theme.tokens["Vantle.SurfaceBrush"]
                            LayoutMirroring.enabled: false
                            anchors.top: parent.top
                            anchors.left: parent.left
                            anchors.topMargin: -8
                            anchors.leftMargin: -8
                            ToolTip.text: qsTrId("pdf.org.edited")
                            ToolTip.visible: editHover.hovered
                            ToolTip.delay: 600
                            HoverHandler { id: editHover }
                            VIcon {
                                icon: "Icon.Edit"
                                width: 11
                                height: 11
                            }
                        }
                    }
                }
                Label {
                    objectName: "cardPosition"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    font.weight: Font.DemiBold
                    text: cell.page ? cell.page.position : ""
                }
                Label {
                    objectName: "cardLabel"
                    VStyle.classes: ["caption"]
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: cell.page ? cell.page.label : ""
                    ToolTip.text: text
                    ToolTip.visible: labelHover.hovered
                    ToolTip.delay: 600
                    HoverHandler { id: labelHover }
                }
            }
        }
        VBox {
            objectName: "dropline"
            VStyle.classes: ["dropline"]
            visible: cell.page ? cell.page.isDropTarget : false
            x: -5
            y: 8
            width: 4
            height: cell.height - 16
            cornerRadius: 2
            background: Theme.tokens["Vantle.AccentBrush"]
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Row 0: the ribbon, with the toggle over its top right.
        Item {
            id: ribbon
            objectName: "Ribbon"
            Layout.fillWidth: true
            implicitHeight: ribbonTabs.implicitHeight

            TabBar {
                id: ribbonTabs
                objectName: "RibbonTabs"
                width: parent.width
                VStyle.classes: view.vm && view.vm.ribbonCollapsed ? ["ribbon", "collapsed"] : ["ribbon"]
                RibbonBehavior.isAdaptive: true
                Accessible.name: qsTrId("pdf.ribbon.name")
                currentIndex: view.vm ? view.vm.ribbonTab : 0
                onCurrentIndexChanged: if (view.vm && view.vm.ribbonTab !== currentIndex) view.vm.ribbonTab = currentIndex
                selectedContent: ribbonBodies[currentIndex] ?? null

                readonly property list<Item> ribbonBodies: [
                    RibbonBody {
                        objectName: "HomeTab"

                        RibbonGroup {
                            objectName: "FileGroup"
                            label: qsTrId("pdf.ribbon.group.file")
                            RibbonButton {
                                objectName: "AddFilesButton"
                                large: true
                                text: qsTrId("pdf.org.add")
                                tip: qsTrId("pdf.org.add.title")
                                iconKey: "Icon.Plus"
                                command: view.vm ? view.vm.addFilesCommand : null
                            }
                            RibbonButton {
                                objectName: "SaveAsButton"
                                large: true
                                active: view.canSave
                                text: qsTrId("pdf.org.save")
                                tip: qsTrId("pdf.org.save.title")
                                iconKey: "Icon.Save"
                                command: view.vm ? view.vm.saveAsCommand : null
                            }
                            RibbonButton {
                                objectName: "ExtractButton"
                                large: true
                                active: view.hasSelection
                                text: qsTrId("pdf.org.extract")
                                tip: qsTrId("pdf.org.extract.tip")
                                iconKey: "Icon.Download"
                                command: view.vm ? view.vm.extractSelectedCommand : null
                            }
                            Item {
                                objectName: "SplitPanel"
                                enabled: view.hasPages
                                implicitWidth: splitButton.implicitWidth
                                implicitHeight: splitButton.implicitHeight
                                FlyoutButton {
                                    id: splitButton
                                    objectName: "SplitButton"
                                    large: true
                                    text: qsTrId("pdf.org.split")
                                    tip: qsTrId("pdf.org.split.tip")
                                    iconKey: "Icon.Cut"
                                    flyoutWidth: 300

                                    FlyoutStack {
                                        Label {
                                            text: qsTrId("pdf.org.split")
                                            font.weight: Font.DemiBold
                                        }
                                        RadioButton {
                                            id: everyRadio
                                            objectName: "SplitEveryN"
                                            ButtonGroup.group: splitGroup
                                            checked: view.vm ? view.vm.splitEveryN : false
                                            onToggled: if (checked && view.vm) view.vm.splitEveryN = true
                                            contentItem: RowLayout {
                                                spacing: 8
                                                // The row starts where a label would, after the indicator.
                                                Item {
                                                    Layout.preferredWidth: everyRadio.indicator
                                                                           ? everyRadio.indicator.width : 0
                                                }
                                                Label {
                                                    text: qsTrId("pdf.org.split.every")
                                                    Layout.alignment: Qt.AlignVCenter
                                                }
                                                NumberBox {
                                                    objectName: "SplitSizeBox"
                                                    Layout.preferredWidth: 124
                                                    from: 1
                                                    to: 10000
                                                    stepSize: 1
                                                    decimals: 0
                                                    allowsEmpty: true
                                                    allowsFractions: true
                                                    value: view.vm ? view.vm.splitSize : 1
                                                    Accessible.name: qsTrId("pdf.org.split.every")
                                                    onValueModified: if (view.vm) view.vm.splitSize = value
                                                }
                                                Label {
                                                    text: qsTrId("pdf.org.split.pages")
                                                    Layout.alignment: Qt.AlignVCenter
                                                }
                                            }
                                        }
                                        RadioButton {
                                            objectName: "SplitEachPage"
                                            ButtonGroup.group: splitGroup
                                            text: qsTrId("pdf.org.split.each")
                                            checked: view.vm ? view.vm.splitEachPage : false
                                            onToggled: if (checked && view.vm) view.vm.splitEachPage = true
                                        }
                                        RadioButton {
                                            objectName: "SplitBeforeSelected"
                                            ButtonGroup.group: splitGroup
                                            text: qsTrId("pdf.org.split.selected")
                                            checked: view.vm ? view.vm.splitBeforeSelected : false
                                            onToggled: if (checked && view.vm) view.vm.splitBeforeSelected = true
                                        }
                                        Label {
                                            VStyle.classes: ["caption"]
                                            wrapMode: Text.Wrap
                                            Layout.fillWidth: true
                                            text: qsTrId("pdf.org.split.note")
                                        }
                                        IconButton {
                                            objectName: "SplitGoButton"
                                            VStyle.classes: ["accent"]
                                            Layout.alignment: Qt.AlignRight
                                            text: qsTrId("pdf.org.split.go")
                                            enabled: view.vm ? view.vm.splitCommand.enabled : false
                                            onClicked: {
                                                splitButton.flyout.close()
                                                view.vm.splitCommand.execute(undefined)
                                            }
                                        }
                                        ButtonGroup { id: splitGroup }
                                    }
                                }
                            }
                        }
                        RibbonGroup {
                            objectName: "HomeUndoGroup"
                            label: qsTrId("pdf.ribbon.group.undo")
                            RibbonColumn {
                                RibbonButton {
                                    text: qsTrId("pdf.org.undo")
                                    tip: qsTrId("pdf.org.undo")
                                    iconKey: "Icon.Undo"
                                    command: view.vm ? view.vm.undoCommand : null
                                }
                                RibbonButton {
                                    text: qsTrId("pdf.org.redo")
                                    tip: qsTrId("pdf.org.redo")
                                    iconKey: "Icon.Redo"
                                    command: view.vm ? view.vm.redoCommand : null
                                }
                            }
                        }
                        RibbonGroup {
                            objectName: "SelectionGroup"
                            label: qsTrId("pdf.ribbon.group.selection")
                            enabled: view.hasPages
                            RibbonColumn {
                                RibbonButton {
                                    text: qsTrId("pdf.org.selectAll")
                                    tip: qsTrId("pdf.org.selectAll")
                                    iconKey: "Icon.CheckCircle"
                                    command: view.vm ? view.vm.selectAllCommand : null
                                }
                                RibbonButton {
                                    text: qsTrId("pdf.org.selectNone")
                                    tip: qsTrId("pdf.org.selectNone")
                                    iconKey: "Icon.Close"
                                    command: view.vm ? view.vm.selectNoneCommand : null
                                }
                                RibbonButton {
                                    text: qsTrId("pdf.org.clear")
                                    tip: qsTrId("pdf.org.clear")
                                    iconKey: "Icon.Refresh"
                                    command: view.vm ? view.vm.clearCommand : null
                                }
                            }
                        }
                    },
                    RibbonBody {
                        objectName: "PagesTab"

                        RibbonGroup {
                            objectName: "RotateGroup"
                            label: qsTrId("pdf.ribbon.group.rotate")
                            enabled: view.hasPages
                            RibbonButton {
                                large: true
                                text: qsTrId("pdf.pages.rotateLeft")
                                tip: qsTrId("pdf.org.rotateLeft")
                                iconKey: "Icon.RotateLeft"
                                command: view.vm ? view.vm.rotateLeftCommand : null
                            }
                            RibbonButton {
                                large: true
                                text: qsTrId("pdf.pages.rotateRight")
                                tip: qsTrId("pdf.org.rotateRight")
                                iconKey: "Icon.RotateRight"
                                command: view.vm ? view.vm.rotateRightCommand : null
                            }
                        }
                        RibbonGroup {
                            objectName: "PagesGroup"
                            label: qsTrId("pdf.ribbon.group.pages")
                            enabled: view.hasPages
                            RibbonButton {
                                objectName: "DeleteButton"
                                large: true
                                active: view.hasSelection
                                text: qsTrId("pdf.pages.delete")
                                tip: qsTrId("pdf.org.delete")
                                iconKey: "Icon.Delete"
                                command: view.vm ? view.vm.deleteCommand : null
                            }
                            RibbonColumn {
                                RibbonButton {
                                    objectName: "DuplicateButton"
                                    active: view.hasSelection
                                    text: qsTrId("pdf.pages.duplicate")
                                    tip: qsTrId("pdf.org.duplicate")
                                    iconKey: "Icon.Copy"
                                    command: view.vm ? view.vm.duplicateCommand : null
                                }
                                RibbonButton {
                                    objectName: "MoveLeftButton"
                                    active: view.hasSelection
                                    text: qsTrId("pdf.pages.moveUp")
                                    tip: qsTrId("pdf.pages.move.tip")
                                    iconKey: "Icon.ArrowLeft"
                                    command: view.vm ? view.vm.moveLeftCommand : null
                                }
                                RibbonButton {
                                    objectName: "MoveRightButton"
                                    active: view.hasSelection
                                    text: qsTrId("pdf.pages.moveDown")
                                    tip: qsTrId("pdf.pages.move.tip")
                                    iconKey: "Icon.ChevronRight"
                                    command: view.vm ? view.vm.moveRightCommand : null
                                }
                            }
                        }
                        RibbonGroup {
                            objectName: "InsertGroup"
                            label: qsTrId("pdf.ribbon.group.insert")
                            enabled: view.hasPages
                            RibbonButton {
                                large: true
                                text: qsTrId("pdf.pages.blank")
                                tip: qsTrId("pdf.org.blankPage")
                                iconKey: "Icon.FilePlus"
                                command: view.vm ? view.vm.insertBlankCommand : null
                            }
                            RibbonColumn {
                                RibbonButton {
                                    text: qsTrId("pdf.pages.insertFile")
                                    tip: qsTrId("pdf.org.add.title")
                                    iconKey: "Icon.Import"
                                    command: view.vm ? view.vm.addFilesCommand : null
                                }
                                FlyoutButton {
                                    id: interleaveButton
                                    objectName: "InterleaveButton"
                                    text: qsTrId("pdf.org.interleave")
                                    tip: qsTrId("pdf.org.interleave.tip")
                                    iconKey: "Icon.Swap"
                                    flyoutWidth: 300

                                    FlyoutStack {
                                        Label {
                                            VStyle.classes: ["caption"]
                                            wrapMode: Text.Wrap
                                            Layout.fillWidth: true
                                            text: qsTrId("pdf.org.interleave.note")
                                        }
                                        CheckBox {
                                            objectName: "InterleaveReverseBox"
                                            Layout.fillWidth: true
                                            text: qsTrId("pdf.org.interleave.reverse")
                                            checked: view.vm ? view.vm.interleaveReverse : false
                                            onToggled: if (view.vm) view.vm.interleaveReverse = checked
                                        }
                                        IconButton {
                                            objectName: "InterleaveChooseButton"
                                            VStyle.classes: ["accent"]
                                            Layout.alignment: Qt.AlignRight
                                            text: qsTrId("pdf.org.interleave.choose")
                                            enabled: view.vm ? view.vm.interleaveCommand.enabled : false
                                            onClicked: {
                                                interleaveButton.flyout.close()
                                                view.vm.interleaveCommand.execute(undefined)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        RibbonGroup {
                            objectName: "ArrangeGroup"
                            label: qsTrId("pdf.ribbon.group.arrange")
                            enabled: view.hasPages
                            RibbonColumn {
                                RibbonButton {
                                    text: qsTrId("pdf.pages.reverse")
                                    tip: qsTrId("pdf.org.reverse")
                                    iconKey: "Icon.Sort"
                                    command: view.vm ? view.vm.reverseCommand : null
                                }
                            }
                        }
                    },
                    RibbonBody {
                        id: editTab
                        objectName: "EditTab"

                        RibbonGroup {
                            objectName: "PageSizeGroup"
                            label: qsTrId("pdf.ribbon.group.page")
                            enabled: view.hasPages
                            EditPanelButton {
                                objectName: "CropButton"
                                tag: "0"
                                text: qsTrId("pdf.edit.crop")
                                tip: qsTrId("pdf.edit.crop.tip")
                                iconKey: "Icon.Crop"
                            }
                            EditPanelButton {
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
                            enabled: view.hasPages
                            EditPanelButton {
                                objectName: "NumbersButton"
                                tag: "2"
                                text: qsTrId("pdf.edit.numbers")
                                tip: qsTrId("pdf.edit.numbers.tip")
                                iconKey: "Icon.Hash"
                            }
                            EditPanelButton {
                                objectName: "HeaderButton"
                                tag: "3"
                                text: qsTrId("pdf.edit.header")
                                tip: qsTrId("pdf.edit.header.tip")
                                iconKey: "Icon.Header"
                            }
                            EditPanelButton {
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
                            RibbonColumn {
                                RibbonButton {
                                    text: qsTrId("pdf.org.undo")
                                    tip: qsTrId("pdf.org.undo")
                                    iconKey: "Icon.Undo"
                                    command: view.vm ? view.vm.undoCommand : null
                                }
                                RibbonButton {
                                    text: qsTrId("pdf.org.redo")
                                    tip: qsTrId("pdf.org.redo")
                                    iconKey: "Icon.Redo"
                                    command: view.vm ? view.vm.redoCommand : null
                                }
                            }
                        }
                    }
                ]

                TabButton { text: qsTrId("pdf.ribbon.home"); width: implicitWidth }
                TabButton { text: qsTrId("pdf.ribbon.pages"); width: implicitWidth }
                TabButton { text: qsTrId("pdf.ribbon.edit"); width: implicitWidth }
            }

            Button {
                id: ribbonToggle
                objectName: "RibbonToggleButton"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 4
                anchors.rightMargin: 10
                width: 28
                height: 28
                VStyle.classes: ["icon"]
                readonly property bool collapsed: view.vm ? view.vm.ribbonCollapsed : false
                enabled: view.vm ? view.vm.toggleRibbonCommand.enabled : false
                ToolTip.text: qsTrId("pdf.ribbon.toggle.tip")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                Accessible.name: qsTrId("pdf.ribbon.toggle")
                onClicked: view.vm.toggleRibbonCommand.execute(undefined)
                contentItem: Item {
                    VIcon {
                        objectName: "collapseArrow"
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        icon: "Icon.ArrowUp"
                        visible: !ribbonToggle.collapsed
                    }
                    VIcon {
                        objectName: "expandArrow"
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        icon: "Icon.ArrowDown"
                        visible: ribbonToggle.collapsed
                    }
                }
            }
        }

        // Row 1: the summary bar.
        VBox {
            objectName: "SummaryBar"
            Layout.fillWidth: true
            visible: view.hasPages
            padding: ({ left: 18, top: 8, right: 18, bottom: 8 })
            background: Theme.tokens["Vantle.SurfaceBrush"]
            borderBrush: Theme.tokens["Vantle.BorderBrush"]
            borderThickness: ({ left: 0, top: 0, right: 0, bottom: 1 })
            fillContent: true

            ColumnLayout {
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        objectName: "SummaryText"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        elide: Text.ElideRight
                        text: view.vm ? view.vm.summary : ""
                    }
                    Button {
                        VStyle.classes: ["link"]
                        text: qsTrId("pdf.org.selectAll")
                        onClicked: view.vm.selectAllCommand.execute(undefined)
                    }
                    Button {
                        VStyle.classes: ["link"]
                        text: qsTrId("pdf.org.selectNone")
                        onClicked: view.vm.selectNoneCommand.execute(undefined)
                    }
                    Button {
                        VStyle.classes: ["link"]
                        text: qsTrId("pdf.org.clear")
                        enabled: view.vm ? view.vm.clearCommand.enabled : false
                        onClicked: view.vm.clearCommand.execute(undefined)
                    }
                }
                Label {
                    VStyle.classes: ["caption"]
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: qsTrId("pdf.org.note")
                }
                VBox {
                    objectName: "SignatureWarning"
                    VStyle.classes: ["callout", "warning"]
                    Layout.fillWidth: true
                    visible: view.vm ? view.vm.hasSignatureWarning : false
                    padding: ({ left: 12, top: 8, right: 12, bottom: 8 })
                    fillContent: true
                    RowLayout {
                        spacing: 10
                        VIcon {
                            icon: "Icon.Signature"
                            Layout.preferredWidth: 15
                            Layout.preferredHeight: 15
                            Layout.alignment: Qt.AlignTop
                            color: Theme.tokens["Vantle.WarningBrush"]
                        }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: view.vm ? view.vm.signatureWarning : ""
                        }
                    }
                }
            }
        }

        // Row 2: the cards, the empty state and the busy notice, each over the one before.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                id: scroller
                objectName: "Scroller"
                anchors.fill: parent
                color: Theme.tokens["Vantle.CanvasBrush"]
                visible: view.hasPages

                GridView {
                    id: cards
                    objectName: "Cards"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14 + cardsBar.width
                    topMargin: 12
                    bottomMargin: 12
                    clip: true
                    // Presses never reach the list itself (the pointer area above takes them), so it scrolls by
                    // the wheel and the bar only.
                    boundsBehavior: Flickable.StopAtBounds
                    cellWidth: 176
                    cellHeight: probe.height
                    // One row above and below the view is made ahead of scrolling.
                    cacheBuffer: cellHeight
                    reuseItems: true
                    keyNavigationEnabled: false
                    currentIndex: -1
                    highlightFollowsCurrentItem: false
                    model: view.vm ? view.vm.pages : null
                    delegate: Card {
                        required property QtObject item
                        page: item
                    }
                    onContentYChanged: Qt.callLater(view.reportVisibleRange)
                    onHeightChanged: Qt.callLater(view.reportVisibleRange)
                    onWidthChanged: Qt.callLater(view.reportVisibleRange)
                    onCountChanged: Qt.callLater(view.reportVisibleRange)

                    ScrollBar.vertical: cardsBar
                }
                ScrollBar {
                    id: cardsBar
                    objectName: "CardsBar"
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                    policy: cards.contentHeight > cards.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                // A card measured once, for the rows' height.
                Card {
                    id: probe
                    visible: false
                    enabled: false
                }

                // Ahead of the cards: every press, move and release on the list comes here first.
                MouseArea {
                    id: pointer
                    objectName: "CardPointer"
                    anchors.fill: parent
                    anchors.rightMargin: cardsBar.width
                    acceptedButtons: Qt.LeftButton
                    preventStealing: true
                    onPressed: (mouse) => view.onPressed(mouse)
                    onPositionChanged: (mouse) => view.onMoved(mouse)
                    onReleased: (mouse) => view.onReleased(mouse)
                    onCanceled: {
                        view.setDropIndex(-1)
                        view.pressedPage = null
                        view.dragging = false
                        pointer.cursorShape = undefined
                    }
                }
            }

            Rectangle {
                objectName: "EmptyState"
                anchors.fill: parent
                color: Theme.tokens["Vantle.CanvasBrush"]
                visible: view.vm ? view.vm.isEmpty : false

                VBox {
                    objectName: "EmptyCard"
                    VStyle.classes: ["card"]
                    anchors.centerIn: parent
                    width: Math.min(600, parent.width - 32)
                    padding: ({ left: 36, top: 32, right: 36, bottom: 32 })
                    fillContent: true

                    ColumnLayout {
                        spacing: 12

                        VBox {
                            VStyle.classes: ["appmark"]
                            cornerRadius: 18
                            fillContent: false
                            Layout.preferredWidth: 64
                            Layout.preferredHeight: 64
                            Layout.alignment: Qt.AlignHCenter
                            VIcon {
                                icon: "Icon.Apps"
                                width: 28
                                height: 28
                                anchors.centerIn: parent
                            }
                        }
                        Label {
                            VStyle.classes: ["title"]
                            text: qsTrId("pdf.org.empty.title")
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        Label {
                            VStyle.classes: ["secondary"]
                            text: qsTrId("pdf.org.empty.text")
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        IconButton {
                            objectName: "EmptyAddButton"
                            VStyle.classes: ["accent"]
                            iconKey: "Icon.Plus"
                            iconSize: 14
                            text: qsTrId("pdf.org.add.button")
                            Layout.topMargin: 6
                            Layout.alignment: Qt.AlignHCenter
                            enabled: view.vm ? view.vm.addFilesCommand.enabled : false
                            onClicked: view.vm.addFilesCommand.execute(undefined)
                        }
                    }
                }
            }

            BusyCallout {
                objectName: "BusyNotice"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                vm: view.vm
            }
        }
    }
}
