/*
 * Supplies the about page's values from the product in the context, with the icon taken from the
 * shell. Texts that go through Format depend on the interface language, so a language change
 * announces just those again. The two commands are created on first request and run coroutines
 * that hand the web site or the system summary to the context's dialog service.
 */
#include "ui/pages/about_page_view_model.h"

#include <QUrl>
#include <QtGlobal>

#include "core/diagnostics/diagnostic_report.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle {

AboutPageViewModel::AboutPageViewModel(VantleContext& context, QObject* parent)
    : PageViewModel(QStringLiteral("about"), QStringLiteral("page.about"), QStringLiteral("Icon.Info"), parent),
      context_(&context) {}

QString AboutPageViewModel::ProductName() const {
    return QString::fromStdString(context_->Product().DisplayName);
}

IconGeometry* AboutPageViewModel::ProductIcon() const {
    ShellViewModel* shell = context_->Shell();
    return shell ? shell->ProductIcon() : nullptr;
}

QString AboutPageViewModel::VersionText() const {
    return Format("about.version", QString::fromStdString(context_->Product().VersionText()));
}

bool AboutPageViewModel::HasWebsite() const {
    return context_->Product().Website.has_value();
}

// The scheme, port and query are left out. A path of "/app//" is shortened to "/app" and a bare
// "/" to nothing, so the host then stands alone.
QString AboutPageViewModel::WebsiteText() const {
    const auto& website = context_->Product().Website;
    if (!website) return QStringLiteral("");
    const QUrl address(QString::fromStdString(*website));
    QString path = address.path();
    while (path.endsWith(u'/')) path.chop(1);
    return address.host() + path;
}

QString AboutPageViewModel::WebsiteTip() const {
    return Format("about.website.tip", WebsiteText());
}

UpdateService* AboutPageViewModel::Updates() const {
    return context_->Updates();
}

QString AboutPageViewModel::UpdatesText() const {
    const std::optional<std::string> feed = context_->Product().UpdateFeed();
    if (!Updates() || !feed) return QStringLiteral("");
    return Format("about.updates.text", QUrl(QString::fromStdString(*feed)).host());
}

// A "+" starts the build metadata: "1.2.3+abc" gives "Qt 1.2.3". Without one, indexOf returns -1,
// and left with a negative length returns the whole string.
QString AboutPageViewModel::UiFrameworkText() {
    const QString version = QString::fromLatin1(qVersion());
    return QStringLiteral("Qt ") + version.left(version.indexOf(u'+'));
}

// The property is CONSTANT, so later calls must return the same command; it is created as a child
// of the page and goes with it.
AsyncCommand* AboutPageViewModel::OpenWebsiteCommand() {
    if (!openWebsiteCommand_)
        openWebsiteCommand_ = new AsyncCommand([this](QVariant) { return OpenWebsiteAsync(); }, {}, this);
    return openWebsiteCommand_;
}

AsyncCommand* AboutPageViewModel::CopyDiagnosticsSummaryCommand() {
    if (!copyDiagnosticsSummaryCommand_)
        copyDiagnosticsSummaryCommand_ =
            new AsyncCommand([this](QVariant) { return CopyDiagnosticsSummaryAsync(); }, {}, this);
    return copyDiagnosticsSummaryCommand_;
}

// A new translated text needs its signal here too; CONSTANT properties have none, so a language
// change does not make bindings read them again.
void AboutPageViewModel::OnLanguageChanged() {
    emit versionTextChanged();
    emit websiteTipChanged();
    emit updatesTextChanged();
}

QCoro::Task<> AboutPageViewModel::OpenWebsiteAsync() {
    const auto& website = context_->Product().Website;
    if (!website) co_return;
    // Until the main window exists the context's dialog service is the inert one, and nothing opens.
    auto opening = context_->Dialogs().OpenWebAddressAsync(QUrl(QString::fromStdString(*website)));
    co_await opening;
}

QCoro::Task<> AboutPageViewModel::CopyDiagnosticsSummaryAsync() {
    const QString summary = QString::fromStdString(DiagnosticReport::BuildSystemSummary(context_->Product()));
    auto copying = context_->Dialogs().CopyTextAsync(summary);
    co_await copying;
}

}  // namespace vantle
