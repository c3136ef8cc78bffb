import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantle.Theme
import Vantle.UI

// The main window: our own title bar with caption buttons, the sidebar with its navigation groups and footer
// pages, the content host, the notification flyout, the toasts, the status bar and the command palette over
// everything. The code side ("host", ShellWindow in C++) sizes the sidebar, binds the shortcuts, places the
// window and decides the close; the layout appears once the host has attached the shell.
ApplicationWindow {
    id: window

    required property QtObject host
    readonly property QtObject shell: host ? host.shell : null

    flags: Qt.Window | Qt.FramelessWindowHint
    minimumWidth: 760
    minimumHeight: 500
    width: 1320
    height: 840
    title: shell ? shell.windowTitle : ""
    font: Theme.uiFont

    LayoutMirroring.enabled: shell ? shell.isRightToLeft : false
    LayoutMirroring.childrenInherit: true

    onClosing: (close) => { close.accepted = window.host ? window.host.confirmClose() : true }

    // Drops are taken on the whole window; only file lists show a drop effect.
    DropArea {
        anchors.fill: parent
        onEntered: (drag) => {
            drag.accepted = drag.hasUrls
            if (drag.hasUrls)
                drag.action = Qt.CopyAction
        }
        onDropped: (drop) => {
            if (!drop.hasUrls)
                return
            window.host.dropUrls(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    Loader {
        id: body
        objectName: "shellBody"
        anchors.fill: parent
        active: window.shell !== null
        sourceComponent: ShellLayout {
            shell: window.shell
            host: window.host
            appWindow: window
        }
    }

    // Without the system's frame the window offers its own resize borders while it is neither maximized nor
    // full screen.
    Repeater {
        model: [
            { edges: Qt.LeftEdge, x: 0, y: 6, w: 5, h: -12, cursor: Qt.SizeHorCursor },
            { edges: Qt.RightEdge, x: -5, y: 6, w: 5, h: -12, cursor: Qt.SizeHorCursor },
            { edges: Qt.TopEdge, x: 6, y: 0, w: -12, h: 4, cursor: Qt.SizeVerCursor },
            { edges: Qt.BottomEdge, x: 6, y: -5, w: -12, h: 5, cursor: Qt.SizeVerCursor },
            { edges: Qt.TopEdge | Qt.LeftEdge, x: 0, y: 0, w: 6, h: 6, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.BottomEdge | Qt.RightEdge, x: -6, y: -6, w: 6, h: 6, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.TopEdge | Qt.RightEdge, x: -6, y: 0, w: 6, h: 6, cursor: Qt.SizeBDiagCursor },
            { edges: Qt.BottomEdge | Qt.LeftEdge, x: 0, y: -6, w: 6, h: 6, cursor: Qt.SizeBDiagCursor }
        ]
        delegate: MouseArea {
            required property var modelData
            LayoutMirroring.enabled: false
            parent: window.contentItem
            z: 100
            visible: window.visibility === Window.Windowed
            x: modelData.x < 0 ? window.width + modelData.x : modelData.x
            y: modelData.y < 0 ? window.height + modelData.y : modelData.y
            width: modelData.w <= 0 ? window.width + modelData.w : modelData.w
            height: modelData.h <= 0 ? window.height + modelData.h : modelData.h
            cursorShape: modelData.cursor
            acceptedButtons: Qt.LeftButton
            onPressed: window.host.startResize(modelData.edges)
        }
    }
}
