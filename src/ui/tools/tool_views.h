// The registration of the tool pages framework's views: ToolPageView for every tool page (the registry also
// serves the classes derived from ToolPageViewModel) and ToolHubView for the hubs.
#pragma once

namespace vantle {

class ViewRegistry;

void RegisterToolViews(ViewRegistry& registry);

}  // namespace vantle
