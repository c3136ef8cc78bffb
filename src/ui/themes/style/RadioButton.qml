// A radio button. The sheet may give it one of its own templates by class: "spot" (a bar that marks a choice,
// no content), "segment" (a pill in a segmented tray) or "optioncard" (a whole card). Without one it keeps the
// base look: an indicator circle beside the text.
import QtQuick
import QtQuick.Templates as T
import Vantle.Theme

T.RadioButton {
    id: control

    VStyle.kind: "radio button"
    VStyle.hovered: control.hovered
    VStyle.pressed: control.down
    VStyle.enabled: control.enabled
    VStyle.checked: control.checked
    VStyle.visualFocus: control.visualFocus

    readonly property string look: VStyle.values.template ?? ""
    readonly property var styledPadding: VStyle.values.padding

    implicitWidth: Math.max(VStyle.values.minWidth ?? 0, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(VStyle.values.minHeight ?? 0, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: look === "" ? 4 : 0
    spacing: 6
    font: VStyle.font
    opacity: VStyle.values.opacity ?? 1

    // The pointer turns to a hand over controls whose styles ask for one (links, chips, spots, segments).
    HoverHandler {
        objectName: "pointer"
        cursorShape: control.VStyle.values.cursor === "Hand" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    indicator: Rectangle {
        visible: control.look === ""
        x: control.leftPadding
        y: (control.height - height) / 2
        implicitWidth: 16
        implicitHeight: 16
        radius: 8
        color: Theme.tokens["Vantle.ControlBrush"] ?? "white"
        border.width: control.checked ? 5 : 1
        border.color: control.checked ? (Theme.tokens["Vantle.AccentBrush"] ?? "blue")
                                      : (Theme.tokens["Vantle.BorderStrongBrush"] ?? "gray")
    }

    contentItem: Loader {
        sourceComponent: control.look === "spot" ? spot
                       : control.look === "segment" ? segment
                       : control.look === "option card" ? optionCard : plain
    }

    Component {
        id: plain
        Label {
            leftPadding: control.indicator.width + control.spacing
            text: control.text
            font: control.font
            verticalAlignment: Text.AlignVCenter
        }
    }

    // The spot: a transparent, padded root so the whole area takes the pointer, and the mark bar.
    Component {
        id: spot
        VBox {
            implicitWidth: 24
            implicitHeight: 18
            background: "transparent"
            padding: ({ left: 3, top: 5, right: 3, bottom: 5 })
            VBox {
                objectName: "PART_Mark"
                implicitHeight: 8
                VStyle.kind: "border"
                VStyle.part: "PART_Mark"
                VStyle.templatedParent: control
                VStyle.templateValues: ({
                    background: Theme.tokens["Vantle.BorderStrongBrush"],
                    cornerRadius: 2
                })
            }
        }
    }

    // The segment: a pill whose fill and padding are the radio button's own, so the segment styles and their
    // fade act through it.
    Component {
        id: segment
        VBox {
            // A checked pill filled like the tray it sits on (the high-contrast theme makes both black) would
            // tell itself apart by its weight alone; outline it in its text colour so the choice stays visible.
            readonly property bool mergesWithTray: control.checked
                && Qt.colorEqual(control.VStyle.values.background ?? "transparent",
                                 Theme.tokens["Vantle.SurfaceAltBrush"] ?? "transparent")
            objectName: "segmentPill"
            background: control.VStyle.values.background ?? "transparent"
            Behavior on background { ColorAnimation { duration: 120 } }
            borderBrush: mergesWithTray ? (control.VStyle.values.foreground ?? control.palette.windowText)
                                        : "transparent"
            borderThickness: mergesWithTray ? 1 : 0
            padding: control.styledPadding ?? ({ left: 12, top: 4, right: 12, bottom: 4 })
            cornerRadius: 6
            // The segment's icon (`icon.name`, a key of the icon set) before its text, either of them optional,
            // centred in the pill.
            Item {
                implicitWidth: segmentContent.implicitWidth
                implicitHeight: segmentContent.implicitHeight
                Row {
                    id: segmentContent
                    anchors.centerIn: parent
                    spacing: 6
                    VIcon {
                        objectName: "segmentIcon"
                        visible: control.icon.name !== ""
                        icon: control.icon.name !== "" ? control.icon.name : null
                        color: control.VStyle.values.foreground ?? control.palette.windowText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        visible: control.text !== ""
                        text: control.text
                        font: control.font
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: control.VStyle.values.foreground ?? control.palette.windowText
                    }
                }
            }
        }
    }

    // The option card: a card named "card" whose checked look has a border one thicker and a padding one
    // smaller, so the content never moves.
    Component {
        id: optionCard
        VBox {
            objectName: "card"
            VStyle.kind: "border"
            VStyle.part: "card"
            VStyle.templatedParent: control
            VStyle.templateValues: ({
                background: Theme.tokens["Vantle.SurfaceBrush"],
                borderBrush: Theme.tokens["Vantle.BorderBrush"],
                borderThickness: 1,
                cornerRadius: 10,
                padding: ({ left: 12, top: 10, right: 12, bottom: 10 })
            })
            implicitWidth: cardText.implicitWidth + 26
            implicitHeight: cardText.implicitHeight + 22
            Label {
                id: cardText
                objectName: "cardContent"
                text: control.text
                font: control.font
                wrapMode: Text.Wrap
            }
        }
    }
}
