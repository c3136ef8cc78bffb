/*
 * Ties the tool page and hub model types to the qrc addresses of their QML views in the registry
 * it is given.
 */
#include "ui/tools/tool_views.h"

#include "ui/shell/view_registry.h"
#include "ui/tools/tool_hub_view_model.h"
#include "ui/tools/tool_page_view_model.h"

namespace vantle {

void RegisterToolViews(ViewRegistry& registry) {
    registry.Register<ToolPageViewModel>(QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/tools/ToolPageView.qml")));
    registry.Register<ToolHubViewModel>(QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/tools/ToolHubView.qml")));
}

}  // namespace vantle
