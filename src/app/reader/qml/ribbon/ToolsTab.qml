// The Tools tab: Protect, Redact, Optimize, Convert, Recognize and Inspect start the tools that work on the
// whole file. Recognize alone keeps its group enabled without a document: its one button follows its command,
// which needs a document tab all the same.
import QtQuick
import QtQuick.Controls

RibbonBody {
    id: tools

    required property QtObject vm
    readonly property bool hasSelection: vm ? vm.hasSelection : false

    RibbonGroup {
        objectName: "ProtectGroup"
        label: qsTrId("pdf.ribbon.group.protect")
        enabled: tools.hasSelection
        RibbonButton {
            large: true
            text: qsTrId("pdf.protect.button")
            tip: qsTrId("pdf.protect.button.tip")
            iconKey: "Icon.Lock"
            command: tools.vm ? tools.vm.protectDocumentCommand : null
        }
        RibbonButton {
            large: true
            text: qsTrId("pdf.unprotect.button")
            tip: qsTrId("pdf.unprotect.button.tip")
            iconKey: "Icon.LockReset"
            command: tools.vm ? tools.vm.removeProtectionCommand : null
        }
    }
    RibbonGroup {
        objectName: "RedactGroup"
        label: qsTrId("pdf.ribbon.group.redact")
        enabled: tools.hasSelection
        RibbonToggle {
            objectName: "RedactToggle"
            large: true
            markTool: true
            tag: "Redact"
            text: qsTrId("pdf.redact.mark")
            tip: qsTrId("pdf.redact.mark.tip")
            iconKey: "Icon.Redact"
        }
        RibbonColumn {
            RibbonButton {
                text: qsTrId("pdf.redact.text")
                tip: qsTrId("pdf.redact.text.tip")
                iconKey: "Icon.Search"
                command: tools.vm ? tools.vm.redactTextCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.redact.apply")
                tip: qsTrId("pdf.redact.apply.tip")
                iconKey: "Icon.CheckCircle"
                command: tools.vm ? tools.vm.applyRedactionsCommand : null
            }
            RibbonButton {
                text: qsTrId("pdf.redact.hidden")
                tip: qsTrId("pdf.redact.hidden.tip")
                iconKey: "Icon.EyeOff"
                command: tools.vm ? tools.vm.removeHiddenInfoCommand : null
            }
        }
    }
    RibbonGroup {
        objectName: "OptimizeGroup"
        label: qsTrId("pdf.ribbon.group.optimize")
        enabled: tools.hasSelection
        RibbonButton {
            large: true
            text: qsTrId("pdf.compress.button")
            tip: qsTrId("pdf.compress.button.tip")
            iconKey: "Icon.Minify"
            command: tools.vm ? tools.vm.compressCommand : null
        }
    }
    RibbonGroup {
        objectName: "ConvertGroup"
        label: qsTrId("pdf.ribbon.group.convert")
        enabled: tools.hasSelection
        // No parameter: the export dialog asks for the format.
        RibbonButton {
            large: true
            text: qsTrId("pdf.export.button")
            tip: qsTrId("pdf.export.button.tip")
            iconKey: "Icon.Download"
            command: tools.vm ? tools.vm.exportAsCommand : null
        }
        RibbonButton {
            large: true
            text: qsTrId("pdf.images.button")
            tip: qsTrId("pdf.images.button.tip")
            iconKey: "Icon.Image"
            command: tools.vm ? tools.vm.exportImagesCommand : null
        }
    }
    RibbonGroup {
        objectName: "RecognizeGroup"
        label: qsTrId("pdf.ribbon.group.recognize")
        RibbonButton {
            objectName: "RecognizeButton"
            large: true
            text: qsTrId("pdf.ocr.button")
            tip: qsTrId("pdf.ocr.button.tip")
            iconKey: "Icon.TextRecognition"
            command: tools.vm ? tools.vm.recognizeTextCommand : null
        }
    }
    RibbonGroup {
        objectName: "InspectGroup"
        label: qsTrId("pdf.ribbon.group.inspect")
        enabled: tools.hasSelection
        RibbonButton {
            large: true
            text: qsTrId("pdf.inspect.button")
            tip: qsTrId("pdf.inspect.button.tip")
            iconKey: "Icon.Chart"
            command: tools.vm ? tools.vm.inspectCommand : null
        }
    }
}
