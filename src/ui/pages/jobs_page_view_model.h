// The jobs page: one card per background job the queue holds in memory, kept current from the snapshots the
// queue publishes (the shell hands each one to Apply on the UI thread), per-job and page-wide commands, and
// the stored log of the selected job.
//
// A card is created once per job and updated in place, so the selection survives updates; cards leave only
// through ClearFinished. The log is read from the job store on a pool thread when a card is selected and again
// when the selected job finishes; a read that completes after the selection moved on is dropped. UI thread
// only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "common/time_text.h"
#include "jobs/job_model.h"
#include "ui/shell/command.h"
#include "ui/shell/page_view_model.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle {

class VantleContext;

class JobItemViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Job cards come from the jobs page.")
    Q_PROPERTY(QString id READ IdText CONSTANT)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(double progressPercent READ ProgressPercent NOTIFY progressPercentChanged)
    Q_PROPERTY(bool isActive READ IsActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool isPaused READ IsPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool isFailed READ IsFailed NOTIFY isFailedChanged)
    Q_PROPERTY(bool canRetry READ CanRetry NOTIFY canRetryChanged)
    Q_PROPERTY(QString stateText READ StateText NOTIFY stateTextChanged)
    Q_PROPERTY(QString detailText READ DetailText NOTIFY detailTextChanged)

public:
    explicit JobItemViewModel(JobSnapshot snapshot, QObject* parent = nullptr);

    const JobSnapshot& Snapshot() const { return snapshot_; }
    // Nothing happens for a snapshot equal by value to the current one.
    void SetSnapshot(const JobSnapshot& snapshot);

    const Guid& Id() const { return snapshot_.Id; }
    QString IdText() const;
    QString Title() const;
    double ProgressPercent() const { return snapshot_.Progress * 100.0; }
    // Queued, running or paused: neither finished nor interrupted.
    bool IsActive() const;
    bool IsPaused() const { return snapshot_.State == JobState::Paused; }
    bool IsFailed() const { return snapshot_.State == JobState::Failed; }
    // Failed, cancelled or interrupted.
    bool CanRetry() const;
    // The localized name of the state ("jobstate." and the state's name in upper case).
    QString StateText() const;
    // The error alone; otherwise the status message, the estimate (while active) and the attempt (above 1),
    // joined by " · ".
    QString DetailText() const;

    // Announces StateText and DetailText again (after a language change).
    void RefreshText();

    // "h:mm:ss" from one hour on (hours not wrapped into days), else "m:ss"; fractions of a second dropped,
    // plain digits.
    static QString FormatDuration(Ticks duration);

signals:
    void snapshotChanged();
    void titleChanged();
    void stateTextChanged();
    void progressPercentChanged();
    void detailTextChanged();
    void isActiveChanged();
    void canRetryChanged();
    void isPausedChanged();
    void isFailedChanged();

private:
    JobSnapshot snapshot_;
};

class JobsPageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages come from the shell.")
    Q_PROPERTY(vantle::QObjectListModel* jobs READ Jobs CONSTANT)
    Q_PROPERTY(QStringList logLines READ LogLines NOTIFY logLinesChanged)
    Q_PROPERTY(vantle::JobItemViewModel* selectedJob READ SelectedJob WRITE SetSelectedJob NOTIFY
                   selectedJobChanged)
    Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(vantle::Command* cancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(vantle::Command* pauseResumeCommand READ PauseResumeCommand CONSTANT)
    Q_PROPERTY(vantle::Command* retryCommand READ RetryCommand CONSTANT)
    Q_PROPERTY(vantle::Command* duplicateCommand READ DuplicateCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelAllCommand READ CancelAllCommand CONSTANT)
    Q_PROPERTY(vantle::Command* clearFinishedCommand READ ClearFinishedCommand CONSTANT)

public:
    // Lists the queue's jobs as they are now, oldest first.
    explicit JobsPageViewModel(VantleContext& context, QObject* parent = nullptr);
    ~JobsPageViewModel() override;

    QObjectListModel* Jobs() { return &jobs_; }
    const QObjectListModel& Jobs() const { return jobs_; }
    JobItemViewModel* JobAt(int index) const { return jobs_.At<JobItemViewModel>(index); }
    const QStringList& LogLines() const { return logLines_; }
    JobItemViewModel* SelectedJob() const { return selectedJob_; }
    // The same card again does nothing; otherwise the log is cleared and read anew for the new card.
    void SetSelectedJob(JobItemViewModel* job);
    bool IsEmpty() const { return jobs_.Count() == 0; }

    // Updates the job's card in place, or puts a new card on top; reloads the log when the selected job
    // finished.
    void Apply(const JobSnapshot& snapshot);

    // Each does nothing without a card. The queue publishes what follows; the cards change through Apply.
    void Cancel(JobItemViewModel* job);
    // Resumes a paused job; pauses any other, with a notice when the queue refuses.
    void PauseResume(JobItemViewModel* job);
    void Retry(JobItemViewModel* job);
    void Duplicate(JobItemViewModel* job);
    void CancelAll();
    // Forgets the finished jobs (completed, failed, cancelled) in the queue and removes their cards.
    void ClearFinished();

    Command* CancelCommand();
    Command* PauseResumeCommand();
    Command* RetryCommand();
    Command* DuplicateCommand();
    Command* CancelAllCommand();
    Command* ClearFinishedCommand();

    void OnLanguageChanged() override;

    // True while a log read is in flight (for tests that wait for one).
    bool IsLoadingLog() const { return pendingLogReads_ > 0; }

signals:
    void logLinesChanged();
    void selectedJobChanged();
    void isEmptyChanged();
    // A log read ended (applied or dropped).
    void logLoadFinished();

private:
    JobItemViewModel* Find(const Guid& id) const;
    void SetLogLines(QStringList lines);
    Command* CardCommand(Command*& slot, void (JobsPageViewModel::*action)(JobItemViewModel*));
    QCoro::Task<> LoadLogAsync(Guid id);

    VantleContext* context_;
    QObjectListModel jobs_;
    QStringList logLines_;
    // Cards the last ClearFinished removed (children of the page until the next one).
    QList<JobItemViewModel*> retired_;
    JobItemViewModel* selectedJob_ = nullptr;
    int pendingLogReads_ = 0;
    Command* cancelCommand_ = nullptr;
    Command* pauseResumeCommand_ = nullptr;
    Command* retryCommand_ = nullptr;
    Command* duplicateCommand_ = nullptr;
    Command* cancelAllCommand_ = nullptr;
    Command* clearFinishedCommand_ = nullptr;
};

}  // namespace vantle
