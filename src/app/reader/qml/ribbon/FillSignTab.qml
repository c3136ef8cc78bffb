// The Fill & Sign tab: Sign, Form, Design form and Finish. Its mark-tool toggles (the text box and the field
// tools) are the page view's to check, like the Comment tab's; Show fields and Edit fields show and write the
// reader's switches, which the reader also changes itself (editing fields shows them).
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

RibbonBody {
    id: fill

    required property QtObject vm
    readonly property bool hasSelection: vm ? vm.hasSelection : false

    component MarkToolToggle: RibbonToggle {
        markTool: true
    }
    component FlyoutCaption: Label {
        VStyle.classes: ["caption"]
        wrapMode: Text.Wrap
    }

    RibbonGroup {
        objectName: "SignGroup"
        label: qsTrId("pdf.ribbon.group.sign")
        enabled: fill.hasSelection
        MarkToolToggle {
            objectName: "FillTextToggle"
            large: true
            tag: "Text"
            text: qsTrId("pdf.fill.textbox")
            tip: qsTrId("pdf.fill.textbox.tip")
            iconKey: "Icon.TextBox"
        }
        RibbonDropDown {
            objectName: "SignButton"
            large: true
            text: qsTrId("pdf.sign")
            tip: qsTrId("pdf.sign.tip")
            iconKey: "Icon.Signature"
            flyout: RibbonFlyout {
                id: signFlyout
                objectName: "SignFlyout"
                columnWidth: 300
                FlyoutCaption {
                    objectName: "SavedSignaturesCaption"
                    width: signFlyout.columnWidth
                    visible: fill.vm ? fill.vm.hasSavedSignatures : false
                    text: qsTrId("pdf.sign.saved")
                }
                // The saved signatures, newest first; the page view loads them when the drop-down first opens.
                Column {
                    objectName: "SavedSignatureList"
                    width: signFlyout.columnWidth
                    Accessible.role: Accessible.List
                    Repeater {
                        model: fill.vm ? fill.vm.savedSignatures : []
                        delegate: SavedSignatureItem {
                            width: signFlyout.columnWidth
                            reader: fill.vm
                        }
                    }
                }
                IconButton {
                    objectName: "CreateSignatureButton"
                    VStyle.classes: ["accent"]
                    width: signFlyout.columnWidth
                    iconKey: "Icon.Plus"
                    text: qsTrId("pdf.sign.create")
                    readonly property QtObject command: fill.vm ? fill.vm.createSignatureCommand : null
                    enabled: command ? command.enabled : false
                    onClicked: if (command) command.execute(undefined)
                }
                FlyoutCaption {
                    width: signFlyout.columnWidth
                    text: qsTrId("pdf.sign.private")
                }
            }
        }
        RibbonButton {
            large: true
            text: qsTrId("pdf.cert.button")
            tip: qsTrId("pdf.cert.tip")
            iconKey: "Icon.Certificate"
            command: fill.vm ? fill.vm.signWithCertificateCommand : null
        }
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.sigs.title")
                tip: qsTrId("pdf.sigs.tip")
                iconKey: "Icon.ShieldCheck"
                command: fill.vm ? fill.vm.showSignaturesCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "FormGroup"
        label: qsTrId("pdf.ribbon.group.form")
        enabled: fill.hasSelection
        RibbonToggle {
            objectName: "ShowFieldsToggle"
            large: true
            checkable: false
            checked: fill.vm ? fill.vm.highlightFields : false
            text: qsTrId("pdf.form.highlight")
            tip: qsTrId("pdf.form.highlight.tip")
            iconKey: "Icon.TextBox"
            onClicked: fill.vm.highlightFields = !fill.vm.highlightFields
        }
        RibbonColumn {
            RibbonButton {
                objectName: "ImportFormDataButton"
                text: qsTrId("pdf.form.import")
                tip: qsTrId("pdf.form.import.tip")
                iconKey: "Icon.Import"
                command: fill.vm ? fill.vm.importFormDataCommand : null
            }
            RibbonButton {
                objectName: "ExportFormDataButton"
                text: qsTrId("pdf.form.export")
                tip: qsTrId("pdf.form.export.tip")
                iconKey: "Icon.Download"
                command: fill.vm ? fill.vm.exportFormDataCommand : null
            }
            RibbonButton {
                objectName: "ClearFormButton"
                text: qsTrId("pdf.form.clear")
                tip: qsTrId("pdf.form.clear.tip")
                iconKey: "Icon.Refresh"
                command: fill.vm ? fill.vm.clearFormCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "DesignGroup"
        label: qsTrId("pdf.ribbon.group.design")
        enabled: fill.hasSelection
        RibbonToggle {
            objectName: "EditFieldsToggle"
            large: true
            checkable: false
            checked: fill.vm ? fill.vm.isEditingFields : false
            text: qsTrId("pdf.field.edit")
            tip: qsTrId("pdf.field.edit.tip")
            iconKey: "Icon.Edit"
            onClicked: fill.vm.isEditingFields = !fill.vm.isEditingFields
        }
        RibbonColumn {
            MarkToolToggle {
                tag: "FieldText"
                text: qsTrId("pdf.field.tool.text")
                tip: qsTrId("pdf.field.tool.text.tip")
                iconKey: "Icon.TextBox"
            }
            MarkToolToggle {
                tag: "FieldCheck"
                text: qsTrId("pdf.field.tool.check")
                tip: qsTrId("pdf.field.tool.check.tip")
                iconKey: "Icon.CheckCircle"
            }
            MarkToolToggle {
                tag: "FieldRadio"
                text: qsTrId("pdf.field.tool.radio")
                tip: qsTrId("pdf.field.tool.radio.tip")
                iconKey: "Icon.Circle"
            }
        }
        RibbonColumn {
            MarkToolToggle {
                tag: "FieldCombo"
                text: qsTrId("pdf.field.tool.combo")
                tip: qsTrId("pdf.field.tool.combo.tip")
                iconKey: "Icon.ChevronDown"
            }
            MarkToolToggle {
                tag: "FieldList"
                text: qsTrId("pdf.field.tool.list")
                tip: qsTrId("pdf.field.tool.list.tip")
                iconKey: "Icon.Sort"
            }
            MarkToolToggle {
                tag: "FieldSignature"
                text: qsTrId("pdf.field.tool.signature")
                tip: qsTrId("pdf.field.tool.signature.tip")
                iconKey: "Icon.Signature"
            }
        }
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.field.properties")
                tip: qsTrId("pdf.field.properties.tip")
                iconKey: "Icon.Settings"
                command: fill.vm ? fill.vm.fieldPropertiesCommand : null
            }
            RibbonButton {
                objectName: "DeleteFieldButton"
                text: qsTrId("pdf.field.delete")
                tip: qsTrId("pdf.field.delete.tip")
                iconKey: "Icon.Delete"
                command: fill.vm ? fill.vm.deleteMarkCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "FinishGroup"
        label: qsTrId("pdf.ribbon.group.finish")
        enabled: fill.hasSelection
        RibbonButton {
            large: true
            text: qsTrId("pdf.form.flatten")
            tip: qsTrId("pdf.form.flatten.tip")
            iconKey: "Icon.Stamp"
            command: fill.vm ? fill.vm.flattenCommand : null
        }
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.org.undo")
                tip: qsTrId("pdf.reader.undo.tip")
                iconKey: "Icon.Undo"
                command: fill.vm ? fill.vm.undoEditCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.reader.saveAs")
                tip: qsTrId("pdf.reader.saveAs.tip")
                iconKey: "Icon.Save"
                command: fill.vm ? fill.vm.saveAsCommand : null
            }
        }
    }
}
