// Text recognition in the reader: the real Tesseract 5 with Debian's English model on an image-only page in a
// tab, driven through a scripted dialog service that runs the OCR dialog's model (recognized, blank, closed
// during the run), and the outcomes of ApplyOcrAsync as one table over built run results.
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <filesystem>

#include "app/ocr/ocr_test_support.h"
#include "app/ocr/ocr_view_model.h"
#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::OcrPageResult;
using pdfengine::testing::FindWords;

// The same lines are drawn into the scan and searched for afterwards, so changing the wording
// changes both sides together. The clipboard check looks for "northern" and needs that word to
// stay.
const std::vector<std::string> Lines = {
    "Quarterly report for the northern region",
    "Sales grew steadily during spring and summer",
    "Shipping costs fell after the new contract",
};

fs::path P(const QString& path) {
    return fs::path(path.toStdString());
}

// The fixture adds scanned pages to the reader tests. The worker and the temporary directory come
// from the base class, and scan_ is overwritten by each OpenScan, so it names the latest scan
// only.
class ReaderOcrTest : public ReaderFixture {
protected:
    // The scanned page (the lines, or a blank one) in a tab of its own.
    PdfTabViewModel* OpenScan(ReaderPageViewModel& reader, const std::vector<std::string>& lines,
                              const std::string& folder) {
        // Callers pass a different folder for each scan, so a test that opens two keeps their
        // files apart.
        fs::create_directories(dir_ / folder);
        scan_ = MakeScan(worker_, dir_ / folder, lines);
        return Open(reader, scan_);
    }
    // The newest notification of the severity, or null.
    NotificationItem* Last(NotificationSeverity severity) {
        const auto items = Notifications(severity);
        // With no notification of that severity the result is null, so tests assert on it before
        // reading the title or message.
        return items.empty() ? nullptr : items.back();
    }

    fs::path scan_;
};

TEST_F(ReaderOcrTest, RecognizedTextBecomesAnUndoableChangeOfTheTab) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenScan(*reader, Lines, "lines");
    ASSERT_NE(tab, nullptr);
    // This is the baseline: the scan has no searchable words, so whatever is found later was added
    // by the recognition.
    ASSERT_EQ(FindWords(scan_, Lines).Matched, 0);

    // The script stands in for the user and receives the dialog's model as a plain QObject. For
    // any other dialog the cast gives null and the script ends without doing anything. Awaiting
    // the command keeps the dialog open until the run has finished.
    dialogs_->dialogScript = [](QObject* object) -> QCoro::Task<> {
        auto* model = qobject_cast<OcrViewModel*>(object);
        if (model == nullptr) co_return;
        co_await model->RecognizeCommand()->ExecuteAsync();
    };
    ASSERT_TRUE(reader->RecognizeTextCommand()->CanExecute());
    // The cast reaches ExecuteAsync, whose task can be waited for, so the checks below run after
    // the whole command is done.
    WaitFor(static_cast<AsyncCommand*>(reader->RecognizeTextCommand())->ExecuteAsync());
    PdfTabViewModel* recognized = reader->SelectedDocument();
    // A change to the document puts a new view model in the tab's place. From here on the old
    // pointer no longer stands for what is shown.
    ASSERT_NE(recognized, tab);
    const auto words = FindWords(P(recognized->WorkingPath()), Lines);
    // Recognition may miss a word, so nine in ten are enough. Multiplying both sides keeps this in
    // whole numbers: with 20 words expected, 18 pass (180 >= 180) and 17 do not.
    EXPECT_GE(words.Matched * 10, words.Expected * 9) << words.Matched << " of " << words.Expected;

    NotificationItem* done = Last(NotificationSeverity::Success);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->Title(), QStringLiteral("Text recognized on 1 page"));
    EXPECT_TRUE(done->Message().startsWith(QStringLiteral("Average certainty ")))
        << done->Message().toStdString();
    // The percentage itself depends on the recognition, so only the text around it is compared.
    EXPECT_TRUE(done->Message().endsWith(QStringLiteral(" %."))) << done->Message().toStdString();
    ASSERT_EQ(done->Actions().size(), 1);
    EXPECT_EQ(done->Actions()[0].Text(), QStringLiteral("Copy text"));
    done->Actions()[0].CommandObject()->Execute();
    // Execute returns nothing to wait for, so the test polls until the clipboard has been filled.
    ASSERT_TRUE(WaitUntil([this] { return dialogs_->clipboard.has_value(); }));
    EXPECT_TRUE(dialogs_->clipboard->contains(QStringLiteral("northern")))
        << dialogs_->clipboard->toStdString();

    // Undo returns to the picture alone.
    WaitFor(reader->UndoEdit());
    EXPECT_EQ(FindWords(P(reader->SelectedDocument()->WorkingPath()), Lines).Matched, 0);
    EndReader(reader);
}

TEST_F(ReaderOcrTest, ABlankScanAddsNothingAndClosingDuringTheRunChangesNothing) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenScan(*reader, {}, "blank");
    ASSERT_NE(tab, nullptr);
    dialogs_->dialogScript = [](QObject* object) -> QCoro::Task<> {
        auto* model = qobject_cast<OcrViewModel*>(object);
        if (model == nullptr) co_return;
        co_await model->RecognizeCommand()->ExecuteAsync();
    };
    WaitFor(reader->RecognizeText());
    EXPECT_EQ(reader->SelectedDocument(), tab);
    // The single history entry is the document as opened; a blank result must not add an undo
    // step.
    EXPECT_EQ(tab->History()->Count(), 1);
    NotificationItem* none = Last(NotificationSeverity::Warning);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Title(), QStringLiteral("No text was added"));
    EXPECT_EQ(none->Message(), QStringLiteral("No text was found on these pages."));

    // The dialog closes while Tesseract runs: the window's close stops the run and the document stays.
    PdfTabViewModel* lines = OpenScan(*reader, Lines, "closed");
    ASSERT_NE(lines, nullptr);
    dialogs_->dialogScript = [](QObject* object) -> QCoro::Task<> {
        auto* model = qobject_cast<OcrViewModel*>(object);
        if (model == nullptr) co_return;
        // Unlike in the scripts above, the command is started without being awaited, so the script
        // can go on and cancel while it runs.
        model->RecognizeCommand()->Execute();
        while (!model->IsRunning()) co_await qCoro(model, &OcrViewModel::isRunningChanged);
        // The loop above looks at the state before it waits, so a run that has already started is
        // not missed. Cancelling only after that makes sure there is a run to stop.
        model->CancelCommand()->Execute();
    };
    // The warning from the blank scan is still listed, so the check compares with this count
    // instead of expecting none.
    const std::size_t warnings = Notifications(NotificationSeverity::Warning).size();
    WaitFor(reader->RecognizeText());
    EXPECT_EQ(reader->SelectedDocument(), lines);
    EXPECT_EQ(lines->History()->Count(), 1);
    EXPECT_TRUE(Notifications(NotificationSeverity::Success).empty());
    EXPECT_EQ(Notifications(NotificationSeverity::Warning).size(), warnings);
    EndReader(reader);
}

TEST_F(ReaderOcrTest, ApplyingARunTellsWhatWasAddedOrWhyNothingWas) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, Manual("report.pdf")), nullptr);
    const std::string a4 = A4Pdf();
    // An ordinary one-page PDF serves as the text layer, which lets the outcomes be tested without
    // running Tesseract.
    const auto layer = std::make_shared<const std::vector<std::uint8_t>>(a4.begin(), a4.end());
    // These two bytes are no PDF at all, which makes the engine refuse the layer in the last row.
    const auto garbage =
        std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'n', 'o'});
    auto page = [&layer](int index, double confidence, std::string text,
                         std::shared_ptr<const std::vector<std::uint8_t>> bytes = nullptr) {
        // Without bytes of its own a page gets the valid layer; only the last row passes others.
        return OcrPageResult{index, bytes ? bytes : layer, std::move(text), confidence, 10};
    };
    // A result lists the recognized pages first and the indexes of skipped pages second. The rows
    // run in order on one document, and each changing row works on pages of its own. A null
    // message is not compared. Two pages at 86.5 average 86.5 and must read as 86.
    const struct {
        const char* what;
        OcrRunResult result;
        bool changed;
        NotificationSeverity severity;
        const char* title;
        const char* message;
        int actions;
    } rows[] = {
        {"nothing recognized",
         {},
         false,
         NotificationSeverity::Warning,
         "No text was added",
         "No text was found on these pages.",
         0},
        {"three pages skipped",
         {{}, {0, 1, 2}},
         false,
         NotificationSeverity::Warning,
         "No text was added",
         "3 pages already had text and were skipped.",
         0},
        {"two pages at 86.5",
         {{page(0, 86.5, "One"), page(1, 86.5, "Two")}, {}},
         true,
         NotificationSeverity::Success,
         "Text recognized on 2 pages",
         "Average certainty 86 %.",
         1},
        {"one page skipped",
         {{page(2, 90, "Three")}, {3}},
         true,
         NotificationSeverity::Success,
         "Text recognized on 1 page",
         "Average certainty 90 %. 1 page already had text and was skipped.",
         1},
        {"no text to copy",
         {{page(4, 70, "")}, {}},
         true,
         NotificationSeverity::Success,
         "Text recognized on 1 page",
         "Average certainty 70 %.",
         0},
        {"a layer the engine refuses",
         {{page(5, 80, "Six", garbage)}, {}},
         false,
         NotificationSeverity::Error,
         "Could not change the pages",
         nullptr,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The document is fetched anew for every row, because a row that changed it leaves another
        // view model selected.
        PdfTabViewModel* tab = reader->SelectedDocument();
        const int steps = tab->History()->Count();
        const std::size_t shown = shell_->Notifications()->Count();
        EXPECT_EQ(WaitFor(reader->ApplyOcrAsync(tab, row.result)), row.changed);
        EXPECT_EQ(reader->SelectedDocument()->History()->Count(), steps + (row.changed ? 1 : 0));
        // One notice for each outcome, the newest at the top.
        ASSERT_EQ(static_cast<std::size_t>(shell_->Notifications()->Count()), shown + 1);
        auto* notice = shell_->Notifications()->At<NotificationItem>(0);
        EXPECT_EQ(notice->Severity(), row.severity);
        EXPECT_EQ(notice->Title(), QString::fromUtf8(row.title));
        if (row.message != nullptr) {
            EXPECT_EQ(notice->Message(), QString::fromUtf8(row.message));
        }
        // The one action offered depends on there being text to copy: the row with an empty text
        // succeeds but has none.
        EXPECT_EQ(notice->Actions().size(), row.actions);
    }
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
