// The side panel of the reader's body: a switcher between the selected document's page thumbnails, its
// bookmarks and its comments, the thumbnail hint, the comments view, the bookmark filter with the bookmark
// tree, and the thumbnail list. The view's code finds `Thumbnails`, `Outline` and `CommentList` by name: it
// does the thumbnails' selecting, dragging and opening, and gives the comment list the rules that show a
// row's buttons; the thumbnail list's selection is the view's own.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Vantle.Theme
import Vantle.PdfVantle

VBox {
    id: panel

    // The reader page view model, its selected tab (or null) and the page's view.
    property QtObject vm: null
    property QtObject tab: null
    property ReaderPageView pageView: null

    implicitWidth: 232
    background: Theme.tokens["Vantle.SurfaceAltBrush"]
    borderBrush: Theme.tokens["Vantle.BorderBrush"]
    borderThickness: LayoutMirroring.enabled ? ({ left: 1, top: 0, right: 0, bottom: 0 })
                                             : ({ left: 0, top: 0, right: 1, bottom: 0 })
    fillContent: false

    ColumnLayout {
        anchors.fill: parent
        anchors.rightMargin: panel.LayoutMirroring.enabled ? 0 : 1
        anchors.leftMargin: panel.LayoutMirroring.enabled ? 1 : 0
        spacing: 0

        // 1. The switcher: one segment per view; the view model keeps the three flags exclusive.
        VBox {
            objectName: "sidePanelSwitcher"
            VStyle.classes: ["segmented"]
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.topMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 4
            implicitHeight: segments.implicitHeight + 6
            fillContent: false

            ButtonGroup { id: sidePanelGroup; objectName: "sidepanel"; exclusive: true }

            // Equal columns.
            Row {
                id: segments
                anchors.fill: parent
                anchors.margins: 3

                RadioButton {
                    id: pagesSegment
                    objectName: "PagesSegment"
                    VStyle.classes: ["segment"]
                    width: segments.width / segments.children.length
                    ButtonGroup.group: sidePanelGroup
                    icon.name: "Icon.Apps"
                    ToolTip.text: qsTrId("pdf.cmd.thumbnails")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    Accessible.name: qsTrId("pdf.panel.pages")
                    onToggled: if (checked && panel.vm) panel.vm.showThumbnailsPanel = true
                }
                RadioButton {
                    id: bookmarksSegment
                    objectName: "BookmarksSegment"
                    VStyle.classes: ["segment"]
                    width: segments.width / segments.children.length
                    ButtonGroup.group: sidePanelGroup
                    icon.name: "Icon.Tree"
                    ToolTip.text: qsTrId("pdf.cmd.bookmarks")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    Accessible.name: qsTrId("pdf.panel.bookmarks")
                    onToggled: if (checked && panel.vm) panel.vm.showOutlinePanel = true
                }
                RadioButton {
                    id: commentsSegment
                    objectName: "CommentsSegment"
                    VStyle.classes: ["segment"]
                    width: segments.width / segments.children.length
                    ButtonGroup.group: sidePanelGroup
                    icon.name: "Icon.Note"
                    ToolTip.text: qsTrId("pdf.comments.tip")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    Accessible.name: qsTrId("pdf.panel.comments")
                    onToggled: if (checked && panel.vm) panel.vm.showCommentsPanel = true
                }
            }
            // The segments follow the view model whatever the user clicked before.
            Binding { target: pagesSegment; property: "checked"; value: panel.vm ? panel.vm.showThumbnailsPanel : true }
            Binding { target: bookmarksSegment; property: "checked"; value: panel.vm ? panel.vm.showOutlinePanel : false }
            Binding { target: commentsSegment; property: "checked"; value: panel.vm ? panel.vm.showCommentsPanel : false }
        }

        // 2. The thumbnail hint.
        Label {
            objectName: "thumbsHint"
            VStyle.classes: ["caption"]
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 4
            wrapMode: Text.Wrap
            text: qsTrId("pdf.thumbs.tip")
            visible: panel.vm ? panel.vm.showThumbnailsPanel : false
        }

        // 3. The comments view: the count line or the empty-list text, and the list of comment rows. Choosing
        // a row goes to its page and selects its mark.
        ColumnLayout {
            objectName: "commentsView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            visible: panel.vm ? panel.vm.showCommentsPanel : false

            Label {
                objectName: "commentCount"
                VStyle.classes: ["caption"]
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.topMargin: 2
                Layout.rightMargin: 14
                Layout.bottomMargin: 6
                text: panel.vm ? panel.vm.commentCount : ""
                visible: panel.vm ? panel.vm.hasComments : false
            }
            Label {
                objectName: "commentsNone"
                VStyle.classes: ["caption"]
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.topMargin: 12
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                wrapMode: Text.Wrap
                text: qsTrId("pdf.comments.none")
                visible: panel.vm ? panel.vm.hasNoComments : false
            }
            ListView {
                id: commentList
                objectName: "CommentList"
                VStyle.kind: "list box"
                VStyle.classes: ["plain"]
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.maximumHeight: 2000
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                model: panel.vm ? panel.vm.comments : null
                // The selection is the view model's: the arrows move it from row to row.
                currentIndex: -1
                keyNavigationEnabled: false
                function selectRow(step) {
                    if (!panel.vm || !model || model.count === 0) return
                    let index = -1
                    for (let i = 0; i < model.count && index < 0; ++i) {
                        if (model.get(i) === panel.vm.selectedComment) index = i
                    }
                    const next = Math.max(0, Math.min(model.count - 1, index < 0 ? 0 : index + step))
                    panel.vm.selectedComment = model.get(next)
                    positionViewAtIndex(next, ListView.Contain)
                }
                Keys.onUpPressed: selectRow(-1)
                Keys.onDownPressed: selectRow(1)
                Accessible.role: Accessible.List
                Accessible.name: qsTrId("pdf.panel.comments")
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: commentItem
                    required property QtObject item
                    required property int index
                    width: ListView.view ? ListView.view.width : implicitWidth
                    // The row's buttons show while the pointer is over it, whatever the platform's default.
                    hoverEnabled: true
                    highlighted: panel.vm ? panel.vm.selectedComment === commentItem.item : false
                    Accessible.role: Accessible.ListItem
                    Accessible.name: commentItem.item ? commentItem.item.kind + " " + commentItem.item.pageText : ""
                    onClicked: if (panel.vm) panel.vm.selectedComment = commentItem.item
                    contentItem: CommentRow {
                        comment: commentItem.item
                        reader: panel.vm
                    }
                }
            }
        }

        // 4. The bookmarks view: the filter, the no-match text and the tree over the no-bookmarks text.
        ColumnLayout {
            objectName: "bookmarksView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            visible: panel.vm ? panel.vm.showOutlinePanel : false

            TextField {
                id: outlineFilter
                objectName: "OutlineFilter"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.topMargin: 2
                Layout.rightMargin: 8
                Layout.bottomMargin: 6
                leadingIcon: "Icon.Search"
                placeholderText: qsTrId("pdf.outline.find")
                Accessible.name: qsTrId("pdf.outline.find")
                visible: panel.tab ? panel.tab.hasOutline : false
                text: panel.tab ? panel.tab.outlineFilter : ""
                onTextEdited: if (panel.tab) panel.tab.outlineFilter = text
            }
            Label {
                objectName: "outlineNoMatch"
                VStyle.classes: ["caption"]
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.topMargin: 6
                Layout.rightMargin: 16
                Layout.bottomMargin: 6
                wrapMode: Text.Wrap
                text: qsTrId("pdf.outline.noMatch")
                visible: panel.tab ? panel.tab.hasNoOutlineMatches : false
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                TreeView {
                    id: outline
                    objectName: "Outline"
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.topMargin: 2
                    anchors.rightMargin: 4
                    anchors.bottomMargin: 4
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    reuseItems: false
                    model: panel.tab ? panel.tab.visibleOutline : null
                    selectionModel: ItemSelectionModel { model: outline.model }
                    Accessible.role: Accessible.Tree
                    Accessible.name: qsTrId("pdf.panel.bookmarks")
                    ScrollBar.vertical: ScrollBar {}

                    delegate: TreeViewDelegate {
                        id: bookmark
                        required property int column
                        // A row starts expanded when its bookmark says so; the user's expanding and collapsing
                        // afterwards is the tree's own.
                        function expandOnce() {
                            if (bookmark.model.node && bookmark.model.node.expanded && !bookmark.expanded)
                                bookmark.treeView.expand(bookmark.row)
                        }
                        Component.onCompleted: Qt.callLater(bookmark.expandOnce)
                        onClicked: {
                            const view = bookmark.treeView
                            const index = typeof view.index === "function" ? view.index(bookmark.row, bookmark.column)
                                                                          : view.modelIndex(Qt.point(bookmark.column, bookmark.row))
                            view.selectionModel.setCurrentIndex(index, ItemSelectionModel.ClearAndSelect)
                        }
                        contentItem: BookmarkRow {
                            node: bookmark.model.node
                            titleColor: bookmark.foreground
                        }
                    }
                }
                Label {
                    objectName: "outlineNone"
                    VStyle.classes: ["caption"]
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    anchors.topMargin: 12
                    wrapMode: Text.Wrap
                    text: qsTrId("pdf.outline.none")
                    visible: panel.tab ? !panel.tab.hasOutline : false
                }
            }
        }

        // 5. The thumbnail list: items only near the visible part; the view's code selects, drags and
        // renders them.
        ListView {
            id: thumbnails
            objectName: "Thumbnails"
            VStyle.kind: "list box"
            VStyle.classes: ["thumbs", "plain"]
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: panel.vm ? panel.vm.showThumbnailsPanel : false
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            // The selection is the view's; the list keeps no current item of its own, which it would never let
            // go (a new model would make the first row current).
            currentIndex: -1
            onCurrentIndexChanged: if (currentIndex !== -1) currentIndex = -1
            model: panel.tab ? panel.tab.pages : null
            Accessible.role: Accessible.List
            Accessible.name: qsTrId("pdf.cmd.thumbnails")
            ScrollBar.vertical: ScrollBar { objectName: "thumbnailsBar" }

            delegate: ItemDelegate {
                id: thumbItem
                required property QtObject item
                required property int index
                readonly property QtObject page: thumbItem.item
                width: ListView.view ? ListView.view.width : implicitWidth
                highlighted: {
                    const selection = panel.pageView ? panel.pageView.thumbnailSelection : null
                    if (!selection) return false
                    selection.selectedIndexes  // follows every change of the selection
                    return selection.isRowSelected(thumbItem.index)
                }
                Accessible.role: Accessible.ListItem
                Accessible.name: thumbItem.page ? thumbItem.page.automationName : ""
                contentItem: ThumbnailItem { page: thumbItem.page }
                Component.onCompleted: if (panel.pageView) panel.pageView.thumbnailPrepared(thumbItem, thumbItem.index)
            }
        }
    }
}
