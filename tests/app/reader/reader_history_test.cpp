// The reader's version history against the real worker and the real history store under the test's data
// root: the dialog opened through a scripted dialog service that reads and drives its model, a version
// restored as one undo step (cmp finds the original), a version opened as a copy (no recent item), a damaged
// snapshot, bytes that are no PDF, a protected document's versions, and a tab that leaves during a restore.
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <filesystem>
#include <set>

#include "app/reader/pdf_history_dialog_view_model.h"
#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/pdf_mark.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfEditList;
using pdfengine::PdfPagePlan;

fs::path P(const QString& path) {
    return fs::path(path.toStdString());
}

// Testing the flag before each wait lets an idle model through at once, where a wait for a signal
// that never comes would hang the test. The loop also keeps waiting when a signal arrives while
// the model is still loading.
QCoro::Task<> Loaded(PdfHistoryDialogViewModel* model) {
    while (model->IsLoading()) co_await qCoro(model, &PdfHistoryDialogViewModel::isLoadingChanged);
}

// What the test reads of the dialog while it is open.
struct Seen {
    // The two lists run in parallel, one entry for each row of the dialog from the top.
    std::vector<QString> reasons;
    std::vector<bool> current;
    int selected = -1;
    // Pixel sizes of the preview pages, not the images themselves.
    std::vector<QSize> pages;
    QString summary;
};

// Copies plain values out of the model, so a test can check them after the dialog and its model
// have gone.
Seen Read(const PdfHistoryDialogViewModel& model) {
    Seen seen;
    for (const PdfHistoryItemViewModel& item : model.ItemList()) {
        seen.reasons.push_back(item.ReasonText);
        seen.current.push_back(item.IsCurrent);
    }
    seen.selected = model.SelectedIndex();
    for (const QImage& page : model.PreviewPages()) seen.pages.push_back(page.size());
    seen.summary = model.CompareSummary();
    return seen;
}

// The helpers look up the selected document at each call. A change puts a new tab model in the old
// one's place, so a tab pointer taken before a change no longer names the selected tab.
class ReaderHistoryTest : public ReaderFixture {
protected:
    bool Change(ReaderPageViewModel& reader, std::vector<PdfPagePlan> plan, PdfEditList edits = {}) {
        return WaitFor(reader.ChangeAsync(reader.SelectedDocument(), std::move(plan), std::move(edits), {},
                                          std::nullopt, std::nullopt, false));
    }
    // The first page turned, then a rectangle on the second: two changes.
    void ChangeTwice(ReaderPageViewModel& reader) {
        // The identity plan leaves the pages as they are, so altering entry 0 turns only the first
        // page. Both this plan and the next are built from the document selected at that moment;
        // the second must describe the result of the first change.
        std::vector<PdfPagePlan> turned = ReaderPageViewModel::Identity(*reader.SelectedDocument());
        turned[0].QuarterTurns = 1;
        // A fatal assertion in a helper ends only the helper, not the test that called it. The
        // tests that go on to expect three versions would notice a change that did not happen.
        ASSERT_TRUE(Change(reader, turned));
        auto mark = std::make_shared<pdfengine::PdfMark>();
        // Pages count from 0 here. The rectangle is 120 wide and 80 high, with Bottom below Top
        // because y grows upwards.
        mark->Page = 1;
        mark->Kind = pdfengine::PdfMarkKind::Rectangle;
        mark->Left = 100;
        mark->Bottom = 100;
        mark->Right = 220;
        mark->Top = 180;
        ASSERT_TRUE(Change(reader, ReaderPageViewModel::Identity(*reader.SelectedDocument()),
                           {std::make_shared<pdfengine::PdfMarkEdit>(mark)}));
    }
    // The dialog selects the row, waits for its load, reads what it shows and runs the command (none: the
    // dialog is closed as it is).
    void Script(int row, Seen* seen, AsyncCommand* (PdfHistoryDialogViewModel::*command)()) {
        // This only installs the script; it runs once the reader shows a dialog. The lambda keeps
        // the bare pointer to the result, so the Seen object must live until ShowHistory has
        // finished.
        dialogs_->dialogScript = [row, seen, command](QObject* object) -> QCoro::Task<> {
            auto* model = qobject_cast<PdfHistoryDialogViewModel*>(object);
            // A dialog with another kind of model is left alone.
            if (model == nullptr) co_return;
            // The first load has to end before a row is chosen. Choosing one can start another
            // load, and reading without the second wait could catch the state before that version
            // is shown.
            co_await Loaded(model);
            if (row >= 0) {
                model->SetSelectedIndex(row);
                co_await Loaded(model);
            }
            // Read before the command runs, so the result shows the dialog as the user would see
            // it when pressing the button.
            if (seen != nullptr) *seen = Read(*model);
            // The command is given as a pointer to the model's accessor, because the model does
            // not exist yet when the test calls Script. Awaiting it keeps the script from ending
            // while the command is still at work.
            if (command != nullptr) co_await (model->*command)()->ExecuteAsync();
        };
    }
    std::vector<HistoryEntry> Versions(ReaderPageViewModel& reader, const fs::path& file) {
        return WaitFor(reader.VersionHistory().ListAsync(file));
    }
    // The search is recursive because snapshots lie one level down, in a folder named by their
    // document's key.
    std::size_t SnapshotFiles() {
        std::size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(context_->Paths().History()))
            if (entry.path().string().ends_with(".snapshot.gz")) ++count;
        return count;
    }
    // Lists only the names directly under the temp root. A set makes two listings comparable
    // whatever order the file system returns them in.
    std::set<std::string> TempFiles() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(context_->Temp().Root()))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::vector<NotificationItem*> Titled(NotificationSeverity severity, const char* key) {
        std::vector<NotificationItem*> found;
        for (NotificationItem* item : Notifications(severity))
            if (item->Title() == Text(key)) found.push_back(item);
        return found;
    }
    // cmp exits with 0 only for identical bytes. A difference gives 1 and a file it cannot read
    // gives 2, so a missing file also counts as not the same.
    static bool Same(const fs::path& a, const fs::path& b) {
        return vantle::testing::RunTool({"cmp", a.string(), b.string()}).exitCode == 0;
    }
};

TEST_F(ReaderHistoryTest, RestoringTheOpenedVersionIsOneUndoStepAndMovesItToTheTop) {
    auto reader = StartReader();
    const fs::path file = Manual("report.pdf");
    ASSERT_NE(Open(*reader, file), nullptr);
    ChangeTwice(*reader);
    PdfTabViewModel* changed = reader->SelectedDocument();
    // The path is kept now, while this tab is selected, to compare with the file that undo brings
    // back at the end.
    const fs::path second = P(changed->WorkingPath());
    // Versions come newest first: 0 is the second change, 1 the first change and 2 the file as
    // opened.
    const std::vector<HistoryEntry> before = Versions(*reader, file);
    ASSERT_EQ(before.size(), 3u);
    const std::size_t files = SnapshotFiles();

    Seen first;
    Seen opened;
    // Row -1 keeps the dialog's own selection, and without a command it closes with nothing done.
    Script(-1, &first, nullptr);
    WaitFor(reader->ShowHistory());
    EXPECT_EQ(first.reasons,
              (std::vector<QString>{QStringLiteral("Changed (not saved)"),
                                    QStringLiteral("Changed (not saved)"), QStringLiteral("Opened")}));
    EXPECT_EQ(first.current, (std::vector<bool>{true, false, false}));
    // Row 0 is the document as it stands, so the dialog starts on the version before it.
    EXPECT_EQ(first.selected, 1);
    // The preview holds 6 of the 15 pages.
    ASSERT_EQ(first.pages.size(), 6u);
    // Each page is scaled to fit 360 by 520 with its proportions kept, so at least one side meets
    // its limit. A page of 595 by 842 would take the smaller factor, 360 / 595, and become 360 by
    // 509.
    for (const QSize& page : first.pages) {
        EXPECT_LE(page.width(), 360);
        EXPECT_LE(page.height(), 520);
        EXPECT_TRUE(page.width() == 360 || page.height() == 520) << page.width() << "x" << page.height();
    }
    const QString now =
        PdfHistoryDialogViewModel::FormatSize(static_cast<std::int64_t>(fs::file_size(second)));
    // The first size belongs to the selected row 1, the second to the working file on disk.
    EXPECT_EQ(first.summary, QStringLiteral("This version: 15 pages, %1. The document now: 15 pages, %2.")
                                 .arg(PdfHistoryDialogViewModel::FormatSize(before[1].Size), now));
    EXPECT_TRUE(Titled(NotificationSeverity::Success, "pdf.history.restored").empty());
    EXPECT_EQ(reader->SelectedDocument(), changed);

    // Restore "Opened".
    Script(2, &opened, &PdfHistoryDialogViewModel::RestoreCommand);
    WaitFor(reader->ShowHistory());
    PdfTabViewModel* restored = reader->SelectedDocument();
    ASSERT_NE(restored, changed);
    // The tab still stands for the user's file; only its working copy is a new file under the temp
    // root.
    EXPECT_EQ(restored->Path(), QString::fromStdString(file.string()));
    EXPECT_TRUE(Same(P(restored->WorkingPath()), file));
    EXPECT_EQ(P(restored->WorkingPath()).parent_path(), context_->Temp().Root());
    // The opened state, two changes and the restore make 1 + 2 + 1 = 4 steps.
    EXPECT_EQ(restored->History()->Count(), 4);
    EXPECT_EQ(Titled(NotificationSeverity::Success, "pdf.history.restored").size(), 1u);
    EXPECT_TRUE(Titled(NotificationSeverity::Error, "pdf.edit.failed").empty());

    // The restored version moved to the top as a change; no snapshot file was added.
    const std::vector<HistoryEntry> after = Versions(*reader, file);
    // Still three: the restored bytes have the hash of the opened version, so that entry moves up
    // and takes the reason of a change instead of a fourth being added.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].Reason, "change");
    EXPECT_EQ(after[0].Hash, before[2].Hash);
    EXPECT_EQ(SnapshotFiles(), files);

    // One undo step returns to the second change.
    WaitFor(reader->UndoEdit());
    EXPECT_TRUE(Same(P(reader->SelectedDocument()->WorkingPath()), second));
    EndReader(reader);
}

TEST_F(ReaderHistoryTest, AVersionOpensAsACopyInAFolderOfItsOwnWithoutHistoryOrRecentItem) {
    auto reader = StartReader();
    const fs::path file = Manual("report.pdf");
    ASSERT_NE(Open(*reader, file), nullptr);
    ChangeTwice(*reader);
    const std::vector<HistoryEntry> versions = Versions(*reader, file);
    ASSERT_EQ(versions.size(), 3u);
    const QString recent =
        QString::fromStdString(Sql("SELECT count(*) FROM recent_items WHERE kind = 'file';"));

    Script(2, nullptr, &PdfHistoryDialogViewModel::OpenCopyCommand);
    WaitFor(reader->ShowHistory());
    ASSERT_EQ(reader->Documents()->Count(), 2);
    PdfTabViewModel* copy = reader->SelectedDocument();
    const fs::path path = P(copy->Path());
    // The name carries the version's time in the local zone, cut to the minute: 14:07:59 gives
    // 14.07.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(versions[2].Time.time_since_epoch());
    const QString when = QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc())
                             .toLocalTime()
                             .toString("yyyy-MM-dd HH.mm");
    EXPECT_EQ(QString::fromStdString(path.filename().string()),
              QStringLiteral("report (version %1).pdf").arg(when));
    // The copy lies two levels below the temp root, inside a folder whose name is 32 hexadecimal
    // digits.
    EXPECT_EQ(path.parent_path().parent_path(), context_->Temp().Root());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(QString::fromStdString(path.parent_path().filename().string()))
                    .hasMatch());
    EXPECT_TRUE(Same(path, file));
    EXPECT_EQ(QString::fromStdString(Sql("SELECT count(*) FROM recent_items WHERE kind = 'file';")), recent);
    // The query's output keeps its line end, so a count of zero reads as "0\n".
    EXPECT_EQ(Sql("SELECT count(*) FROM recent_items WHERE path = '" + path.string() + "';"), "0\n");
    // The original tab is untouched.
    EXPECT_EQ(reader->Tab(0)->History()->Count(), 3);

    // The copy has no history: the command does nothing.
    const int shown = dialogs_->dialogsShown;
    WaitFor(reader->ShowHistory());
    EXPECT_EQ(dialogs_->dialogsShown, shown);
    // A document's history folder is named by the key of its path; none may appear for the copy.
    EXPECT_FALSE(fs::exists(context_->Paths().History() / PdfVersionHistory::KeyFor(path)));
    EndReader(reader);
}

// Three failures run in turn on one document, so each check builds on the state the one before
// left: three steps, three versions and the same temp files.
TEST_F(ReaderHistoryTest, BadVersionsLeaveTheDocumentAsItWasAndNoTempFile) {
    auto reader = StartReader();
    const fs::path file = Manual("report.pdf");
    ASSERT_NE(Open(*reader, file), nullptr);
    ChangeTwice(*reader);
    PdfTabViewModel* tab = reader->SelectedDocument();
    const std::vector<HistoryEntry> versions = Versions(*reader, file);
    ASSERT_EQ(versions.size(), 3u);

    // A truncated snapshot: the line says why and Restore leaves the dialog open.
    const fs::path snapshot = context_->Paths().History() / versions[2].DocumentKey / versions[2].FileName;
    const std::string gzip = vantle::testing::ReadFile(snapshot);
    // Half a gzip file still begins with a valid header but lacks the end of its data and the
    // closing checksum, so the failure comes while unpacking.
    vantle::testing::WriteFile(snapshot, gzip.substr(0, gzip.size() / 2));
    Seen damaged;
    Script(2, &damaged, &PdfHistoryDialogViewModel::RestoreCommand);
    // Taken after the changes, so their working copies belong to the baseline and only what a
    // failed restore leaves behind would differ.
    const std::set<std::string> temp = TempFiles();
    WaitFor(reader->ShowHistory());
    EXPECT_TRUE(damaged.summary.startsWith(QStringLiteral("Could not load this version: ")))
        << damaged.summary.toStdString();
    EXPECT_TRUE(damaged.pages.empty());
    EXPECT_EQ(reader->SelectedDocument(), tab);
    EXPECT_EQ(tab->History()->Count(), 3);
    EXPECT_EQ(TempFiles(), temp);

    // Bytes that are no PDF: the worker's refusal is told and nothing is kept.
    EXPECT_FALSE(WaitFor(reader->RestoreAsync(tab, "This is not a PDF.")));
    const auto failures = Titled(NotificationSeverity::Error, "pdf.edit.failed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0]->Message().isEmpty());
    EXPECT_EQ(reader->SelectedDocument(), tab);
    EXPECT_EQ(tab->History()->Count(), 3);
    EXPECT_EQ(TempFiles(), temp);
    EXPECT_TRUE(Titled(NotificationSeverity::Success, "pdf.history.restored").empty());

    // A tab that leaves while a version is being restored gets nothing, and no file is left.
    const std::string original = vantle::testing::ReadFile(file);
    dialogs_->choices = {DialogChoice::Secondary};  // the changed tab closes without saving
    // A QCoro task starts as soon as it is called, so the restore is already under way when the
    // tab closes. Its result is collected only afterwards.
    auto restoring = reader->RestoreAsync(tab, original);
    WaitFor(reader->Close(tab));
    EXPECT_FALSE(WaitFor(std::move(restoring)));
    EXPECT_EQ(reader->Documents()->Count(), 0);
    // The one error is still that of the bytes that were no PDF; the abandoned restore adds none.
    EXPECT_TRUE(Titled(NotificationSeverity::Error, "pdf.edit.failed").size() == 1u);
    // Lets outstanding history work finish first, so a version written late would be counted too.
    reader->VersionHistory().Pending().waitForFinished();
    EXPECT_EQ(Versions(*reader, file).size(), 3u);

    EndReader(reader);
}

// Here the tab goes before the restore begins, while the test above closes it during one. Neither
// a success nor an error may be reported.
TEST_F(ReaderHistoryTest, ATabClosedWhileTheDialogIsOpenGetsNothingRestored) {
    auto reader = StartReader();
    const fs::path file = Manual("report.pdf");
    ASSERT_NE(Open(*reader, file), nullptr);
    ChangeTwice(*reader);
    ReaderPageViewModel* page = reader.get();
    dialogs_->dialogScript = [page](QObject* object) -> QCoro::Task<> {
        auto* model = qobject_cast<PdfHistoryDialogViewModel*>(object);
        if (model == nullptr) co_return;
        // With the version loaded first, the missing tab is the only thing that can stop the
        // restore.
        co_await Loaded(model);
        co_await page->Close(page->SelectedDocument());
        co_await model->RestoreCommand()->ExecuteAsync();
    };
    // Set before the dialog opens, because the script's Close asks its question while ShowHistory
    // is still running.
    dialogs_->choices = {DialogChoice::Secondary};  // the changed tab closes without saving
    WaitFor(reader->ShowHistory());
    EXPECT_EQ(reader->Documents()->Count(), 0);
    EXPECT_TRUE(Titled(NotificationSeverity::Success, "pdf.history.restored").empty());
    EXPECT_TRUE(Titled(NotificationSeverity::Error, "pdf.edit.failed").empty());
    EXPECT_EQ(Versions(*reader, file).size(), 3u);
    EndReader(reader);
}

TEST_F(ReaderHistoryTest, AProtectedDocumentsVersionsShowAndRestoreWithItsPassword) {
    auto reader = StartReader();
    const fs::path file = Protected("secret.pdf", "pw");
    // The password must be ready before Open, which asks for it.
    dialogs_->passwords = {QStringLiteral("pw")};
    ASSERT_NE(Open(*reader, file), nullptr);
    ChangeTwice(*reader);

    Seen seen;
    Script(2, &seen, &PdfHistoryDialogViewModel::RestoreCommand);
    WaitFor(reader->ShowHistory());
    // Encrypted pages can be drawn only with the password, so six previews show that it reached
    // the loading of the version.
    EXPECT_EQ(seen.pages.size(), 6u);
    EXPECT_TRUE(seen.summary.startsWith(QStringLiteral("This version: 15 pages")))
        << seen.summary.toStdString();
    EXPECT_EQ(Titled(NotificationSeverity::Success, "pdf.history.restored").size(), 1u);
    // Compared with the protected file itself, so the restored copy is still the encrypted bytes
    // and not a decrypted rewrite.
    EXPECT_TRUE(Same(P(reader->SelectedDocument()->WorkingPath()), file));
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
