// The version history dialog's model over a real history store in a test folder, with a scripted preview
// function whose answers the test releases in any order: the first selection, quick switching, Restore and
// Open as a copy during a load, deleting rows, a damaged snapshot, and the texts of times, sizes and reasons.
#include "app/reader/pdf_history_dialog_view_model.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPromise>
#include <QSignalSpy>
#include <QTimeZone>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/reader/reader_test_support.h"
#include "core/async.h"
#include "support/temp_dir.h"
#include "ui/shell/capturing_logger.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using Preview = std::optional<PdfVersionPreview>;

// Takes a local date and time to the history's tick count by way of milliseconds since the epoch,
// which do not depend on the time zone.
UtcTime Utc(const QDateTime& local) {
    return UtcTime(std::chrono::duration_cast<Ticks>(std::chrono::milliseconds(local.toMSecsSinceEpoch())));
}

// One picture per row: a 4 × 4 image of a colour the test can tell apart.
QImage Picture(int shade) {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(shade, 0, 0));
    return image;
}

// Answers each preview call when the test says so.
class ScriptedPreviews {
public:
    // The promise is shared by this list and the waiting coroutine, so it stays alive when the
    // vector grows and moves its entries.
    struct Call {
        std::string bytes;
        std::shared_ptr<QPromise<Preview>> answer;
    };

    // The function keeps a pointer to this object, so the object must outlive each model that was
    // given it.
    PdfHistoryDialogViewModel::PreviewFunction Function() {
        return [this](std::string bytes) { return Next(std::move(bytes)); };
    }
    std::vector<Call>& Calls() { return calls_; }
    // Finishing the promise lets the load that awaits it go on. Each call can be answered once,
    // and a call number that does not exist throws.
    void Answer(std::size_t call, Preview preview) {
        auto& promise = *calls_.at(call).answer;
        promise.addResult(std::move(preview));
        promise.finish();
    }
    // The preview of a version: its bytes name its one page's shade.
    static Preview Of(const std::string& bytes) {
        // "v20" gives shade 20. The page count is 3 although there is one picture, so a text that
        // used the number of pictures instead would show.
        return PdfVersionPreview{3, {Picture(std::stoi(bytes.substr(1)))}};
    }
    // Goes by index and asks for the size each time, because an answer may let code run that
    // records another call and so grows the vector.
    void AnswerAll() {
        for (std::size_t i = 0; i < calls_.size(); ++i)
            if (!calls_[i].answer->future().isFinished()) Answer(i, Of(calls_[i].bytes));
    }

private:
    // Records the call first and then waits on its future, so a test can see that a load has
    // reached the preview and decide when it ends. The bytes are kept to show which version was
    // asked for.
    QCoro::Task<Preview> Next(std::string bytes) {
        auto promise = std::make_shared<QPromise<Preview>>();
        promise->start();
        calls_.push_back({std::move(bytes), promise});
        QFuture<Preview> future = promise->future();
        co_return co_await future;
    }

    std::vector<Call> calls_;
};

// Each test works on a real store in its own folder; only the previews are scripted.
class PdfHistoryDialogViewModelTest : public ::testing::Test {
protected:
    void SetUp() override { testing::LoadProductTexts(); }
    // Open calls are answered first, so that no load stays suspended for good. Then the model
    // goes, and the short wait lets what is still queued run while the store and the script exist.
    void TearDown() override {
        previews_.AnswerAll();
        model_.reset();
        WaitUntilIdle();
    }
    // The condition is never true, so this runs the full 30 ms. It serves where a test must show
    // that nothing happens, for which there is no condition to wait on.
    static void WaitUntilIdle() {
        testing::WaitUntil([] { return false; }, 30);
    }

    // Versions "v10", "v20", ... stored a minute apart, the last one newest.
    std::vector<HistoryEntry> Store(int count) {
        // The bytes differ for each version and name its shade. The list comes back newest first:
        // three versions give v30, v20, v10. Store(0) adds nothing and returns what is already
        // there.
        const QDateTime start = QDateTime::currentDateTime().addDays(-3);
        for (int i = 1; i <= count; ++i)
            store_->SaveBytes(key_, "a.pdf", std::nullopt, "v" + std::to_string(i * 10), "change",
                              Utc(start.addSecs(60 * i)));
        return WaitFor(history_.ListAsync(dir_ / "a.pdf"));
    }
    // Replaces the model before, so a reference from an earlier call is no longer valid. The
    // recorded calls are not cleared, so their numbers run on through all models of a test. The
    // present document counts as 4 pages and 2048 bytes.
    PdfHistoryDialogViewModel& Open(std::vector<HistoryEntry> versions, const std::string& currentHash = "") {
        model_ =
            std::make_unique<PdfHistoryDialogViewModel>(history_, QStringLiteral("a.pdf"), currentHash, 4,
                                                        2048, std::move(versions), previews_.Function());
        return *model_;
    }
    bool Loaded(const PdfHistoryDialogViewModel& model) {
        return testing::WaitUntil([&model] { return !model.IsLoading(); }, 5000);
    }
    // Needs at least one recorded call, so wait for it with WaitForCalls first.
    void AnswerLast() {
        previews_.Answer(previews_.Calls().size() - 1, ScriptedPreviews::Of(previews_.Calls().back().bytes));
    }
    // Counts the calls since the test began, not those of the present model.
    bool WaitForCalls(std::size_t count) {
        return testing::WaitUntil([this, count] { return previews_.Calls().size() >= count; }, 5000);
    }

    // The order of the members is the order they depend on each other: the store needs the folder,
    // the history the store. The model comes last and so is destroyed before all it uses.
    vantle::testing::TempDir dir_;
    std::shared_ptr<FileHistoryStore> store_ = std::make_shared<FileHistoryStore>(
        dir_ / "history", FileHistoryStore::ProductMaxPerDocument, FileHistoryStore::ProductMaxTotalBytes);
    PdfVersionHistory history_{store_, Logger(std::make_shared<vantle::testing::CapturingLogger>())};
    std::string key_ = PdfVersionHistory::KeyFor(dir_ / "a.pdf");
    ScriptedPreviews previews_;
    std::unique_ptr<PdfHistoryDialogViewModel> model_;
};

// Below 1 MB the size is in whole kilobytes, rounded down but at least 1: 1500 / 1024 gives 1 and
// 1048575 / 1024 gives 1023. From 1048576 bytes on it has one decimal: 5767168 / 1048576 = 5.5. An
// unknown reason is shown as it is stored.
TEST_F(PdfHistoryDialogViewModelTest, TimesSizesAndReasonsReadAsTheInterfaceWritesThem) {
    // A fixed present makes the day words repeatable. They go by calendar day: yesterday 09:05 is
    // more than 33 hours before this and still reads as yesterday.
    const QDateTime now(QDate(2026, 3, 10), QTime(18, 30));
    const struct {
        const char* what;
        QString text;
        const char* expected;
    } rows[] = {
        {"500 bytes", PdfHistoryDialogViewModel::FormatSize(500), "1 KB"},
        {"1,500 bytes", PdfHistoryDialogViewModel::FormatSize(1500), "1 KB"},
        {"1,048,575 bytes", PdfHistoryDialogViewModel::FormatSize(1048575), "1,023 KB"},
        {"1,048,576 bytes", PdfHistoryDialogViewModel::FormatSize(1048576), "1.0 MB"},
        {"5,767,168 bytes", PdfHistoryDialogViewModel::FormatSize(5767168), "5.5 MB"},
        {"today 14:05",
         PdfHistoryDialogViewModel::FormatTime(Utc(QDateTime(QDate(2026, 3, 10), QTime(14, 5))), now),
         "Today 2:05 PM"},
        {"yesterday 09:05",
         PdfHistoryDialogViewModel::FormatTime(Utc(QDateTime(QDate(2026, 3, 9), QTime(9, 5))), now),
         "Yesterday 9:05 AM"},
        {"last week",
         PdfHistoryDialogViewModel::FormatTime(Utc(QDateTime(QDate(2026, 3, 3), QTime(14, 5))), now),
         "3/3/26 2:05 PM"},
        {"opened", PdfHistoryDialogViewModel::ReasonText("opened"), "Opened"},
        {"change", PdfHistoryDialogViewModel::ReasonText("change"), "Changed (not saved)"},
        {"saved", PdfHistoryDialogViewModel::ReasonText("saved"), "Saved"},
        {"before-restore", PdfHistoryDialogViewModel::ReasonText("before-restore"),
         "Before restoring a version"},
        {"unknown reason", PdfHistoryDialogViewModel::ReasonText("autosave"), "autosave"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.text, QString::fromUtf8(row.expected)) << row.what;
}

TEST_F(PdfHistoryDialogViewModelTest,
       OpensOnTheNewestVersionThatIsNotTheDocumentWithItsPreviewAndComparison) {
    std::vector<HistoryEntry> versions = Store(3);
    ASSERT_EQ(versions.size(), 3u);
    // The newest version is the document itself, so row 1 is chosen and v20 is the first version
    // loaded.
    PdfHistoryDialogViewModel& model = Open(versions, versions[0].Hash);
    EXPECT_EQ(model.CountText(), QStringLiteral("3 versions kept on this device"));
    ASSERT_EQ(model.Items()->Count(), 3);
    EXPECT_TRUE(model.Items()->At<PdfHistoryRow>(0)->IsCurrent());
    EXPECT_FALSE(model.Items()->At<PdfHistoryRow>(1)->IsCurrent());
    EXPECT_EQ(model.Items()->At<PdfHistoryRow>(2)->ReasonText(), QStringLiteral("Changed (not saved)"));
    EXPECT_EQ(model.SelectedIndex(), 1);
    // Loading is on as soon as the model exists, before the preview has been asked for, so the
    // dialog has no moment of looking finished and empty.
    EXPECT_TRUE(model.IsLoading());
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(previews_.Calls()[0].bytes, "v20");
    AnswerLast();
    ASSERT_TRUE(Loaded(model));
    EXPECT_EQ(model.SelectedBytes(), std::optional<std::string>("v20"));
    EXPECT_EQ(model.PreviewPages(), QList<QImage>{Picture(20)});
    // The 3 pages come from the scripted answer and 1 KB from the three bytes of "v20"; 4 pages
    // and 2 KB are what Open passes for the document.
    EXPECT_EQ(model.CompareSummary(),
              QStringLiteral("This version: 3 pages, 1 KB. The document now: 4 pages, 2 KB."));

    // The one version is the document itself: selected, and said so.
    PdfHistoryDialogViewModel& single = Open({versions[0]}, versions[0].Hash);
    // There is no other version to prefer, so the choice falls back to the document's own row.
    EXPECT_EQ(single.SelectedIndex(), 0);
    ASSERT_TRUE(WaitForCalls(2));
    AnswerLast();
    ASSERT_TRUE(Loaded(single));
    EXPECT_EQ(single.CompareSummary(), QStringLiteral("This is the document as it is now."));
    EXPECT_EQ(single.CountText(), QStringLiteral("1 version kept on this device"));

    // No preview: the line says so, and the bytes are still there to restore.
    PdfHistoryDialogViewModel& unshown = Open(versions);
    ASSERT_TRUE(WaitForCalls(3));
    // Index 2 is the third call of this test; the two models before made the first two.
    previews_.Answer(2, std::nullopt);
    ASSERT_TRUE(Loaded(unshown));
    EXPECT_EQ(unshown.CompareSummary(), QStringLiteral("This version could not be shown."));
    EXPECT_TRUE(unshown.PreviewPages().isEmpty());
    // The bytes were read before the preview was tried, so a version that cannot be drawn can
    // still be restored.
    EXPECT_TRUE(unshown.SelectedBytes().has_value());
}

TEST_F(PdfHistoryDialogViewModelTest, QuickSwitchingShowsOnlyTheLastRowAndLoadsUntilItsLoadEnds) {
    PdfHistoryDialogViewModel& model = Open(Store(3));
    // The spy is made when loading is already on, so the one signal expected at the end is loading
    // going off.
    QSignalSpy loading(&model, &PdfHistoryDialogViewModel::isLoadingChanged);
    // Waiting for each call before switching makes sure that three loads really hang in the
    // preview at once: v30, v20 and v10 as calls 0, 1 and 2.
    ASSERT_TRUE(WaitForCalls(1));
    model.SetSelectedIndex(1);
    ASSERT_TRUE(WaitForCalls(2));
    model.SetSelectedIndex(2);
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(previews_.Calls()[2].bytes, "v10");

    // The superseded loads end after the last one started, in reverse order; only the last one counts.
    previews_.Answer(1, ScriptedPreviews::Of("v20"));
    WaitUntilIdle();
    // The answer for v20 came for a row no longer chosen. It must neither show its picture nor end
    // the loading that now belongs to v10.
    EXPECT_TRUE(model.IsLoading());
    EXPECT_TRUE(model.PreviewPages().isEmpty());
    previews_.Answer(2, ScriptedPreviews::Of("v10"));
    ASSERT_TRUE(Loaded(model));
    // The late answer of the very first load arrives when all is done, and must not replace the
    // picture of v10.
    previews_.Answer(0, ScriptedPreviews::Of("v30"));
    WaitUntilIdle();
    EXPECT_EQ(model.PreviewPages(), QList<QImage>{Picture(10)});
    EXPECT_EQ(model.SelectedBytes(), std::optional<std::string>("v10"));
    EXPECT_FALSE(model.IsLoading());
    // Loading went on once and off once: the switches never cleared it in between.
    EXPECT_EQ(loading.count(), 1);
}

TEST_F(PdfHistoryDialogViewModelTest, RestoreDuringALoadWaitsForItAndCloseLeavesNoChoice) {
    PdfHistoryDialogViewModel& model = Open(Store(2));
    QSignalSpy closing(&model, &DialogViewModel::CloseRequested);
    ASSERT_TRUE(WaitForCalls(1));
    // The task is kept and not awaited yet: the command cannot end before the preview is answered,
    // so waiting here would block the test.
    auto restore = model.RestoreCommand()->ExecuteAsync();
    WaitUntilIdle();
    EXPECT_EQ(closing.count(), 0);
    EXPECT_EQ(model.Action(), PdfHistoryAction::None);
    AnswerLast();
    // The command goes on once the load is over, and only then sets the action and asks to close,
    // with the bytes of the chosen version in place.
    WaitFor(std::move(restore));
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(model.Action(), PdfHistoryAction::Restore);
    EXPECT_EQ(model.SelectedBytes(), std::optional<std::string>("v20"));

    // Open as a copy after the load; Close closes with no choice.
    PdfHistoryDialogViewModel& copy = Open(Store(0));
    // Store(0) listed the two versions saved above again, so this model has rows to choose from.
    QSignalSpy copyClosing(&copy, &DialogViewModel::CloseRequested);
    ASSERT_TRUE(WaitForCalls(2));
    AnswerLast();
    ASSERT_TRUE(Loaded(copy));
    WaitFor(copy.OpenCopyCommand()->ExecuteAsync());
    EXPECT_EQ(copy.Action(), PdfHistoryAction::OpenCopy);
    PdfHistoryDialogViewModel& closed = Open(Store(0));
    QSignalSpy closedClosing(&closed, &DialogViewModel::CloseRequested);
    // Close does not wait for the load, whose preview is still unanswered here.
    closed.CloseCommand()->Execute();
    EXPECT_EQ(closedClosing.count(), 1);
    EXPECT_EQ(closed.Action(), PdfHistoryAction::None);
    // Once closed the preview is let go, and the pictures of a load still on its way never arrive.
    ASSERT_TRUE(WaitForCalls(3));
    // No window exists in this test, so the model is told by hand that it was closed. The answer
    // that follows reaches a closed model and must be dropped.
    closed.OnClosed();
    AnswerLast();
    WaitUntilIdle();
    EXPECT_TRUE(closed.PreviewPages().isEmpty());
    EXPECT_FALSE(closed.IsLoading());
}

TEST_F(PdfHistoryDialogViewModelTest, DeletingRowsSelectsTheNextAndTheLastDeleteShowsTheEmptyState) {
    PdfHistoryDialogViewModel& model = Open(Store(3));
    ASSERT_TRUE(WaitForCalls(1));

    // A snapshot the store cannot delete (here a folder with something in it): the failure passes to the
    // command's host and the row stays.
    const HistoryEntry stuck = model.SelectedItem()->Entry;
    const fs::path stuckPath = dir_ / "history" / stuck.DocumentKey / stuck.FileName;
    // Kept so that the snapshot can be put back unchanged for the deletes that follow.
    const std::string kept = vantle::testing::ReadFile(stuckPath);
    fs::remove(stuckPath);
    // fs::remove takes away an empty folder but not one with something in it, so the folder inside
    // is what makes the delete fail.
    fs::create_directories(stuckPath / "inside");
    // The row is removed only after the store has deleted the file, so the list and the disk still
    // agree after a failure.
    EXPECT_ANY_THROW(WaitFor(model.DeleteCommand()->ExecuteAsync()));
    EXPECT_EQ(model.Items()->Count(), 3);
    EXPECT_EQ(model.SelectedIndex(), 0);
    fs::remove_all(stuckPath);
    vantle::testing::WriteFile(stuckPath, kept);

    // The last row has none after it, so the selection moves up to index 1.
    model.SetSelectedIndex(2);
    const HistoryEntry last = model.SelectedItem()->Entry;
    WaitFor(model.DeleteCommand()->ExecuteAsync());
    EXPECT_FALSE(fs::exists(dir_ / "history" / last.DocumentKey / last.FileName));
    ASSERT_EQ(model.Items()->Count(), 2);
    EXPECT_EQ(model.SelectedIndex(), 1);
    EXPECT_EQ(model.CountText(), QStringLiteral("2 versions kept on this device"));
    // Asked from the store again, to show that the version is gone there and not only from the
    // model's rows.
    EXPECT_EQ(WaitFor(history_.ListAsync(dir_ / "a.pdf")).size(), 2u);

    // The first row: the row after it takes its place and is loaded.
    model.SetSelectedIndex(0);
    WaitFor(model.DeleteCommand()->ExecuteAsync());
    ASSERT_EQ(model.Items()->Count(), 1);
    EXPECT_EQ(model.SelectedIndex(), 0);
    // Looks at the newest call instead of a count, so it does not matter how many of the overtaken
    // loads got as far as the preview.
    ASSERT_TRUE(testing::WaitUntil([this] { return previews_.Calls().back().bytes == "v20"; }, 5000));

    // With the last row gone there is nothing to choose or load: the summary is cleared, loading
    // is off and the three commands are disabled.
    WaitFor(model.DeleteCommand()->ExecuteAsync());
    EXPECT_FALSE(model.HasItems());
    EXPECT_FALSE(model.HasSelection());
    EXPECT_EQ(model.CountText(), QStringLiteral("0 versions kept on this device"));
    EXPECT_EQ(model.CompareSummary(), QStringLiteral(""));
    EXPECT_FALSE(model.IsLoading());
    // The casts give the list one element type, as a braced list in a for loop needs.
    for (Command* command :
         {static_cast<Command*>(model.RestoreCommand()), static_cast<Command*>(model.OpenCopyCommand()),
          static_cast<Command*>(model.DeleteCommand())})
        EXPECT_FALSE(command->CanExecute());

    // A document without versions opens in the same state.
    PdfHistoryDialogViewModel& empty = Open({});
    EXPECT_FALSE(empty.HasItems());
    // -1 stands for no selection.
    EXPECT_EQ(empty.SelectedIndex(), -1);
    EXPECT_FALSE(empty.RestoreCommand()->CanExecute());
    EXPECT_EQ(empty.CountText(), QStringLiteral("0 versions kept on this device"));
}

TEST_F(PdfHistoryDialogViewModelTest, ADamagedSnapshotSaysWhyAndRestoreStaysOpen) {
    std::vector<HistoryEntry> versions = Store(1);
    const fs::path file = dir_ / "history" / versions[0].DocumentKey / versions[0].FileName;
    const std::string gzip = vantle::testing::ReadFile(file);
    // Half of the compressed file still starts as a valid one, but unpacking it runs out of data
    // before the end.
    vantle::testing::WriteFile(file, gzip.substr(0, gzip.size() / 2));

    PdfHistoryDialogViewModel& model = Open(versions);
    // Loading must end on a failure too, or the dialog would wait forever.
    ASSERT_TRUE(Loaded(model));
    EXPECT_TRUE(model.CompareSummary().startsWith(QStringLiteral("Could not load this version: ")))
        << model.CompareSummary().toStdString();
    EXPECT_FALSE(model.SelectedBytes().has_value());
    // Reading failed before there were bytes to show, so the preview function was not called at
    // all.
    EXPECT_TRUE(previews_.Calls().empty());
    QSignalSpy closing(&model, &DialogViewModel::CloseRequested);
    // The command ends without an error, but with no bytes to restore it neither sets the action
    // nor closes, so the user can choose another version.
    WaitFor(model.RestoreCommand()->ExecuteAsync());
    EXPECT_EQ(closing.count(), 0);
    EXPECT_EQ(model.Action(), PdfHistoryAction::None);
}

}  // namespace
}  // namespace vantle::pdfvantle
