// The Pages tab: Rotate, Pages, Insert, Arrange and the Selection summary. Each operation acts on the target
// pages (the thumbnails selected in the document, else the current page) and makes a new working copy. The
// interleave and split flyouts only show and write the reader's own settings, so they keep nothing themselves.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

RibbonBody {
    id: pages

    required property QtObject vm
    readonly property bool hasSelection: vm ? vm.hasSelection : false

    // A flyout of this tab: a wider column than the Comment tab's, spaced further apart.
    component PagesFlyout: RibbonFlyout {
        columnWidth: 300
        spacing: 10
    }
    // A flyout's confirming button, at its end edge, with its text only.
    component ConfirmButton: Button {
        property QtObject command: null
        VStyle.classes: ["accent"]
        anchors.right: parent ? parent.right : undefined
        anchors.rightMargin: parent ? parent.rightPadding : 0
        Accessible.name: text
        enabled: command ? command.enabled : false
        onClicked: if (command) command.execute(undefined)
    }
    component WrappingCaption: Label {
        VStyle.classes: ["caption"]
        wrapMode: Text.Wrap
    }

    RibbonGroup {
        objectName: "RotateGroup"
        label: qsTrId("pdf.ribbon.group.rotate")
        enabled: pages.hasSelection
        // The turn of a page reads the same in every language: these icons are never mirrored.
        RibbonButton {
            objectName: "RotatePagesLeftButton"
            large: true
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            text: qsTrId("pdf.pages.rotateLeft")
            tip: qsTrId("pdf.pages.rotate.tip")
            iconKey: "Icon.RotateLeft"
            command: pages.vm ? pages.vm.rotatePagesLeftCommand : null
        }
        RibbonButton {
            objectName: "RotatePagesRightButton"
            large: true
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            text: qsTrId("pdf.pages.rotateRight")
            tip: qsTrId("pdf.pages.rotate.tip")
            iconKey: "Icon.RotateRight"
            command: pages.vm ? pages.vm.rotatePagesRightCommand : null
        }
    }
    RibbonGroup {
        objectName: "PagesGroup"
        label: qsTrId("pdf.ribbon.group.pages")
        enabled: pages.hasSelection
        RibbonButton {
            large: true
            text: qsTrId("pdf.pages.delete")
            tip: qsTrId("pdf.pages.delete.tip")
            iconKey: "Icon.Delete"
            command: pages.vm ? pages.vm.deletePagesCommand : null
        }
        RibbonButton {
            large: true
            text: qsTrId("pdf.pages.extract")
            tip: qsTrId("pdf.pages.extract.tip")
            iconKey: "Icon.Download"
            command: pages.vm ? pages.vm.extractPagesCommand : null
        }
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.pages.duplicate")
                tip: qsTrId("pdf.pages.duplicate.tip")
                iconKey: "Icon.Copy"
                command: pages.vm ? pages.vm.duplicatePagesCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.pages.moveUp")
                tip: qsTrId("pdf.pages.move.tip")
                iconKey: "Icon.ArrowUp"
                command: pages.vm ? pages.vm.movePagesUpCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.pages.moveDown")
                tip: qsTrId("pdf.pages.move.tip")
                iconKey: "Icon.ArrowDown"
                command: pages.vm ? pages.vm.movePagesDownCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "InsertGroup"
        label: qsTrId("pdf.ribbon.group.insert")
        enabled: pages.hasSelection
        RibbonButton {
            large: true
            text: qsTrId("pdf.pages.blank")
            tip: qsTrId("pdf.pages.blank.tip")
            iconKey: "Icon.FilePlus"
            command: pages.vm ? pages.vm.insertBlankPageCommand : null
        }
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.pages.insertFile")
                tip: qsTrId("pdf.pages.insertFile.tip")
                iconKey: "Icon.Import"
                command: pages.vm ? pages.vm.insertFromFileCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.pages.insertImage")
                tip: qsTrId("pdf.pages.insertImage.tip")
                iconKey: "Icon.Image"
                command: pages.vm ? pages.vm.insertImagesCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.pages.combine")
                tip: qsTrId("pdf.pages.combine.tip")
                iconKey: "Icon.Plus"
                command: pages.vm ? pages.vm.combineFilesCommand : null
            }
        }
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.pages.replace")
                tip: qsTrId("pdf.pages.replace.tip")
                iconKey: "Icon.Replace"
                command: pages.vm ? pages.vm.replacePagesCommand : null
            }
            RibbonDropDown {
                objectName: "InterleaveButton"
                text: qsTrId("pdf.org.interleave")
                tip: qsTrId("pdf.org.interleave.tip")
                iconKey: "Icon.Swap"
                flyout: PagesFlyout {
                    objectName: "InterleaveFlyout"
                    WrappingCaption {
                        width: parent.width - parent.leftPadding - parent.rightPadding
                        text: qsTrId("pdf.org.interleave.note")
                    }
                    CheckBox {
                        id: reverseBox
                        objectName: "InterleaveReverseBox"
                        width: parent.width - parent.leftPadding - parent.rightPadding
                        // The long label wraps within the flyout.
                        Binding {
                            target: reverseBox.contentItem
                            property: "wrapMode"
                            value: Text.Wrap
                        }
                        text: qsTrId("pdf.org.interleave.reverse")
                        checked: pages.vm ? pages.vm.interleaveReverse : false
                        onToggled: if (pages.vm) pages.vm.interleaveReverse = checked
                    }
                    ConfirmButton {
                        objectName: "InterleaveChooseButton"
                        text: qsTrId("pdf.org.interleave.choose")
                        command: pages.vm ? pages.vm.interleaveCommand : null
                    }
                }
            }
        }
    }
    RibbonGroup {
        objectName: "ArrangeGroup"
        label: qsTrId("pdf.ribbon.group.arrange")
        enabled: pages.hasSelection
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.pages.reverse")
                tip: qsTrId("pdf.pages.reverse.tip")
                iconKey: "Icon.Sort"
                command: pages.vm ? pages.vm.reversePagesCommand : null
            }
            RibbonDropDown {
                objectName: "SplitButton"
                text: qsTrId("pdf.org.split")
                tip: qsTrId("pdf.org.split.tip")
                iconKey: "Icon.Cut"
                flyout: PagesFlyout {
                    objectName: "SplitFlyout"
                    ButtonGroup { id: splitGroup }
                    Label {
                        text: qsTrId("pdf.org.split")
                        font.weight: Font.DemiBold
                    }
                    // The radio buttons show the reader's split mode; checking one sets it.
                    RadioButton {
                        id: everyN
                        objectName: "SplitEveryNRadio"
                        ButtonGroup.group: splitGroup
                        checked: pages.vm ? pages.vm.splitEveryN : false
                        onClicked: if (pages.vm && checked) pages.vm.splitEveryN = true
                        Accessible.name: qsTrId("pdf.org.split.every")
                        contentItem: Row {
                            leftPadding: everyN.indicator.width + everyN.spacing
                            spacing: 8
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTrId("pdf.org.split.every")
                            }
                            // The size may be empty: the box then holds no value, and the split asks for one.
                            NumberBox {
                                objectName: "SplitSizeBox"
                                width: 124
                                from: 1
                                to: 10000
                                stepSize: 1
                                decimals: 0
                                groupsDigits: false
                                allowsEmpty: true
                                value: pages.vm ? pages.vm.splitSize : undefined
                                Accessible.name: qsTrId("pdf.org.split.every")
                                onValueModified: if (pages.vm) pages.vm.splitSize = value
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTrId("pdf.org.split.pages")
                            }
                        }
                    }
                    RadioButton {
                        objectName: "SplitEachPageRadio"
                        ButtonGroup.group: splitGroup
                        text: qsTrId("pdf.org.split.each")
                        checked: pages.vm ? pages.vm.splitEachPage : false
                        onClicked: if (pages.vm && checked) pages.vm.splitEachPage = true
                    }
                    RadioButton {
                        objectName: "SplitBeforeSelectedRadio"
                        ButtonGroup.group: splitGroup
                        text: qsTrId("pdf.org.split.selected")
                        checked: pages.vm ? pages.vm.splitBeforeSelected : false
                        onClicked: if (pages.vm && checked) pages.vm.splitBeforeSelected = true
                    }
                    WrappingCaption {
                        width: parent.width - parent.leftPadding - parent.rightPadding
                        text: qsTrId("pdf.org.split.note")
                    }
                    ConfirmButton {
                        objectName: "SplitGoButton"
                        text: qsTrId("pdf.org.split.go")
                        command: pages.vm ? pages.vm.splitCommand : null
                    }
                }
            }
            RibbonButton {
                text: qsTrId("pdf.ribbon.organize")
                tip: qsTrId("pdf.cmd.organizeCurrent")
                iconKey: "Icon.Apps"
                command: pages.vm ? pages.vm.organizeCurrentCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "SelectionGroup"
        label: qsTrId("pdf.ribbon.group.selection")
        enabled: pages.hasSelection
        // As tall as a large button, the summary and the hint centred in it.
        Item {
            implicitWidth: summary.width
            implicitHeight: 66
            Column {
                id: summary
                anchors.verticalCenter: parent.verticalCenter
                width: 190 + leftPadding + rightPadding
                leftPadding: 6
                rightPadding: 6
                spacing: 4
                Label {
                    objectName: "TargetText"
                    width: 190
                    text: pages.vm ? pages.vm.targetText : ""
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Label {
                    width: 190
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.pages.selection.hint")
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
