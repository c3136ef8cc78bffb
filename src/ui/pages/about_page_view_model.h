// The about page: the product's identity (icon, name, version, web site), a copy of the system summary for
// support requests, the state of automatic updates, the privacy statement and the notice on the open-source
// components. It keeps nothing of its own: every text is worked out from the product, the localizer and the
// update service when it is read. UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include "ui/shell/command.h"
#include "ui/shell/page_view_model.h"
#include "ui/shell/update_service.h"
#include "ui/themes/icon_geometry.h"

namespace vantle {

class VantleContext;

class AboutPageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages come from the shell.")
    Q_PROPERTY(QString productName READ ProductName CONSTANT)
    Q_PROPERTY(vantle::IconGeometry* productIcon READ ProductIcon CONSTANT)
    Q_PROPERTY(QString versionText READ VersionText NOTIFY versionTextChanged)
    Q_PROPERTY(bool hasWebsite READ HasWebsite CONSTANT)
    Q_PROPERTY(QString websiteText READ WebsiteText CONSTANT)
    Q_PROPERTY(QString websiteTip READ WebsiteTip NOTIFY websiteTipChanged)
    Q_PROPERTY(vantle::UpdateService* updates READ Updates CONSTANT)
    Q_PROPERTY(bool hasUpdates READ HasUpdates CONSTANT)
    Q_PROPERTY(QString updatesText READ UpdatesText NOTIFY updatesTextChanged)
    Q_PROPERTY(QString uiFrameworkText READ UiFrameworkText CONSTANT)
    Q_PROPERTY(vantle::Command* openWebsiteCommand READ OpenWebsiteCommand CONSTANT)
    Q_PROPERTY(vantle::Command* copyDiagnosticsSummaryCommand READ CopyDiagnosticsSummaryCommand CONSTANT)

public:
    explicit AboutPageViewModel(VantleContext& context, QObject* parent = nullptr);

    QString ProductName() const;
    // The shell's product icon; null while there is no shell.
    IconGeometry* ProductIcon() const;
    QString VersionText() const;
    bool HasWebsite() const;
    // The site's host followed by its path without trailing "/"; "" without a site.
    QString WebsiteText() const;
    QString WebsiteTip() const;
    // The update service where the host made one, else null.
    UpdateService* Updates() const;
    bool HasUpdates() const { return Updates() != nullptr; }
    // The host of the product's own update feed in "about.updates.text"; "" without a service or a feed.
    QString UpdatesText() const;
    // "Qt " and the toolkit's version without build metadata.
    static QString UiFrameworkText();

    AsyncCommand* OpenWebsiteCommand();
    AsyncCommand* CopyDiagnosticsSummaryCommand();

    void OnLanguageChanged() override;

signals:
    void versionTextChanged();
    void websiteTipChanged();
    void updatesTextChanged();

private:
    QCoro::Task<> OpenWebsiteAsync();
    QCoro::Task<> CopyDiagnosticsSummaryAsync();

    VantleContext* context_;
    AsyncCommand* openWebsiteCommand_ = nullptr;
    AsyncCommand* copyDiagnosticsSummaryCommand_ = nullptr;
};

}  // namespace vantle
