// A tab strip: the sheet's "tab control". With "ribbon" it is the ribbon's row of command tabs on the canvas
// colour; the selected tab's content is shown by the view's content host beside it.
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
