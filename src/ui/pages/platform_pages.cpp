#include "ui/pages/platform_pages.h"

#include <algorithm>

#include "ui/shell/view_registry.h"

namespace vantle {

JobsPageViewModel::JobsPageViewModel(VantleContext& context, QObject* parent)
    : PageViewModel(QStringLiteral("jobs"), QStringLiteral("page.jobs"), QStringLiteral("Icon.Jobs"), parent),
      context_(&context) {}

void JobsPageViewModel::Apply(const JobSnapshot& snapshot) {
    const auto row =
        std::find_if(rows_.begin(), rows_.end(), [&](const JobSnapshot& r) { return r.Id == snapshot.Id; });
    if (row != rows_.end())
        *row = snapshot;
    else
        rows_.insert(rows_.begin(), snapshot);
    emit rowsChanged();
}

SettingsPageViewModel::SettingsPageViewModel(VantleContext& context, QObject* parent)
    : PageViewModel(QStringLiteral("settings"), QStringLiteral("page.settings"),
                    QStringLiteral("Icon.Settings"), parent),
      context_(&context) {}

AsyncCommand* SettingsPageViewModel::ExportDiagnosticsCommand() {
    if (!exportDiagnostics_)
        exportDiagnostics_ = new AsyncCommand([](QVariant) -> QCoro::Task<> { co_return; },
                                              [](const QVariant&) { return false; }, this);
    return exportDiagnostics_;
}

AboutPageViewModel::AboutPageViewModel(VantleContext& context, QObject* parent)
    : PageViewModel(QStringLiteral("about"), QStringLiteral("page.about"), QStringLiteral("Icon.Info"),
                    parent),
      context_(&context) {}

void RegisterPlatformViews(ViewRegistry& registry) {
    registry.Register<JobsPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/pages/JobsPageView.qml")));
    registry.Register<SettingsPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/pages/SettingsPageView.qml")));
    registry.Register<AboutPageViewModel>(
        QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/pages/AboutPageView.qml")));
}

}  // namespace vantle
