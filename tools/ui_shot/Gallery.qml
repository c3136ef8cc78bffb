// The style gallery: every style class of the window, text and surface styles, and every icon of the set.
// Later style work adds its controls here.
import QtQuick
import QtQuick.Controls
import Vantle.Theme

ApplicationWindow {
    id: window
    width: 1100
    height: 1000
    visible: true
    title: "Vantle style gallery"

    component Caption: Label {
        VStyle.classes: ["caption"]
    }

    Row {
        anchors.fill: parent

        // The sidebar with the app mark and a resizer beside it.
        VBox {
            width: 200
            height: parent.height
            VStyle.classes: ["sidebar"]
            fillContent: false
            Column {
                x: 16; y: 16
                spacing: 12
                Row {
                    spacing: 10
                    VBox {
                        VStyle.classes: ["appmark"]
                        VIcon { icon: "Icon.FileDocument" }
                    }
                    Label { text: "Folvary"; VStyle.classes: ["subtitle"]; anchors.verticalCenter: parent.verticalCenter }
                }
                Label { text: "SECTION"; VStyle.classes: ["section"] }
                Repeater {
                    model: ["Icon.Home", "Icon.Batch", "Icon.Compare", "Icon.Settings"]
                    Row {
                        spacing: 8
                        VIcon { icon: modelData; width: 18; height: 18 }
                        Label { text: modelData.slice(5) }
                    }
                }
            }
        }
        VBox { width: 4; height: parent.height; VStyle.classes: ["resizer"] }
        VBox { width: 4; height: parent.height; VStyle.classes: ["resizer", "dragging"] }

        Column {
            width: parent.width - 208
            height: parent.height

            VBox {
                width: parent.width
                height: 44
                VStyle.classes: ["chrome"]
                fillContent: false
                Label { x: 12; anchors.verticalCenter: parent.verticalCenter; text: "chrome" }
            }
            VBox {
                width: parent.width
                VStyle.classes: ["toolbar"]
                Row {
                    spacing: 0
                    Button { text: "Open"; icon.name: "Icon.FolderOpen" }
                    VBox { VStyle.classes: ["divider"]; anchors.verticalCenter: parent.verticalCenter }
                    Button { text: "Save" }
                    VBox { VStyle.classes: ["divider"]; anchors.verticalCenter: parent.verticalCenter }
                    Label { text: "toolbar"; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            VBox {
                width: parent.width
                height: parent.height - 44 - 45 - 28
                VStyle.classes: ["canvas"]
                fillContent: false

                Flow {
                    x: 20; y: 16
                    width: parent.width - 40
                    spacing: 20

                    VBox {
                        width: 300
                        VStyle.classes: ["card"]
                        Column {
                            spacing: 4
                            Label { text: "Display"; VStyle.classes: ["display"] }
                            Label { text: "Title"; VStyle.classes: ["title"] }
                            Label { text: "Subtitle"; VStyle.classes: ["subtitle"] }
                            Label { text: "SECTION"; VStyle.classes: ["section"] }
                            Label { text: "Body text" }
                            Label { text: "Caption"; VStyle.classes: ["caption"] }
                            Label { text: "Secondary"; VStyle.classes: ["secondary"] }
                            Label { text: "Tertiary"; VStyle.classes: ["tertiary"] }
                            Label { text: "mono 0123456789"; VStyle.classes: ["mono"] }
                        }
                    }
                    VBox {
                        width: 300
                        VStyle.classes: ["card", "elevated"]
                        Column {
                            spacing: 8
                            Label { text: "Card, elevated"; VStyle.classes: ["subtitle"] }
                            Caption { text: "Two shadows: 0 8 28 and 0 1 3." }
                            Row {
                                spacing: 6
                                VBox { VStyle.classes: ["kbd"]; Label { text: "Ctrl" } }
                                VBox { VStyle.classes: ["kbd"]; Label { text: "Shift" } }
                                VBox { VStyle.classes: ["kbd"]; Label { text: "P" } }
                            }
                        }
                    }
                    VBox {
                        width: 300
                        VStyle.classes: ["card"]
                        Column {
                            spacing: 8
                            Label { text: "Tones"; VStyle.classes: ["subtitle"] }
                            Row {
                                spacing: 8
                                Repeater {
                                    model: ["Icon.File", "Icon.Edit", "Icon.Delete", "Icon.Star", "Icon.Plus",
                                            "Icon.Undo", "Icon.Lock", "Icon.Palette", "Icon.Menu"]
                                    VIcon { icon: modelData; width: 24; height: 24 }
                                }
                            }
                        }
                    }

                    // Every icon of the set, with its key.
                    VBox {
                        width: parent.width
                        VStyle.classes: ["card"]
                        Grid {
                            columns: 8
                            rowSpacing: 6
                            columnSpacing: 4
                            Repeater {
                                model: iconKeys
                                Row {
                                    width: 100
                                    spacing: 6
                                    VIcon { icon: modelData; width: 20; height: 20 }
                                    Label {
                                        text: modelData.slice(5)
                                        VStyle.classes: ["caption"]
                                        width: 74
                                        elide: Text.ElideRight
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
            }
            VBox {
                width: parent.width
                VStyle.classes: ["statusbar"]
                fillContent: false
                Label { x: 12; anchors.verticalCenter: parent.verticalCenter; text: "statusbar"; VStyle.classes: ["caption"] }
            }
        }
    }
}
