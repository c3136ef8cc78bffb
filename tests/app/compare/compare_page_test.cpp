// The compare page over the real worker and real PDFs: a manual against a copy the engine changed (a word
// replaced, a stamp, the last page left out), checked against the engine's own comparison, poppler's text and
// python's difflib; the picture sizes and rectangles; passwords; bad input; and the order of page displays.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QString>
#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/compare/compare_page_view_model.h"
#include "app/compare/compare_test_support.h"
#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/conversion/pdf_compare.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "engine/pdf_exception.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfBox;
using pdfengine::PdfCompare;
using pdfengine::PdfComparison;
using pdfengine::PdfDocument;
using pdfengine::PdfPageDiff;
using vantle::testing::RunToolChecked;

// Converts a path for the view model, which takes Qt strings. The path's bytes are read as UTF-8.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The words python's difflib finds removed from and added to page 3, as the page lists them.
QString DifflibWords(const fs::path& a, const fs::path& b) {
    // The script gives a second opinion that shares no code with the engine. A replaced run counts
    // as both removed and added. autojunk is off because difflib otherwise ignores frequent words
    // in long sequences. Three spaces between entries and no final newline make the output
    // directly comparable with Words().
    const std::string script =
        "import difflib, subprocess, sys\n"
        "def words(f):\n"
        "    return subprocess.run(['pdftotext', '-f', '3', '-l', '3', f, '-'], check=True,\n"
        "                          capture_output=True, text=True).stdout.split()\n"
        "a, b = words(sys.argv[1]), words(sys.argv[2])\n"
        "removed, added = [], []\n"
        "for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(a=a, b=b, autojunk=False).get_opcodes():\n"
        "    if tag in ('replace', 'delete'): removed += a[i1:i2]\n"
        "    if tag in ('replace', 'insert'): added += b[j1:j2]\n"
        "print('   '.join(['\\u2212 ' + w for w in removed] + ['+ ' + w for w in added]), end='')\n";
    // With -c, sys.argv[0] is the option itself, so the two paths arrive as argv[1] and argv[2].
    return QString::fromStdString(RunToolChecked({"python3", "-c", script, a.string(), b.string()}));
}

// Drives one compare page over the worker and context of the reader fixture. Comparing and
// displaying are separate asynchronous steps, so the helpers here wait for both before a test
// looks at pictures or rectangles.
class ComparePageTest : public ReaderFixture {
protected:
    void SetUp() override {
        // The base sets up first, because the page is built from its context and worker.
        ReaderFixture::SetUp();
        page_ = std::make_unique<ComparePageViewModel>(context_.get(), worker_);
    }
    void TearDown() override {
        // A display still in progress uses the page and its documents, so it is waited for before
        // closing. The page is then destroyed while the worker and context still exist, and the
        // base goes last. The test for null covers a setup that stopped early.
        if (page_) {
            WaitUntil([&] { return !page_->IsShowing(); });
            WaitFor(page_->CloseAsync());
        }
        page_.reset();
        ReaderFixture::TearDown();
    }

    // Sets both paths, compares, and then waits until the row selected by the run has been drawn.
    // The result is empty when a prompt is cancelled or a file cannot be opened, so callers check
    // it before they rely on rows.
    std::optional<PdfComparison> Run(const fs::path& original, const fs::path& changed) {
        page_->SetOriginalPath(Q(original));
        page_->SetChangedPath(Q(changed));
        std::optional<PdfComparison> result = WaitFor(page_->CompareAsync());
        EXPECT_TRUE(WaitUntil([&] { return !page_->IsShowing(); }));
        return result;
    }
    // Rows count from zero, so Select(4) shows page 5. The wait is needed because setting the row
    // merely starts the rendering.
    void Select(int row) {
        page_->SetSelectedPage(page_->PageAt(row));
        ASSERT_TRUE(WaitUntil([&] { return !page_->IsShowing(); }));
    }
    // Copies the overlays into plain values that stay valid when another row replaces the list.
    // The cast is unchecked and relies on the list holding CompareOverlay objects and nothing
    // else.
    static std::vector<ComparePageViewModel::Rectangle> Marks(QObjectListModel* list) {
        std::vector<ComparePageViewModel::Rectangle> marks;
        for (QObject* item : list->Items()) {
            auto* overlay = static_cast<CompareOverlay*>(item);
            marks.push_back(
                {overlay->Left(), overlay->Top(), overlay->Width(), overlay->Height(), overlay->Kind()});
        }
        return marks;
    }
    // Each box drawn one display pixel beyond it, y flipped with the page height.
    static void ExpectDrawn(const std::vector<PdfBox>& boxes,
                            const std::vector<ComparePageViewModel::Rectangle>& marks, std::size_t from,
                            const QString& kind, double pageHeight, double scale) {
        // A box is left, bottom, right, top, measured from the bottom of the page, while the view
        // measures from the top. At scale 1 on a page 792 high, {100, 700, 200, 712} gives left
        // 99, top 792 - 712 - 1 = 79, width 102 and height 14. The list may hold further kinds
        // after this one, hence "at least" and the starting index.
        ASSERT_GE(marks.size(), from + boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto& box = boxes[i];
            const auto& mark = marks[from + i];
            EXPECT_EQ(mark.Kind, kind);
            EXPECT_NEAR(mark.Left, box[0] * scale - 1, 1e-9);
            EXPECT_NEAR(mark.Top, (pageHeight - box[3]) * scale - 1, 1e-9);
            EXPECT_NEAR(mark.Width, (box[2] - box[0]) * scale + 2, 1e-9);
            EXPECT_NEAR(mark.Height, (box[3] - box[1]) * scale + 2, 1e-9);
        }
    }
    // Joins title and message so that one comparison covers both. Notifications add up during a
    // test, so callers compare counts before and after when they need the newest.
    std::vector<QString> ErrorTexts() {
        std::vector<QString> texts;
        for (NotificationItem* item : Notifications(NotificationSeverity::Error))
            texts.push_back(item->Title() + QStringLiteral(": ") + item->Message());
        return texts;
    }

    // Held by pointer so that TearDown can destroy it before the base takes down the worker and
    // context.
    std::unique_ptr<ComparePageViewModel> page_;
};

TEST_F(ComparePageTest, ComparesTheManualWithACopyTheEngineChanged) {
    const fs::path original = Manual("original.pdf");
    const fs::path changed = dir_ / "files" / "changed.pdf";
    const Change change = MakeChangedCopy(original, changed);
    // A check by another tool shows that the copy is well formed, so that a later difference comes
    // from the edit and not from a damaged file.
    RunToolChecked({"qpdf", "--check", changed.string()});

    const std::optional<PdfComparison> result = Run(original, changed);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(ErrorTexts().empty());

    // The rows are the engine's comparison of the same two files.
    auto a = PdfDocument::Open(original);
    auto b = PdfDocument::Open(changed);
    const PdfComparison expected = PdfCompare::Compare(a.get(), b.get());
    // Both counts are asserted before the loop indexes into them. They are 15 although the changed
    // copy has one page fewer, since a page found on one side still gets a row.
    ASSERT_EQ(page_->Pages()->Count(), 15);
    ASSERT_EQ(expected.Pages.size(), 15u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(page_->PageAt(i)->Diff(), expected.Pages[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(page_->Summary(), QStringLiteral("%1 of 15 pages changed").arg(expected.ChangedPages()));

    // Page 3 has the replaced word, page 5 the stamp, page 15 only the original.
    ComparePageItem* third = page_->PageAt(2);
    EXPECT_EQ(third->Detail(), QStringLiteral("1 word removed \u00B7 1 word added"));
    EXPECT_EQ(third->Words(),
              QStringLiteral("\u2212 %1   + %2")
                  .arg(QString::fromStdString(change.Word), QString::fromStdString(change.Replacement)));
    // The same text is now checked against the external tools, so it rests on more than the engine
    // agreeing with itself.
    EXPECT_EQ(third->Words(), DifflibWords(original, changed));
    EXPECT_TRUE(page_->PageAt(4)->HasChanges());
    EXPECT_FALSE(page_->PageAt(0)->HasChanges());
    EXPECT_EQ(page_->PageAt(0)->Detail(), QStringLiteral("No differences"));
    EXPECT_EQ(page_->PageAt(14)->Title(), QStringLiteral("Page 15"));
    EXPECT_EQ(page_->PageAt(14)->Detail(), QStringLiteral("Only in the original (removed)"));

    // The first changed row is selected and shown: both pictures at twice 460 wide, with the rectangles of
    // its boxes.
    ASSERT_EQ(page_->SelectedPage(), third);
    // The scale is about 0.77565, which makes the page 650.57 high on display. The picture has
    // twice that, 1301.14, cut to 1301 whole pixels.
    const double scale = 460.0 / 593.051;
    const double height = 838.744 * scale;
    EXPECT_EQ(page_->OriginalPicture().width(), 920);
    EXPECT_EQ(page_->OriginalPicture().height(), static_cast<int>(838.744 * scale * 2));
    EXPECT_NEAR(page_->OriginalHeight(), height, 0.01);
    EXPECT_NEAR(page_->ChangedHeight(), height, 0.01);
    const PdfPageDiff& diff = third->Diff();
    // The original's height serves for both sides. That holds because this page has the same size
    // in both files; otherwise the row would report a changed page size.
    const double pageHeight = a->GetPageSize(2).Height;
    ExpectDrawn(diff.Removed, Marks(page_->OriginalMarks()), 0, QStringLiteral("removed"), pageHeight,
                460.0 / a->GetPageSize(2).Width);
    const auto changedMarks = Marks(page_->ChangedMarks());
    // Visual differences are drawn on the changed side, after the added words. This order is why
    // the check for visual boxes starts at the number of added ones.
    EXPECT_EQ(changedMarks.size(), diff.Added.size() + diff.Visual.size());
    ExpectDrawn(diff.Added, changedMarks, 0, QStringLiteral("added"), pageHeight,
                460.0 / b->GetPageSize(2).Width);
    ExpectDrawn(diff.Visual, changedMarks, diff.Added.size(), QStringLiteral("visual"), pageHeight,
                460.0 / b->GetPageSize(2).Width);

    // The stamped page draws what changed on the changed side only.
    Select(4);
    EXPECT_TRUE(page_->OriginalMarks()->Count() == static_cast<int>(page_->PageAt(4)->Diff().Removed.size()));
    EXPECT_GT(page_->ChangedMarks()->Count(), 0);

    // The page that left shows no changed picture and no rectangles on that side.
    Select(14);
    // The original keeps its picture while the other side is emptied. Had the previous row's
    // picture stayed, it would look like the counterpart of a page that does not exist.
    EXPECT_FALSE(page_->OriginalPicture().isNull());
    EXPECT_TRUE(page_->ChangedPicture().isNull());
    EXPECT_EQ(page_->ChangedHeight(), 0);
    EXPECT_EQ(page_->ChangedMarks()->Count(), 0);
}

TEST_F(ComparePageTest, PicturesAreTwiceTheDisplayWidthAndTallPagesStayWithinTheWorkersBound) {
    // A US Letter page, an A4 page and a page far taller than wide.
    const fs::path file = dir_ / "sizes.pdf";
    // The blue rectangle on the first page is given as x, y, width and height, so "100 700 100 12"
    // covers the corners (100, 700) and (200, 712). The same corners are used for the overlay
    // below.
    vantle::testing::WriteFile(
        file, pdfengine::testing::MakePagesPdf({{"/MediaBox [0 0 612 792]", "0 0 1 rg 100 700 100 12 re f"},
                                                {"/MediaBox [0 0 595 842]", ""},
                                                {"/MediaBox [0 0 20 14400]", "0 0 1 rg 0 0 20 14400 re f"}}));
    auto document = WaitFor(OpenAsync(worker_, file.string(), std::nullopt));

    const ComparePageViewModel::Picture letter = WaitFor(ComparePageViewModel::RenderAsync(document, 0));
    // The scale is 460 / 612 = 0.75163, so the display height is 595.294. Twice that is 1190.588,
    // and the picture has 1190 rows because the fraction is cut and not rounded.
    EXPECT_EQ(letter.Bitmap.size(), QSize(920, 1190));
    EXPECT_NEAR(letter.Height, 595.294, 0.001);
    EXPECT_NEAR(letter.Scale, 0.75163, 0.00001);
    // The blue box lies under its rectangle: the picture and the rectangles share one mapping.
    std::vector<ComparePageViewModel::Rectangle> marks;
    ComparePageViewModel::Overlay(marks, {{100, 700, 200, 712}}, QStringLiteral("added"), 792, letter.Scale);
    // Display coordinates are doubled to reach picture pixels. The middle of the box is at
    // (112.745, 64.640) on display, which is pixel (225, 129).
    const QPoint centre(static_cast<int>((marks[0].Left + marks[0].Width / 2) * 2),
                        static_cast<int>((marks[0].Top + marks[0].Height / 2) * 2));
    EXPECT_EQ(QColor(letter.Bitmap.pixel(centre)).blue(), 255);
    // Blue alone would prove nothing, as white paper has full blue too. Red at 0 shows that the
    // pixel lies inside the drawn box.
    EXPECT_EQ(QColor(letter.Bitmap.pixel(centre)).red(), 0);

    const ComparePageViewModel::Picture a4 = WaitFor(ComparePageViewModel::RenderAsync(document, 1));
    // 842 * 460 / 595 is 650.958, and twice that is 1301.916. A result of 1301 confirms that the
    // fraction is dropped.
    EXPECT_EQ(a4.Bitmap.size(), QSize(920, 1301));
    EXPECT_NEAR(a4.Height, 650.96, 0.01);

    // 920 × 662,400 pixels would be six times what the worker renders, and it refuses them; the picture gives
    // way by the square root of the excess and keeps its display size, so the rectangles stay where they
    // were.
    EXPECT_THROW(WaitFor(RenderAsync(document, 2, 920, 662400, 0)), pdfengine::PdfException);
    const ComparePageViewModel::Picture tall = WaitFor(ComparePageViewModel::RenderAsync(document, 2));
    ASSERT_FALSE(tall.Bitmap.isNull());
    // 920 by 662,400 is about 609 million pixels. Dividing both sides by the square root of 6.09
    // gives a width of roughly 372 and a product just within the 100 million allowed.
    EXPECT_LE(std::int64_t{tall.Bitmap.width()} * tall.Bitmap.height(), 100'000'000);
    EXPECT_LT(tall.Bitmap.width(), 920);
    // Both sides are cut to whole pixels, so the ratio of 720 can only be met roughly. One pixel
    // in about 372 is 0.27 percent, which fits within the half percent allowed.
    EXPECT_NEAR(double(tall.Bitmap.height()) / tall.Bitmap.width(), 14400.0 / 20.0, 720 * 0.005);
    // Height and scale come from the display width, 460 / 20 = 23, and not from the reduced
    // picture. Deriving them from the bitmap would move every rectangle on such a page.
    EXPECT_DOUBLE_EQ(tall.Height, 14400 * 23.0);
    EXPECT_DOUBLE_EQ(tall.Scale, 23.0);
    WaitFor(DisposeAsync(document));
}

TEST_F(ComparePageTest, RectanglesReachOnePixelBeyondTheFirst2000Boxes) {
    std::vector<ComparePageViewModel::Rectangle> marks;
    // At scale 0.75163 the left edge is 75.163 - 1 and the top is (792 - 712) * 0.75163 - 1 =
    // 59.130. Width and height each grow by 2, one pixel on either side.
    ComparePageViewModel::Overlay(marks, {{100, 700, 200, 712}}, QStringLiteral("removed"), 792, 460.0 / 612);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(marks[0].Left, 74.163, 0.001);
    EXPECT_NEAR(marks[0].Top, 59.130, 0.001);
    EXPECT_NEAR(marks[0].Width, 77.163, 0.001);
    EXPECT_NEAR(marks[0].Height, 11.019, 0.001);
    const CompareOverlay overlay(marks[0].Left, marks[0].Top, marks[0].Width, marks[0].Height, marks[0].Kind);
    EXPECT_TRUE(overlay.IsRemoved());
    EXPECT_FALSE(overlay.IsAdded() || overlay.IsVisual());
    // Just the beginning is compared, since the remaining digits of the value depend on how the
    // number is formatted.
    EXPECT_TRUE(overlay.ToString().startsWith(QStringLiteral("CompareOverlay { Left = 74.16")));

    std::vector<PdfBox> many(2500, PdfBox{1, 2, 3, 4});
    // Overlay appends to the list it is given, so the rectangle from the first call has to go
    // before counting.
    marks.clear();
    ComparePageViewModel::Overlay(marks, many, QStringLiteral("visual"), 792, 1);
    // Of 2500 boxes, 500 are left out. The limit bounds how many items the view has to create for
    // a page that differs almost everywhere.
    EXPECT_EQ(marks.size(), 2000u);
}

TEST_F(ComparePageTest, PasswordsAreAskedInTurnAndACancelledPromptEndsQuietly) {
    const fs::path plain = Manual("plain.pdf");
    const fs::path lockedOriginal = Protected("locked-original.pdf", "first");
    const fs::path lockedChanged = Protected("locked-changed.pdf", "second");

    // The changed file's password is asked only once the original is open, and the run goes on with it.
    dialogs_->passwords = {QStringLiteral("first"), QStringLiteral("second")};
    ASSERT_TRUE(Run(lockedOriginal, lockedChanged).has_value());
    ASSERT_EQ(dialogs_->passwordMessages.size(), 2);
    EXPECT_TRUE(dialogs_->passwordMessages[0].contains(QStringLiteral("locked-original.pdf")));
    EXPECT_TRUE(dialogs_->passwordMessages[1].contains(QStringLiteral("locked-changed.pdf")));
    // Both locked files hold the same pages under different passwords, so nothing differs. With no
    // changed row to pick, the first row is selected.
    EXPECT_EQ(page_->Summary(), QStringLiteral("No differences found"));
    EXPECT_EQ(page_->SelectedPage(), page_->PageAt(0));

    struct Case {
        const char* name;
        fs::path original;
        fs::path changed;
        // Answers are used up from the front, and a prompt that finds none left counts as
        // cancelled. An empty queue therefore cancels at once.
        std::deque<std::optional<QString>> answers;
        int prompts;
    };
    const std::vector<Case> cases = {
        // Cancelling the original's prompt: the changed file is never opened.
        {"cancel original", lockedOriginal, lockedChanged, {}, 1},
        {"cancel changed", plain, lockedChanged, {}, 1},
        // Four refused opens, three prompts (the first "is protected", then "not correct"), then it gives up.
        {"wrong thrice",
         plain,
         lockedChanged,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         3},
    };
    for (const Case& test : cases) {
        // Messages are cleared for each case so that the number of prompts belongs to that case
        // alone.
        dialogs_->passwordMessages.clear();
        dialogs_->passwords = test.answers;
        EXPECT_FALSE(Run(test.original, test.changed).has_value()) << test.name;
        EXPECT_EQ(dialogs_->passwordMessages.size(), test.prompts) << test.name;
        // Cancelling and giving up are the user's own doing, so neither leaves an error
        // notification, and the page must be ready for another run.
        EXPECT_TRUE(ErrorTexts().empty()) << test.name;
        EXPECT_FALSE(page_->IsBusy()) << test.name;
        // The rows went when the run began; the last result's summary stays.
        EXPECT_EQ(page_->Pages()->Count(), 0) << test.name;
        EXPECT_EQ(page_->SelectedPage(), nullptr) << test.name;
        // The cases build on the successful run above. Its summary is the one still shown, so
        // moving that run below the loop would break this check.
        EXPECT_EQ(page_->Summary(), QStringLiteral("No differences found")) << test.name;
    }
    // The last case ends with its third prompt, which follows a refused password and so uses the
    // other wording.
    EXPECT_TRUE(dialogs_->passwordMessages.back().contains(QStringLiteral("is not correct")));
}

TEST_F(ComparePageTest, BadInputIsReportedWithTheEnginesMessageAndThePageStaysUsable) {
    const fs::path manual = Manual("manual.pdf");
    const fs::path text = dir_ / "files" / "notes.pdf";
    vantle::testing::WriteFile(text, "These are notes, not a PDF.\n");
    const fs::path broken = dir_ / "files" / "broken.pdf";
    const std::string bytes = vantle::testing::ReadFile(manual);
    // Keeping 2000 bytes leaves a valid beginning but removes the end of the file, where readers
    // look for the position of the cross-reference table.
    vantle::testing::WriteFile(broken, bytes.substr(0, 2000));

    for (const fs::path& bad : {text, broken}) {
        std::string engineMessage;
        // The expected message is obtained by opening the same file through the worker, so the
        // test does not repeat the engine's wording. If the open succeeded, the message would stay
        // empty and the next assertion would stop the test.
        try {
            WaitFor(OpenAsync(worker_, bad.string(), std::nullopt));
        } catch (const pdfengine::PdfException& e) {
            engineMessage = e.what();
        }
        ASSERT_FALSE(engineMessage.empty()) << bad;
        // Errors from the previous round are still listed, so the check is for exactly one more
        // than before.
        const std::size_t before = ErrorTexts().size();
        EXPECT_FALSE(Run(manual, bad).has_value());
        const auto errors = ErrorTexts();
        ASSERT_EQ(errors.size(), before + 1) << bad;
        EXPECT_EQ(errors.back(), QStringLiteral("The documents could not be compared: ") +
                                     QString::fromStdString(engineMessage));
        EXPECT_FALSE(page_->IsBusy());
        EXPECT_TRUE(page_->CompareCommand()->CanExecute());
    }
    // The next run with good files works.
    ASSERT_TRUE(Run(manual, manual).has_value());
    EXPECT_EQ(page_->Summary(), QStringLiteral("No differences found"));
    EXPECT_FALSE(page_->OriginalPicture().isNull());
}

TEST_F(ComparePageTest, TheLatestDisplayWinsOverOneStillRendering) {
    const fs::path original = Manual("original.pdf");
    const fs::path changed = dir_ / "files" / "changed.pdf";
    MakeChangedCopy(original, changed);
    ASSERT_TRUE(Run(original, changed).has_value());
    ASSERT_FALSE(page_->ChangedPicture().isNull());

    // The row of the page that left (no changed picture) starts rendering first; the first row, chosen while
    // it renders, is what shows. Had the first display published, the changed picture would have gone and
    // come back.
    QSignalSpy changedPictures(page_.get(), &ComparePageViewModel::changedPictureChanged);
    QSignalSpy originalPictures(page_.get(), &ComparePageViewModel::originalPictureChanged);
    // Nothing waits between the two selections, so the second one arrives before the first has
    // been drawn. A wait here would let both displays finish and remove the overlap being tested.
    page_->SetSelectedPage(page_->PageAt(14));
    page_->SetSelectedPage(page_->PageAt(0));
    ASSERT_TRUE(WaitUntil([&] { return !page_->IsShowing(); }));
    EXPECT_EQ(page_->SelectedPage(), page_->PageAt(0));
    EXPECT_FALSE(page_->ChangedPicture().isNull());
    EXPECT_EQ(changedPictures.count(), 1);
    // The outdated row does have an original picture. A second signal here would mean that it was
    // published before being replaced.
    EXPECT_EQ(originalPictures.count(), 1);
    EXPECT_EQ(page_->OriginalMarks()->Count(), 0);
    EXPECT_EQ(page_->ChangedMarks()->Count(), 0);

    // No row: no pictures, heights 0, no rectangles.
    page_->SetSelectedPage(nullptr);
    EXPECT_TRUE(page_->OriginalPicture().isNull());
    EXPECT_TRUE(page_->ChangedPicture().isNull());
    EXPECT_EQ(page_->OriginalHeight(), 0);
    EXPECT_EQ(page_->ChangedHeight(), 0);
}

TEST_F(ComparePageTest, RowTextsTellWhatChangedInTheirOrder) {
    // Builds a page difference without any PDF. Page numbers count from zero and -1 means that the
    // side has no such page. Words are named r0, r1 and a0, a1, so that their order and the
    // cut-off can be recognised.
    const auto diff = [](int a, int b, std::size_t removed, std::size_t added, std::size_t visual,
                         bool size) {
        PdfPageDiff d;
        d.PageA = a;
        d.PageB = b;
        for (std::size_t i = 0; i < removed; ++i) {
            d.Removed.push_back({1, 2, 3, 4});
            d.RemovedText.push_back("r" + std::to_string(i));
        }
        for (std::size_t i = 0; i < added; ++i) {
            d.Added.push_back({1, 2, 3, 4});
            d.AddedText.push_back("a" + std::to_string(i));
        }
        d.Visual.assign(visual, PdfBox{1, 2, 3, 4});
        d.SizeChanged = size;
        return d;
    };
    // The rows show which text takes precedence. A page found on one side says just that. A
    // changed size comes next and hides the rest, as in the third row with 2 removed words and 3
    // areas. Otherwise the parts that are not zero are joined, with singular or plural by count,
    // as in "1 word removed" and "3 words added".
    const struct {
        PdfPageDiff diff;
        const char* title;
        const char* detail;
    } rows[] = {
        {diff(-1, 3, 0, 0, 0, false), "Page 4", "Only in the changed document"},
        {diff(4, -1, 0, 0, 0, false), "Page 5", "Only in the original (removed)"},
        {diff(1, 1, 2, 0, 3, true), "Page 2", "Page size changed"},
        {diff(0, 0, 0, 0, 0, false), "Page 1", "No differences"},
        {diff(2, 2, 1, 3, 0, false), "Page 3", "1 word removed \u00B7 3 words added"},
        {diff(2, 2, 0, 1, 2, false), "Page 3", "1 word added \u00B7 2 areas look different"},
    };
    for (const auto& row : rows) {
        const ComparePageItem item(row.diff);
        EXPECT_EQ(item.Title(), QString::fromUtf8(row.title)) << row.detail;
        EXPECT_EQ(item.Detail(), QString::fromUtf8(row.detail));
    }
    // At most 40 words of each kind, three spaces apart, removed ones first.
    const ComparePageItem many(diff(0, 0, 50, 3, 0, false));
    const QStringList words = many.Words().split(QStringLiteral("   "));
    ASSERT_EQ(words.size(), 43);
    EXPECT_EQ(words.first(), QStringLiteral("\u2212 r0"));
    EXPECT_EQ(words[39], QStringLiteral("\u2212 r39"));
    EXPECT_EQ(words[40], QStringLiteral("+ a0"));
    EXPECT_EQ(words.last(), QStringLiteral("+ a2"));
    // Visual differences have no words, so the text is empty even though the row counts as
    // changed.
    EXPECT_EQ(ComparePageItem(diff(0, 0, 0, 0, 2, false)).Words(), QString());
}

TEST_F(ComparePageTest, CommandsFollowThePathsAndSwapExchangesThem) {
    EXPECT_EQ(page_->OriginalName(), QStringLiteral("Choose a PDF…"));
    // Swapping needs at least one path and comparing needs both, so the steps below enable them
    // one after the other.
    EXPECT_FALSE(page_->SwapCommand()->CanExecute());
    EXPECT_FALSE(page_->CompareCommand()->CanExecute());
    // Nothing is opened here: the name shown and the state of the commands depend on the path text
    // alone.
    page_->SetOriginalPath(QStringLiteral("/tmp/a/report.pdf"));
    EXPECT_EQ(page_->OriginalName(), QStringLiteral("report.pdf"));
    EXPECT_TRUE(page_->SwapCommand()->CanExecute());
    EXPECT_FALSE(page_->CompareCommand()->CanExecute());
    page_->SwapCommand()->Execute();
    // Swapping with one side empty moves the path across and leaves the other side empty, so
    // neither value is lost or copied.
    EXPECT_EQ(page_->OriginalPath(), QString());
    EXPECT_EQ(page_->ChangedPath(), QStringLiteral("/tmp/a/report.pdf"));
    page_->SetOriginalPath(QStringLiteral("/tmp/b.pdf"));
    EXPECT_TRUE(page_->CompareCommand()->CanExecute());

    // The pickers take the first chosen file; a cancelled picker changes nothing.
    dialogs_->filesToOpen = {QStringLiteral("/tmp/c.pdf")};
    // The cast gives access to ExecuteAsync, whose result can be waited for. Without the wait, the
    // path could be checked before the picker has answered.
    WaitFor(static_cast<AsyncCommand*>(page_->ChooseChangedCommand())->ExecuteAsync());
    EXPECT_EQ(page_->ChangedPath(), QStringLiteral("/tmp/c.pdf"));
    EXPECT_EQ(dialogs_->lastTitle, QStringLiteral("Changed"));
    // An empty list is how the fake dialog reports that the user cancelled.
    dialogs_->filesToOpen = {};
    WaitFor(static_cast<AsyncCommand*>(page_->ChooseOriginalCommand())->ExecuteAsync());
    EXPECT_EQ(page_->OriginalPath(), QStringLiteral("/tmp/b.pdf"));
    // Changing paths does not start a comparison by itself, so there are still no rows and no
    // result.
    EXPECT_EQ(page_->Pages()->Count(), 0);
    EXPECT_TRUE(page_->HasNoResult());
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
