// A tab strip: the sheet's "tab control". With "ribbon" it is the ribbon's row of command tabs on the canvas
// colour. The view hands the selected tab's content to `selectedContent`; it is shown below the row of tabs in
// the template's content host, which a "collapsed" ribbon hides while its row of tabs stays as it is.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.TabBar {
    id: control

    VStyle.kind: "tab control"
    VStyle.enabled: control.enabled

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    spacing: 2
    font: VStyle.font

    property Item selectedContent: null
    // Declared as a property value: an item declared inside a tab bar would become one of its tabs.
    readonly property Item selectedContentHost: Item {
        parent: control
        objectName: "selectedContentHost"
        VStyle.kind: "content presenter"
        VStyle.part: "PART_SelectedContentHost"
        VStyle.templatedParent: control
        x: control.leftPadding
        y: control.height - control.bottomPadding
        width: control.availableWidth
        height: implicitHeight
        implicitWidth: control.selectedContent ? control.selectedContent.implicitWidth : 0
        implicitHeight: control.selectedContent ? control.selectedContent.implicitHeight : 0
        visible: control.selectedContent !== null && (VStyle.values.visible ?? true)
        children: control.selectedContent ? [control.selectedContent] : []
    }
    // The host's room sits below the row so that hiding it leaves the tabs where they are.
    bottomPadding: selectedContentHost.visible ? selectedContentHost.implicitHeight : 0

    contentItem: ListView {
        model: control.contentModel
        currentIndex: control.currentIndex
        spacing: control.spacing
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.AutoFlickIfNeeded
        snapMode: ListView.SnapToItem
    }

    background: VBox {
        background: control.VStyle.values.background ?? "#00FFFFFF"
    }
}
