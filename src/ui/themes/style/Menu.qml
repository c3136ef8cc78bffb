// A menu: the popup surface every flyout, menu and context menu shares (menu fill, hairline border, medium
// corners), holding MenuItems. A Menu declared inside another becomes its sub-menu, opened from an item of the
// outer menu that shows `title` and `iconName`.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.Menu {
    id: control

    VStyle.kind: "menu flyout presenter"

    // The icon of the item that opens this menu from its parent menu; menus have no icon of their own here.
    property string iconName

    // As wide as the widest item, so that a long text never runs into its shortcut.
    readonly property real widestItem: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            widestItem + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 4
    // Kept inside the window: a menu opened low down moves up rather than losing its last entries.
    margins: 0
    font: VStyle.font
    // Sub-menus open beside the item that opens them, just over the parent's edge.
    cascade: true
    overlap: 4
    // Sub-menu items draw their icon at the size menu items bound to commands use.
    delegate: MenuItem {
        icon.width: 14
        icon.height: 14
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding
                                     > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: VBox {
        objectName: "menuSurface"
        implicitWidth: 180
        background: control.VStyle.values.background ?? "white"
        borderBrush: control.VStyle.values.borderBrush ?? "gray"
        borderThickness: control.VStyle.values.borderThickness ?? 1
        cornerRadius: control.VStyle.values.cornerRadius ?? 8
        boxShadow: "0 8 28 0 #2A000000, 0 1 3 0 #14000000"
    }
}
