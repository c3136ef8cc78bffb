// The document tab strip: the reader's open documents in one row that scrolls sideways when they do not fit
// (it never wraps). A click selects a tab; a change of the reader's selection moves the highlight. Each item
// shows the document tab template; the page view fills the tab menu and closes a tab on a middle click.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.Style as VS

Control {
    id: strip

    required property QtObject vm
    // The row of items, for the page view's pointer handling.
    readonly property alias itemsPanel: row

    readonly property var styledPadding: VStyle.values.padding
    VStyle.kind: "list box"
    VStyle.classes: ["tabs"]
    leftPadding: styledPadding ? styledPadding.left : 0
    rightPadding: styledPadding ? styledPadding.right : 0
    topPadding: styledPadding ? styledPadding.top : 0
    // The bottom border line lies below the items.
    bottomPadding: (styledPadding ? styledPadding.bottom : 0) + (VStyle.values.borderThickness?.bottom ?? 0)
    implicitHeight: row.implicitHeight + topPadding + bottomPadding
    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTrId("pdf.tabs")

    // The selected tab is scrolled into view, also when it was just opened at the end of a long row.
    function showSelected() {
        const documents = vm ? vm.documents : null
        if (!documents) return
        for (let i = 0; i < documents.count; ++i) {
            if (documents.get(i) === vm.selectedDocument) {
                row.positionViewAtIndex(i, ListView.Contain)
                return
            }
        }
    }
    Connections {
        target: strip.vm
        function onSelectedDocumentChanged() { Qt.callLater(strip.showSelected) }
    }

    // The tab menu: the page view fills it for the tab under the pointer each time it opens.
    VS.ContextMenu {
        objectName: "TabMenu"
    }

    contentItem: ListView {
        id: row
        objectName: "itemsPanel"
        orientation: ListView.Horizontal
        // One tab's height (the items' minimum), and the scroll bar's below it while the tabs do not fit.
        implicitHeight: 34 + (tabsBar.visible ? tabsBar.height : 0)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // The items' own right margin from the styles.
        spacing: 2
        model: strip.vm ? strip.vm.documents : null
        currentIndex: -1
        ScrollBar.horizontal: ScrollBar {
            id: tabsBar
            objectName: "tabsBar"
            policy: row.contentWidth > row.width + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        delegate: ItemDelegate {
            id: entry
            objectName: "docTab"
            required property QtObject item
            height: 34
            highlighted: strip.vm !== null && item === strip.vm.selectedDocument
            Accessible.name: item ? item.title : ""
            onClicked: strip.vm.selectedDocument = item
            contentItem: DocumentTabItem {
                tab: entry.item
                reader: strip.vm
            }
        }
    }

    background: VBox {
        background: strip.VStyle.values.background ?? "#00FFFFFF"
        borderBrush: strip.VStyle.values.borderBrush ?? "#00FFFFFF"
        borderThickness: strip.VStyle.values.borderThickness ?? 0
    }
}
