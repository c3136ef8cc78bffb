// The Comment tab: Tools, Mark text, Draw, Stamps, Style and Selected item. The mark-tool toggles carry their
// tool's name as their tag and bind nothing: the page view checks them from the reader's tool and turns
// their clicks into the tool commands. The style drop-down writes the reader's mark style at once, which a
// selected mark takes too.
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

RibbonBody {
    id: comment

    required property QtObject vm
    readonly property bool hasSelection: vm ? vm.hasSelection : false
    readonly property QtObject markStyle: vm ? vm.markStyle : null

    component MarkToolToggle: RibbonToggle {
        markTool: true
    }
    component FlyoutCaption: Label {
        VStyle.classes: ["caption"]
        wrapMode: Text.Wrap
    }
    // A row of choices of the style drop-down: the list draws the selected one.
    component ChoiceRow: Control {
        id: choices
        default property alias items: choiceRow.data
        VStyle.kind: "list box"
        Accessible.role: Accessible.List
        contentItem: Row {
            id: choiceRow
            spacing: 4
        }
    }

    RibbonGroup {
        objectName: "MarkToolsGroup"
        label: qsTrId("pdf.ribbon.group.tools")
        enabled: comment.hasSelection
        MarkToolToggle {
            objectName: "SelectToggle"
            large: true
            tag: "Select"
            text: qsTrId("pdf.mark.select")
            tip: qsTrId("pdf.mark.select.tip")
            iconKey: "Icon.Cursor"
        }
        MarkToolToggle {
            objectName: "TextToggle"
            large: true
            tag: "Text"
            text: qsTrId("pdf.mark.text")
            tip: qsTrId("pdf.mark.text.tip")
            iconKey: "Icon.TextBox"
        }
        MarkToolToggle {
            large: true
            tag: "Note"
            text: qsTrId("pdf.mark.note")
            tip: qsTrId("pdf.mark.note.tip")
            iconKey: "Icon.Note"
        }
    }
    RibbonGroup {
        objectName: "MarkupGroup"
        label: qsTrId("pdf.ribbon.group.markup")
        enabled: comment.hasSelection
        MarkToolToggle {
            large: true
            tag: "Highlight"
            text: qsTrId("pdf.mark.highlight")
            tip: qsTrId("pdf.mark.highlight.tip")
            iconKey: "Icon.Highlight"
        }
        RibbonColumn {
            MarkToolToggle {
                tag: "Underline"
                text: qsTrId("pdf.mark.underline")
                tip: qsTrId("pdf.mark.underline.tip")
                iconKey: "Icon.Underline"
            }
            MarkToolToggle {
                tag: "StrikeOut"
                text: qsTrId("pdf.mark.strike")
                tip: qsTrId("pdf.mark.strike.tip")
                iconKey: "Icon.Strikethrough"
            }
        }
    }
    RibbonGroup {
        objectName: "DrawGroup"
        label: qsTrId("pdf.ribbon.group.draw")
        enabled: comment.hasSelection
        MarkToolToggle {
            large: true
            tag: "Pen"
            text: qsTrId("pdf.mark.pen")
            tip: qsTrId("pdf.mark.pen.tip")
            iconKey: "Icon.Draw"
        }
        RibbonColumn {
            MarkToolToggle {
                tag: "Rectangle"
                text: qsTrId("pdf.mark.rect")
                tip: qsTrId("pdf.mark.rect.tip")
                iconKey: "Icon.Square"
            }
            MarkToolToggle {
                tag: "Ellipse"
                text: qsTrId("pdf.mark.ellipse")
                tip: qsTrId("pdf.mark.ellipse.tip")
                iconKey: "Icon.Circle"
            }
        }
        RibbonColumn {
            MarkToolToggle {
                tag: "Line"
                text: qsTrId("pdf.mark.line")
                tip: qsTrId("pdf.mark.line.tip")
                iconKey: "Icon.Line"
            }
            MarkToolToggle {
                tag: "Arrow"
                text: qsTrId("pdf.mark.arrow")
                tip: qsTrId("pdf.mark.arrow.tip")
                iconKey: "Icon.ArrowDiagonal"
            }
        }
    }
    RibbonGroup {
        objectName: "StampGroup"
        label: qsTrId("pdf.ribbon.group.stamp")
        enabled: comment.hasSelection
        RibbonDropDown {
            objectName: "StampButton"
            large: true
            text: qsTrId("pdf.stamp")
            tip: qsTrId("pdf.stamp.tip")
            iconKey: "Icon.Stamp"
            flyout: RibbonFlyout {
                id: stampFlyout
                objectName: "StampFlyout"
                columnWidth: 260
                FlyoutCaption {
                    width: stampFlyout.columnWidth
                    text: qsTrId("pdf.stamp.ready")
                }
                // The ready-made stamps, as many to a line as fit.
                Flow {
                    objectName: "StampList"
                    width: stampFlyout.columnWidth
                    spacing: 6
                    Accessible.role: Accessible.List
                    Repeater {
                        model: comment.vm ? comment.vm.stamps : []
                        delegate: StampChoiceItem {
                            reader: comment.vm
                        }
                    }
                }
                IconButton {
                    objectName: "StampPictureButton"
                    VStyle.classes: ["accent"]
                    width: stampFlyout.columnWidth
                    iconKey: "Icon.Image"
                    text: qsTrId("pdf.stamp.picture")
                    ToolTip.text: qsTrId("pdf.stamp.picture.tip")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    readonly property QtObject command: comment.vm ? comment.vm.chooseStampPictureCommand : null
                    enabled: command ? command.enabled : false
                    onClicked: if (command) command.execute(undefined)
                }
                FlyoutCaption {
                    width: stampFlyout.columnWidth
                    text: qsTrId("pdf.stamp.note")
                }
            }
        }
    }
    RibbonGroup {
        objectName: "StyleGroup"
        label: qsTrId("pdf.ribbon.group.style")
        enabled: comment.hasSelection
        RibbonDropDown {
            id: styleButton
            objectName: "StyleButton"
            large: true
            text: qsTrId("pdf.mark.style")
            tip: qsTrId("pdf.mark.style.tip")
            iconKey: "Icon.Palette"
            // The current colour under the palette, so the button always shows it.
            Rectangle {
                objectName: "StyleColorBar"
                parent: styleButton.iconItem
                width: 20
                height: 3
                radius: 1.5
                anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                anchors.bottom: parent ? parent.bottom : undefined
                // Just below the icon, clear of the label.
                anchors.bottomMargin: -2
                color: comment.markStyle ? comment.markStyle.colorBrush : "transparent"
            }
            flyout: RibbonFlyout {
                id: styleFlyout
                objectName: "StyleFlyout"
                columnWidth: 270
                FlyoutCaption { text: qsTrId("pdf.mark.style.color") }
                ChoiceRow {
                    objectName: "ColorSwatches"
                    VStyle.classes: ["swatches"]
                    Accessible.name: qsTrId("pdf.mark.style.color")
                    Repeater {
                        model: comment.markStyle ? comment.markStyle.colorSwatches : []
                        delegate: SwatchItem {
                            highlighted: comment.markStyle ? comment.markStyle.colorIndex === index : false
                            onClicked: comment.markStyle.colorIndex = index
                        }
                    }
                }
                FlyoutCaption { text: qsTrId("pdf.mark.style.highlight") }
                ChoiceRow {
                    objectName: "HighlightSwatches"
                    VStyle.classes: ["swatches"]
                    Accessible.name: qsTrId("pdf.mark.style.highlight")
                    Repeater {
                        model: comment.markStyle ? comment.markStyle.highlightSwatches : []
                        delegate: SwatchItem {
                            band: true
                            highlighted: comment.markStyle ? comment.markStyle.highlightIndex === index : false
                            onClicked: comment.markStyle.highlightIndex = index
                        }
                    }
                }
                FlyoutCaption { text: qsTrId("pdf.mark.style.width") }
                ChoiceRow {
                    objectName: "WidthChoices"
                    VStyle.classes: ["widths"]
                    Accessible.name: qsTrId("pdf.mark.style.width")
                    // Fixed texts: the thicknesses in points.
                    Repeater {
                        model: ["1 pt", "2 pt", "4 pt", "8 pt"]
                        delegate: ItemDelegate {
                            required property string modelData
                            required property int index
                            objectName: "width" + index
                            highlighted: comment.markStyle ? comment.markStyle.widthIndex === index : false
                            Accessible.name: modelData
                            onClicked: comment.markStyle.widthIndex = index
                            contentItem: Item {
                                implicitWidth: 40
                                implicitHeight: 8
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 40
                                    height: 1 << index
                                    color: Theme.tokens["Vantle.TextPrimaryBrush"] ?? "black"
                                }
                            }
                        }
                    }
                }
                CheckBox {
                    objectName: "FillShapesBox"
                    text: qsTrId("pdf.mark.style.fill")
                    checked: comment.markStyle ? comment.markStyle.filled : false
                    onToggled: if (comment.markStyle) comment.markStyle.filled = checked
                }
                FlyoutCaption {
                    width: styleFlyout.columnWidth
                    text: qsTrId("pdf.mark.style.note")
                }
            }
        }
    }
    RibbonGroup {
        objectName: "ItemGroup"
        label: qsTrId("pdf.ribbon.group.item")
        enabled: comment.hasSelection
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.mark.edit")
                tip: qsTrId("pdf.mark.edit.tip")
                iconKey: "Icon.Edit"
                command: comment.vm ? comment.vm.editMarkCommand : null
            }
            RibbonButton {
                objectName: "DeleteMarkButton"
                text: qsTrId("pdf.mark.delete")
                tip: qsTrId("pdf.mark.delete.tip")
                iconKey: "Icon.Delete"
                command: comment.vm ? comment.vm.deleteMarkCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.org.undo")
                tip: qsTrId("pdf.reader.undo.tip")
                iconKey: "Icon.Undo"
                command: comment.vm ? comment.vm.undoEditCommand : null
            }
        }
    }
}
