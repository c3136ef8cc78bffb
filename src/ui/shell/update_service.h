// Keeps the installed program up to date while it runs: checks the signed update feed every six hours and on
// request, publishes the outcome for the about page, offers an optional update with a notice, insists on a
// mandatory one with the update window, and at exit hands a prepared update to the installer so that the new
// version starts. It exists only for an install channel that can be updated and a usable feed address.
//
// Everything here runs on the UI thread; only the feed check and the download run on pool threads.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "core/diagnostics/logging.h"
#include "core/updates/http_client.h"
#include "core/updates/install_channel.h"
#include "core/updates/update_checker.h"
#include "ui/shell/command.h"

namespace vantle {

class VantleContext;

namespace UpdateStatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(UpdateStatus)
enum class UpdateStatus { Idle = 0, Checking = 1, UpToDate = 2, Available = 3, Failed = 4 };
Q_ENUM_NS(UpdateStatus)
}  // namespace UpdateStatusNs
using UpdateStatusNs::UpdateStatus;

class UpdateService final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The update service comes from the host.")
    Q_PROPERTY(vantle::UpdateStatusNs::UpdateStatus status READ Status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ StatusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool canInstall READ CanInstall NOTIFY canInstallChanged)
    Q_PROPERTY(QString offerVersion READ OfferVersion NOTIFY offerChanged)
    Q_PROPERTY(QString lastError READ LastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(QDateTime lastChecked READ LastCheckedTime NOTIFY lastCheckedChanged)
    Q_PROPERTY(vantle::AsyncCommand* checkNowCommand READ CheckNowCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* installNowCommand READ InstallNowCommand CONSTANT)

public:
    static constexpr std::chrono::hours Interval{6};
    static constexpr std::chrono::minutes HttpTimeout{10};
    static constexpr const char* UserAgent = "VantlePlatform-Updater/1";

    // Closes the owner window after the usual questions (unsaved documents, running jobs); true when it
    // closed. The shell window provides it; without one the owner counts as not closed.
    using CloseOwner = std::function<QCoro::Task<bool>()>;

    // The service for the running program, or null when its channel cannot be updated, no feed is known or
    // the checker refuses the feed. feedOverride is the value of VANTLE_UPDATE_FEED (read from the
    // environment by the other overload); channel defaults to the detected one.
    static std::unique_ptr<UpdateService> TryCreate(VantleContext* context);
    // Whether the host tries to create the service: always for the user's own data, and with a data root
    // override (tests, portable runs) only when a feed is named.
    static bool IsWanted(const std::optional<std::string>& dataRootOverride, const char* feedOverride);
    static std::unique_ptr<UpdateService> TryCreate(VantleContext* context, const char* feedOverride,
                                                    InstallChannel channel);
    // A service over a given checker with a new HTTP client of default settings.
    static std::unique_ptr<UpdateService> Create(VantleContext* context,
                                                 std::shared_ptr<UpdateChecker> checker);

    ~UpdateService() override;

    VantleContext& Context() const { return *context_; }
    const UpdateChecker& Checker() const { return *checker_; }
    InstallChannel Channel() const { return checker_->Channel(); }

    UpdateStatus Status() const { return status_; }
    const std::optional<UpdateOffer>& Offer() const { return offer_; }
    const std::optional<QString>& LastError() const { return lastError_; }
    const std::optional<QDateTime>& LastChecked() const { return lastChecked_; }
    bool CanInstall() const { return offer_.has_value(); }
    QString StatusText() const;
    QString OfferVersion() const {
        return offer_ ? QString::fromStdString(offer_->VersionText()) : QString();
    }
    QString LastErrorText() const { return lastError_.value_or(QString()); }
    QDateTime LastCheckedTime() const { return lastChecked_.value_or(QDateTime()); }

    const std::optional<std::filesystem::path>& PendingFile() const { return pendingFile_; }
    void SetPendingFile(std::optional<std::filesystem::path> file) { pendingFile_ = std::move(file); }

    AsyncCommand* CheckNowCommand();
    AsyncCommand* InstallNowCommand();

    // Starts the 6-hour timer and posts the first automatic check.
    void Start(QWindow* window, CloseOwner closeOwner = {});
    QCoro::Task<> CheckNowAsync() { return CheckAsync(true); }
    QCoro::Task<> CheckAsync(bool userInitiated);
    // Shows the update window for the current offer; nothing when there is none.
    QCoro::Task<> InstallNowAsync();
    // At exit: starts the installer or the new version for a prepared update.
    void CompleteIfPending();
    // Stops the timer and cancels transfers still running.
    void Dispose();

    // Cancels with the service's disposal (checks and downloads both watch it).
    std::stop_token StopToken() const { return stop_.get_token(); }
    // The update window currently shown (for views and tests), or null.
    QWindow* ShownWindow() const { return shownWindow_; }

signals:
    void statusChanged();
    void statusTextChanged();
    void canInstallChanged();
    void offerChanged();
    void lastErrorChanged();
    void lastCheckedChanged();
    // An update window is about to be shown (for views and tests).
    void windowShown(QWindow* window);

private:
    UpdateService(VantleContext* context, std::shared_ptr<UpdateChecker> checker,
                  std::shared_ptr<HttpClient> http);

    QCoro::Task<> OfferAsync(UpdateOffer offer, bool userInitiated);
    QCoro::Task<> ShowWindowAsync(UpdateOffer offer);
    void SetStatus(UpdateStatus status);
    void SetOffer(std::optional<UpdateOffer> offer);
    void SetLastError(std::optional<QString> error);
    void SetLastChecked(std::optional<QDateTime> when);

    VantleContext* context_;
    std::shared_ptr<UpdateChecker> checker_;
    std::shared_ptr<HttpClient> http_;
    Logger logger_;
    std::set<std::string> notified_;
    std::unique_ptr<QTimer> timer_;
    QPointer<QWindow> owner_;
    CloseOwner closeOwner_;
    bool enforcing_ = false;
    QPointer<QWindow> shownWindow_;
    std::stop_source stop_;
    std::optional<std::filesystem::path> pendingFile_;
    UpdateStatus status_ = UpdateStatus::Idle;
    std::optional<UpdateOffer> offer_;
    std::optional<QString> lastError_;
    std::optional<QDateTime> lastChecked_;
    AsyncCommand* checkNow_ = nullptr;
    AsyncCommand* installNow_ = nullptr;
};

}  // namespace vantle
