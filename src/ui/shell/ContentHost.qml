import QtQuick
import QtQuick.Controls
import Vantle.UI

// Shows a view model through the view registered for its class, built anew each time the view model is
// given; without a registered view, a text naming the class.
Loader {
    id: host

    property QtObject viewModel: null
    property QtObject registry: ViewRegistry

    function rebuild() {
        host.source = ""
        host.sourceComponent = null
        if (!host.viewModel)
            return
        const view = host.registry.viewFor(host.viewModel)
        if (view.toString() !== "")
            host.setSource(view, { "viewModel": host.viewModel })
        else
            host.sourceComponent = fallback
    }

    onViewModelChanged: rebuild()
    onRegistryChanged: rebuild()
    Component.onCompleted: rebuild()

    Component {
        id: fallback
        Label {
            objectName: "noViewText"
            text: host.registry.fallbackText(host.viewModel)
        }
    }
}
