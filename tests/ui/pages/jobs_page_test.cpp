// The jobs page's model over the real job queue and job store (a temporary database): cards made once per job
// and updated in place, the detail line and state texts, the per-job commands, clearing finished jobs, and the
// job log read from the store off the UI thread.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>
#include <chrono>

#include "support/qt/thread_sanitizer.h"
#include "ui/pages/jobs_page_view_model.h"
#include "ui/shell/shell_model_support.h"

namespace vantle::testing {
namespace {

using namespace std::chrono_literals;

// Makes a snapshot that never went through the queue, with a new id each time, for cards built or
// applied directly.
JobSnapshot Snapshot(JobState state) {
    JobSnapshot snapshot;
    snapshot.Id = Guid::NewGuid();
    snapshot.Definition = JobDefinition("test.step", "Compress 3 files", "3");
    snapshot.State = state;
    return snapshot;
}

TEST(JobItemViewModelTest, DurationsDropFractionsAndCountHoursPastADay) {
    struct Case {
        Ticks duration;
        const char* text;
    };
    // Fractions are cut off, not rounded: 59 minutes and 59.9 seconds give "59:59", not "1:00:00".
    // Hours appear from one hour on and do not roll over into days, so 26 hours and 9 seconds give
    // "26:00:09". A negative duration counts as zero.
    const Case cases[] = {
        {Ticks(0), "0:00"},
        {std::chrono::seconds(7), "0:07"},
        {std::chrono::seconds(90), "1:30"},
        {std::chrono::minutes(59) + std::chrono::milliseconds(59900), "59:59"},
        {std::chrono::hours(1), "1:00:00"},
        {std::chrono::hours(1) + std::chrono::minutes(2) + std::chrono::seconds(5), "1:02:05"},
        {std::chrono::hours(26) + std::chrono::seconds(9), "26:00:09"},
        {std::chrono::hours(100), "100:00:00"},
        {Ticks(-50'000'000), "0:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobItemViewModel::FormatDuration(c.duration), c.text) << c.duration.count();
}

class JobCardTextTest : public ShellFixture {};

TEST_F(JobCardTextTest, TheDetailLineJoinsMessageEstimateAndAttemptUnlessThereIsAnError) {
    struct Case {
        const char* what;
        JobState state;
        std::optional<std::string> message;
        std::optional<Ticks> estimate;
        int attempt;
        std::optional<std::string> error;
        const char* expected;
    };
    // An error replaces the whole line. Otherwise the parts that are present are joined by a
    // middle dot: the message, the estimate while the job is queued, running or paused, and the
    // attempt from the second on. An interrupted job on attempt 2 with 5 seconds left thus shows
    // only "Attempt 2".
    const Case cases[] = {
        {"all three parts", JobState::Running, "File 2 of 5", std::chrono::seconds(90), 2, std::nullopt,
         "File 2 of 5 \u00B7 About 1:30 remaining \u00B7 Attempt 2"},
        {"an error alone", JobState::Failed, "File 2 of 5", std::chrono::seconds(90), 3, "Disk full",
         "Disk full"},
        {"paused keeps its estimate", JobState::Paused, std::nullopt, std::chrono::seconds(5), 1, std::nullopt,
         "About 0:05 remaining"},
        {"queued keeps its estimate", JobState::Queued, std::nullopt, std::chrono::seconds(5), 1, std::nullopt,
         "About 0:05 remaining"},
        {"completed never shows one", JobState::Completed, "Done", std::chrono::seconds(5), 1, std::nullopt,
         "Done"},
        {"cancelled never shows one", JobState::Cancelled, std::nullopt, std::chrono::seconds(5), 1,
         std::nullopt, ""},
        {"interrupted never shows one", JobState::Interrupted, std::nullopt, std::chrono::seconds(5), 2,
         std::nullopt, "Attempt 2"},
        {"nothing at all", JobState::Running, std::nullopt, std::nullopt, 1, std::nullopt, ""},
        {"attempt 0 adds nothing", JobState::Running, "Working", std::nullopt, 0, std::nullopt, "Working"},
    };
    for (const Case& c : cases) {
        JobSnapshot snapshot = Snapshot(c.state);
        snapshot.StatusMessage = c.message;
        snapshot.EstimatedRemaining = c.estimate;
        snapshot.Attempt = c.attempt;
        snapshot.Error = c.error;
        EXPECT_EQ(JobItemViewModel(snapshot).DetailText(), c.expected) << c.what;
    }
}

TEST_F(JobCardTextTest, EveryStateHasItsUpperCaseKeyAndItsFlags) {
    struct Case {
        JobState state;
        const char* text;
        bool active, paused, failed, retry;
    };
    // A paused job still counts as active. Retry is offered for failed, cancelled and interrupted
    // jobs but not for completed ones, and only Failed sets the failed flag.
    const Case cases[] = {
        {JobState::Queued, "Queued", true, false, false, false},
        {JobState::Running, "Running", true, false, false, false},
        {JobState::Paused, "Paused", true, true, false, false},
        {JobState::Completed, "Completed", false, false, false, false},
        {JobState::Failed, "Failed", false, false, true, true},
        {JobState::Cancelled, "Cancelled", false, false, false, true},
        {JobState::Interrupted, "Interrupted", false, false, false, true},
    };
    for (const Case& c : cases) {
        JobSnapshot snapshot = Snapshot(c.state);
        // Progress is stored as a fraction from 0 to 1 while the card gives a percentage, so 0.25
        // must read as 25.0.
        snapshot.Progress = 0.25;
        const JobItemViewModel card(snapshot);
        EXPECT_EQ(card.StateText(), c.text);
        EXPECT_EQ(card.IsActive(), c.active) << c.text;
        EXPECT_EQ(card.IsPaused(), c.paused) << c.text;
        EXPECT_EQ(card.IsFailed(), c.failed) << c.text;
        EXPECT_EQ(card.CanRetry(), c.retry) << c.text;
        EXPECT_DOUBLE_EQ(card.ProgressPercent(), 25.0);
        EXPECT_EQ(card.Title(), "Compress 3 files");
    }
    // The keys are looked up when read: another language, other names.
    Localizer::Current()->SetCulture("de");
    EXPECT_EQ(JobItemViewModel(Snapshot(JobState::Running)).StateText(), "Läuft");
}

class JobsPageTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Placed in the set-up so that one line covers the tests of this fixture.
        SKIP_WHERE_QT_HANDS_OVER_BETWEEN_THREADS();
    }

    JobQueue& Jobs() { return context_->Jobs(); }
    JobsPageViewModel& Page() { return *Shell().JobsPage(); }
    // Looks the card up afresh on each call and returns null while the page has none for the id.
    // The waits below rely on that null, since a job's card may not have arrived yet.
    JobItemViewModel* Card(const Guid& id) {
        for (int i = 0; i < Page().Jobs()->Count(); ++i)
            if (Page().JobAt(i)->Id() == id) return Page().JobAt(i);
        return nullptr;
    }
    // Waits until the card of the job shows the state (the queue posts its updates to the page).
    bool Reaches(const Guid& id, JobState state) {
        return PumpUntil([&] { return Card(id) && Card(id)->Snapshot().State == state; });
    }
    // Compares with "at least", because the job may have moved past the value before the page
    // handles the update.
    bool ReachesProgress(const Guid& id, double progress) {
        return PumpUntil([&] { return Card(id) && Card(id)->Snapshot().Progress >= progress; });
    }
    // Selects the card and waits for the log read it starts.
    void Select(JobItemViewModel* card) {
        Page().SetSelectedJob(card);
        // A failed ASSERT in a helper leaves only the helper, so the calling test goes on after a
        // timeout here.
        ASSERT_TRUE(PumpUntil([&] { return !Page().IsLoadingLog(); }));
    }
    // Queues a job of the given number of steps and returns its id. The steps wait for
    // module_->step, which lets a test hold the job at a known point.
    Guid Steps(const char* name, int count) {
        return Jobs().Enqueue(JobDefinition("test.step", name, std::to_string(count)));
    }
};

TEST_F(JobsPageTest, CardsAreMadeOncePerJobNewOnesOnTopAndUpdatedInPlace) {
    // With one job at a time, the first holds the only place while it waits for its step, and the
    // second stays queued.
    Jobs().SetMaxConcurrency(1);
    // Both jobs are queued before Page() is first called, so their cards come from the queue's
    // list and not from later updates.
    const Guid first = Steps("First", 2);
    const Guid second = Steps("Second", 2);
    // The page lists what the queue holds when it is made, oldest first.
    ASSERT_EQ(Page().Jobs()->Count(), 2);
    EXPECT_EQ(Page().JobAt(0)->Id(), first);
    EXPECT_EQ(Page().JobAt(1)->Id(), second);
    EXPECT_FALSE(Page().IsEmpty());

    // Attached once the page holds two cards. Adding the third announces IsEmpty once, even though
    // its value stays false.
    QSignalSpy emptiness(&Page(), &JobsPageViewModel::isEmptyChanged);
    const Guid third = Steps("Third", 1);
    ASSERT_TRUE(PumpUntil([&] { return Page().Jobs()->Count() == 3; }));
    EXPECT_EQ(Page().JobAt(0)->Id(), third) << "jobs that appear later go on top";
    EXPECT_EQ(emptiness.count(), 1);

    // The pointer is kept to show that an update changes this very object; a replaced card would
    // lose the selection.
    JobItemViewModel* card = Card(first);
    Page().SetSelectedJob(card);
    QSignalSpy snapshots(card, &JobItemViewModel::snapshotChanged);
    module_->step->Allow();
    // One of two steps done is a progress of 0.5.
    ASSERT_TRUE(ReachesProgress(first, 0.5));
    EXPECT_EQ(Card(first), card) << "an update keeps the card";
    EXPECT_EQ(Page().SelectedJob(), card) << "and the selection";
    EXPECT_GE(snapshots.count(), 1);
    // "Step 1 of 2" has 11 characters. Only these are compared, because an estimate may follow
    // them.
    EXPECT_EQ(card->DetailText().left(11), "Step 1 of 2");
    EXPECT_EQ(emptiness.count(), 1) << "updates never announce IsEmpty";

    // A snapshot equal by value announces nothing.
    QSignalSpy titles(card, &JobItemViewModel::titleChanged);
    QSignalSpy texts(card, &JobItemViewModel::detailTextChanged);
    const int before = snapshots.count();
    // Applies the card's own snapshot again. The signal counts around it must not move, which
    // shows that equal values are filtered out.
    Page().Apply(card->Snapshot());
    EXPECT_EQ(snapshots.count(), before);
    EXPECT_EQ(titles.count(), 0);
    EXPECT_EQ(texts.count(), 0);
}

TEST_F(JobsPageTest, PauseResumeCancelRetryAndRunAgainActOnTheRealJobs) {
    // Makes the page before any job exists, so the cards come in through updates and the newest is
    // at index 0.
    Page();
    Jobs().SetMaxConcurrency(1);
    const Guid running = Steps("Running", 3);
    const Guid waiting = Steps("Waiting", 1);
    ASSERT_TRUE(Reaches(running, JobState::Running));
    // Both states are awaited first: the pause below must meet a job that is really queued, not
    // one whose card has not arrived.
    ASSERT_TRUE(Reaches(waiting, JobState::Queued));

    // A queued job cannot be paused: the page says so and nothing changes.
    Page().PauseResumeCommand()->Execute(QVariant::fromValue<QObject*>(Card(waiting)));
    ASSERT_GE(Shell().Notifications()->Count(), 1);
    auto* notice = Shell().Notifications()->At<NotificationItem>(0);
    EXPECT_EQ(notice->Title(), "Pause not available");
    EXPECT_EQ(notice->Message(), "This job cannot be paused safely. You can cancel it and retry later.");
    EXPECT_TRUE(notice->IsInfo());
    EXPECT_FALSE(notice->HasActions());

    // A running job pauses, and the same command resumes it without a word.
    const int notices = Shell().Notifications()->Count();
    // The command takes its card as a QObject pointer inside a QVariant. The type is spelled out
    // so that the variant does not hold the derived pointer type.
    Page().PauseResumeCommand()->Execute(QVariant::fromValue<QObject*>(Card(running)));
    ASSERT_TRUE(Reaches(running, JobState::Paused));
    EXPECT_TRUE(Card(running)->IsPaused());
    Page().PauseResumeCommand()->Execute(QVariant::fromValue<QObject*>(Card(running)));
    ASSERT_TRUE(Reaches(running, JobState::Running));
    EXPECT_EQ(Shell().Notifications()->Count(), notices);

    // Cancel, then retry: a new card for attempt 2; run again: a new card for attempt 1.
    Page().CancelCommand()->Execute(QVariant::fromValue<QObject*>(Card(running)));
    // Retry applies only to a job that has ended, so the cancellation must have reached the card
    // first.
    ASSERT_TRUE(Reaches(running, JobState::Cancelled));
    Page().RetryCommand()->Execute(QVariant::fromValue<QObject*>(Card(running)));
    ASSERT_TRUE(PumpUntil([&] { return Page().Jobs()->Count() == 3; }));
    // The retry is a new job on top that counts on from the old one and names it as its origin.
    // The old card stays, so there are three.
    EXPECT_EQ(Page().JobAt(0)->Snapshot().Attempt, 2);
    EXPECT_EQ(Page().JobAt(0)->Snapshot().OriginJobId, running);
    Page().DuplicateCommand()->Execute(QVariant::fromValue<QObject*>(Card(waiting)));
    ASSERT_TRUE(PumpUntil([&] { return Page().Jobs()->Count() == 4; }));
    // Running again also names its origin but starts counting at 1.
    EXPECT_EQ(Page().JobAt(0)->Snapshot().Attempt, 1);
    EXPECT_EQ(Page().JobAt(0)->Snapshot().OriginJobId, waiting);

    // Without a card the commands do nothing.
    for (Command* command : {Page().CancelCommand(), Page().PauseResumeCommand(), Page().RetryCommand(),
                             Page().DuplicateCommand()})
        command->Execute();
    // A fifth card would mean that a command had acted without being given one.
    EXPECT_EQ(Page().Jobs()->Count(), 4);

    Page().CancelAllCommand()->Execute();
    for (int i = 0; i < 4; ++i) {
        // The id is taken first, so that the wait follows the job and not a row number. IsFinished
        // also holds for the job cancelled earlier.
        const Guid id = Page().JobAt(i)->Id();
        EXPECT_TRUE(PumpUntil([&] { return Card(id)->Snapshot().IsFinished(); })) << i;
    }
}

TEST_F(JobsPageTest, ClearFinishedKeepsUnfinishedAndInterruptedCards) {
    // The shell first, so that it hears of every update.
    Page();
    Jobs().SetMaxConcurrency(1);
    const Guid done = Jobs().Enqueue(JobDefinition("test.done", "Done", ""));
    // Each job is awaited before the next is queued, which fixes the order of the cards for the
    // comparison below.
    ASSERT_TRUE(Reaches(done, JobState::Completed));
    const Guid failed = Jobs().Enqueue(JobDefinition("test.fail", "Failed", "disk full"));
    ASSERT_TRUE(Reaches(failed, JobState::Failed));
    const Guid running = Steps("Running", 2);
    const Guid queued = Steps("Queued", 1);
    const Guid cancelled = Steps("Cancelled", 1);
    ASSERT_TRUE(Reaches(running, JobState::Running));
    // With one job at a time this one is still queued behind the running job, so it is cancelled
    // without ever having started.
    Jobs().Cancel(cancelled);
    ASSERT_TRUE(Reaches(cancelled, JobState::Cancelled));
    // An interrupted job (recovered from an earlier run) is neither finished nor active.
    const JobSnapshot interrupted = Snapshot(JobState::Interrupted);
    // Applied straight to the page, so the queue knows nothing of this job. Its card still goes on
    // top like that of any new job.
    Page().Apply(interrupted);
    ASSERT_EQ(Page().Jobs()->Count(), 6);

    // The selection is put on a card about to be cleared, so that clearing has to drop the
    // selection and its log as well.
    Page().SetSelectedJob(Card(failed));
    QSignalSpy emptiness(&Page(), &JobsPageViewModel::isEmptyChanged);
    Page().ClearFinishedCommand()->Execute();
    std::vector<Guid> left;
    for (int i = 0; i < Page().Jobs()->Count(); ++i) left.push_back(Page().JobAt(i)->Id());
    // Newest first: the interrupted job was applied last, the queued one came after the running
    // one, and the completed, failed and cancelled cards are gone.
    EXPECT_EQ(left, (std::vector<Guid>{interrupted.Id, queued, running}));
    EXPECT_EQ(Card(done), nullptr);
    EXPECT_EQ(Page().SelectedJob(), nullptr) << "a cleared card is no longer selected";
    EXPECT_TRUE(Page().LogLines().isEmpty());
    EXPECT_EQ(emptiness.count(), 1);
    for (const JobSnapshot& job : Jobs().Snapshot()) EXPECT_FALSE(job.IsFinished()) << "the queue forgot them too";

    // Nothing finished is left now, so this second call removes no card.
    Page().ClearFinished();
    EXPECT_EQ(emptiness.count(), 2) << "announced also when nothing was removed";
    EXPECT_EQ(Page().Jobs()->Count(), 3);
}

TEST_F(JobsPageTest, TheLogLoadsOnSelectionAndAgainWhenTheSelectedJobFinishes) {
    Page();
    const Guid id = Steps("Logged", 3);
    module_->step->Allow();
    // One of three steps is about 0.33, so 0.3 is passed after the first step and not before.
    ASSERT_TRUE(ReachesProgress(id, 0.3));
    // Waits for the queue's pending writes, so that the read started by the selection finds the
    // lines already in the store.
    ASSERT_TRUE(Jobs().Flush(10s));

    // Attached before the selection, so the count covers every read this test causes.
    QSignalSpy reads(&Page(), &JobsPageViewModel::logLoadFinished);
    Select(Card(id));
    // The queue's own line, then the job's; each begins with the time of day.
    ASSERT_EQ(Page().LogLines().size(), 2);
    EXPECT_TRUE(Page().LogLines()[0].endsWith(" Started attempt 1.")) << Page().LogLines()[0].toStdString();
    EXPECT_TRUE(Page().LogLines()[1].endsWith(" step 1")) << Page().LogLines()[1].toStdString();
    EXPECT_EQ(Page().LogLines()[1].indexOf(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d ")), 0);
    EXPECT_EQ(reads.count(), 1);

    // Progress of the running job does not read the log again.
    module_->step->Allow();
    ASSERT_TRUE(ReachesProgress(id, 0.6));
    // One more round of events gives a read started by mistake a chance to report before the count
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(reads.count(), 1);
    EXPECT_EQ(Page().LogLines().size(), 2);

    // Its end does; the store has every line by then.
    module_->step->Allow();
    ASSERT_TRUE(Reaches(id, JobState::Completed));
    // Both conditions are needed: loading is also false before the second read begins, and the
    // count alone does not say that the page has settled.
    ASSERT_TRUE(PumpUntil([&] { return reads.count() >= 2 && !Page().IsLoadingLog(); }));
    const QStringList lines = Page().LogLines();
    // Five lines: the start line, three steps and the finish line.
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[3].endsWith(" step 3"));
    EXPECT_TRUE(lines[4].endsWith(" Finished: Completed")) << lines[4].toStdString();

    // Selecting nothing empties the log at once.
    Page().SetSelectedJob(nullptr);
    EXPECT_TRUE(Page().LogLines().isEmpty());
}

TEST_F(JobsPageTest, TheReadAtTheEndHasTheLastLinesOfABusyJob) {
    Page();
    const Guid id = Steps("Busy", 3000);
    module_->step->Allow();
    // Waits for the first step alone, so the job is in its middle when the selection causes the
    // early read.
    ASSERT_TRUE(ReachesProgress(id, 1.0 / 3000));
    Select(Card(id));
    // Thousands of lines are logged in a burst just before the end; the final read still sees them all.
    module_->step->AllowAll();
    ASSERT_TRUE(Reaches(id, JobState::Completed));
    // The early read can hold two lines at most, the start line and step 1. More than two
    // therefore means that the read at the end has arrived.
    ASSERT_TRUE(PumpUntil([&] { return !Page().IsLoadingLog() && Page().LogLines().size() > 2; }));
    // The start line, 3,000 steps and the finish line make 3,002.
    ASSERT_EQ(Page().LogLines().size(), 3002);
    EXPECT_TRUE(Page().LogLines().back().endsWith(" Finished: Completed"));
}

TEST_F(JobsPageTest, ALateReadForAnotherCardIsDropped) {
    Page();
    const Guid a = Jobs().Enqueue(JobDefinition("test.fail", "A", "broke"));
    const Guid b = Jobs().Enqueue(JobDefinition("test.done", "B", ""));
    ASSERT_TRUE(Reaches(a, JobState::Failed));
    ASSERT_TRUE(Reaches(b, JobState::Completed));
    // Both logs must be in the store before the reads; otherwise A's missing lines could be due to
    // an unfinished write.
    ASSERT_TRUE(Jobs().Flush(10s));

    // Hold the pool so that both reads wait; A's then completes while B is selected.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a single thread, the task below blocks every read, and the waiting reads then run one
    // after the other.
    pool->setMaxThreadCount(1);
    Signal release;
    Signal holding;
    pool->start([&] {
        holding.Set();
        release.Wait();
    });
    // Goes on only once the blocking task has the thread, so neither read can slip in ahead of it.
    ASSERT_TRUE(holding.Wait());
    std::vector<QStringList> seen;
    // Records the list at each change, so that A's lines would be caught even if B's replaced them
    // a moment later.
    QObject::connect(&Page(), &JobsPageViewModel::logLinesChanged, [&] { seen.push_back(Page().LogLines()); });
    Page().SetSelectedJob(Card(a));
    Page().SetSelectedJob(Card(b));
    release.Set();
    ASSERT_TRUE(PumpUntil([&] { return !Page().IsLoadingLog(); }));
    // The pool is shared by the whole process, so later tests need the old limit back.
    pool->setMaxThreadCount(threads);

    // A's failure ("broke") never reached the list; B's lines did.
    for (const QStringList& lines : seen)
        for (const QString& line : lines) EXPECT_EQ(line.indexOf("broke"), -1) << line.toStdString();
    EXPECT_NE(Page().LogLines().join('\n').indexOf("Finished: Completed"), -1);
    // Shows that A's log does contain "broke"; without this, its absence above would prove
    // nothing.
    Select(Card(a));
    ASSERT_FALSE(Page().LogLines().isEmpty());
    EXPECT_NE(Page().LogLines().join('\n').indexOf("broke"), -1);
}

TEST_F(JobsPageTest, AFiveThousandLineLogIsReadOffTheUiThread) {
    Page();
    const Guid id = Steps("Long", 5000);
    module_->step->AllowAll();
    ASSERT_TRUE(Reaches(id, JobState::Completed));
    ASSERT_TRUE(Jobs().Flush(30s));

    // Selects directly, because Select() would wait for the read to end. No events are handled
    // before the two checks, so they see the state in between.
    Page().SetSelectedJob(Card(id));
    // The read has only been started: the list is empty until it comes back.
    EXPECT_TRUE(Page().IsLoadingLog());
    EXPECT_TRUE(Page().LogLines().isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return !Page().IsLoadingLog(); }));
    // The store keeps the first 5,000 lines of a job: the queue's start line and 4,999 steps.
    ASSERT_EQ(Page().LogLines().size(), 5000);
    EXPECT_TRUE(Page().LogLines()[1].endsWith(" step 1"));
    // The job wrote 5,002 lines in all, so step 5000 and the finish line fall beyond the limit.
    EXPECT_TRUE(Page().LogLines().back().endsWith(" step 4999"));
}

TEST_F(JobsPageTest, ALanguageChangeReadsEveryCardsTextsAgain) {
    Page();
    const Guid id = Jobs().Enqueue(JobDefinition("test.fail", "Broken", "disk full"));
    ASSERT_TRUE(Reaches(id, JobState::Failed));
    JobItemViewModel* card = Card(id);
    // The spies sit on a card that already exists, since it is this card and not a new one that
    // has to announce its texts again.
    QSignalSpy states(card, &JobItemViewModel::stateTextChanged);
    QSignalSpy details(card, &JobItemViewModel::detailTextChanged);
    Localizer::Current()->SetCulture("de");
    EXPECT_GE(states.count(), 1);
    EXPECT_GE(details.count(), 1);
    EXPECT_EQ(card->StateText(), "Fehlgeschlagen");
    EXPECT_EQ(Page().Title(), "Aufträge");
    // The title was given when the job was queued, so it stays as it is while the state and page
    // title are translated.
    EXPECT_EQ(card->Title(), "Broken") << "titles come from the job";
}

}  // namespace
}  // namespace vantle::testing
