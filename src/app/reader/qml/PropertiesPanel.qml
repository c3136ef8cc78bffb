// The document properties panel in the body grid's right column: the selected tab's file, pages, document
// information and security, each value under its caption. Without a selected tab every value is empty.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI
import Vantle.PdfVantle

Rectangle {
    id: panel

    // The selected tab, or null.
    property PdfTabViewModel doc: null
    readonly property var info: doc ? doc.info : ({})
    // The interface's reading direction, as the page's own mirroring follows it.
    readonly property bool mirrored: Qt.application.layoutDirection === Qt.RightToLeft

    color: Theme.tokens["Vantle.SurfaceBrush"] ?? "white"

    Rectangle {
        // The border on the left edge only (the leading edge stays where the grid puts it).
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.tokens["Vantle.BorderBrush"] ?? "gray"
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        anchors.leftMargin: 1
        contentWidth: availableWidth

        ColumnLayout {
            x: 18
            width: scroll.availableWidth - 36
            spacing: 0

            Item { implicitHeight: 14 }
            Label {
                Layout.bottomMargin: 6
                VStyle.classes: ["section"]
                text: qsTrId("pdf.cmd.properties")
            }

            Repeater {
                // A fixed list: the values are bound inside each row, so a new tab refreshes them in place.
                model: [
                    {key: "pdf.prop.file", field: "title", selectable: true},
                    {key: "pdf.prop.location", field: "path", selectable: true, path: true},
                    {key: "pdf.prop.size", field: "fileSizeText"},
                    {key: "pdf.prop.pages", field: "pageCount"},
                    {key: "pdf.prop.pageSize", field: "currentPageSizeText"},
                    {key: "pdf.prop.title", info: "title", selectable: true},
                    {key: "pdf.prop.author", info: "author", selectable: true},
                    {key: "pdf.prop.subject", info: "subject", selectable: true},
                    {key: "pdf.prop.keywords", info: "keywords", selectable: true},
                    {key: "pdf.prop.created", info: "creationDate"},
                    {key: "pdf.prop.modified", info: "modificationDate"},
                    {key: "pdf.prop.creator", info: "creator", selectable: true},
                    {key: "pdf.prop.producer", info: "producer", selectable: true},
                    {key: "pdf.prop.version", info: "version"},
                    {key: "pdf.prop.security", field: "securityText"}
                ]
                delegate: ColumnLayout {
                    id: pair
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        VStyle.classes: ["prop"]
                        text: qsTrId(pair.modelData.key)
                    }
                    TextEdit {
                        objectName: pair.modelData.key
                        Layout.fillWidth: true
                        // A left-to-right mark first: the path reads left to right in any interface language.
                        text: {
                            const row = pair.modelData;
                            const value = row.info !== undefined ? (panel.info[row.info] ?? "")
                                                                 : (panel.doc ? String(panel.doc[row.field] ?? "") : "");
                            return row.path === true && value !== "" ? "\u200E" + value : value;
                        }
                        readOnly: true
                        selectByMouse: pair.modelData.selectable === true
                        activeFocusOnPress: pair.modelData.selectable === true
                        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                        font: Theme.uiFont
                        color: Theme.tokens["Vantle.TextPrimaryBrush"] ?? "black"
                        selectionColor: Theme.tokens["Vantle.AccentBrush"] ?? "steelblue"
                        // A path also starts at the left edge whatever the interface's direction.
                        LayoutMirroring.enabled: pair.modelData.path !== true && panel.mirrored
                        horizontalAlignment: TextEdit.AlignLeft
                        textFormat: TextEdit.PlainText
                    }
                }
            }
            Item { implicitHeight: 14 }
        }
    }
}
