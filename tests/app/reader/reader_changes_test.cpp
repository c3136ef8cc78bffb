// The reader's change pipeline, undo and redo and version snapshots, against the real worker on real PDFs (a
// scripted worker only for replies the real one cannot give on demand), with the real history store under the
// test's data root.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>

#include "app/reader/reader_test_fixture.h"
#include "common/byte_stream.h"
#include "core/async.h"
#include "engine/pdf_exception.h"
#include "engine/pdf_mark.h"
#include "engine/worker/pdf_worker_host.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/command.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfEditList;
using pdfengine::PdfPagePlan;
using pdfengine::PdfWireWriter;
using pdfengine::PdfWorkerException;
using pdfengine::PdfWorkerHost;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path P(const QString& path) {
    return fs::path(path.toStdString());
}

// The plan starts as the document's own pages in order, and one entry gets a quarter turn. The
// index counts from 0, and at() throws for a page the document does not have.
std::vector<PdfPagePlan> Turned(const PdfTabViewModel& tab, int page) {
    std::vector<PdfPagePlan> plan = ReaderPageViewModel::Identity(tab);
    plan.at(static_cast<std::size_t>(page)).QuarterTurns = 1;
    return plan;
}

// The plan is built from the tab's present page count, so it must be made from the selected tab
// after earlier changes. The document needs at least one page for pop_back.
std::vector<PdfPagePlan> WithoutLast(const PdfTabViewModel& tab) {
    std::vector<PdfPagePlan> plan = ReaderPageViewModel::Identity(tab);
    plan.pop_back();
    return plan;
}

// The box is 120 wide (220 - 100) and 80 high (180 - 100). The edit list shares ownership of the
// mark, so it outlives this function.
PdfEditList RectangleOn(int page) {
    auto mark = std::make_shared<pdfengine::PdfMark>();
    mark->Page = page;
    mark->Kind = pdfengine::PdfMarkKind::Rectangle;
    mark->Left = 100;
    mark->Bottom = 100;
    mark->Right = 220;
    mark->Top = 180;
    return {std::make_shared<pdfengine::PdfMarkEdit>(mark)};
}

class ReaderChangesTest : public ReaderFixture {
protected:
    // A change that succeeds puts a new tab in the place of the old one, so callers fetch
    // SelectedDocument() again before they build the next plan. A failed change returns false and
    // keeps the tab.
    bool Change(ReaderPageViewModel& reader, std::vector<PdfPagePlan> plan, PdfEditList edits = {},
                std::optional<int> goToPage = std::nullopt) {
        return WaitFor(reader.ChangeAsync(reader.SelectedDocument(), std::move(plan), std::move(edits), {},
                                          goToPage, std::nullopt, false));
    }
    // The files in the temp folder, hidden ones included.
    std::set<std::string> TempFiles() {
        // Tests compare this set before and after a change to find a leftover file. Just the top
        // level of the folder is listed.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(context_->Temp().Root()))
            names.insert(entry.path().filename().string());
        return names;
    }
    void ExpectWorkingCopy(const QString& path) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(P(path).parent_path(), context_->Temp().Root());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.pdf$"))
                        .match(P(path).filename().c_str())
                        .hasMatch());
        // qpdf exits with 0 when it finds neither errors nor warnings, so a copy that merely draws
        // a warning fails here too.
        const auto check = vantle::testing::RunTool({"qpdf", "--check", path.toStdString()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
    std::vector<HistoryEntry> Versions(ReaderPageViewModel& reader, const fs::path& file) {
        // Snapshots run in the background, yet the list includes those queued before the call, so
        // tests need no wait of their own.
        return WaitFor(reader.VersionHistory().ListAsync(file));
    }
    // Filtering by title keeps other error notices out of the count. The list covers the whole
    // test so far, which is why later checks expect running totals.
    std::vector<NotificationItem*> EditFailures() {
        std::vector<NotificationItem*> failures;
        for (NotificationItem* item : Notifications(NotificationSeverity::Error))
            if (item->Title() == Text("pdf.edit.failed")) failures.push_back(item);
        return failures;
    }
};

TEST_F(ReaderChangesTest, ChangesMakeWorkingCopiesThatUndoAndRedoSwapTheTabTo) {
    auto reader = StartReader();
    const fs::path file = Manual("manual.pdf");
    const std::string original = vantle::testing::ReadFile(file);
    PdfTabViewModel* tab = Open(*reader, file);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->PageCount(), 15);
    EXPECT_FALSE(reader->CanUndo());

    // A page turn, a mark and a page removal (from the last page, which no longer exists afterwards).
    ASSERT_TRUE(Change(*reader, Turned(*tab, 0)));
    // The identity plan keeps the pages as they are, so this change consists of the mark alone.
    ASSERT_TRUE(Change(*reader, ReaderPageViewModel::Identity(*reader->SelectedDocument()), RectangleOn(1)));
    // Page 15 is the one removed next, so the new tab has to fall back to page 14.
    reader->SelectedDocument()->GoToPage(15);
    ASSERT_TRUE(Change(*reader, WithoutLast(*reader->SelectedDocument())));
    const std::vector<HistoryEntry> versions = Versions(*reader, file);

    PdfTabViewModel* changed = reader->SelectedDocument();
    EXPECT_EQ(reader->Documents()->Count(), 1);
    EXPECT_EQ(changed->Path(), Q(file));
    EXPECT_EQ(changed->PageCount(), 14);
    EXPECT_EQ(changed->CurrentPage(), 14);
    // The same history object is passed from tab to tab. This pointer therefore still shows the
    // right index after the steps below, while the tab pointers go out of date.
    const std::shared_ptr<EditHistory> history = changed->History();
    // Four entries are the opened file and three changes; index 3 is the last of them.
    ASSERT_EQ(history->Count(), 4);
    EXPECT_EQ(history->Index(), 3);
    EXPECT_EQ(history->Original(), file);
    // Entry 0 is the user's own file, which is no working copy, so the loop starts at 1.
    for (int i = 1; i < 4; ++i) ExpectWorkingCopy(Q(history->Versions()[static_cast<std::size_t>(i)]));
    EXPECT_EQ(changed->WorkingPath(), Q(history->Current()));
    EXPECT_EQ(vantle::testing::ReadFile(file), original);
    EXPECT_TRUE(reader->IsModified());
    EXPECT_TRUE(changed->IsModified());
    EXPECT_TRUE(EditFailures().empty());

    // Listed right after the third change: three changes, then the opened file; the newest is the copy.
    ASSERT_EQ(versions.size(), 4u);
    std::vector<std::string> reasons;
    for (const HistoryEntry& entry : versions) reasons.push_back(entry.Reason);
    EXPECT_EQ(reasons, (std::vector<std::string>{"change", "change", "change", "opened"}));
    // A stored version lies under the history folder, then the document's key, then its own file
    // name. It is gzip data, so zcat must give back the bytes of the current working copy.
    const fs::path newest = context_->Paths().History() / versions[0].DocumentKey / versions[0].FileName;
    EXPECT_EQ(vantle::testing::RunToolChecked({"zcat", newest.string()}),
              vantle::testing::ReadFile(history->Current()));

    // Back to the opened file, then forward again; the page is clamped to the document shown.
    WaitFor(reader->StepAsync(true));
    EXPECT_EQ(reader->SelectedDocument()->WorkingPath(), Q(history->Versions()[2]));
    EXPECT_EQ(reader->SelectedDocument()->PageCount(), 15);
    reader->SelectedDocument()->GoToPage(15);
    WaitFor(reader->StepAsync(true));
    WaitFor(reader->StepAsync(true));
    EXPECT_EQ(reader->SelectedDocument()->WorkingPath(), Q(file));
    EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 15);
    EXPECT_FALSE(reader->IsModified());
    EXPECT_FALSE(reader->CanUndo());
    EXPECT_TRUE(reader->CanRedo());
    // At index 0 a step back must be a quiet no-op and not move the index below zero.
    WaitFor(reader->StepAsync(true));  // nothing before the opened file
    EXPECT_EQ(history->Index(), 0);

    // Three steps lead from index 0 to 3. The page shown is 15 until the last step, whose document
    // has 14 pages, so it ends at 14.
    WaitFor(reader->StepAsync(false));
    WaitFor(reader->StepAsync(false));
    WaitFor(reader->StepAsync(false));
    EXPECT_EQ(history->Index(), 3);
    EXPECT_EQ(reader->SelectedDocument()->WorkingPath(), Q(history->Current()));
    EXPECT_EQ(reader->SelectedDocument()->CurrentPage(), 14);
    EXPECT_FALSE(reader->CanRedo());
    // Steps keep no versions.
    EXPECT_EQ(Versions(*reader, file).size(), 4u);
    EXPECT_TRUE(EditFailures().empty());

    // Closing without saving deletes the working copies and leaves the user's file.
    const std::vector<fs::path> copies(history->Versions().begin() + 1, history->Versions().end());
    // The answer has to be in place before EndReader, since closing a modified document asks what
    // to do with it.
    dialogs_->choices = {DialogChoice::Secondary};
    EndReader(reader);
    for (const fs::path& copy : copies) EXPECT_FALSE(fs::exists(copy)) << copy;
    EXPECT_EQ(vantle::testing::ReadFile(file), original);
}

TEST_F(ReaderChangesTest, AWorkerKilledMidComposeLeavesEverythingAsItWasAndTheNextChangeWorks) {
    // The flag is shared with the starter, which kills the worker at a compose request once it is
    // set. It starts off so that the first change can succeed and leave a working copy to protect.
    auto armed = std::make_shared<std::atomic<bool>>(false);
    WorkerProcesses workers;
    auto client = PdfWorkerClient::Create(KillingStarter(workers, armed, PdfWorkerHost::OpCompose));
    {
        ReaderPageViewModel reader(context_.get(), client, true);
        PdfTabViewModel* tab = Open(reader, Manual("manual.pdf"));
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(Change(reader, Turned(*tab, 0)));
        // The pointer is kept because a failed change must leave this very tab in place, not an
        // equal one opened again.
        PdfTabViewModel* before = reader.SelectedDocument();
        const std::vector<fs::path> entries = before->History()->Versions();
        // Taken after the first change, so the set includes its working copy, and a partly written
        // file from the killed compose would show as an extra name.
        const std::set<std::string> files = TempFiles();

        armed->store(true);
        EXPECT_FALSE(Change(reader, Turned(*before, 1)));
        const auto failures = EditFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0]->Message(), QString::fromUtf8(PdfWorkerException::Stopped.data()));
        EXPECT_FALSE(reader.IsBusy());
        EXPECT_EQ(reader.SelectedDocument(), before);
        EXPECT_EQ(before->History()->Versions(), entries);
        EXPECT_EQ(before->History()->Index(), 1);
        EXPECT_EQ(TempFiles(), files);
        for (const fs::path& entry : entries) EXPECT_TRUE(fs::exists(entry)) << entry;

        // The next change and an undo run on the worker started in its place.
        ASSERT_TRUE(Change(reader, Turned(*before, 1)));
        // Two starts in all: the worker that was killed and the one that took over.
        EXPECT_EQ(workers.Count(), 2u);
        EXPECT_EQ(reader.SelectedDocument()->History()->Index(), 2);
        // From index 2 the step returns to entry 1, the copy written through the worker that died,
        // now opened by its replacement.
        WaitFor(reader.StepAsync(true));
        EXPECT_EQ(reader.SelectedDocument()->WorkingPath(), Q(entries[1]));
        EXPECT_EQ(EditFailures().size(), 1u);
        WaitFor(reader.CloseWindowAsync());
    }
    // The inner scope ends first, so the reader that uses the client is destroyed before the
    // client is disposed.
    WaitFor(DisposeAsync(client));
}

// The reply of a compose request whose file is the one-page PDF.
void ComposeReply(PdfWireWriter& w) {
    const std::string pdf = A4Pdf();
    // The byte count goes ahead of the raw bytes, so the reader of the reply knows where the file
    // ends.
    w.WriteByte(PdfWorkerHost::StatusOk);
    w.WriteInt32(1);
    w.WriteInt32(static_cast<std::int32_t>(pdf.size()));
    w.WriteRaw(pdf.data(), pdf.size());
}

void Ok(PdfWireWriter& w) {
    w.WriteByte(PdfWorkerHost::StatusOk);
}

TEST_F(ReaderChangesTest, AFileThatFailsVerificationOrAReplyTheClientRefusesChangesNothing) {
    // The replies are used up in this order, one for each request. A change to the reader that
    // adds, drops or reorders a request shifts all the replies after it, and the test then fails
    // in a place far from the cause.
    const std::string script = Script([](PdfWireWriter& w) {
        OpenReply(w);     // the document
        ComposeReply(w);  // one page for a plan of two
        OpenReply(w);     // the copy, one page
        Ok(w);            // the copy closed
        ComposeReply(w);  // one page for a plan of one
        OpenReply(w);
        Ok(w);  // the first tab closed
        // The undo's open: a negative page count, which the client refuses.
        w.WriteByte(PdfWorkerHost::StatusOk);
        w.WriteInt32(1);
        // Nothing follows the negative count, as the client is expected to give up on the reply at
        // this value.
        w.WriteInt32(-4);
    });
    auto scripted = PdfWorkerClient::Create(ScriptedWorkers({script}));
    {
        ReaderPageViewModel reader(context_.get(), scripted, true);
        PdfTabViewModel* tab =
            WaitFor(reader.OpenPathAsync(QStringLiteral("/scripted/one.pdf"), std::nullopt, true));
        ASSERT_NE(tab, nullptr);
        const std::set<std::string> files = TempFiles();

        // The plan asks for two pages and the reply holds one, so the count check on the reopened
        // copy fails. The copy must then be closed and deleted, which the equal file sets below
        // confirm.
        EXPECT_FALSE(Change(reader, {PdfPagePlan{0, 0}, PdfPagePlan{0, 0}}));
        const auto failures = EditFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0]->Message(), Text("pdf.org.verifyFailed"));
        EXPECT_EQ(failures[0]->Message(), QStringLiteral("The new file could not be verified."));
        EXPECT_EQ(reader.SelectedDocument(), tab);
        EXPECT_EQ(tab->History()->Count(), 1);
        EXPECT_EQ(TempFiles(), files);

        ASSERT_TRUE(Change(reader, {PdfPagePlan{0, 0}}));
        PdfTabViewModel* changed = reader.SelectedDocument();
        // Here the error leaves StepAsync as an exception and adds no notice: the failure count
        // below stays at 1. The index must move only after the tab could be opened, so it is still
        // 1.
        EXPECT_THROW(WaitFor(reader.StepAsync(true)), InvalidDataException);
        EXPECT_EQ(changed->History()->Index(), 1);
        EXPECT_EQ(reader.SelectedDocument(), changed);
        EXPECT_TRUE(reader.CanUndo());
        EXPECT_FALSE(reader.IsBusy());
        EXPECT_EQ(EditFailures().size(), 1u);
        WaitFor(reader.CloseWindowAsync());
    }
    WaitFor(DisposeAsync(scripted));
}

TEST_F(ReaderChangesTest, WhileAChangeRunsOthersAreRefusedAndATabThatLeftGetsNothing) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("manual.pdf"));
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(Open(*reader, Manual("other.pdf")), nullptr);
    // Opening the second document selected it, so the first one is selected again before the
    // change.
    reader->SetSelectedDocument(tab);
    const std::set<std::string> files = TempFiles();
    QSignalSpy restores(reader.get(), &ReaderPageViewModel::selectionRestoreRequested);

    // The task is started but not awaited. A QCoro task runs at once up to its first suspension,
    // so the reader is already busy when the call returns.
    QCoro::Task<bool> running =
        reader->ChangeAsync(tab, Turned(*tab, 0), {}, {}, std::nullopt, QList<int>{2, 0}, true);
    ASSERT_TRUE(reader->IsBusy());
    EXPECT_FALSE(reader->IsIdle());
    EXPECT_EQ(reader->BusyText(), Text("pdf.reader.working"));
    // A second change is turned away with false at once; it is not queued behind the first.
    EXPECT_FALSE(
        WaitFor(reader->ChangeAsync(tab, Turned(*tab, 1), {}, {}, std::nullopt, std::nullopt, false)));
    // Close, move and undo are tried in turn, and each must leave the tab alone, because the
    // running change still refers to it.
    WaitFor(reader->Close(tab));
    EXPECT_TRUE(reader->Documents()->Contains(tab));
    EXPECT_EQ(reader->MoveToNewReader(tab), nullptr);
    EXPECT_FALSE(reader->CanOpenInNewWindow(tab));
    WaitFor(reader->StepAsync(true));
    EXPECT_TRUE(WaitFor(std::move(running)));
    EXPECT_FALSE(reader->IsBusy());
    EXPECT_TRUE(reader->CanOpenInNewWindow(nullptr));
    // Two entries, the opened file and one change, show that the refused change and the undo left
    // no trace.
    EXPECT_EQ(reader->SelectedDocument()->History()->Count(), 2);
    // The selection was handed in as 2, 0 and comes back sorted, both in the property and in the
    // signal that asks the view to restore it.
    EXPECT_EQ(reader->SelectedPages(), (QList<int>{0, 2}));
    ASSERT_EQ(restores.count(), 1);
    EXPECT_EQ(restores.at(0).at(0).value<QList<int>>(), (QList<int>{0, 2}));
    EXPECT_TRUE(EditFailures().empty());
    EXPECT_EQ(TempFiles().size(), files.size() + 1);

    // The tab leaves the reader while its change runs: no new tab, no file.
    PdfTabViewModel* current = reader->SelectedDocument();
    const std::set<std::string> before = TempFiles();
    // The change is under way before the tab is taken out, so it learns of the removal only when
    // it comes back from the worker.
    QCoro::Task<bool> orphaned =
        reader->ChangeAsync(current, Turned(*current, 1), {}, {}, std::nullopt, std::nullopt, false);
    reader->Documents()->RemoveAt(reader->Documents()->IndexOf(current));
    // The result is false without a failure notice, since a tab that has left is no error to
    // report.
    EXPECT_FALSE(WaitFor(std::move(orphaned)));
    EXPECT_EQ(TempFiles(), before);
    EXPECT_EQ(current->History()->Count(), 2);
    EXPECT_EQ(reader->Documents()->Count(), 1);
    EXPECT_TRUE(EditFailures().empty());
    // RemoveAt does not delete the tab, so the test has to end it. The document is disposed first,
    // then its working copies are deleted, and the tab goes last because the history is reached
    // through it.
    WaitFor(current->DisposeAsync());
    current->History()->DeleteWorkingCopies();
    delete current;
    EndReader(reader);
}

TEST_F(ReaderChangesTest, TheUndoCommandsFollowTheUndoListAndTheBusyStateDisablesMovingATab) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("manual.pdf"));
    ASSERT_NE(tab, nullptr);
    // The cast gives access to ExecuteAsync, which the test can wait for.
    auto* undo = qobject_cast<AsyncCommand*>(reader->UndoEditCommand());
    auto* redo = qobject_cast<AsyncCommand*>(reader->RedoEditCommand());
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    Command* move = reader->OpenInNewWindowCommand();
    EXPECT_FALSE(undo->CanExecute());
    // The spies are attached after the document was opened, so signals raised by opening it are
    // not counted.
    QSignalSpy undoRaised(undo, &Command::canExecuteChanged);
    QSignalSpy moveRaised(move, &Command::canExecuteChanged);

    QCoro::Task<bool> running =
        reader->ChangeAsync(tab, Turned(*tab, 0), {}, {}, std::nullopt, std::nullopt, false);
    // The signal must come while ChangeAsync is still in its first stretch, before any wait, or a
    // view could offer the move for a moment too long.
    EXPECT_EQ(moveRaised.count(), 1);
    EXPECT_FALSE(move->CanExecute());
    ASSERT_TRUE(WaitFor(std::move(running)));
    EXPECT_TRUE(move->CanExecute());
    // Just a lower bound: the tab swap and the end of the busy state may each raise the signal.
    EXPECT_GE(undoRaised.count(), 1);
    EXPECT_TRUE(undo->CanExecute());
    EXPECT_FALSE(redo->CanExecute());

    WaitFor(undo->ExecuteAsync());
    EXPECT_EQ(reader->SelectedDocument()->History()->Index(), 0);
    EXPECT_FALSE(undo->CanExecute());
    EXPECT_TRUE(redo->CanExecute());
    WaitFor(redo->ExecuteAsync());
    EXPECT_EQ(reader->SelectedDocument()->History()->Index(), 1);
    EndReader(reader);
}

TEST_F(ReaderChangesTest, TheTargetTextNamesTheCurrentPageOrTheSelection) {
    auto reader = StartReader();
    EXPECT_EQ(reader->TargetText(), QString());
    PdfTabViewModel* tab = Open(*reader, Manual("manual.pdf"));
    ASSERT_NE(tab, nullptr);
    // Attached after opening, so the counts below start from the page change to 5.
    QSignalSpy announced(reader.get(), &ReaderPageViewModel::targetTextChanged);
    tab->GoToPage(5);
    EXPECT_EQ(reader->TargetText(), QStringLiteral("Page 5"));
    EXPECT_EQ(announced.count(), 1);
    // Targets count from 0, so page 5 is target 4.
    EXPECT_EQ(reader->TargetPages(*tab), QList<int>{4});

    // The selection is sorted and freed of doubles: 9, 2, 9 becomes 2, 9, and the text counts two
    // pages.
    reader->SetSelectedPages({9, 2, 9});
    EXPECT_EQ(reader->SelectedPages(), (QList<int>{2, 9}));
    EXPECT_EQ(reader->TargetText(), QStringLiteral("2 pages selected"));
    EXPECT_EQ(announced.count(), 2);
    tab->GoToPage(7);  // the selection still names the targets
    // With a selection set, a page change leaves the text as it was, so no signal is raised.
    EXPECT_EQ(announced.count(), 2);

    // A selection reaching past the document falls back to the current page.
    reader->SetSelectedPages({3, 15});
    EXPECT_EQ(reader->TargetPages(*tab), QList<int>{6});
    EXPECT_EQ(reader->TargetText(), QStringLiteral("Page 7"));

    // Another tab empties the selection.
    ASSERT_NE(Open(*reader, Manual("other.pdf")), nullptr);
    EXPECT_TRUE(reader->SelectedPages().isEmpty());
    // The new tab opens on its first page, and with the selection gone the text names that page.
    EXPECT_EQ(reader->TargetText(), QStringLiteral("Page 1"));
    EndReader(reader);
}

TEST_F(ReaderChangesTest, BadInputFailsWithTheNoticeAndLeavesTheTabAsItWas) {
    auto reader = StartReader();
    PdfTabViewModel* tab = Open(*reader, Manual("manual.pdf"));
    ASSERT_NE(tab, nullptr);
    const std::set<std::string> files = TempFiles();

    // A plan the worker cannot compose.
    EXPECT_FALSE(Change(*reader, {PdfPagePlan{0, 40}}));
    ASSERT_EQ(EditFailures().size(), 1u);
    // The tab must be the same object, not a reopened one, and the temp folder must hold no
    // remains of the attempt.
    EXPECT_EQ(reader->SelectedDocument(), tab);
    EXPECT_EQ(TempFiles(), files);

    // A working copy removed before the step back to it.
    ASSERT_TRUE(Change(*reader, Turned(*tab, 0)));
    ASSERT_TRUE(Change(*reader, Turned(*reader->SelectedDocument(), 1)));
    PdfTabViewModel* changed = reader->SelectedDocument();
    // The current entry is 2, so removing the file of entry 1 breaks exactly the one the next step
    // back has to open.
    fs::remove(changed->History()->Versions()[1]);
    WaitFor(reader->StepAsync(true));
    const auto failures = EditFailures();
    // The second notice comes from the step; the first is still listed from the plan that failed
    // above.
    ASSERT_EQ(failures.size(), 2u);
    // The engine's own words, naming the file.
    EXPECT_TRUE(failures[1]->Message().startsWith(QStringLiteral("Could not find file")))
        << failures[1]->Message().toStdString();
    // The index stays on the document still shown, so the undo list and the tab do not drift
    // apart.
    EXPECT_EQ(changed->History()->Index(), 2);
    EXPECT_EQ(reader->SelectedDocument(), changed);
    EXPECT_FALSE(reader->IsBusy());
    EndReader(reader);
}

TEST_F(ReaderChangesTest, AProtectedDocumentStaysProtectedThroughChangesUndoAndRedo) {
    auto reader = StartReader();
    const fs::path file = Protected("locked.pdf", "secret");
    // The password is queued before Open, which asks for it. It is the only one queued, though the
    // changes and steps below open further protected files.
    dialogs_->passwords.push_back(QStringLiteral("secret"));
    PdfTabViewModel* tab = Open(*reader, file);
    ASSERT_NE(tab, nullptr);
    const auto encrypted = [](const QString& path) {
        const auto shown =
            vantle::testing::RunTool({"qpdf", "--show-encryption", "--password=secret", path.toStdString()});
        EXPECT_EQ(shown.exitCode, 0) << shown.output;
        // qpdf also reports on a file without protection and says it is "not encrypted", so the
        // absence of that phrase is the sign looked for.
        return shown.output.find("not encrypted") == std::string::npos;
    };

    ASSERT_TRUE(Change(*reader, Turned(*tab, 0)));
    EXPECT_TRUE(encrypted(reader->SelectedDocument()->WorkingPath()));
    std::vector<PdfPagePlan> withBlank = ReaderPageViewModel::Identity(*reader->SelectedDocument());
    // 612 by 792 points is 8.5 by 11 inches at 72 points to the inch. A page that is in no source
    // file checks that protection does not depend on copied pages.
    withBlank.push_back(PdfPagePlan::BlankPage(612, 792));
    ASSERT_TRUE(Change(*reader, withBlank));
    EXPECT_EQ(reader->SelectedDocument()->PageCount(), 16);
    EXPECT_TRUE(encrypted(reader->SelectedDocument()->WorkingPath()));

    // Two steps back pass the turned copy and reach the user's file; two forward return to the
    // copy with 15 + 1 pages.
    WaitFor(reader->StepAsync(true));
    WaitFor(reader->StepAsync(true));
    EXPECT_EQ(reader->SelectedDocument()->WorkingPath(), Q(file));
    WaitFor(reader->StepAsync(false));
    WaitFor(reader->StepAsync(false));
    EXPECT_EQ(reader->SelectedDocument()->PageCount(), 16);
    EXPECT_EQ(reader->SelectedDocument()->History()->Index(), 2);
    EXPECT_TRUE(EditFailures().empty());
    EndReader(reader);
}

TEST_F(ReaderChangesTest, SnapshotsSkipUnchangedFilesAndTheTempFolderAndNeverFailAChange) {
    auto reader = StartReader();
    const fs::path file = Manual("manual.pdf");
    ASSERT_NE(Open(*reader, file), nullptr);
    WaitFor(reader->CloseCurrent());
    ASSERT_NE(Open(*reader, file), nullptr);
    // The file was opened twice with the same bytes, and the second snapshot must add nothing.
    EXPECT_EQ(Versions(*reader, file).size(), 1u);

    // A document in the temp folder keeps no versions.
    const fs::path made = context_->Temp().Root() / "made.pdf";
    fs::copy_file(file, made);
    ASSERT_NE(Open(*reader, made), nullptr);
    ASSERT_TRUE(Change(*reader, Turned(*reader->SelectedDocument(), 0)));
    EXPECT_TRUE(Versions(*reader, made).empty());
    // Not even an empty folder for the document's key may appear, so the skip has to come before
    // the store is touched.
    EXPECT_FALSE(fs::exists(context_->Paths().History() / PdfVersionHistory::KeyFor(made)));

    // A history folder that cannot be written: the change goes through and the failure is only logged.
    fs::remove_all(context_->Paths().History());
    // A plain file now stands where the folder was, so each later snapshot fails while the reader
    // itself can still work.
    vantle::testing::WriteFile(context_->Paths().History(), "not a folder");
    const fs::path other = Manual("other.pdf");
    ASSERT_NE(Open(*reader, other), nullptr);
    ASSERT_TRUE(Change(*reader, Turned(*reader->SelectedDocument(), 0)));
    // The snapshots fail in the background, so the test waits for them before it checks that no
    // notice came of it.
    reader->VersionHistory().Pending().waitForFinished();
    EXPECT_TRUE(EditFailures().empty());
    EndReader(reader);
    // The reader was started on this context, so it is ended first.
    context_->Dispose();
    const std::string log = vantle::testing::ReadFile(dir_ / "folvary-test" / "logs" / "folvary-test.log");
    std::size_t count = 0;
    // Each search starts one character past the last hit, so a line is counted once and the loop
    // ends when find returns npos.
    for (std::size_t at = log.find("Could not store a PDF history snapshot"); at != std::string::npos;
         at = log.find("Could not store a PDF history snapshot", at + 1))
        ++count;
    // Two failures are expected for other.pdf: one snapshot when it was opened and one for the
    // change.
    EXPECT_EQ(count, 2u) << log;
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
