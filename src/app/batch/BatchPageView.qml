import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// The batch page: the files on the left; on the right the action with its settings, the output, the
// workflow, the start buttons and the folder watch. Every value is the model's; every action is a command.
Item {
    id: view

    required property QtObject viewModel
    readonly property QtObject vm: viewModel

    // The row of an object in one of the model's lists; -1 when it is not there.
    function rowOf(list, item) {
        for (let i = 0; i < list.count; ++i)
            if (list.get(i) === item)
                return i
        return -1
    }
    // The names of the saved workflows, in list order; read again whenever the list changes, a saved
    // workflow replaced in place included (its row count stays the same).
    property int workflowsRevision: 0
    Connections {
        target: view.vm
        function onWorkflowsChanged() { ++view.workflowsRevision }
    }
    function workflowNames(revision) {
        const names = []
        for (let i = 0; i < view.vm.workflows.count; ++i)
            names.push(view.vm.workflows.get(i).toString())
        return names
    }

    component PasswordBox: HintedField {
        VStyle.classes: ["secret"]
        Layout.fillWidth: true
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    }
    // A choice list showing the model's index. A new list of texts (a language switch) makes the combo box
    // start over at its first row, so the model's index is bound again whenever the texts change.
    component Choice: ComboBox {
        id: choice
        property int chosen: -1
        currentIndex: chosen
        onModelChanged: currentIndex = Qt.binding(() => choice.chosen)
        Layout.fillWidth: true
    }
    // A button that shows only an icon, drawn at its own size whatever size the button takes; its tip names it.
    component GlyphButton: Button {
        id: glyphButton
        property string iconKey
        property real iconSize: 14
        property string tip
        VStyle.classes: ["icon"]
        ToolTip.text: tip
        ToolTip.visible: hovered
        ToolTip.delay: 600
        Accessible.name: tip
        Layout.alignment: Qt.AlignVCenter
        contentItem: Item {
            implicitWidth: glyphButton.iconSize
            implicitHeight: glyphButton.iconSize
            VIcon {
                icon: glyphButton.iconKey
                width: glyphButton.iconSize
                height: glyphButton.iconSize
                anchors.centerIn: parent
            }
        }
    }
    component Card: VBox {
        VStyle.classes: ["card"]
        padding: ({ left: 18, top: 16, right: 18, bottom: 16 })
        Layout.fillWidth: true
    }
    component Heading: Label {
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    component Caption: Label {
        VStyle.classes: ["caption"]
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    component Notice: VBox {
        property alias text: noticeText.text
        property string tone: "warning"
        VStyle.classes: ["callout", tone]
        padding: ({ left: 10, top: 8, right: 10, bottom: 8 })
        Layout.fillWidth: true
        Label {
            id: noticeText
            wrapMode: Text.Wrap
        }
    }

    GridLayout {
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.topMargin: 22
        anchors.rightMargin: 28
        anchors.bottomMargin: 18
        columns: 3
        rowSpacing: 16
        columnSpacing: 20

        ColumnLayout {
            Layout.columnSpan: 3
            Layout.fillWidth: true
            spacing: 4
            Label {
                VStyle.classes: ["display"]
                text: qsTrId("page.pdfBatch")
            }
            Label {
                VStyle.classes: ["secondary"]
                text: qsTrId("pdf.batch.intro")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        // ---- files ----
        VBox {
            objectName: "filesCard"
            VStyle.classes: ["card"]
            padding: ({ left: 0, top: 0, right: 0, bottom: 0 })
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.columnSpan: 2

            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 6
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            text: qsTrId("pdf.batch.files")
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "summary"
                            VStyle.classes: ["caption"]
                            text: view.vm.summary
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    IconButton {
                        objectName: "addFilesButton"
                        VStyle.classes: ["secondary"]
                        iconKey: "Icon.Plus"
                        text: qsTrId("pdf.batch.add")
                        enabled: view.vm.addFilesFromDialogCommand.enabled
                        onClicked: view.vm.addFilesFromDialogCommand.execute()
                    }
                    IconButton {
                        objectName: "addFolderButton"
                        VStyle.classes: ["secondary"]
                        iconKey: "Icon.FolderOpen"
                        text: qsTrId("pdf.batch.addFolder")
                        enabled: view.vm.addFolderCommand.enabled
                        onClicked: view.vm.addFolderCommand.execute()
                    }
                    GlyphButton {
                        objectName: "removeButton"
                        iconKey: "Icon.Delete"
                        iconSize: 14
                        tip: qsTrId("pdf.batch.remove")
                        enabled: view.vm.removeCommand.enabled
                        onClicked: view.vm.removeCommand.execute()
                    }
                    GlyphButton {
                        objectName: "clearButton"
                        iconKey: "Icon.Close"
                        iconSize: 14
                        tip: qsTrId("pdf.batch.clear")
                        enabled: view.vm.clearCommand.enabled
                        onClicked: view.vm.clearCommand.execute()
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.tokens["Vantle.BorderBrush"] ?? "#d0d0d0"
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ColumnLayout {
                        objectName: "emptyState"
                        visible: view.vm.hasNoFiles
                        anchors.centerIn: parent
                        width: Math.min(360, parent.width - 48)
                        spacing: 10
                        VIcon {
                            icon: "Icon.Import"
                            Layout.preferredWidth: 40
                            Layout.preferredHeight: 40
                            Layout.alignment: Qt.AlignHCenter
                        }
                        Label {
                            text: qsTrId("pdf.batch.empty")
                            font.weight: Font.DemiBold
                            Layout.alignment: Qt.AlignHCenter
                        }
                        Label {
                            VStyle.classes: ["secondary"]
                            text: qsTrId("pdf.batch.empty.note")
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            Layout.fillWidth: true
                        }
                    }
                    ListView {
                        id: fileList
                        objectName: "fileList"
                        visible: view.vm.hasFiles
                        anchors.fill: parent
                        anchors.margins: 6
                        clip: true
                        ScrollBar.vertical: ScrollBar {}
                        model: view.vm.files
                        currentIndex: view.vm.selectedFile ? view.rowOf(view.vm.files, view.vm.selectedFile) : -1
                        Accessible.name: qsTrId("pdf.batch.files")
                        delegate: ItemDelegate {
                            id: row
                            required property QtObject item
                            required property int index
                            width: ListView.view.width
                            highlighted: ListView.isCurrentItem
                            onClicked: view.vm.selectedFile = row.item
                            contentItem: RowLayout {
                                spacing: 10
                                VIcon {
                                    icon: "Icon.FileDocument"
                                    implicitWidth: 16
                                    implicitHeight: 16
                                }
                                ColumnLayout {
                                    spacing: 0
                                    Layout.fillWidth: true
                                    Label { text: row.item.name; elide: Text.ElideRight; Layout.fillWidth: true }
                                    Label {
                                        VStyle.classes: ["caption"]
                                        text: row.item.folder
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                    }
                                }
                                Label {
                                    VStyle.classes: ["caption"]
                                    text: row.item.size
                                    Layout.rightMargin: 4
                                }
                            }
                        }
                    }
                }
            }
        }

        // ---- settings column ----
        ScrollView {
            objectName: "settingsColumn"
            Layout.preferredWidth: 434
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                // Room on the right for the scroll bar, which would otherwise cover the cards' edge.
                width: parent.width - 14
                spacing: 16

                Card {
                    objectName: "actionCard"
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        Heading { text: qsTrId("pdf.batch.action") }
                        Choice {
                            objectName: "actionBox"
                            model: [qsTrId("pdf.batch.action.0"), qsTrId("pdf.batch.action.1"), qsTrId("pdf.batch.action.2"),
                                    qsTrId("pdf.batch.action.3"), qsTrId("pdf.batch.action.4"), qsTrId("pdf.batch.action.5"),
                                    qsTrId("pdf.batch.action.6"), qsTrId("pdf.batch.action.7"), qsTrId("pdf.batch.action.8"),
                                    qsTrId("pdf.batch.action.9")]
                            chosen: view.vm.actionIndex
                            Accessible.name: qsTrId("pdf.batch.action")
                            onActivated: (index) => view.vm.actionIndex = index
                        }
                        Caption { text: view.vm.actionNote }

                        ColumnLayout {
                            objectName: "compressPanel"
                            visible: view.vm.isCompress
                            spacing: 8
                            Layout.fillWidth: true
                            Choice {
                                objectName: "levelBox"
                                model: [qsTrId("pdf.compress.level.0"), qsTrId("pdf.compress.level.1"),
                                        qsTrId("pdf.compress.level.2"), qsTrId("pdf.compress.level.3")]
                                chosen: view.vm.level
                                Accessible.name: qsTrId("pdf.compress.title")
                                onActivated: (index) => view.vm.level = index
                            }
                            CheckBox {
                                text: qsTrId("pdf.compress.metadata")
                                checked: view.vm.removeMetadata
                                onToggled: view.vm.removeMetadata = checked
                            }
                        }
                        ColumnLayout {
                            objectName: "protectPanel"
                            visible: view.vm.isProtect
                            spacing: 8
                            Layout.fillWidth: true
                            PasswordBox {
                                objectName: "openPasswordBox"
                                placeholderText: qsTrId("pdf.protect.open")
                                Accessible.name: qsTrId("pdf.protect.open")
                                text: view.vm.openPassword
                                onTextEdited: view.vm.openPassword = text
                            }
                            PasswordBox {
                                objectName: "permissionsPasswordBox"
                                placeholderText: qsTrId("pdf.protect.owner")
                                Accessible.name: qsTrId("pdf.protect.owner")
                                text: view.vm.permissionsPassword
                                onTextEdited: view.vm.permissionsPassword = text
                            }
                            Caption { text: qsTrId("pdf.protect.print") }
                            Choice {
                                objectName: "printBox"
                                model: [qsTrId("pdf.protect.print.full"), qsTrId("pdf.protect.print.low"),
                                        qsTrId("pdf.protect.print.none")]
                                chosen: view.vm.printIndex
                                Accessible.name: qsTrId("pdf.protect.print")
                                onActivated: (index) => view.vm.printIndex = index
                            }
                            CheckBox {
                                text: qsTrId("pdf.protect.allow.copy")
                                checked: view.vm.allowCopy
                                onToggled: view.vm.allowCopy = checked
                            }
                            CheckBox {
                                text: qsTrId("pdf.protect.allow.edit")
                                checked: view.vm.allowEdit
                                onToggled: view.vm.allowEdit = checked
                            }
                        }
                        PasswordBox {
                            objectName: "removePasswordBox"
                            visible: view.vm.isRemovePassword
                            placeholderText: qsTrId("pdf.protect.owner")
                            Accessible.name: qsTrId("pdf.protect.owner")
                            text: view.vm.permissionsPassword
                            onTextEdited: view.vm.permissionsPassword = text
                        }
                        ColumnLayout {
                            objectName: "imagesPanel"
                            visible: view.vm.isImages
                            spacing: 8
                            Layout.fillWidth: true
                            Choice {
                                objectName: "formatBox"
                                model: [qsTrId("pdf.images.format.png"), qsTrId("pdf.images.format.jpeg"),
                                        qsTrId("pdf.images.format.webp"), qsTrId("pdf.images.format.tiff")]
                                chosen: view.vm.imageFormat
                                Accessible.name: qsTrId("pdf.images.format")
                                onActivated: (index) => view.vm.imageFormat = index
                            }
                            Choice {
                                objectName: "resolutionBox"
                                model: [qsTrId("pdf.images.dpi.72"), qsTrId("pdf.images.dpi.150"),
                                        qsTrId("pdf.images.dpi.300"), qsTrId("pdf.images.dpi.600")]
                                chosen: view.vm.resolutionIndex
                                Accessible.name: qsTrId("pdf.images.resolution")
                                onActivated: (index) => view.vm.resolutionIndex = index
                            }
                        }
                        ColumnLayout {
                            objectName: "stampPanel"
                            visible: view.vm.isStamp
                            spacing: 8
                            Layout.fillWidth: true
                            HintedField {
                                objectName: "stampTextBox"
                                Layout.fillWidth: true
                                Accessible.name: qsTrId("pdf.batch.text")
                                text: view.vm.stampText
                                onTextEdited: view.vm.stampText = text
                            }
                            Caption { text: qsTrId("pdf.batch.text.tokens"); textFormat: Text.PlainText }
                            RowLayout {
                                spacing: 10
                                Choice {
                                    objectName: "positionBox"
                                    Layout.fillWidth: false
                                    Layout.preferredWidth: 200
                                    model: [qsTrId("pdf.edit.pos.topLeft"), qsTrId("pdf.edit.pos.topCenter"),
                                            qsTrId("pdf.edit.pos.topRight"), qsTrId("pdf.edit.pos.center"),
                                            qsTrId("pdf.edit.pos.bottomLeft"), qsTrId("pdf.edit.pos.bottomCenter"),
                                            qsTrId("pdf.edit.pos.bottomRight")]
                                    chosen: view.vm.positionIndex
                                    Accessible.name: qsTrId("pdf.batch.position")
                                    onActivated: (index) => view.vm.positionIndex = index
                                }
                                NumberBox {
                                    objectName: "fontSizeBox"
                                    Layout.preferredWidth: 120
                                    from: 4
                                    to: 200
                                    stepSize: 1
                                    decimals: 0
                                    // An emptied box is a size the start takes as 10.
                                    allowsEmpty: true
                                    value: view.vm.fontSize ?? undefined
                                    Accessible.name: qsTrId("pdf.text.size")
                                    onValueModified: view.vm.fontSize = value
                                }
                            }
                        }
                        ColumnLayout {
                            objectName: "ocrPanel"
                            visible: view.vm.isOcr
                            spacing: 8
                            Layout.fillWidth: true
                            VBox {
                                objectName: "ocrMissingNotice"
                                visible: view.vm.ocrMissing
                                VStyle.classes: ["callout", "warning"]
                                Layout.fillWidth: true
                                ColumnLayout {
                                    width: parent.width
                                    spacing: 8
                                    Heading { text: qsTrId("pdf.ocr.missing.title") }
                                    Label { text: qsTrId("pdf.ocr.missing"); wrapMode: Text.Wrap; Layout.fillWidth: true }
                                    IconButton {
                                        VStyle.classes: ["secondary"]
                                        iconKey: "Icon.FolderOpen"
                                        text: qsTrId("pdf.ocr.chooseFolder")
                                        onClicked: view.vm.chooseTesseractCommand.execute()
                                    }
                                }
                            }
                            Caption { text: qsTrId("pdf.ocr.languages") }
                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: Math.min(150, languageFlow.implicitHeight + 8)
                                color: "transparent"
                                radius: 6
                                border.width: 1
                                border.color: Theme.tokens["Vantle.BorderBrush"] ?? "#d0d0d0"
                                Flickable {
                                    anchors.fill: parent
                                    anchors.leftMargin: 8
                                    anchors.rightMargin: 8
                                    anchors.topMargin: 4
                                    anchors.bottomMargin: 4
                                    clip: true
                                    contentWidth: width
                                    contentHeight: languageFlow.implicitHeight
                                    flickableDirection: Flickable.VerticalFlick
                                    ScrollBar.vertical: ScrollBar {}
                                    Flow {
                                        id: languageFlow
                                        width: parent.width
                                        Repeater {
                                            model: view.vm.ocrLanguages
                                            delegate: CheckBox {
                                                required property QtObject item
                                                width: Math.max(130, implicitWidth) + 8
                                                text: item.name
                                                ToolTip.text: item.code
                                                ToolTip.visible: hovered
                                                checked: item.isSelected
                                                onToggled: item.isSelected = checked
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        PasswordBox {
                            objectName: "inputPasswordBox"
                            placeholderText: qsTrId("pdf.batch.inputPassword")
                            Accessible.name: qsTrId("pdf.batch.inputPassword")
                            text: view.vm.inputPassword
                            onTextEdited: view.vm.inputPassword = text
                        }
                    }
                }

                Card {
                    objectName: "outputCard"
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        Heading { text: qsTrId("pdf.batch.output") }
                        RowLayout {
                            spacing: 8
                            HintedField {
                                objectName: "outputFolderBox"
                                Layout.fillWidth: true
                                Accessible.name: qsTrId("pdf.batch.output")
                                text: view.vm.outputFolder
                                onTextEdited: view.vm.outputFolder = text
                            }
                            Button {
                                VStyle.classes: ["secondary"]
                                text: qsTrId("pdf.batch.choose")
                                onClicked: view.vm.chooseFolderCommand.execute()
                            }
                        }
                        RowLayout {
                            spacing: 10
                            Label { text: qsTrId("pdf.batch.suffix") }
                            HintedField {
                                objectName: "suffixBox"
                                Layout.preferredWidth: 180
                                Accessible.name: qsTrId("pdf.batch.suffix")
                                text: view.vm.suffix
                                onTextEdited: view.vm.suffix = text
                            }
                        }
                        Choice {
                            objectName: "existingBox"
                            model: [qsTrId("pdf.batch.existing.skip"), qsTrId("pdf.batch.existing.rename"),
                                    qsTrId("pdf.batch.existing.replace")]
                            chosen: view.vm.existingIndex
                            Accessible.name: qsTrId("pdf.batch.existing")
                            onActivated: (index) => view.vm.existingIndex = index
                        }
                    }
                }

                Card {
                    objectName: "workflowCard"
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        RowLayout {
                            Layout.fillWidth: true
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Heading { text: qsTrId("pdf.workflow.title") }
                                Caption { text: qsTrId("pdf.workflow.note") }
                            }
                            IconButton {
                                objectName: "addStepButton"
                                VStyle.classes: ["secondary"]
                                iconKey: "Icon.Plus"
                                iconSize: 12
                                text: qsTrId("pdf.workflow.add")
                                ToolTip.text: qsTrId("pdf.workflow.add.tip")
                                ToolTip.visible: hovered
                                enabled: view.vm.addStepCommand.enabled
                                onClicked: view.vm.addStepCommand.execute()
                            }
                        }
                        ColumnLayout {
                            objectName: "stepList"
                            visible: view.vm.hasSteps
                            spacing: 6
                            Layout.fillWidth: true
                            Repeater {
                                model: view.vm.steps
                                delegate: VBox {
                                    id: stepRow
                                    required property QtObject item
                                    VStyle.classes: ["card"]
                                    padding: ({ left: 10, top: 6, right: 10, bottom: 6 })
                                    Layout.fillWidth: true
                                    RowLayout {
                                        width: parent.width
                                        ColumnLayout {
                                            spacing: 0
                                            Layout.fillWidth: true
                                            Label {
                                                text: stepRow.item.title
                                                font.weight: Font.DemiBold
                                                elide: Text.ElideRight
                                                Layout.fillWidth: true
                                            }
                                            Label {
                                                VStyle.classes: ["caption"]
                                                visible: stepRow.item.hasDetail
                                                text: stepRow.item.detail
                                                elide: Text.ElideRight
                                                Layout.fillWidth: true
                                            }
                                        }
                                        GlyphButton {
                                            objectName: "stepUpButton"
                                            iconKey: "Icon.ArrowUp"
                                            iconSize: 12
                                            tip: qsTrId("pdf.workflow.up")
                                            onClicked: view.vm.moveStepUpCommand.execute(stepRow.item)
                                        }
                                        GlyphButton {
                                            objectName: "removeStepButton"
                                            iconKey: "Icon.Close"
                                            iconSize: 11
                                            tip: qsTrId("pdf.workflow.remove")
                                            onClicked: view.vm.removeStepCommand.execute(stepRow.item)
                                        }
                                    }
                                }
                            }
                        }
                        Caption {
                            objectName: "noStepsNote"
                            visible: view.vm.hasNoSteps
                            text: qsTrId("pdf.workflow.empty")
                        }
                        RowLayout {
                            objectName: "savedRow"
                            visible: view.vm.hasWorkflows
                            spacing: 6
                            Label { text: qsTrId("pdf.workflow.saved"); Layout.rightMargin: 4 }
                            Choice {
                                objectName: "savedBox"
                                model: view.workflowNames(view.workflowsRevision)
                                chosen: view.vm.selectedWorkflow ? view.rowOf(view.vm.workflows, view.vm.selectedWorkflow) : -1
                                displayText: currentIndex < 0 ? qsTrId("pdf.workflow.pick") : currentText
                                Accessible.name: qsTrId("pdf.workflow.saved")
                                onActivated: (index) => view.vm.selectedWorkflow = view.vm.workflows.get(index)
                            }
                            GlyphButton {
                                objectName: "deleteWorkflowButton"
                                iconKey: "Icon.Delete"
                                iconSize: 13
                                tip: qsTrId("pdf.workflow.delete")
                                onClicked: view.vm.deleteWorkflowCommand.execute()
                            }
                        }
                        RowLayout {
                            visible: view.vm.hasSteps
                            spacing: 8
                            Layout.alignment: Qt.AlignRight
                            Button {
                                VStyle.classes: ["secondary"]
                                text: qsTrId("pdf.workflow.clear")
                                onClicked: view.vm.clearStepsCommand.execute()
                            }
                            IconButton {
                                objectName: "saveWorkflowButton"
                                VStyle.classes: ["secondary"]
                                iconKey: "Icon.Save"
                                iconSize: 12
                                text: qsTrId("pdf.workflow.save")
                                enabled: view.vm.saveWorkflowCommand.enabled
                                onClicked: view.vm.saveWorkflowCommand.execute()
                            }
                        }
                    }
                }

                Notice {
                    objectName: "problemLine"
                    visible: view.vm.hasProblem
                    text: view.vm.problem
                }

                RowLayout {
                    spacing: 8
                    Layout.alignment: Qt.AlignRight
                    Button {
                        VStyle.classes: ["secondary"]
                        text: qsTrId("pdf.batch.openOutput")
                        onClicked: view.vm.openOutputCommand.execute()
                    }
                    IconButton {
                        objectName: "startButton"
                        VStyle.classes: ["accent"]
                        iconKey: "Icon.Jobs"
                        text: qsTrId("pdf.batch.start")
                        Layout.minimumWidth: 140
                        enabled: view.vm.startCommand.enabled
                        onClicked: view.vm.startCommand.execute()
                    }
                }

                Caption { text: qsTrId("pdf.batch.footer") }

                Card {
                    objectName: "watchCard"
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        Heading { text: qsTrId("pdf.watch.title") }
                        Caption { text: qsTrId("pdf.watch.note") }
                        RowLayout {
                            spacing: 8
                            HintedField {
                                objectName: "watchFolderBox"
                                Layout.fillWidth: true
                                enabled: view.vm.isNotWatching
                                placeholderText: qsTrId("pdf.watch.folder")
                                Accessible.name: qsTrId("pdf.watch.folder")
                                text: view.vm.watchFolder
                                onTextEdited: view.vm.watchFolder = text
                            }
                            Button {
                                objectName: "chooseWatchFolderButton"
                                VStyle.classes: ["secondary"]
                                enabled: view.vm.isNotWatching
                                text: qsTrId("pdf.batch.choose")
                                onClicked: view.vm.chooseWatchFolderCommand.execute()
                            }
                        }
                        RowLayout {
                            spacing: 10
                            Label { text: qsTrId("pdf.watch.every") }
                            NumberBox {
                                objectName: "intervalBox"
                                Layout.preferredWidth: 120
                                from: 1
                                to: 1440
                                stepSize: 1
                                decimals: 0
                                enabled: view.vm.isNotWatching
                                value: view.vm.intervalMinutes
                                Accessible.name: qsTrId("pdf.watch.every")
                                onValueModified: view.vm.intervalMinutes = value
                            }
                            Label { text: qsTrId("pdf.watch.minutes") }
                        }
                        Notice {
                            objectName: "watchStatus"
                            visible: view.vm.isWatching
                            tone: "success"
                            text: view.vm.watchStatus
                        }
                        ColumnLayout {
                            objectName: "watchLog"
                            visible: view.vm.isWatching
                            spacing: 2
                            Repeater {
                                model: view.vm.watchLog
                                delegate: Label {
                                    required property string modelData
                                    VStyle.classes: ["caption"]
                                    text: modelData
                                }
                            }
                        }
                        RowLayout {
                            spacing: 8
                            Layout.alignment: Qt.AlignRight
                            Button {
                                objectName: "stopWatchingButton"
                                VStyle.classes: ["secondary"]
                                visible: view.vm.isWatching
                                text: qsTrId("pdf.watch.stop")
                                onClicked: view.vm.stopWatchingCommand.execute()
                            }
                            IconButton {
                                objectName: "startWatchingButton"
                                VStyle.classes: ["accent"]
                                visible: view.vm.isNotWatching
                                iconKey: "Icon.Eye"
                                text: qsTrId("pdf.watch.start")
                                enabled: view.vm.startWatchingCommand.enabled
                                onClicked: view.vm.startWatchingCommand.execute()
                            }
                        }
                    }
                }
            }
        }
    }
}
