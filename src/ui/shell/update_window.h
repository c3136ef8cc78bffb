// The modal window through which the user takes an update: the offered version with its notes, the download
// with its progress, the installation, and then the outcome Install so that the update service closes the
// program and starts the new version. A mandatory update cannot be dismissed: the only ways out are
// installing and quitting. The window's QML (UpdateWindow.qml) binds to this controller.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <stop_token>

#include "core/updates/update_checker.h"
#include "core/updates/update_exception.h"

namespace vantle {

class UpdateService;
class IconGeometry;

enum class UpdateWindowOutcome { Later = 0, Install = 1, Quit = 2 };

class UpdateWindow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The update window comes from the update service.")
    Q_PROPERTY(bool mandatory READ Mandatory CONSTANT)
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString headline READ Headline CONSTANT)
    Q_PROPERTY(QString message READ Message CONSTANT)
    Q_PROPERTY(QString notes READ Notes CONSTANT)
    Q_PROPERTY(vantle::IconGeometry* productIcon READ ProductIcon CONSTANT)
    Q_PROPERTY(bool busy READ Busy NOTIFY changed)
    Q_PROPERTY(bool progressVisible READ ProgressVisible NOTIFY changed)
    Q_PROPERTY(bool progressIndeterminate READ ProgressIndeterminate NOTIFY changed)
    Q_PROPERTY(double progress READ Progress NOTIFY changed)
    Q_PROPERTY(bool statusVisible READ StatusVisible NOTIFY changed)
    Q_PROPERTY(QString statusText READ StatusText NOTIFY changed)
    Q_PROPERTY(bool errorVisible READ ErrorVisible NOTIFY changed)
    Q_PROPERTY(QString errorText READ ErrorText NOTIFY changed)
    Q_PROPERTY(QString primaryText READ PrimaryText NOTIFY changed)
    Q_PROPERTY(QString secondaryText READ SecondaryText CONSTANT)
    Q_PROPERTY(bool buttonsEnabled READ ButtonsEnabled NOTIFY changed)
    Q_PROPERTY(bool downloadPageVisible READ DownloadPageVisible NOTIFY changed)

public:
    // Opens an address in the desktop's browser; false when nothing could.
    using Launcher = std::function<bool(const QUrl&)>;

    // A null service is an ArgumentNullException naming "service".
    UpdateWindow(UpdateService* service, UpdateOffer offer, QObject* parent = nullptr);
    ~UpdateWindow() override;

    // The user text for an update failure.
    static QString Describe(const UpdateException& ex);
    // The whole percentage of a fraction, halves rounded to even (0.125 gives 12).
    static int Percent(double fraction);

    // Builds the window over the owner's QML engine (a new one when the owner has none); the window owns
    // this controller from then on.
    QQuickWindow* CreateWindow(QWindow* owner);
    QQuickWindow* Window() const { return window_; }

    UpdateWindowOutcome Outcome() const { return outcome_; }
    const UpdateOffer& Offer() const { return offer_; }

    bool Mandatory() const { return offer_.Mandatory; }
    QString Title() const;
    QString Headline() const;
    QString Message() const;
    QString Notes() const;
    IconGeometry* ProductIcon() const;
    bool Busy() const { return busy_; }
    bool ProgressVisible() const { return progressVisible_; }
    bool ProgressIndeterminate() const { return indeterminate_; }
    double Progress() const { return progress_; }
    bool StatusVisible() const { return statusVisible_; }
    const QString& StatusText() const { return statusText_; }
    bool ErrorVisible() const { return errorVisible_; }
    const QString& ErrorText() const { return errorText_; }
    const QString& PrimaryText() const { return primaryText_; }
    QString SecondaryText() const;
    bool ButtonsEnabled() const { return !busy_; }
    bool DownloadPageVisible() const { return downloadPageVisible_; }

    void SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

    // The buttons.
    Q_INVOKABLE void primary();
    Q_INVOKABLE void secondary();
    Q_INVOKABLE void openDownloadPage();
    // Asked by the window before it closes; false keeps it open.
    Q_INVOKABLE bool canClose() const;
    // The window has closed: a running download stops.
    Q_INVOKABLE void closed();

    QCoro::Task<> UpdateAsync();
    void ShowError(const QString& message);
    void Finish(UpdateWindowOutcome outcome);
    // A progress report (a fraction from 0 to 1) on the UI thread.
    void ReportProgress(double fraction);

signals:
    void changed();
    // The window closes itself with this outcome (an UpdateWindowOutcome).
    void finished(int outcome);

private:
    QPointer<UpdateService> service_;
    UpdateOffer offer_;
    QPointer<QQuickWindow> window_;
    std::shared_ptr<std::stop_source> cancellation_;
    Launcher launcher_;
    bool busy_ = false;
    bool allowClose_ = false;
    bool progressVisible_ = false;
    bool indeterminate_ = false;
    double progress_ = 0;
    bool statusVisible_ = false;
    QString statusText_;
    bool errorVisible_ = false;
    QString errorText_;
    QString primaryText_;
    bool downloadPageVisible_ = false;
    UpdateWindowOutcome outcome_ = UpdateWindowOutcome::Later;
};

}  // namespace vantle
