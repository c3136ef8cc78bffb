// The batch page's folder watching: its checks, "watch.json", the watcher and one job per arriving file.
#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/batch/batch_page.h"
#include "app/batch/folder_watcher.h"
#include "app/batch/pdf_batch_job.h"
#include "ui/shell/culture_format.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

namespace {

// Absolute, without trailing separators, for comparing two folders the user typed.
QString FolderKey(const QString& folder) {
    // A relative folder is resolved against the current directory: in "/home/a", "in/" becomes
    // "/home/a/in/" and then loses its slash. The length check below keeps the root "/" from
    // shrinking to nothing.
    QString path = QDir::current().absoluteFilePath(folder);
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
    return path;
}

}  // namespace

void BatchPageViewModel::SetWatchFolder(const QString& value) {
    if (watchFolder_ == value) return;
    watchFolder_ = value;
    emit watchFolderChanged();
    // CanStartWatching needs a non-empty folder, so the button has to be checked again.
    Raise(startWatchingCommand_);
}

void BatchPageViewModel::SetIntervalMinutes(int value) {
    if (intervalMinutes_ == value) return;
    intervalMinutes_ = value;
    emit intervalMinutesChanged();
}

void BatchPageViewModel::SetIsWatching(bool value) {
    if (isWatching_ == value) return;
    isWatching_ = value;
    emit isWatchingChanged();
    Raise(startWatchingCommand_);
}

QString BatchPageViewModel::WatchStatus() const {
    if (!isWatching_) return Text("pdf.watch.off");
    return Format("pdf.watch.on", watchFolder_, intervalMinutes_);
}

bool BatchPageViewModel::CanStartWatching() const {
    // With steps listed, a problem in the current settings does not block the start, because
    // StartWatching then ignores those settings.
    return !isWatching_ && !watchFolder_.isEmpty() && (HasSteps() || Problem().isEmpty());
}

QCoro::Task<> BatchPageViewModel::ChooseWatchFolder() {
    // The page can be destroyed while the dialog is open. The QPointer tells this after the await,
    // before a member is touched.
    QPointer<BatchPageViewModel> self(this);
    const std::optional<QString> folder = co_await context_->Dialogs().OpenFolderAsync(Text("pdf.watch.choose"));
    if (!self || !folder) co_return;
    SetWatchFolder(*folder);
}

QCoro::Task<> BatchPageViewModel::StartWatching() {
    QPointer<BatchPageViewModel> self(this);
    std::vector<PdfBatchPayload> steps;
    if (HasSteps()) {
        // The cast is unchecked and relies on steps_ holding nothing but WorkflowStep objects.
        for (QObject* item : steps_->Items()) steps.push_back(static_cast<WorkflowStep*>(item)->Settings());
    } else {
        steps.push_back(BuildPayload({}, std::string(), std::string(), std::nullopt));
    }

    QString output = outputFolder_.trimmed();
    // Without an output folder, results go to a subfolder of the watched one, which passes the
    // same-folder check below.
    if (output.isEmpty()) output = QDir(watchFolder_).filePath(Text("pdf.batch.outputName"));
    const char* refusal = nullptr;
    // The first match wins, so a password step is reported even if the folder is missing too.
    // These actions need a password, and a watched job carries an empty secret key. Output into
    // the watched folder itself is refused because results could arrive as new input.
    if (std::any_of(steps.begin(), steps.end(), [](const PdfBatchPayload& step) {
            return step.Action == PdfBatchAction::Protect || step.Action == PdfBatchAction::RemovePassword;
        }))
        refusal = "pdf.watch.noPasswords";
    else if (!QFileInfo(watchFolder_).isDir())
        refusal = "pdf.watch.missing";
    else if (FolderKey(output).compare(FolderKey(watchFolder_), Qt::CaseInsensitive) == 0)
        refusal = "pdf.watch.sameFolder";
    if (refusal != nullptr) {
        // Without a shell the refusal is silent, but the start still ends here.
        if (ShellViewModel* shell = context_->Shell())
            shell->Show(new NotificationItem(NotificationSeverity::Warning, Text("pdf.watch.title"), Text(refusal)));
        co_return;
    }

    WatchSettings settings;
    settings.Enabled = true;
    settings.Folder = watchFolder_.toStdString();
    settings.OutputFolder = output.toStdString();
    // 0 becomes 1, 5 stays 5 and 2000 becomes 1440, which is one day.
    settings.IntervalMinutes = std::clamp(intervalMinutes_, 1, 1440);
    // Copies of the settings share this one workflow, so it must not be changed once the watcher
    // has its copy.
    settings.Workflow = std::make_shared<SavedWorkflow>();
    settings.Workflow->Name = selectedWorkflow_ ? selectedWorkflow_->Name.value_or(std::string()) : std::string();
    settings.Workflow->Suffix = suffix_.toStdString();
    settings.Workflow->Steps = std::move(steps);
    // Saved first: if saving throws, no watcher starts. If the page goes away meanwhile, the saved
    // watch remains.
    co_await Store().SaveWatchAsync(settings);
    if (!self) co_return;
    Watch(settings);
}

void BatchPageViewModel::Watch(const WatchSettings& settings) {
    // Stops an earlier watcher first, so two never queue the same file.
    Dispose();
    SetWatchFolder(QString::fromStdString(settings.Folder.value_or(std::string())));
    SetIntervalMinutes(settings.IntervalMinutes);
    // The watcher calls from its own thread and only posts; a post still pending when the page is destroyed
    // is dropped with it, and the destructor stops the watcher before anything else goes.
    watcher_ = std::make_unique<FolderWatcher>(
        settings.Folder.value_or(std::string()), std::chrono::minutes(settings.IntervalMinutes),
        [this, settings](const std::string& path) {
            QMetaObject::invokeMethod(
                this, [this, settings, file = QString::fromStdString(path)] { Enqueue(settings, file); },
                Qt::QueuedConnection);
        },
        true);
    // Comes last, so the status text read on the signal already has the new folder and interval.
    SetIsWatching(true);
}

void BatchPageViewModel::Enqueue(const WatchSettings& settings, const QString& file) {
    const std::vector<PdfBatchPayload>& steps = *settings.Workflow->Steps;
    // The last step is the base. One step gives a plain payload with no Steps; three steps give a
    // copy of the third whose Steps holds all three.
    PdfBatchPayload payload = steps.back();
    payload.Inputs = std::vector<std::string>{file.toStdString()};
    payload.OutputFolder = settings.OutputFolder;
    payload.Suffix = settings.Workflow->Suffix;
    payload.Existing = PdfBatchExisting::Skip;
    payload.SecretKey = std::string();
    payload.Steps = steps.size() >= 2 ? std::optional<std::vector<PdfBatchPayload>>(steps) : std::nullopt;
    const QString name = QFileInfo(file).fileName();
    const QString jobName = Format("pdf.watch.jobName", name);
    context_->Jobs().Enqueue(PdfBatchJob::Define(payload, jobName.toStdString()));

    watchLog_.prepend(FormatShortTime(QTime::currentTime()) + QStringLiteral("  ") + name);
    while (watchLog_.size() > MaxWatchLogLines) watchLog_.removeLast();
    emit watchLogChanged();
}

QCoro::Task<> BatchPageViewModel::StopWatching() {
    Dispose();
    SetIsWatching(false);
    const WorkflowStore store = Store();
    // Loads the saved watch and changes only Enabled, so its folder, interval and workflow stay in
    // the file. After the await no member is used, so no QPointer is needed.
    WatchSettings settings = store.LoadWatch();
    settings.Enabled = false;
    co_await store.SaveWatchAsync(settings);
}

AsyncCommand* BatchPageViewModel::ChooseWatchFolderCommand() {
    if (!chooseWatchFolderCommand_)
        chooseWatchFolderCommand_ = new AsyncCommand([this](QVariant) { return ChooseWatchFolder(); }, {}, this);
    return chooseWatchFolderCommand_;
}

AsyncCommand* BatchPageViewModel::StartWatchingCommand() {
    if (!startWatchingCommand_)
        startWatchingCommand_ = new AsyncCommand([this](QVariant) { return StartWatching(); },
                                                 [this](const QVariant&) { return CanStartWatching(); }, this);
    return startWatchingCommand_;
}

AsyncCommand* BatchPageViewModel::StopWatchingCommand() {
    if (!stopWatchingCommand_)
        stopWatchingCommand_ = new AsyncCommand([this](QVariant) { return StopWatching(); }, {}, this);
    return stopWatchingCommand_;
}

}  // namespace vantle::pdfvantle
