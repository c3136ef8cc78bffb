#include "ui/pages/jobs_page_view_model.h"

#include <QQmlEngine>
#include <algorithm>
#include <chrono>
#include <string>

#include "common/text.h"
#include "core/async.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle {

namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

JobItemViewModel* CardOf(const QVariant& parameter) {
    return qobject_cast<JobItemViewModel*>(parameter.value<QObject*>());
}

// The queue hands snapshots and log lines to the store on a writer thread of its own, so a job may be reported
// finished before its last lines are stored: the read waits, off the UI thread, for what the queue has handed
// over so far. A burst of thousands of lines takes the writer seconds on a busy machine; the limit only keeps
// a hung store from holding a pool thread for good.
constexpr std::chrono::seconds LogFlushLimit{30};

// The store's read of one job's log, kept out of any co_await expression (see RunOnPool).
QCoro::Task<std::vector<std::string>> ReadLog(JobQueue& jobs, SqliteJobStore& store, Guid id) {
    return RunOnPool([&jobs, &store, id] {
        jobs.Flush(LogFlushLimit);
        return store.GetLog(id);
    });
}

}  // namespace

JobItemViewModel::JobItemViewModel(JobSnapshot snapshot, QObject* parent)
    : QObject(parent), snapshot_(std::move(snapshot)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

void JobItemViewModel::SetSnapshot(const JobSnapshot& snapshot) {
    if (snapshot == snapshot_) return;
    snapshot_ = snapshot;
    emit snapshotChanged();
    emit titleChanged();
    emit stateTextChanged();
    emit progressPercentChanged();
    emit detailTextChanged();
    emit isActiveChanged();
    emit canRetryChanged();
    emit isPausedChanged();
    emit isFailedChanged();
}

QString JobItemViewModel::IdText() const {
    return FromStd(snapshot_.Id.ToStringD());
}

QString JobItemViewModel::Title() const {
    return FromStd(snapshot_.Definition.DisplayName);
}

bool JobItemViewModel::IsActive() const {
    return !snapshot_.IsFinished() && snapshot_.State != JobState::Interrupted;
}

bool JobItemViewModel::CanRetry() const {
    const JobState state = snapshot_.State;
    return state == JobState::Failed || state == JobState::Cancelled || state == JobState::Interrupted;
}

QString JobItemViewModel::StateText() const {
    return FromStd(Localizer::Current()->Get("jobstate." + ToUpperAscii(JobStateName(snapshot_.State))));
}

QString JobItemViewModel::DetailText() const {
    if (snapshot_.Error) return FromStd(*snapshot_.Error);
    const auto& localizer = *Localizer::Current();
    QStringList parts;
    if (snapshot_.StatusMessage) parts.append(FromStd(*snapshot_.StatusMessage));
    if (snapshot_.EstimatedRemaining && IsActive())
        parts.append(FromStd(
            localizer.Format("jobs.eta", FormatDuration(*snapshot_.EstimatedRemaining).toStdString())));
    if (snapshot_.Attempt > 1) parts.append(FromStd(localizer.Format("jobs.attempt", snapshot_.Attempt)));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void JobItemViewModel::RefreshText() {
    emit stateTextChanged();
    emit detailTextChanged();
}

QString JobItemViewModel::FormatDuration(Ticks duration) {
    // An estimate is never negative; should one be, it reads as nothing left rather than as "-1:-5".
    const std::int64_t ticks = std::max<std::int64_t>(duration.count(), 0);
    constexpr std::int64_t TicksPerSecond = 10'000'000;
    constexpr std::int64_t TicksPerHour = 3600 * TicksPerSecond;
    const std::int64_t seconds = ticks / TicksPerSecond % 60;
    const std::int64_t minutes = ticks / (60 * TicksPerSecond) % 60;
    const auto two = [](std::int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (static_cast<double>(ticks) / static_cast<double>(TicksPerHour) >= 1.0)
        return QString::number(ticks / TicksPerHour) + u':' + two(minutes) + u':' + two(seconds);
    return QString::number(minutes) + u':' + two(seconds);
}

JobsPageViewModel::JobsPageViewModel(VantleContext& context, QObject* parent)
    : PageViewModel(QStringLiteral("jobs"), QStringLiteral("page.jobs"), QStringLiteral("Icon.Jobs"), parent),
      context_(&context) {
    for (const JobSnapshot& snapshot : context.Jobs().Snapshot())
        jobs_.Append(new JobItemViewModel(snapshot, this));
}

JobsPageViewModel::~JobsPageViewModel() = default;

JobItemViewModel* JobsPageViewModel::Find(const Guid& id) const {
    for (QObject* item : jobs_.Items()) {
        auto* card = static_cast<JobItemViewModel*>(item);
        if (card->Id() == id) return card;
    }
    return nullptr;
}

void JobsPageViewModel::Apply(const JobSnapshot& snapshot) {
    if (JobItemViewModel* card = Find(snapshot.Id)) {
        card->SetSnapshot(snapshot);
    } else {
        jobs_.Insert(0, new JobItemViewModel(snapshot, this));
        emit isEmptyChanged();
    }
    if (selectedJob_ && selectedJob_->Id() == snapshot.Id && snapshot.IsFinished())
        StartUiTask(LoadLogAsync(snapshot.Id));
}

void JobsPageViewModel::SetSelectedJob(JobItemViewModel* job) {
    if (selectedJob_ == job) return;
    selectedJob_ = job;
    SetLogLines({});
    if (job) StartUiTask(LoadLogAsync(job->Id()));
    emit selectedJobChanged();
}

void JobsPageViewModel::SetLogLines(QStringList lines) {
    if (lines.isEmpty() && logLines_.isEmpty()) return;
    logLines_ = std::move(lines);
    emit logLinesChanged();
}

QCoro::Task<> JobsPageViewModel::LoadLogAsync(Guid id) {
    QPointer<JobsPageViewModel> self(this);
    ++pendingLogReads_;
    std::optional<std::vector<std::string>> lines;
    try {
        auto reading = ReadLog(context_->Jobs(), context_->JobStore(), id);
        lines = co_await reading;
    } catch (const std::exception&) {
        // A log that cannot be read leaves the list as it is; the page has nothing better to show.
    }
    if (!self) co_return;
    --pendingLogReads_;
    // Only the job still selected gets its lines; a read for a card left behind is dropped.
    if (lines && selectedJob_ && selectedJob_->Id() == id) {
        QStringList text;
        text.reserve(static_cast<qsizetype>(lines->size()));
        for (const std::string& line : *lines) text.append(FromStd(line));
        SetLogLines(std::move(text));
    }
    emit logLoadFinished();
}

void JobsPageViewModel::Cancel(JobItemViewModel* job) {
    if (job) context_->Jobs().Cancel(job->Id());
}

void JobsPageViewModel::PauseResume(JobItemViewModel* job) {
    if (!job) return;
    if (job->Snapshot().State == JobState::Paused) {
        context_->Jobs().Resume(job->Id());
        return;
    }
    if (context_->Jobs().Pause(job->Id())) return;
    if (ShellViewModel* shell = context_->Shell())
        shell->Show(new NotificationItem(NotificationSeverity::Info, Text("jobs.pause.unsupported.title"),
                                         Text("jobs.pause.unsupported.message")));
}

void JobsPageViewModel::Retry(JobItemViewModel* job) {
    if (job) context_->Jobs().Retry(job->Id());
}

void JobsPageViewModel::Duplicate(JobItemViewModel* job) {
    if (job) context_->Jobs().Duplicate(job->Id());
}

void JobsPageViewModel::CancelAll() {
    context_->Jobs().CancelAll();
}

void JobsPageViewModel::ClearFinished() {
    context_->Jobs().ClearFinished();
    QList<JobItemViewModel*> finished;
    for (QObject* item : jobs_.Items()) {
        auto* card = static_cast<JobItemViewModel*>(item);
        if (card->Snapshot().IsFinished()) finished.append(card);
    }
    // A removed card that is still selected would leave the page pointing at a card that is gone.
    if (selectedJob_ && finished.contains(selectedJob_)) SetSelectedJob(nullptr);
    // Views let go of removed rows only when they next lay out, so the cards removed now are deleted at the next
    // clear; those of the last one are long gone from every view.
    qDeleteAll(retired_);
    retired_.clear();
    for (JobItemViewModel* card : finished) {
        jobs_.Remove(card);
        retired_.append(card);
    }
    emit isEmptyChanged();
}

Command* JobsPageViewModel::CardCommand(Command*& slot, void (JobsPageViewModel::*action)(JobItemViewModel*)) {
    if (!slot)
        slot = new Command([this, action](const QVariant& parameter) { (this->*action)(CardOf(parameter)); }, {},
                           this);
    return slot;
}

Command* JobsPageViewModel::CancelCommand() {
    return CardCommand(cancelCommand_, &JobsPageViewModel::Cancel);
}

Command* JobsPageViewModel::PauseResumeCommand() {
    return CardCommand(pauseResumeCommand_, &JobsPageViewModel::PauseResume);
}

Command* JobsPageViewModel::RetryCommand() {
    return CardCommand(retryCommand_, &JobsPageViewModel::Retry);
}

Command* JobsPageViewModel::DuplicateCommand() {
    return CardCommand(duplicateCommand_, &JobsPageViewModel::Duplicate);
}

Command* JobsPageViewModel::CancelAllCommand() {
    if (!cancelAllCommand_) cancelAllCommand_ = new Command([this](const QVariant&) { CancelAll(); }, {}, this);
    return cancelAllCommand_;
}

Command* JobsPageViewModel::ClearFinishedCommand() {
    if (!clearFinishedCommand_)
        clearFinishedCommand_ = new Command([this](const QVariant&) { ClearFinished(); }, {}, this);
    return clearFinishedCommand_;
}

void JobsPageViewModel::OnLanguageChanged() {
    for (QObject* item : jobs_.Items()) static_cast<JobItemViewModel*>(item)->RefreshText();
}

}  // namespace vantle
