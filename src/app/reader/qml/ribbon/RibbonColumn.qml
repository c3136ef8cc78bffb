// Two or three small ribbon controls stacked among the large ones; disabling the column disables them all.
import QtQuick
import Vantle.Theme

Column {
    VStyle.kind: "stack panel"
    VStyle.classes: ["ribbon-col"]
    spacing: VStyle.values.spacing ?? 1
}
