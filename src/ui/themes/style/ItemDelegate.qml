// An item of a list box. Its face is the template part "PART_ContentPresenter", where the list's styles draw
// pointer-over and selection (cards, swatches, navigation, tabs, segmented lists). `highlighted` is the
// selection.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.ItemDelegate {
    id: control

    VStyle.kind: "list item"
    VStyle.hovered: control.hovered
    VStyle.pressed: control.down
    VStyle.enabled: control.enabled
    VStyle.selected: control.highlighted
    VStyle.visualFocus: control.visualFocus

    readonly property var styledPadding: VStyle.values.padding
    // The fill of the list the item sits in. A selected face of that same colour (a segmented list under the
    // high-contrast theme) is outlined in its text colour, or the selection would not show; the outline lies
    // over the face, so the face's own border from the list's styles stays as it is.
    property color trayColor: "transparent"
    readonly property color faceFill: face.VStyle.values.background ?? "transparent"
    readonly property bool mergesWithTray: highlighted && faceFill.a > 0 && Qt.colorEqual(faceFill, trayColor)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(VStyle.values.minHeight ?? 0, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: styledPadding ? styledPadding.left : 10
    rightPadding: styledPadding ? styledPadding.right : 10
    topPadding: styledPadding ? styledPadding.top : 6
    bottomPadding: styledPadding ? styledPadding.bottom : 6
    font: VStyle.font
    opacity: VStyle.values.opacity ?? 1

    // The pointer turns to a hand over controls whose styles ask for one (links, chips, spots, segments).
    HoverHandler {
        objectName: "pointer"
        cursorShape: control.VStyle.values.cursor === "Hand" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    // The text takes its own resolved font: the item's size and family reach it by inheritance, and the
    // selected item's weight from the styles that name its text.
    contentItem: Label {
        text: control.text
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: face.VStyle.values.foreground ?? control.VStyle.values.foreground ?? control.palette.text
    }

    background: VBox {
        id: face
        VStyle.kind: "content presenter"
        VStyle.part: "PART_ContentPresenter"
        VStyle.templateValues: ({
            background: control.highlighted ? Theme.tokens["Vantle.AccentSubtleBrush"]
                        : control.hovered ? Theme.tokens["Vantle.HoverBrush"] : "#00FFFFFF"
        })

        VBox {
            objectName: "selectionOutline"
            visible: control.mergesWithTray
            background: "transparent"
            borderBrush: face.VStyle.values.foreground ?? control.VStyle.values.foreground ?? control.palette.text
            borderThickness: 1
            cornerRadius: face.cornerRadius
        }
    }

    // Items are made by repeaters and views after their ancestors; resolve again once this one is in place.
    Component.onCompleted: {
        VStyle.refresh()
        face.VStyle.refresh()
    }
}
