import QtQuick
import QtQuick.Controls
import Vantle.UI

// The jobs page's view until the platform pages bring their content: the page's title.
Item {
    id: view

    required property QtObject viewModel

    Label {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: view.viewModel ? view.viewModel.title : ""
    }
}
