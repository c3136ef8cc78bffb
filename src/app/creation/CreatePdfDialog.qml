// The create-PDF dialog around its model (CreatePdfViewModel): a navigation pane with the three kinds (blank
// pages, from pictures, from text), the chosen kind's section in a scrolling body with the notice box under
// it, and the footer with Cancel and Create. The window can be resized. Escape cancels; Enter does not create
// (the text kind's editor takes it as a line break).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

DialogFrame {
    id: dialog

    required property CreatePdfViewModel viewModel

    // A text that wraps across the column it is in.
    component Paragraph: Label {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.Wrap
    }
    // A form label, centred beside its control with 14 to spare.
    component FormLabel: Label {
        Layout.alignment: Qt.AlignVCenter
        Layout.rightMargin: 14
    }
    // A label of the text kind's option row, centred beside its control.
    component RowLabel: Label {
        anchors.verticalCenter: parent.verticalCenter
    }

    title: qsTrId("pdf.create.title")
    resizable: true
    width: 900
    height: 640
    minimumWidth: 760
    minimumHeight: 520
    cancelCommand: viewModel.cancelCommand

    Item {
        // 1. The navigation pane.
        VBox {
            id: pane
            objectName: "navigationPane"
            width: 220
            height: parent.height
            background: Theme.tokens["Vantle.SurfaceAltBrush"] ?? "transparent"
            borderThickness: [0, 0, 1, 0]
            borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
            padding: ({ left: 12, top: 18, right: 12, bottom: 18 })

            Column {
                Row {
                    spacing: 10
                    leftPadding: 6
                    bottomPadding: 16
                    VBox {
                        width: 34
                        height: 34
                        background: Theme.tokens["Vantle.AccentSubtleBrush"] ?? "transparent"
                        cornerRadius: 10
                        fillContent: false
                        VIcon {
                            icon: "Icon.FilePlus"
                            width: 17
                            height: 17
                            anchors.centerIn: parent
                            color: Theme.tokens["Vantle.AccentBrush"] ?? "blue"
                        }
                    }
                    Label {
                        VStyle.classes: ["subtitle"]
                        text: qsTrId("pdf.create.title")
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Control {
                    id: kinds
                    objectName: "kindList"
                    VStyle.kind: "list box"
                    VStyle.classes: ["nav"]
                    width: parent.width
                    Accessible.role: Accessible.List
                    Accessible.name: qsTrId("pdf.create.title")
                    contentItem: Column {
                        Repeater {
                            model: [{ icon: "Icon.File", key: "pdf.create.blank" },
                                { icon: "Icon.Import", key: "pdf.create.images" },
                                { icon: "Icon.TextBox", key: "pdf.create.text" }]
                            delegate: ItemDelegate {
                                id: kind
                                required property var modelData
                                required property int index
                                objectName: "kind" + index
                                width: kinds.width
                                highlighted: dialog.viewModel.kindIndex === index
                                Accessible.name: qsTrId(modelData.key)
                                onClicked: dialog.viewModel.kindIndex = index
                                contentItem: Row {
                                    spacing: 10
                                    VIcon {
                                        icon: kind.modelData.icon
                                        width: 15
                                        height: 15
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Label {
                                        text: qsTrId(kind.modelData.key)
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // 2. The body of the chosen kind.
        ScrollView {
            id: scroller
            objectName: "scroller"
            anchors.left: pane.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: footer.top
            contentWidth: availableWidth
            contentHeight: body.implicitHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            clip: true

            Column {
                id: body
                objectName: "body"
                width: scroller.availableWidth
                leftPadding: 26
                topPadding: 22
                rightPadding: 26
                bottomPadding: 8
                spacing: 12
                readonly property real innerWidth: width - leftPadding - rightPadding

                Label {
                    objectName: "kindTitle"
                    VStyle.classes: ["title"]
                    text: dialog.viewModel.kindTitle
                }

                // 2.2 Blank pages.
                Column {
                    objectName: "blankSection"
                    width: body.innerWidth
                    spacing: 12
                    visible: dialog.viewModel.isBlank
                    Paragraph {
                        VStyle.classes: ["secondary"]
                        text: qsTrId("pdf.create.blank.note")
                    }
                    GridLayout {
                        width: Math.min(420, parent.width)
                        columns: 2
                        columnSpacing: 0
                        rowSpacing: 10
                        FormLabel {
                            text: qsTrId("pdf.edit.resize.paper")
                        }
                        ComboBox {
                            objectName: "paperBox"
                            Layout.preferredWidth: 200
                            model: dialog.viewModel.paperNames
                            currentIndex: dialog.viewModel.paperIndex
                            Accessible.name: qsTrId("pdf.edit.resize.paper")
                            onActivated: (index) => dialog.viewModel.paperIndex = index
                        }
                        FormLabel {
                            text: qsTrId("pdf.print.orientation")
                        }
                        Row {
                            spacing: 16
                            ButtonGroup {
                                id: orient
                            }
                            RadioButton {
                                objectName: "portraitButton"
                                ButtonGroup.group: orient
                                text: qsTrId("pdf.print.orientation.portrait")
                                checked: !dialog.viewModel.landscape
                                onToggled: if (checked) dialog.viewModel.landscape = false
                            }
                            RadioButton {
                                objectName: "landscapeButton"
                                ButtonGroup.group: orient
                                text: qsTrId("pdf.print.orientation.landscape")
                                checked: dialog.viewModel.landscape
                                onToggled: if (checked) dialog.viewModel.landscape = true
                            }
                        }
                        FormLabel {
                            text: qsTrId("pdf.create.blank.pages")
                        }
                        NumberBox {
                            objectName: "pageCountBox"
                            Layout.preferredWidth: 124
                            Layout.alignment: Qt.AlignLeft
                            from: 1
                            to: 10000
                            stepSize: 1
                            decimals: 0
                            allowsEmpty: true
                            allowsFractions: true
                            value: dialog.viewModel.pageCount
                            Accessible.name: qsTrId("pdf.create.blank.pages")
                            onValueModified: dialog.viewModel.pageCount = value
                        }
                    }
                }

                // 2.3 Pictures.
                Column {
                    objectName: "imagesSection"
                    width: body.innerWidth
                    spacing: 12
                    visible: dialog.viewModel.isImages
                    Paragraph {
                        VStyle.classes: ["secondary"]
                        text: qsTrId("pdf.create.images.note")
                    }
                    RowLayout {
                        width: parent.width
                        spacing: 12
                        VBox {
                            objectName: "imageCard"
                            VStyle.classes: ["card"]
                            Layout.fillWidth: true
                            Layout.preferredHeight: 230
                            padding: 4
                            fillContent: true
                            Item {
                                Label {
                                    objectName: "emptyText"
                                    VStyle.classes: ["caption"]
                                    anchors.fill: parent
                                    anchors.margins: 20
                                    text: qsTrId("pdf.create.images.empty")
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    wrapMode: Text.Wrap
                                    visible: !dialog.viewModel.hasImages
                                }
                                Control {
                                    id: pictures
                                    VStyle.kind: "list box"
                                    VStyle.classes: ["plain"]
                                    anchors.fill: parent
                                    Accessible.role: Accessible.List
                                    Accessible.name: qsTrId("pdf.create.images")
                                    contentItem: ListView {
                                        id: imageList
                                        objectName: "imageList"
                                        clip: true
                                        boundsBehavior: Flickable.StopAtBounds
                                        model: dialog.viewModel.images
                                        delegate: ItemDelegate {
                                            id: row
                                            required property QtObject item
                                            objectName: "imageRow"
                                            width: imageList.width
                                            highlighted: dialog.viewModel.selectedImage === item
                                            Accessible.name: item.name
                                            onClicked: dialog.viewModel.selectedImage = item
                                            contentItem: Row {
                                                spacing: 10
                                                padding: 2
                                                VBox {
                                                    width: 48
                                                    height: 36
                                                    background: Theme.tokens["Vantle.CanvasBrush"] ?? "gray"
                                                    cornerRadius: 3
                                                    clip: true
                                                    PageBitmap {
                                                        objectName: "thumbnail"
                                                        anchors.fill: parent
                                                        image: row.item.thumbnail
                                                        fillMode: PageBitmap.PreserveAspectCrop
                                                    }
                                                }
                                                Label {
                                                    text: row.item.name
                                                    width: row.width - 48 - 10 - row.leftPadding - row.rightPadding - 4
                                                    elide: Text.ElideRight
                                                    anchors.verticalCenter: parent.verticalCenter
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        Column {
                            spacing: 6
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: implicitWidth
                            readonly property real buttonWidth: Math.max(addButton.implicitWidth, upButton.implicitWidth,
                                                                         downButton.implicitWidth, removeButton.implicitWidth)
                            IconButton {
                                id: addButton
                                objectName: "addImagesButton"
                                VStyle.classes: ["secondary"]
                                width: parent.buttonWidth
                                iconKey: "Icon.Plus"
                                text: qsTrId("pdf.create.images.add")
                                enabled: dialog.viewModel.addImagesCommand.enabled
                                onClicked: dialog.viewModel.addImagesCommand.execute()
                            }
                            IconButton {
                                id: upButton
                                objectName: "moveUpButton"
                                VStyle.classes: ["tool"]
                                width: parent.buttonWidth
                                iconKey: "Icon.ArrowUp"
                                text: qsTrId("pdf.pages.moveUp")
                                enabled: dialog.viewModel.moveImageUpCommand.enabled
                                onClicked: dialog.viewModel.moveImageUpCommand.execute()
                            }
                            IconButton {
                                id: downButton
                                objectName: "moveDownButton"
                                VStyle.classes: ["tool"]
                                width: parent.buttonWidth
                                iconKey: "Icon.ArrowDown"
                                text: qsTrId("pdf.pages.moveDown")
                                enabled: dialog.viewModel.moveImageDownCommand.enabled
                                onClicked: dialog.viewModel.moveImageDownCommand.execute()
                            }
                            IconButton {
                                id: removeButton
                                objectName: "removeButton"
                                VStyle.classes: ["tool"]
                                width: parent.buttonWidth
                                iconKey: "Icon.Delete"
                                text: qsTrId("pdf.create.images.remove")
                                enabled: dialog.viewModel.removeImageCommand.enabled
                                onClicked: dialog.viewModel.removeImageCommand.execute()
                            }
                        }
                    }
                    GridLayout {
                        width: Math.min(460, parent.width)
                        columns: 2
                        columnSpacing: 0
                        rowSpacing: 10
                        FormLabel {
                            text: qsTrId("pdf.create.images.page")
                        }
                        ComboBox {
                            objectName: "imagePageBox"
                            Layout.preferredWidth: 240
                            model: [qsTrId("pdf.create.images.own"), "A4", "Letter"]
                            currentIndex: dialog.viewModel.imagePageIndex
                            Accessible.name: qsTrId("pdf.create.images.page")
                            onActivated: (index) => dialog.viewModel.imagePageIndex = index
                        }
                        FormLabel {
                            text: qsTrId("pdf.edit.margin")
                            visible: dialog.viewModel.usesPaper
                        }
                        Row {
                            spacing: 6
                            visible: dialog.viewModel.usesPaper
                            NumberBox {
                                objectName: "imageMarginBox"
                                width: 124
                                from: 0
                                to: 60
                                stepSize: 1
                                decimals: 0
                                allowsEmpty: true
                                allowsFractions: true
                                value: dialog.viewModel.imageMargin
                                Accessible.name: qsTrId("pdf.edit.margin")
                                onValueModified: dialog.viewModel.imageMargin = value
                            }
                            Label {
                                VStyle.classes: ["secondary"]
                                text: qsTrId("pdf.edit.mm")
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }

                // 2.4 Text.
                Column {
                    objectName: "textSection"
                    width: body.innerWidth
                    spacing: 10
                    visible: dialog.viewModel.isText
                    Paragraph {
                        VStyle.classes: ["secondary"]
                        text: qsTrId("pdf.create.text.note")
                    }
                    RowLayout {
                        width: parent.width
                        spacing: 10
                        HintedField {
                            objectName: "titleBox"
                            Layout.fillWidth: true
                            text: dialog.viewModel.documentTitle
                            placeholderText: qsTrId("pdf.create.text.titlePlaceholder")
                            Accessible.name: qsTrId("pdf.prop.title")
                            onTextEdited: dialog.viewModel.documentTitle = text
                        }
                        IconButton {
                            objectName: "openTextButton"
                            VStyle.classes: ["secondary"]
                            iconKey: "Icon.FolderOpen"
                            text: qsTrId("pdf.create.text.open")
                            enabled: dialog.viewModel.openTextFileCommand.enabled
                            onClicked: dialog.viewModel.openTextFileCommand.execute()
                        }
                    }
                    ScrollView {
                        width: parent.width
                        height: 230
                        TextArea {
                            id: editor
                            objectName: "textEditor"
                            text: dialog.viewModel.text
                            wrapMode: TextEdit.Wrap
                            placeholderText: qsTrId("pdf.create.text.placeholder")
                            Accessible.name: qsTrId("pdf.create.text")
                            onTextChanged: if (text !== dialog.viewModel.text) dialog.viewModel.text = text
                            Label {
                                VStyle.classes: ["tertiary"]
                                x: editor.leftPadding
                                y: editor.topPadding
                                width: editor.width - editor.leftPadding - editor.rightPadding
                                text: editor.placeholderText
                                wrapMode: Text.Wrap
                                visible: editor.text === "" && editor.preeditText === ""
                            }
                        }
                    }
                    Flow {
                        width: parent.width
                        CheckBox {
                            objectName: "markdownBox"
                            text: qsTrId("pdf.create.text.markdown")
                            checked: dialog.viewModel.markdown
                            onToggled: dialog.viewModel.markdown = checked
                            rightPadding: 24
                            bottomPadding: 6
                        }
                        Row {
                            spacing: 8
                            rightPadding: 24
                            bottomPadding: 6
                            RowLabel {
                                text: qsTrId("pdf.edit.resize.paper")
                            }
                            ComboBox {
                                objectName: "textPaperBox"
                                width: 110
                                model: dialog.viewModel.paperNames
                                currentIndex: dialog.viewModel.textPaperIndex
                                Accessible.name: qsTrId("pdf.edit.resize.paper")
                                onActivated: (index) => dialog.viewModel.textPaperIndex = index
                            }
                        }
                        Row {
                            spacing: 8
                            rightPadding: 24
                            bottomPadding: 6
                            RowLabel {
                                text: qsTrId("pdf.text.size")
                            }
                            NumberBox {
                                objectName: "fontSizeBox"
                                width: 110
                                from: 6
                                to: 48
                                stepSize: 1
                                decimals: 0
                                allowsEmpty: true
                                allowsFractions: true
                                value: dialog.viewModel.fontSize
                                Accessible.name: qsTrId("pdf.text.size")
                                onValueModified: dialog.viewModel.fontSize = value
                            }
                        }
                        Row {
                            spacing: 8
                            bottomPadding: 6
                            RowLabel {
                                text: qsTrId("pdf.edit.margin")
                            }
                            NumberBox {
                                objectName: "textMarginBox"
                                width: 110
                                from: 0
                                to: 60
                                stepSize: 1
                                decimals: 0
                                allowsEmpty: true
                                allowsFractions: true
                                value: dialog.viewModel.textMargin
                                Accessible.name: qsTrId("pdf.edit.margin")
                                onValueModified: dialog.viewModel.textMargin = value
                            }
                            RowLabel {
                                VStyle.classes: ["secondary"]
                                text: qsTrId("pdf.edit.mm")
                            }
                        }
                    }
                }

                // 2.5 The notice.
                VBox {
                    objectName: "problemBox"
                    VStyle.classes: ["callout", "warning"]
                    width: body.innerWidth
                    padding: ({ left: 10, top: 8, right: 10, bottom: 8 })
                    fillContent: true
                    visible: dialog.viewModel.hasProblem
                    Label {
                        objectName: "problemText"
                        text: dialog.viewModel.problem
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        // 3. The footer.
        VBox {
            id: footer
            objectName: "footer"
            anchors.left: pane.right
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            borderThickness: [0, 1, 0, 0]
            borderBrush: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
            padding: ({ left: 26, top: 12, right: 26, bottom: 12 })
            fillContent: true

            RowLayout {
                spacing: 12
                Label {
                    VStyle.classes: ["caption"]
                    text: qsTrId("pdf.create.footer")
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 360
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                Item {
                    Layout.fillWidth: true
                }
                Row {
                    spacing: 8
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    Button {
                        objectName: "cancelButton"
                        VStyle.classes: ["secondary"]
                        width: Math.max(90, implicitWidth)
                        text: qsTrId("common.cancel")
                        onClicked: dialog.viewModel.cancelCommand.execute()
                    }
                    IconButton {
                        objectName: "createButton"
                        VStyle.classes: ["accent"]
                        width: Math.max(110, implicitWidth)
                        iconKey: "Icon.CheckCircle"
                        iconSize: 14
                        iconLeftToRight: true
                        text: qsTrId("pdf.create.go")
                        enabled: dialog.viewModel.createCommand.enabled
                        onClicked: dialog.viewModel.createCommand.execute()
                    }
                }
            }
        }
    }
}
