// The style gallery: every style class of the window, text and surface styles, the controls of the style,
// and every icon of the set.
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

                    // Buttons and their states.
                    VBox {
                        width: 460
                        VStyle.classes: ["card"]
                        Column {
                            spacing: 8
                            Label { text: "Buttons"; VStyle.classes: ["subtitle"] }
                            Row {
                                spacing: 6
                                Button { text: "Neutral" }
                                Button { text: "Accent"; icon.name: "Icon.Plus"; VStyle.classes: ["accent"] }
                                Button { text: "Secondary"; VStyle.classes: ["secondary"] }
                                Button { text: "Link"; VStyle.classes: ["link"] }
                            }
                            Row {
                                spacing: 6
                                Button { text: "Tool"; icon.name: "Icon.Edit"; VStyle.classes: ["tool"] }
                                Button { icon.name: "Icon.Settings"; VStyle.classes: ["icon"] }
                                Button { text: "Ghost"; VStyle.classes: ["ghost"] }
                                Button { text: "Chip"; VStyle.classes: ["chip"] }
                                Button { text: "Chip 2"; VStyle.classes: ["chip"] }
                            }
                            Row {
                                spacing: 6
                                Button { text: "Disabled"; enabled: false }
                                Button { text: "Tool"; icon.name: "Icon.Edit"; enabled: false; VStyle.classes: ["tool"] }
                                Button { icon.name: "Icon.Settings"; enabled: false; VStyle.classes: ["icon"] }
                                Button { text: "Accent"; icon.name: "Icon.Plus"; enabled: false; VStyle.classes: ["accent"] }
                                SplitButton { text: "Merge"; menu: [MenuItem { text: "Merge as copy" }] }
                            }
                            Row {
                                spacing: 6
                                ToggleButton { text: "Toggle" }
                                ToggleButton { text: "Tool toggle"; checked: true; VStyle.classes: ["tool"] }
                                ToggleButton { text: "Off"; VStyle.classes: ["tool"] }
                                DropDownButton { text: "Export"; menu: [MenuItem { text: "PDF" }, MenuItem { text: "PNG" }] }
                                DropDownButton { text: "View"; VStyle.classes: ["tool"] }
                            }
                            Caption { text: "Ribbon" }
                            TabBar {
                                VStyle.classes: ["ribbon"]
                                currentIndex: 0
                                TabButton { text: "Home" }
                                TabButton { text: "Insert" }
                                TabButton { text: "Review" }
                                selectedContent: VBox {
                                    VStyle.classes: ["ribbon-group"]
                                    Row {
                                        spacing: 2
                                        Button { text: "Insert"; icon.name: "Icon.FileDocument"; VStyle.classes: ["ribbon-large"] }
                                        ToggleButton { text: "Lock"; icon.name: "Icon.Lock"; VStyle.classes: ["ribbon-large"] }
                                        Column {
                                            Button { text: "Undo"; icon.name: "Icon.Undo"; VStyle.classes: ["ribbon-small"] }
                                            Button { text: "Star"; icon.name: "Icon.Star"; VStyle.classes: ["ribbon-small"] }
                                        }
                                    }
                                }
                            }
                            // A collapsed ribbon: its row of tabs alone.
                            TabBar {
                                VStyle.classes: ["ribbon", "collapsed"]
                                TabButton { text: "Home" }
                                TabButton { text: "Insert" }
                                selectedContent: VBox {
                                    VStyle.classes: ["ribbon-group"]
                                    Label { text: "Hidden" }
                                }
                            }
                            Row {
                                spacing: 6
                                VBox {
                                    VStyle.classes: ["ribbon-group", "compact"]
                                    Column {
                                        Button { text: "Undo"; icon.name: "Icon.Undo"; VStyle.classes: ["ribbon-small"] }
                                        Button { text: "Star"; icon.name: "Icon.Star"; VStyle.classes: ["ribbon-small"] }
                                    }
                                }
                                Button { text: "Tools"; icon.name: "Icon.ChevronDown"; VStyle.classes: ["navsection"] }
                                Button { text: "Tools"; icon.name: "Icon.ChevronDown"; VStyle.classes: ["navsection", "collapsed"] }
                            }
                        }
                    }

                    // Choices: spots, segments and option cards.
                    VBox {
                        width: 460
                        VStyle.classes: ["card"]
                        Column {
                            spacing: 8
                            width: 420
                            Label { text: "Choices"; VStyle.classes: ["subtitle"] }
                            Row {
                                spacing: 4
                                Repeater {
                                    model: 6
                                    RadioButton { width: 30; checked: index === 1; VStyle.classes: ["spot"] }
                                }
                            }
                            VBox {
                                VStyle.classes: ["segmented"]
                                Row {
                                    RadioButton { text: "Pages"; checked: true; VStyle.classes: ["segment"] }
                                    RadioButton { text: "Outline"; VStyle.classes: ["segment"] }
                                    RadioButton { text: "Notes"; VStyle.classes: ["segment"] }
                                }
                            }
                            VBox {
                                VStyle.classes: ["segmented", "large"]
                                Row {
                                    RadioButton { text: "Merge"; VStyle.classes: ["segment"] }
                                    RadioButton { text: "Split"; checked: true; VStyle.classes: ["segment"] }
                                }
                            }
                            Row {
                                spacing: 8
                                RadioButton { width: 200; text: "Keep quality"; VStyle.classes: ["optioncard"] }
                                RadioButton { width: 200; text: "Smallest file"; checked: true; VStyle.classes: ["optioncard"] }
                            }
                            RadioButton { text: "Plain radio button" }
                            Label { text: "Tree and items"; VStyle.classes: ["subtitle"] }
                            Row {
                                spacing: 12
                                TreeView {
                                    width: 200
                                    height: 170
                                    clip: true
                                    model: galleryTree
                                    selectionModel: galleryTreeSelection
                                    delegate: TreeViewDelegate {}
                                    Component.onCompleted: {
                                        expand(0)
                                        expand(3)
                                    }
                                }
                                ItemsControl {
                                    spacing: 6
                                    model: ["Plain", "items", "control"]
                                    delegate: Button { required property string modelData; text: modelData; VStyle.classes: ["chip"] }
                                }
                            }
                        }
                    }

                    // Status and feedback.
                    VBox {
                        width: 460
                        VStyle.classes: ["card"]
                        Column {
                            spacing: 8
                            width: 420
                            Label { text: "Status"; VStyle.classes: ["subtitle"] }
                            Row {
                                spacing: 6
                                VBox { VStyle.classes: ["badge"]; Label { text: "badge" } }
                                VBox { VStyle.classes: ["badge", "info"]; Label { text: "info" } }
                                VBox { VStyle.classes: ["badge", "success"]; Label { text: "success" } }
                                VBox { VStyle.classes: ["badge", "warning"]; Label { text: "warning" } }
                                VBox { VStyle.classes: ["badge", "error"]; Label { text: "error" } }
                                VBox { VStyle.classes: ["stepnumber"]; Label { text: "2"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter } }
                            }
                            Row {
                                spacing: 10
                                VIcon { icon: "Icon.Star"; VStyle.classes: ["sev"] }
                                VIcon { icon: "Icon.Star"; VStyle.classes: ["sev", "success"] }
                                VIcon { icon: "Icon.Star"; VStyle.classes: ["sev", "warning"] }
                                VIcon { icon: "Icon.Star"; VStyle.classes: ["sev", "error"] }
                                Label { text: "ok"; VStyle.classes: ["ok"] }
                                Label { text: "bad"; VStyle.classes: ["bad"] }
                                VBox { VStyle.classes: ["tooltile"]; VIcon { icon: "Icon.Palette" } }
                                VBox { VStyle.classes: ["tooltile", "small"]; VIcon { icon: "Icon.Palette" } }
                            }
                            VBox { width: 420; VStyle.classes: ["callout"]; Label { text: "Callout (info)" } }
                            VBox { width: 420; VStyle.classes: ["callout", "warning"]; Label { text: "Callout, warning" } }
                            VBox { width: 420; VStyle.classes: ["callout", "error"]; Label { text: "Callout, error" } }
                            VBox { width: 420; VStyle.classes: ["banner"]; Label { text: "Banner" } }
                        }
                    }

                    // Secrets, labels and syntax colours.
                    VBox {
                        width: 460
                        VStyle.classes: ["card"]
                        Column {
                            spacing: 8
                            Label { text: "Fields"; VStyle.classes: ["subtitle"] }
                            Label { text: "Field label"; VStyle.classes: ["fieldlabel"] }
                            TextField { text: "plain text" }
                            TextField { text: "secret text"; VStyle.classes: ["secret"] }
                            ComboBox { width: 200; model: ["A4", "Letter", "Legal"] }
                            TextArea { width: 300; text: "Several lines of text wrap at the width of the box they are typed into." }
                            TextArea { width: 300; placeholderText: "Nothing logged yet"; VStyle.classes: ["mono"] }
                            VBox { VStyle.classes: ["masked"]; Label { text: "\u2022\u2022\u2022\u2022\u2022\u2022"; VStyle.classes: ["mono"] } }
                            Row {
                                Label { text: "{"; VStyle.classes: ["mono", "syn-brace"] }
                                Label { text: "\"key\""; VStyle.classes: ["mono", "syn-key"] }
                                Label { text: ": "; VStyle.classes: ["mono", "syn-punct"] }
                                Label { text: "\"text\""; VStyle.classes: ["mono", "syn-string"] }
                                Label { text: ", "; VStyle.classes: ["mono", "syn-punct"] }
                                Label { text: "[1, "; VStyle.classes: ["mono", "syn-number"] }
                                Label { text: "true, "; VStyle.classes: ["mono", "syn-boolean"] }
                                Label { text: "null"; VStyle.classes: ["mono", "syn-null"] }
                                Label { text: "]"; VStyle.classes: ["mono", "syn-bracket"] }
                                Label { text: "}"; VStyle.classes: ["mono", "syn-brace"] }
                            }
                        }
                    }

                    // Lists, numbers and meters.
                    VBox {
                        width: 460
                        VStyle.classes: ["card"]
                        Column {
                            spacing: 8
                            width: 420
                            Label { text: "Lists"; VStyle.classes: ["subtitle"] }
                            ListBox {
                                width: 300
                                VStyle.classes: ["segmented"]
                                currentIndex: 1
                                model: ["Portrait", "Landscape", "Square", "Letter", "Legal", "Tabloid"]
                            }
                            Row {
                                spacing: 12
                                ListBox {
                                    width: 160
                                    VStyle.classes: ["nav"]
                                    currentIndex: 0
                                    model: ["Home", "Batch", "Compare"]
                                }
                                ListBox {
                                    width: 160
                                    VStyle.classes: ["plain"]
                                    currentIndex: 2
                                    model: ["First", "Second", "Third"]
                                }
                            }
                            Row {
                                spacing: 12
                                NumberBox { from: 1; to: 99; value: 3; Accessible.name: "Copies" }
                                Column {
                                    spacing: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    ProgressBar { width: 200; value: 0.6; VStyle.classes: ["statbar"] }
                                    ProgressBar { width: 200; value: 0.3; VStyle.classes: ["slim"] }
                                    ProgressBar { width: 200; value: 0.8 }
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
