/*
 * Ties the view model types of the jobs, settings and about pages to the QML files that show them,
 * given as qrc addresses into the compiled-in resources.
 */
#include "ui/pages/platform_pages.h"

#include "ui/shell/view_registry.h"

namespace vantle {

void RegisterPlatformViews(ViewRegistry& registry) {
    registry.Register<JobsPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/pages/JobsPageView.qml")));
    registry.Register<SettingsPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/pages/SettingsPageView.qml")));
    registry.Register<AboutPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/pages/AboutPageView.qml")));
}

}  // namespace vantle
