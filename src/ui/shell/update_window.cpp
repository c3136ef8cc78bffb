/*
 * Controls the QML update window for one offer: downloads the update, prepares it where the
 * channel needs that, and closes with an outcome. CreateWindow() comes first and builds the view.
 * primary() runs UpdateAsync(), which leads to Finish() or to ShowError(), after which primary()
 * can try again; secondary() goes straight to Finish(). busy_ keeps out a second run, and
 * cancellation_ lets a closing window stop the running one. The service reads the outcome once the
 * dialog has ended.
 */
#include "ui/shell/update_window.h"

#include <QDesktopServices>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariantMap>
#include <cfenv>
#include <cmath>

#include "common/errors.h"
#include "core/updates/update_installer.h"
#include "localization/localizer.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/update_service.h"
#include "ui/shell/vantle_context.h"
#include "ui/themes/qml_engine.h"

namespace vantle {
namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

UpdateWindow::UpdateWindow(UpdateService* service, UpdateOffer offer, QObject* parent)
    : QObject(parent), service_(service), offer_(std::move(offer)) {
    if (!service) throw ArgumentNullException("service");
    primaryText_ = Text("update.now");
    launcher_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

UpdateWindow::~UpdateWindow() {
    if (cancellation_) cancellation_->request_stop();
}

// Also words the failed checks of the service. InstallFailed leaves the switch, and its text
// carries the exception's own message.
QString UpdateWindow::Describe(const UpdateException& ex) {
    switch (ex.Failure()) {
        case UpdateFailure::Network:
            return Text("update.failed.network");
        case UpdateFailure::BadSignature:
        case UpdateFailure::BadFeed:
            return Text("update.failed.signature");
        case UpdateFailure::BadDownload:
            return Text("update.failed.download");
        case UpdateFailure::InstallCancelled:
            return Text("update.failed.cancelled");
        case UpdateFailure::NotWritable:
            return Text("update.failed.notWritable");
        case UpdateFailure::InstallFailed:
            break;
    }
    return Format("update.failed.install", QString::fromUtf8(ex.what()));
}

// Ties go to the even number: 0.125 gives 12.5 and so 12, 0.375 gives 37.5 and so 38. The previous
// rounding mode is put back because it applies to the whole thread.
int UpdateWindow::Percent(double fraction) {
    // nearbyint follows the rounding mode, which is to-nearest-even unless someone changed it.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(fraction * 100);
    std::fesetround(previous);
    return static_cast<int>(rounded);
}

QString UpdateWindow::Title() const {
    return Text(offer_.Mandatory ? "update.required.title" : "update.available.title");
}

QString UpdateWindow::Headline() const {
    if (!service_) return {};
    return Format("update.headline", FromStd(service_->Context().Product().DisplayName),
                  FromStd(offer_.VersionText()));
}

QString UpdateWindow::Message() const {
    if (!service_) return {};
    const ProductInfo& product = service_->Context().Product();
    if (offer_.Mandatory) {
        return Format("update.required.message", FromStd(product.DisplayName),
                      FromStd(product.VersionText()));
    }
    return Format("update.available.message", FromStd(product.DisplayName), FromStd(offer_.VersionText()),
                  FromStd(product.VersionText()));
}

QString UpdateWindow::Notes() const {
    return FromStd(offer_.NotesFor(Localizer::Current()->CultureName()));
}

IconGeometry* UpdateWindow::ProductIcon() const {
    ShellViewModel* shell = service_ ? service_->Context().Shell() : nullptr;
    return shell ? shell->ProductIcon() : nullptr;
}

QString UpdateWindow::SecondaryText() const {
    return Text(offer_.Mandatory ? "update.quit" : "update.later");
}

// Uses the owner's QML engine when it has one; otherwise the controller makes, prepares and owns
// an engine itself.
QQuickWindow* UpdateWindow::CreateWindow(QWindow* owner) {
    QQmlEngine* engine = owner ? qmlEngine(owner) : nullptr;
    if (!engine) {
        engine = new QQmlEngine(this);
        PrepareQmlEngine(*engine);
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vantle/UI/shell/UpdateWindow.qml")));
    QObject* root =
        component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(this)}});
    // Null both when the component failed to load and when its root is no window; deleting a null
    // root does nothing.
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        delete root;
        throw InvalidOperationException("The update window could not be built: " +
                                        component.errorString().toStdString());
    }
    // Keeps QML's garbage collector from deleting the window; that is left to the C++ side.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    // A controller without a parent becomes the window's child, so deleting the window deletes
    // both.
    if (!parent()) setParent(window);
    window_ = window;
    // A closed window stops its download (the window's own visible property does not follow a close).
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) closed();
    });
    return window;
}

void UpdateWindow::primary() {
    if (busy_) return;
    StartUiTask(UpdateAsync());
}

void UpdateWindow::secondary() {
    if (busy_) return;
    Finish(offer_.Mandatory ? UpdateWindowOutcome::Quit : UpdateWindowOutcome::Later);
}

void UpdateWindow::openDownloadPage() {
    if (!service_) return;
    const std::optional<std::string> page = service_->Context().Product().DownloadPage();
    if (page && launcher_) launcher_(QUrl(FromStd(*page)));
}

// A mandatory offer can be closed only after Finish() has set allowClose_; an optional one also
// whenever no update is running.
bool UpdateWindow::canClose() const {
    return allowClose_ || (!offer_.Mandatory && !busy_);
}

// Dropping the source makes a second call do nothing. UpdateAsync() holds its own reference, so
// its token stays valid.
void UpdateWindow::closed() {
    if (cancellation_) {
        cancellation_->request_stop();
        cancellation_.reset();
    }
}

void UpdateWindow::ReportProgress(double fraction) {
    progress_ = fraction;
    statusText_ = Format("update.downloading", QString::number(Percent(fraction)));
    emit changed();
}

QCoro::Task<> UpdateWindow::UpdateAsync() {
    if (!service_ || busy_) co_return;
    busy_ = true;
    errorVisible_ = false;
    downloadPageVisible_ = false;
    progressVisible_ = true;
    indeterminate_ = false;
    progress_ = 0;
    statusVisible_ = true;
    statusText_ = Format("update.downloading", QString::number(0));
    emit changed();
    auto cancellation = std::make_shared<std::stop_source>();
    cancellation_ = cancellation;
    const std::stop_token stop = cancellation->get_token();

    QPointer<UpdateWindow> self(this);
    // Kept in a local because members cannot be read after a wait that this window did not
    // survive.
    QPointer<UpdateService> service = service_;
    const InstallChannel channel = service->Channel();
    const std::filesystem::path folder = service->Context().Temp().Root() / "updates";
    // Reports arrive on the downloading thread; they reach the window on the UI thread, if it still exists.
    UpdateProgress progress = [self](double fraction) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, fraction] {
                // Queued reports can arrive late. Without these tests one could overwrite the
                // installing text once the download is done, or bring back progress text after an
                // error.
                if (self && self->busy_ && !self->indeterminate_) self->ReportProgress(fraction);
            },
            Qt::QueuedConnection);
    };
    std::optional<QString> failure;
    try {
        // The checker is shared with the service; hold it for the whole download.
        const UpdateChecker& checker = service->Checker();
        std::filesystem::path file = co_await checker.DownloadAsync(offer_, folder, progress, stop);
        if (!self || !service) co_return;
        // The Windows installer package is only downloaded here and runs at exit. The other
        // channels are prepared now, with no measurable progress, and all but the AppImage
        // announce a password.
        if (channel != InstallChannel::WindowsInstaller) {
            indeterminate_ = true;
            statusText_ = Text(channel == InstallChannel::LinuxAppImage ? "update.installing"
                                                                        : "update.installing.password");
            emit changed();
            co_await UpdateInstaller::PrepareAsync(channel, file, offer_.File, stop);
            if (!self || !service) co_return;
        }
        statusText_ = Text("update.closing");
        emit changed();
        // Must precede Finish(): closing the window lets the service go on, and it may close the
        // program or discard this file.
        service->SetPendingFile(file);
        busy_ = false;
        Finish(UpdateWindowOutcome::Install);
        co_return;
    } catch (const UpdateException& e) {
        failure = Describe(e);
    } catch (const OperationCanceledException&) {
        failure = Text("update.failed.network");
    } catch (const TimeoutException&) {
        failure = Text("update.failed.network");
    }
    if (!self) co_return;
    busy_ = false;
    ShowError(*failure);
}

// busy_ is already false here, so the button, now labelled retry, can start UpdateAsync() again,
// which hides the error.
void UpdateWindow::ShowError(const QString& message) {
    progressVisible_ = false;
    statusVisible_ = false;
    errorText_ = message;
    errorVisible_ = true;
    downloadPageVisible_ = service_ && service_->Context().Product().DownloadPage().has_value();
    primaryText_ = Text("update.retry");
    emit changed();
}

// The outcome and the permission to close are set before the signal and close(), so canClose()
// agrees and the service finds the right outcome. Closing also runs closed().
void UpdateWindow::Finish(UpdateWindowOutcome outcome) {
    outcome_ = outcome;
    allowClose_ = true;
    emit finished(static_cast<int>(outcome));
    if (window_) window_->close();
}

}  // namespace vantle
