/*
 * Checks the update feed on a timer or on request and carries a found offer through to the
 * installer at exit. Start() begins the checks; CheckAsync() turns each result into status, offer
 * and error, and OfferAsync() then chooses between a notice and ShowWindowAsync(). The window
 * stores the downloaded file with SetPendingFile(), and CompleteIfPending() hands it over when the
 * program ends. Two states prevent overlap: the Checking status for checks, enforcing_ for
 * windows. Coroutines that use members after a wait hold a QPointer to the service and test it
 * first, because the service can be destroyed meanwhile.
 */
#include "ui/shell/update_service.h"

#include <QQuickWindow>
#include <QWindow>
#include <cstdlib>
#include <system_error>

#include "common/errors.h"
#include "core/updates/update_exception.h"
#include "core/updates/update_installer.h"
#include "core/updates/update_keys.h"
#include "ui/shell/culture_format.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/update_window.h"
#include "ui/shell/vantle_context.h"

namespace vantle {
namespace {

const char* FailureName(UpdateFailure failure) {
    switch (failure) {
        case UpdateFailure::Network:
            return "Network";
        case UpdateFailure::BadSignature:
            return "BadSignature";
        case UpdateFailure::BadFeed:
            return "BadFeed";
        case UpdateFailure::BadDownload:
            return "BadDownload";
        case UpdateFailure::InstallFailed:
            return "InstallFailed";
        case UpdateFailure::InstallCancelled:
            return "InstallCancelled";
        case UpdateFailure::NotWritable:
            return "NotWritable";
    }
    return "Unknown";
}

}  // namespace

// Neither context nor checker may be null, which the factories ensure. The context is kept as a
// plain pointer and must outlive the service.
UpdateService::UpdateService(VantleContext* context, std::shared_ptr<UpdateChecker> checker,
                             std::shared_ptr<HttpClient> http)
    : context_(context), checker_(std::move(checker)), http_(std::move(http)) {
    logger_ = context_->CreateLogger<UpdateService>();
}

UpdateService::~UpdateService() {
    Dispose();
}

std::unique_ptr<UpdateService> UpdateService::TryCreate(VantleContext* context) {
    return TryCreate(context, std::getenv("VANTLE_UPDATE_FEED"), InstallChannels::Current());
}

// A feed that is set but empty counts as not named: with a data root override it gives false, just
// as null does.
bool UpdateService::IsWanted(const std::optional<std::string>& dataRootOverride, const char* feedOverride) {
    return !dataRootOverride || (feedOverride && *feedOverride);
}

std::unique_ptr<UpdateService> UpdateService::TryCreate(VantleContext* context, const char* feedOverride,
                                                        InstallChannel channel) {
    if (!context) throw ArgumentNullException("context");
    const ProductInfo& product = context->Product();
    const std::optional<std::string> feed = ResolveUpdateFeed(product.UpdateFeed(), feedOverride);
    if (!feed || channel == InstallChannel::None) return nullptr;
    auto http = std::make_shared<HttpClient>(
        HttpClientOptions{std::chrono::duration_cast<std::chrono::milliseconds>(HttpTimeout), UserAgent});
    std::shared_ptr<UpdateChecker> checker;
    try {
        checker = std::make_shared<UpdateChecker>(http, *feed, product.Id, product.Version, channel,
                                                  UpdateKeys::Trusted());
    } catch (const ArgumentException& e) {
        // An unusable feed costs the program its updates, not its start: the caller gets null, as
        // if there were no feed.
        context->CreateLogger<UpdateService>().LogWarning(e, "Update feed not usable");
        return nullptr;
    }
    return std::unique_ptr<UpdateService>(new UpdateService(context, std::move(checker), std::move(http)));
}

std::unique_ptr<UpdateService> UpdateService::Create(VantleContext* context,
                                                     std::shared_ptr<UpdateChecker> checker) {
    if (!context) throw ArgumentNullException("context");
    if (!checker) throw ArgumentNullException("checker");
    return std::unique_ptr<UpdateService>(
        new UpdateService(context, std::move(checker), std::make_shared<HttpClient>()));
}

// Made at first use and then kept: the property is declared CONSTANT, so QML must get the same
// pointer at every read.
AsyncCommand* UpdateService::CheckNowCommand() {
    if (!checkNow_) checkNow_ = new AsyncCommand([this](QVariant) { return CheckNowAsync(); }, {}, this);
    return checkNow_;
}

AsyncCommand* UpdateService::InstallNowCommand() {
    if (!installNow_)
        installNow_ = new AsyncCommand([this](QVariant) { return InstallNowAsync(); }, {}, this);
    return installNow_;
}

// A second call swaps the owner and the close callback and restarts the interval (six hours,
// 21600000 ms), but keeps the one timer and its connection; connecting again would start two
// checks per tick.
void UpdateService::Start(QWindow* window, CloseOwner closeOwner) {
    owner_ = window;
    closeOwner_ = std::move(closeOwner);
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(Interval));
        QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { StartUiTask(CheckAsync(false)); });
    }
    timer_->start();
    // Posted, so that the first check runs once the window has opened.
    QMetaObject::invokeMethod(
        this, [this] { StartUiTask(CheckAsync(false)); }, Qt::QueuedConnection);
}

// A failed or cancelled check leaves offer_ as it was, so an update found earlier can still be
// installed. A completed check replaces it, with nothing when the program is up to date.
QCoro::Task<> UpdateService::CheckAsync(bool userInitiated) {
    // The status is the guard: checks never overlap.
    if (status_ == UpdateStatus::Checking) co_return;
    SetStatus(UpdateStatus::Checking);
    QPointer<UpdateService> self(this);
    std::optional<UpdateOffer> offer;
    try {
        auto check = checker_->CheckAsync(stop_.get_token());
        offer = co_await std::move(check);
    } catch (const UpdateException& e) {
        if (!self) co_return;
        logger_.LogWarning("Update check failed: {Reason}: {Message}", std::string(FailureName(e.Failure())),
                           std::string(e.what()));
        SetLastError(UpdateWindow::Describe(e));
        SetStatus(UpdateStatus::Failed);
        co_return;
    } catch (const OperationCanceledException&) {
        // Only the service's disposal cancels a check.
        if (self) SetStatus(UpdateStatus::Idle);
        co_return;
    } catch (...) {
        // Anything else goes to the safety net, but must not leave the service checking forever: that status
        // would refuse every later check.
        if (self) SetStatus(UpdateStatus::Idle);
        throw;
    }
    if (!self) co_return;
    // The status goes last. Until then StatusText() still says checking; once it changes, the
    // offer and the time it needs are in place. The failure path sets the error before the status
    // for the same reason.
    SetOffer(offer);
    SetLastChecked(QDateTime::currentDateTime());
    SetLastError(std::nullopt);
    SetStatus(offer ? UpdateStatus::Available : UpdateStatus::UpToDate);
    if (!offer) co_return;
    logger_.LogInformation("Update {Version} available (mandatory: {Mandatory})", offer->VersionText(),
                           std::string(offer->Mandatory ? "True" : "False"));
    // The status has left Checking, so the timer may start another check while this one waits for
    // the window to close; enforcing_ keeps that check from opening a second window.
    co_await OfferAsync(*offer, userInitiated);
}

QCoro::Task<> UpdateService::OfferAsync(UpdateOffer offer, bool userInitiated) {
    if (offer.Mandatory || userInitiated) {
        co_await ShowWindowAsync(std::move(offer));
        co_return;
    }
    const std::string version = offer.VersionText();
    // insert() reports false for a version already in the set: when a check finds 2.1 again six
    // hours later, no second notice appears.
    if (!notified_.insert(version).second) co_return;
    ShellViewModel* shell = context_->Shell();
    if (!shell) co_return;
    const ProductInfo& product = context_->Product();
    QPointer<UpdateService> self(this);
    // The notice may outlive the service, hence the QPointer. The offer is copied, so the button
    // opens the update the notice names even after a later check has changed offer_.
    auto now = std::make_shared<AsyncCommand>([self, offer](QVariant) -> QCoro::Task<> {
        if (self) co_await self->ShowWindowAsync(offer);
    });
    auto later = std::make_shared<Command>([](const QVariant&) {});
    shell->Notify(
        NotificationSeverity::Info, Text("update.available.title"),
        Format("update.available.message", QString::fromStdString(product.DisplayName),
               QString::fromStdString(version), QString::fromStdString(product.VersionText())),
        {NotificationAction(Text("update.now"), now, true), NotificationAction(Text("update.later"), later)});
}

// One round is enough for an optional offer. With a mandatory one, suppose the user picks install
// but then cancels at the question about unsaved documents: closed stays false and the loop shows
// a new window. The offer is taken by value, so later checks cannot change it here.
QCoro::Task<> UpdateService::ShowWindowAsync(UpdateOffer offer) {
    if (!owner_ || enforcing_) co_return;
    enforcing_ = true;
    QPointer<UpdateService> self(this);
    // Clears the flag on every way out, exceptions included; left set, it would refuse all later
    // windows.
    struct Release {
        QPointer<UpdateService> service;
        ~Release() {
            if (service) service->enforcing_ = false;
        }
    } release{self};
    while (true) {
        auto* window = new UpdateWindow(this, offer);
        QQuickWindow* view = window->CreateWindow(owner_);
        shownWindow_ = view;
        emit windowShown(view);
        co_await context_->Dialogs().ShowDialogAsync(view);
        if (!self) co_return;
        shownWindow_ = nullptr;
        // Read while the view still exists: the UpdateWindow was made its child and is deleted
        // with it.
        const UpdateWindowOutcome outcome = window->Outcome();
        view->deleteLater();
        if (outcome == UpdateWindowOutcome::Later) co_return;
        bool closed = false;
        if (closeOwner_) {
            closed = co_await closeOwner_();
            if (!self) co_return;
        }
        if (closed) co_return;
        if (!offer.Mandatory) {
            // The user kept the program open: nothing is completed at exit (a package installed by the window
            // stays installed).
            if (outcome == UpdateWindowOutcome::Install) pendingFile_.reset();
            co_return;
        }
        // A mandatory update can only be left by closing the program.
    }
}

QCoro::Task<> UpdateService::InstallNowAsync() {
    if (offer_) co_await ShowWindowAsync(*offer_);
}

// A status whose detail is absent (UpToDate without a time, Available without an offer) leaves the
// switch and reads as idle.
QString UpdateService::StatusText() const {
    switch (status_) {
        case UpdateStatus::Checking:
            return Text("update.status.checking");
        case UpdateStatus::UpToDate:
            if (lastChecked_)
                return Format("update.status.upToDate", FormatShortTime(lastChecked_->toLocalTime().time()));
            break;
        case UpdateStatus::Available:
            if (offer_) {
                return Format(offer_->Mandatory ? "update.status.required" : "update.status.available",
                              QString::fromStdString(offer_->VersionText()));
            }
            break;
        case UpdateStatus::Failed:
            return Format("update.status.failed", lastError_.value_or(QString()));
        case UpdateStatus::Idle:
            break;
    }
    return Text("update.status.idle");
}

// Failures of the three types caught here are logged and go no further; others reach the caller.
// The relaunch path is worked out inside the try, so its failures are covered too.
void UpdateService::CompleteIfPending() {
    if (!pendingFile_) return;
    const InstallChannel channel = Channel();
    const std::optional<std::string>& appName = context_->Product().AppName;
    try {
        UpdateInstaller::CompleteAfterExit(channel, *pendingFile_,
                                           UpdateInstaller::RelaunchPath(channel, appName.value_or("")));
    } catch (const std::system_error& e) {
        logger_.LogError(e, "Could not start the update");
    } catch (const IOException& e) {
        logger_.LogError(e, "Could not start the update");
    } catch (const InvalidOperationException& e) {
        logger_.LogError(e, "Could not start the update");
    }
}

// Repeating the call changes nothing; the destructor makes it again. The stop source is not
// renewed, so a check started afterwards gets a token that is already cancelled.
void UpdateService::Dispose() {
    if (timer_) timer_->stop();
    stop_.request_stop();
}

// Like the setters below, it signals only a real change and only after storing it, so a slot that
// reads back sees the new value. StatusText() draws on all four fields, so each setter announces
// it.
void UpdateService::SetStatus(UpdateStatus status) {
    if (status_ == status) return;
    status_ = status;
    emit statusChanged();
    emit statusTextChanged();
    emit canInstallChanged();
}

void UpdateService::SetOffer(std::optional<UpdateOffer> offer) {
    if (offer_ == offer) return;
    offer_ = std::move(offer);
    emit offerChanged();
    emit statusTextChanged();
    emit canInstallChanged();
}

void UpdateService::SetLastError(std::optional<QString> error) {
    if (lastError_ == error) return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
    emit statusTextChanged();
}

void UpdateService::SetLastChecked(std::optional<QDateTime> when) {
    if (lastChecked_ == when) return;
    lastChecked_ = std::move(when);
    emit lastCheckedChanged();
    emit statusTextChanged();
}

}  // namespace vantle
