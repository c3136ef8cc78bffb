// The native file chooser behind the dialog service's open and save pickers (GTK's where the desktop offers it).
import QtQuick
import QtQuick.Dialogs

FileDialog {
}
