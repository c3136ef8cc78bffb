// The native folder chooser behind the dialog service's folder picker.
import QtQuick
import QtQuick.Dialogs

FolderDialog {
}
