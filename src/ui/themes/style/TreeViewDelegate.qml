// A row of a tree view: indented by its depth, with the expand/collapse chevron before its text. Hover and
// selection take the toolkit's tree view item brushes (the selected fills follow the accent). The chevron is the
// template part "PART_ExpandCollapseChevron"; assistive technology learns about expansion from the row itself,
// so the sheet leaves the chevron out of what it reads.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.TreeViewDelegate {
    id: control

    required property int row
    required property var model

    VStyle.kind: "tree view item"
    VStyle.hovered: control.hovered
    VStyle.pressed: control.down
    VStyle.enabled: control.enabled
    VStyle.selected: control.highlighted

    // The row is highlighted when its cell is selected, or is the current row of a view that selects rows or
    // nothing at all.
    highlighted: control.selected || control.current
                 || ((control.treeView.selectionBehavior === TableView.SelectRows
                      || control.treeView.selectionBehavior === TableView.SelectionDisabled)
                     && control.row === control.treeView.currentRow)

    // Where the text starts: past the depth's indentation and the chevron's column.
    readonly property real contentIndent: !isTreeNode ? 0 : depth * indentation + chevronColumn + spacing
    readonly property real chevronColumn: 16
    readonly property color foreground: {
        const t = Theme.tokens
        if (highlighted)
            return (hovered ? t["TreeViewItemForegroundSelectedPointerOver"] : t["TreeViewItemForegroundSelected"])
                    ?? t["Vantle.TextPrimaryBrush"] ?? palette.highlightedText
        if (hovered)
            return t["TreeViewItemForegroundPointerOver"] ?? t["Vantle.TextPrimaryBrush"] ?? palette.text
        return t["Vantle.TextPrimaryBrush"] ?? palette.text
    }

    // A tree of one column spans the view, so hover and selection cover the whole row.
    implicitWidth: Math.max(treeView && treeView.columns === 1 ? treeView.width : 0,
                            leftMargin + contentIndent + implicitContentWidth + rightPadding + rightMargin)
    implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
    indentation: 16
    leftMargin: 4
    rightMargin: 4
    spacing: 4
    topPadding: 4
    bottomPadding: 4
    rightPadding: 4
    leftPadding: !mirrored ? leftMargin + contentIndent : width - leftMargin - contentIndent - implicitContentWidth
    font: VStyle.font

    Accessible.role: Accessible.TreeItem
    Accessible.name: control.model.display ?? ""

    indicator: Item {
        id: chevron
        objectName: "PART_ExpandCollapseChevron"
        readonly property real indent: control.leftMargin + control.depth * control.indentation
        x: !control.mirrored ? indent : control.width - indent - width
        y: (control.height - height) / 2
        implicitWidth: control.chevronColumn
        implicitHeight: control.chevronColumn
        // The toggle button of the row's template: the sheet reaches it through the row.
        VStyle.kind: "toggle button"
        VStyle.part: "PART_ExpandCollapseChevron"
        VStyle.templatedParent: control
        Accessible.role: Accessible.Button
        Accessible.ignored: chevron.VStyle.values.accessibilityView === "Raw"

        VIcon {
            objectName: "chevronGlyph"
            anchors.centerIn: parent
            width: 12
            height: 12
            icon: "Icon.ChevronRight"
            color: control.foreground
            // Expanded points down; collapsed points along the reading direction.
            rotation: control.expanded ? 90 : (control.mirrored ? 180 : 0)
        }
    }

    contentItem: Label {
        text: control.model.display ?? ""
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.foreground
    }

    background: VBox {
        objectName: "treeItemFace"
        implicitHeight: 28
        cornerRadius: Theme.tokens["ControlCornerRadius"] ?? 4
        background: {
            const t = Theme.tokens
            if (control.highlighted)
                return (control.down ? t["TreeViewItemBackgroundSelectedPressed"]
                        : control.hovered ? t["TreeViewItemBackgroundSelectedPointerOver"]
                        : t["TreeViewItemBackgroundSelected"]) ?? t["Vantle.AccentSubtleBrush"] ?? "transparent"
            if (control.hovered)
                return t["TreeViewItemBackgroundPointerOver"] ?? t["Vantle.HoverBrush"] ?? "transparent"
            return "transparent"
        }
    }

    Component.onCompleted: {
        VStyle.refresh()
        chevron.VStyle.refresh()
    }
}
