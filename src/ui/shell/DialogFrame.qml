// The window of a modal tool dialog around its view model, built by DialogWindow (C++). The dialog's file is a
// DialogFrame holding one content item: the frame lays it across the window's width and, unless the dialog is
// resizable, keeps the width fixed and takes the item's implicit height. Escape runs the cancelling command and
// Enter the confirming one (where the dialog names one, and unless a text box of several lines has the focus);
// neither closes the window by itself: the model asks for that. The content is mirrored for right-to-left
// languages.
//
// Stack the content with Columns rather than ColumnLayouts inside ColumnLayouts: Qt 6.4 leaves a layout nested in
// another layout stale for good when its content changes size while the window is being built (wrapping texts
// do), and the window would keep the height of its first state.
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.UI

ApplicationWindow {
    id: window

    // The dialog's content (its first item); its implicit height is the window's.
    default property alias content: frame.data
    readonly property Item body: frame.children.length > 0 ? frame.children[0] : null
    // Run by Escape and by Enter; null for none.
    property Command cancelCommand: null
    property Command confirmCommand: null
    property bool resizable: false
    property bool mirrored: false

    flags: Qt.Dialog
    modality: Qt.WindowModal
    font: Theme.uiFont

    Binding on height {
        when: !window.resizable && window.body !== null
        value: window.body ? Math.ceil(window.body.implicitHeight) : 0
    }
    Binding on minimumWidth {
        when: !window.resizable
        value: window.width
    }
    Binding on maximumWidth {
        when: !window.resizable
        value: window.width
    }
    Binding on minimumHeight {
        when: !window.resizable
        value: window.height
    }
    Binding on maximumHeight {
        when: !window.resizable
        value: window.height
    }

    onBodyChanged: {
        if (!body)
            return;
        body.width = Qt.binding(() => frame.width);
        if (window.resizable)
            body.height = Qt.binding(() => frame.height);
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: window.cancelCommand !== null
        onActivated: window.cancelCommand.execute()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        // A text box of several lines takes Enter as a line break.
        enabled: window.confirmCommand !== null && window.confirmCommand.enabled
                 && !(window.activeFocusItem instanceof TextEdit)
        onActivated: window.confirmCommand.execute()
    }

    Item {
        id: frame
        objectName: "dialogFrame"
        anchors.fill: parent
        Accessible.name: window.title
        LayoutMirroring.enabled: window.mirrored
        LayoutMirroring.childrenInherit: true
    }
}
