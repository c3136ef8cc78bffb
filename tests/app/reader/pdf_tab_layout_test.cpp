// The tab's layout, zoom, navigation, coordinate mapping and texts, on documents opened in the real worker.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <filesystem>
#include <limits>

#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;
using pdfengine::PdfPageGeometry;
using pdfengine::testing::BboxWords;
using pdfengine::testing::MakePagesPdf;
using pdfengine::testing::PdfBuilder;
using pdfengine::testing::PdfinfoBoxes;
using testing::A4Pdf;
using testing::GeometryFixturePdf;
using testing::OpenTab;
using testing::OpenTabFor;
using testing::WaitUntil;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Exercises a tab's geometry from plain layout numbers up to coordinate mapping, and compares the
// results with hand-worked values or with pdfinfo and pdftotext. Tests write a PDF into the
// temporary directory, open it through the shared client, drive the tab as a view would (viewport,
// scroll, zoom, rotation) and read its state back. Scroll requests flow the other way, as signals
// that ScrollWatch records. Tests dispose of their tabs at the end of the body, before TearDown
// disposes of the client.
class PdfTabLayout : public ::testing::Test {
protected:
    // A second call with the same name writes to the same path, so a test that needs two files at
    // once has to name them.
    OpenTab Open(const std::string& bytes, const std::string& name = "a.pdf") {
        const fs::path file = dir_ / name;
        WriteFile(file, bytes);
        return OpenTabFor(client_, file);
    }
    void TearDown() override { WaitFor(DisposeAsync(client_)); }

    TempDir dir_;
    std::shared_ptr<PdfWorkerClient> client_ = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
};

// The last offset the tab asked the view to scroll to.
struct ScrollWatch {
    // The lambda keeps the address of this watch and the connection has no receiver object to end
    // it. The watch must therefore stay where it is, uncopied and alive, for as long as the tab
    // can emit.
    explicit ScrollWatch(PdfTabViewModel* tab) {
        QObject::connect(tab, &PdfTabViewModel::scrollRequested, [this](PdfTabViewModel*, double offset) {
            last = offset;
            ++count;
        });
    }
    // Requested offsets are held at 0 or above, so -1 means that no request has arrived.
    double last = -1;
    int count = 0;
};

TEST_F(PdfTabLayout, EdgeValuesOfLayoutZoomAndNavigation) {
    OpenTab a4 = Open(A4Pdf());
    // One A4 page at zoom 1.0.
    EXPECT_EQ(a4->Zoom(), 1.0);
    EXPECT_EQ(a4->GetFitMode(), FitMode::Width);
    // At 96 DIP to 72 points, 595.28 x 841.89 points come to 793.7 x 1122.5, laid out as whole
    // DIPs: 794 x 1123.
    EXPECT_EQ(a4.Page(0)->Width(), 794);
    EXPECT_EQ(a4.Page(0)->Height(), 1123);
    // There is one more offset than there are pages. The page starts below an 18 DIP margin, and
    // the last entry is where a next page would start: 18 + 1123 + 14 = 1155.
    EXPECT_EQ(a4->Offsets(), (std::vector<double>{18, 1155}));
    // The last offset plus the bottom margin: 1155 + 18. The width is the page plus 48 DIP of side
    // margins.
    EXPECT_EQ(a4->ExtentHeight(), 1173);
    EXPECT_EQ(a4->ExtentWidth(), 842);
    // Until a viewport arrives, the fit leaves the zoom alone.
    EXPECT_EQ(a4->FitZoom(FitMode::Width), 1.0);
    // The tab is still in fit-width mode, so the first viewport alone sets the zoom: (1000 - 50) /
    // 793.7 = 1.197. Fitting the page takes the smaller ratio, here the height: (700 - 36) /
    // 1122.5 = 0.592.
    a4->SetViewport(1000, 700);
    EXPECT_NEAR(a4->Zoom(), 1.197, 0.0005);
    EXPECT_NEAR(a4->FitZoom(FitMode::Page), 0.592, 0.0005);
    a4->Fit(FitMode::Page);
    EXPECT_NEAR(a4->Zoom(), 0.592, 0.0005);
    EXPECT_EQ(a4->GetFitMode(), FitMode::Page);

    // Viewport changes under 0.5 DIP in both directions are ignored; 0.6 in one re-applies the fit.
    a4->Fit(FitMode::Width);
    const double fitted = a4->Zoom();
    // Ignored changes are not stored either: the width still reads 1000, so the next viewport is
    // measured against the last accepted one and slow drifts add up until they count.
    a4->SetViewport(1000.4, 700.4);
    EXPECT_EQ(a4->Zoom(), fitted);
    EXPECT_EQ(a4->ViewportWidth(), 1000);
    a4->SetViewport(1000.6, 700);
    EXPECT_NE(a4->Zoom(), fitted);
    EXPECT_NEAR(a4->Zoom(), (1000.6 - 50) / (595.28 * 96 / 72), 1e-6);  // sizes travel as floats

    // Zoom steps and the range.
    struct Step {
        double from;
        bool in;
        double to;
    };
    // Steps go to the next value of a fixed ladder rather than by a fixed amount: 1.004 rises to
    // 1.1, not 1.104, and 0.3 falls to 0.25. At 8.0 and 0.1 the ladder ends and the zoom stays.
    for (const Step& step : {Step{1.0, true, 1.1}, Step{1.004, true, 1.1}, Step{8.0, true, 8.0},
                             Step{0.1, false, 0.1}, Step{0.3, false, 0.25}, Step{0.996, false, 0.9},
                             Step{7.0, true, 8.0}, Step{0.11, false, 0.1}}) {
        SCOPED_TRACE(std::to_string(step.from) + (step.in ? " in" : " out"));
        a4->SetZoom(step.from);
        step.in ? a4->ZoomIn() : a4->ZoomOut();
        EXPECT_DOUBLE_EQ(a4->Zoom(), step.to);
        EXPECT_EQ(a4->GetFitMode(), FitMode::None);
    }
    a4->SetZoom(20);
    EXPECT_EQ(a4->Zoom(), 8.0);
    a4->SetZoom(0);
    EXPECT_EQ(a4->Zoom(), 0.1);
    // NaN compares false with both limits, so it needs its own check here: the zoom must still be
    // the finite 0.1 set just before.
    a4->SetZoom(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(a4->Zoom(), 0.1);
    // The current zoom again changes nothing but the fit mode.
    a4->Fit(FitMode::Width);
    // Attached after the fit, so that only requests caused by the repeated zoom would be counted.
    ScrollWatch scrolls(a4.tab.get());
    a4->SetZoom(a4->Zoom());
    EXPECT_EQ(a4->GetFitMode(), FitMode::None);
    EXPECT_EQ(scrolls.count, 0);

    // View rotation wraps both ways.
    a4->Rotate(-1);
    EXPECT_EQ(a4->Rotation(), 3);
    // From 3, five more quarter turns make 8, which wraps to 0.
    a4->Rotate(5);
    EXPECT_EQ(a4->Rotation(), 0);
    a4.Dispose();
}

TEST_F(PdfTabLayout, FitsScrollingAndPagesOfAMixedDocument) {
    OpenTab tab = Open(GeometryFixturePdf());
    ASSERT_EQ(tab->PageCount(), 4);
    // Fit width fits the landscape page although a portrait page is current; fit page fits the current page.
    // (Page sizes travel from the worker as floats.)
    tab->SetViewport(1000, 700);
    // The landscape page is the widest, so it decides: 950 / 1122.5 = 0.846. Fitting the page on
    // portrait page 1 is limited by its height instead, 664 / 1122.5 = 0.592.
    EXPECT_NEAR(tab->Zoom(), 950 / (841.89 * 96 / 72), 1e-6);
    EXPECT_NEAR(tab->FitZoom(FitMode::Page), 664 / (841.89 * 96 / 72), 1e-6);
    // In so tall a viewport the height ratio would be (3000 - 36) / 1122.5 = 2.64, so the width
    // becomes the limit for both pages. Moving to page 2 then changes the result because that page
    // is wider.
    tab->SetViewport(1000, 3000);
    EXPECT_NEAR(tab->FitZoom(FitMode::Page), 950 / (595.28 * 96 / 72), 1e-6);
    tab->GoToPage(2);
    EXPECT_NEAR(tab->FitZoom(FitMode::Page), 950 / (841.89 * 96 / 72), 1e-6);

    tab->SetZoom(1.0);
    tab->GoToPage(1);
    const double second = tab->OffsetOf(1);
    EXPECT_EQ(second, 18 + 1123 + 14);
    // The probe line lies a third of the viewport below its top edge, at most 200 DIP.
    for (const auto& [viewport, probe] : {std::pair{900.0, 200.0}, std::pair{300.0, 100.0}}) {
        SCOPED_TRACE(viewport);
        tab->SetViewport(1000, viewport);
        // This puts the probe line exactly on the top edge of page 2, which already counts as page
        // 2; one DIP higher it falls in the gap and page 1 stays current. With a viewport of 900 a
        // third would be 300, so the cap of 200 applies.
        tab->OnScrolled(second - probe);
        EXPECT_EQ(tab->CurrentPage(), 2);
        tab->OnScrolled(second - probe - 1);
        EXPECT_EQ(tab->CurrentPage(), 1);
    }
    tab->OnScrolled(0);
    EXPECT_EQ(tab->CurrentPage(), 1);
    // Far past the end the last page is current, not none.
    tab->OnScrolled(1e9);
    EXPECT_EQ(tab->CurrentPage(), 4);

    // Going to a page clamps the number and leaves 9 DIP of the gap above it, never less than 0.
    ScrollWatch scrolls(tab.tab.get());
    tab->GoToPage(0);
    EXPECT_EQ(tab->CurrentPage(), 1);
    // Page 1 starts at 18, and 18 - 9 = 9.
    EXPECT_EQ(scrolls.last, 9);
    tab->GoToPage(tab->PageCount() + 5);
    EXPECT_EQ(tab->CurrentPage(), 4);
    EXPECT_EQ(scrolls.last, tab->OffsetOf(3) - 9);
    // The tab records the offset as it asks for the scroll and does not wait for the view to
    // report back. Later steps, such as the wheel zoom below, calculate from it.
    EXPECT_EQ(tab->ScrollOffset(), scrolls.last);
    tab->RequestScroll(-40);
    EXPECT_EQ(scrolls.last, 0);

    // Wheel zoom keeps the point under the pointer in place.
    tab->GoToPage(2);
    const double y = 300;
    const double before = y + tab->ScrollOffset();
    // The point is kept as a fraction of the page, because the page's height and the offset above
    // it both change with the zoom. Page 2 starts at 1155 and the scroll sits at 1146, so y = 300
    // lies 1446 - 1155 = 291 DIP into the page. The expected scroll finds that fraction again in
    // the enlarged page and subtracts y.
    const double fraction = (before - tab->OffsetOf(1)) / tab.Page(1)->Height();
    tab->ZoomAt(true, y);
    EXPECT_DOUBLE_EQ(tab->Zoom(), 1.1);
    EXPECT_NEAR(scrolls.last, tab->OffsetOf(1) + fraction * tab.Page(1)->Height() - y, 1e-9);

    // Keeping a scroll offset of a replaced tab finds its page.
    tab->KeepScroll(tab->OffsetOf(2) + 5);
    EXPECT_EQ(tab->CurrentPage(), 3);
    tab->KeepScroll(3);
    EXPECT_EQ(tab->CurrentPage(), 1);

    // Single-page mode: one page shown, every offset 18, the current page does not follow the scroll, and going
    // to a page replaces the shown one in place.
    QObjectListModel* shown = tab->DisplayedPages();
    // The model pointer taken above is used through both mode switches: the tab alters the rows of
    // one model, so a view may stay bound to it.
    tab->GoToPage(2);
    tab->SetSinglePage(true);
    ASSERT_EQ(shown->Count(), 1);
    EXPECT_EQ(shown->At(0), tab.Page(1));
    EXPECT_EQ(scrolls.last, 0);
    EXPECT_EQ(tab->OffsetOf(3), 18);
    // The index is not looked up in this mode, so even one out of range gives the top margin.
    EXPECT_EQ(tab->OffsetOf(-7), 18);
    tab->OnScrolled(5000);
    EXPECT_EQ(tab->CurrentPage(), 2);
    // The spies are attached only after the switch to single-page mode, which itself changes the
    // rows. From here a page change must arrive as one dataChanged on the existing row, with no
    // reset or removal, so the row itself never disappears from the view.
    QSignalSpy resets(shown, &QAbstractItemModel::modelReset);
    QSignalSpy removals(shown, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(shown, &QAbstractItemModel::dataChanged);
    tab->GoToPage(4);
    EXPECT_EQ(shown->At(0), tab.Page(3));
    EXPECT_EQ(resets.count() + removals.count(), 0);
    EXPECT_EQ(changes.count(), 1);
    tab->SetSinglePage(false);
    EXPECT_EQ(shown->Count(), 4);
    // Leaving the mode scrolls to the very top of the page, without the 9 DIP lead that GoToPage
    // leaves.
    EXPECT_EQ(scrolls.last, tab->OffsetOf(3));
    tab.Dispose();
}

TEST_F(PdfTabLayout, PageSpaceAndViewCoordinatesRoundTripOverTheWorkersGeometries) {
    OpenTab tab = Open(GeometryFixturePdf());
    tab->SetZoom(1.5);
    // The geometry is fetched on demand, and the code below dereferences it, so every page has to
    // be loaded first.
    for (int i = 0; i < tab->PageCount(); ++i) WaitFor(tab->EnsureGeometryAsync(tab.Page(i)));
    // The worker reports the turned page with its offset crop box.
    EXPECT_EQ(tab.Page(2)->Geometry(), (PdfPageGeometry{1, 30, 40, 500, 700}));
    const PdfPageGeometry landscape = *tab.Page(1)->Geometry();
    EXPECT_EQ(landscape.Turns, 0);
    EXPECT_EQ(landscape.Left, 0);
    EXPECT_NEAR(landscape.Width, 841.89, 1e-4);
    EXPECT_NEAR(landscape.Height, 595.28, 1e-4);

    for (int rotation = 0; rotation < 4; ++rotation) {
        for (int i = 0; i < tab->PageCount(); ++i) {
            const PdfPageViewModel& page = *tab.Page(i);
            const PdfPageGeometry g = *page.Geometry();
            // Two opposite corners of the crop box and one uneven inner point. The corners bound
            // the page under each rotation, and the inner point would reveal swapped or mirrored
            // axes that a symmetric one could hide.
            for (const auto& [x, y] : {std::pair{g.Left, g.Bottom}, std::pair{g.Left + g.Width, g.Bottom + g.Height},
                                       std::pair{g.Left + 17.25, g.Bottom + 311.5}}) {
                SCOPED_TRACE("rotation " + std::to_string(rotation) + " page " + std::to_string(i));
                const QPointF view = tab->ToView(page, x, y);
                // Every visible point lands on the page as displayed.
                EXPECT_GE(view.x(), -1e-9);
                // Page sizes are whole DIPs while the mapping is exact, hence the allowance of 1.
                EXPECT_LE(view.x(), page.Width() + 1);
                EXPECT_GE(view.y(), -1e-9);
                EXPECT_LE(view.y(), page.Height() + 1);
                // ToPdf must undo ToView under the same rotation, zoom and crop offset, so the
                // original point has to return.
                const QPointF back = tab->ToPdf(page, view.x(), view.y());
                EXPECT_NEAR(back.x(), x, 1e-9);
                EXPECT_NEAR(back.y(), y, 1e-9);
            }
        }
        // The fourth turn brings the view back to rotation 0, which the comparison with pdftotext
        // below depends on, since that tool knows nothing of the view's rotation.
        tab->Rotate(1);
    }

    // A word pdftotext finds on the turned page lies where ToView puts it (pdftotext measures the displayed
    // crop box in points from its top-left corner).
    const auto words = BboxWords(tab->Path().toStdString(), 3, true);
    ASSERT_FALSE(words.empty());
    const PdfPageViewModel& turned = *tab.Page(2);
    // At zoom 1.5 a point spans 1.5 * 96 / 72 = 2 DIP. Dividing by this turns view coordinates
    // back into points, the unit pdftotext reports.
    const double scale = tab->PointsToDip();
    const QPointF start = tab->ToView(turned, 72, 600) / scale;  // where the word starts, in page space
    const auto& word = words[0];
    EXPECT_EQ(word.Text, "Turned");
    EXPECT_GT(word.YMax - word.YMin, word.XMax - word.XMin);  // it runs down the displayed page
    EXPECT_NEAR(start.y(), word.YMin, 2);
    // The word runs downwards, so its baseline is a vertical line somewhere within the width of
    // the box. The start is therefore only required to lie inside the box across, but close to its
    // top edge along the run.
    EXPECT_GE(start.x(), word.XMin - 1);
    EXPECT_LE(start.x(), word.XMax);

    // A mark's frame spans its corners in view coordinates; only box-like marks of our own have handles.
    tab->Rotate(1);
    ASSERT_EQ(tab->Rotation(), 1);
    PdfMark mark;
    mark.Kind = PdfMarkKind::Rectangle;
    // Sixty points wide and forty high, so swapped sides would show in the frame.
    mark.Left = 100, mark.Bottom = 200, mark.Right = 160, mark.Top = 240;
    const PdfPageViewModel& first = *tab.Page(0);
    const MarkFrame frame = tab->FrameOf(first, mark);
    const QPointF a = tab->ToView(first, 100, 200);
    const QPointF b = tab->ToView(first, 160, 240);
    // After a turn the mark's lower-left corner need not be the left or the lower one on screen,
    // so the frame is built from the minimum and the absolute difference of the two mapped
    // corners.
    EXPECT_EQ(frame, (MarkFrame{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
                                std::abs(a.y() - b.y()), true}));
    EXPECT_NEAR(frame.Width, 40 * scale, 1e-9);  // turned a quarter: the mark's height runs across
    // The last row repeats the rectangle as a foreign mark: its kind would allow handles, and the
    // foreign flag alone takes them away.
    for (const auto& [kind, foreign, resizable] :
         {std::tuple{PdfMarkKind::TextBox, false, true}, std::tuple{PdfMarkKind::Ink, false, true},
          std::tuple{PdfMarkKind::Ellipse, false, true}, std::tuple{PdfMarkKind::Image, false, true},
          std::tuple{PdfMarkKind::Redact, false, true}, std::tuple{PdfMarkKind::Highlight, false, false},
          std::tuple{PdfMarkKind::Note, false, false}, std::tuple{PdfMarkKind::Arrow, false, false},
          std::tuple{PdfMarkKind::Line, false, false}, std::tuple{PdfMarkKind::Rectangle, true, false}}) {
        mark.Kind = kind;
        mark.Foreign = foreign;
        EXPECT_EQ(tab->FrameOf(first, mark).Resizable, resizable) << static_cast<int>(kind) << foreign;
    }
    tab.Dispose();
}

TEST_F(PdfTabLayout, PageSizesAndTheSizeTextAgreeWithPdfinfo) {
    OpenTab tab = Open(GeometryFixturePdf());
    const fs::path file = tab->Path().toStdString();
    for (int i = 0; i < tab->PageCount(); ++i) {
        SCOPED_TRACE(i);
        const auto boxes = PdfinfoBoxes(file, i + 1);
        // pdfinfo gives the crop box before the page's own rotation, while the tab's size is that
        // of the turned page, so 90 and 270 degrees swap the sides.
        const bool turned = boxes.Rotate % 180 != 0;
        const double w = turned ? boxes.Crop.Height() : boxes.Crop.Width();
        const double h = turned ? boxes.Crop.Width() : boxes.Crop.Height();
        EXPECT_NEAR(tab.Page(i)->Size().Width, w, 0.01);
        EXPECT_NEAR(tab.Page(i)->Size().Height, h, 0.01);
        // The size text describes the current page only, so the test has to go to each page; the
        // tab counts from 1 and the loop from 0.
        tab->GoToPage(i + 1);
        const auto round = [](double v) { return QString::number(std::llround(v)); };
        EXPECT_EQ(tab->CurrentPageSizeText(), round(w * 25.4 / 72) + QString::fromUtf8(" × ") +
                                                  round(h * 25.4 / 72) + " mm (" + round(w) +
                                                  QString::fromUtf8(" × ") + round(h) + " pt)");
    }
    tab->GoToPage(1);
    EXPECT_EQ(tab->CurrentPageSizeText(), QString::fromUtf8("210 × 297 mm (595 × 842 pt)"));
    // The page's own size, whatever the view rotation.
    tab->Rotate(1);
    // Had the view's turn counted, the text would read 297 × 210 mm.
    EXPECT_EQ(tab->CurrentPageSizeText(), QString::fromUtf8("210 × 297 mm (595 × 842 pt)"));
    tab.Dispose();
}

TEST_F(PdfTabLayout, IdentityTitleAndTexts) {
    OpenTab tab = Open(GeometryFixturePdf(), "a.pdf");
    EXPECT_EQ(tab->Path(), QString::fromStdString((dir_ / "a.pdf").string()));
    EXPECT_EQ(tab->WorkingPath(), tab->Path());
    EXPECT_EQ(tab->FileName(), "a.pdf");
    EXPECT_EQ(tab->Title(), "a.pdf");
    EXPECT_FALSE(tab->IsModified());
    EXPECT_EQ(tab->History()->Current(), dir_ / "a.pdf");
    QSignalSpy titles(tab.tab.get(), &PdfTabViewModel::titleChanged);
    tab->SetIsNew(true);
    EXPECT_TRUE(tab->IsModified());
    EXPECT_EQ(tab->Title(), QString::fromUtf8("a.pdf •"));
    EXPECT_EQ(titles.count(), 1);
    // Setting the same value again must not announce the title a second time.
    tab->SetIsNew(true);
    EXPECT_EQ(titles.count(), 1);

    EXPECT_EQ(tab->PageStatus(), "Page 1 of 4");
    tab->GoToPage(3);
    EXPECT_EQ(tab->PageStatus(), "Page 3 of 4");
    tab->SetZoom(1.25);
    EXPECT_EQ(tab->ZoomText(), "125%");
    tab->SetZoom(0.125);  // 12.5 rounds to even
    EXPECT_EQ(tab->ZoomText(), "12%");
    EXPECT_EQ(tab->SecurityText(), "Not protected");
    EXPECT_EQ(tab->FileSizeText(), PdfTabViewModel::FormatFileSize(fs::file_size(dir_ / "a.pdf")));
    // With the file gone the text is empty: the size is read from disk when asked for, and a
    // failed read gives no text instead of an error.
    fs::remove(dir_ / "a.pdf");
    EXPECT_EQ(tab->FileSizeText(), "");

    struct Size {
        std::uint64_t bytes;
        const char* text;
    };
    // Kilobytes are cut, not rounded, with a minimum of 1: 1048575 bytes are 1023.999 KB and read
    // 1,023 KB. From 1048576 bytes on the unit is MB with one rounded decimal, as in 5000000 /
    // 1048576 = 4.77, shown as 4.8, and it stays MB for larger files.
    for (const Size& size : {Size{0, "1 KB"}, Size{1000, "1 KB"}, Size{1048575, "1,023 KB"},
                             Size{1048576, "1.0 MB"}, Size{5000000, "4.8 MB"}, Size{3'000'000'000, "2,861.0 MB"}}) {
        EXPECT_EQ(PdfTabViewModel::FormatFileSize(size.bytes), size.text) << size.bytes;
    }

    // A tab that replaces another takes its history and its view.
    tab->History()->Push(dir_ / "copy1.pdf");
    WriteFile(dir_ / "b.pdf", GeometryFixturePdf());
    auto document = WaitFor(OpenAsync(client_, (dir_ / "b.pdf").string(), std::nullopt));
    // The replacement shows the old tab's path while its document lives in b.pdf, so Path and
    // WorkingPath differ from here on. The history is shared, not copied, as the pointer
    // comparison below requires.
    PdfTabViewModel replacement(document, {}, tab->Path(), tab->History());
    EXPECT_EQ(replacement.Path(), tab->Path());
    EXPECT_EQ(replacement.WorkingPath(), QString::fromStdString((dir_ / "b.pdf").string()));
    EXPECT_EQ(replacement.History(), tab->History());
    EXPECT_TRUE(replacement.IsModified());
    tab->SetIsPinned(true);
    tab->Rotate(1);
    tab->GoToPage(1);
    // A fit needs a viewport to work with, so this comes before the fit; otherwise the zoom would
    // stay as it was.
    tab->SetViewport(900, 600);
    tab->Fit(FitMode::Page);
    tab->SetSinglePage(true);
    // The page to show is passed separately and counts from 1. The old tab is on page 1, so
    // landing on page 2 proves that the argument decides.
    replacement.CopyViewFrom(*tab.tab, 2);
    EXPECT_TRUE(replacement.IsPinned());
    EXPECT_TRUE(replacement.IsNew());
    EXPECT_EQ(replacement.Rotation(), 1);
    EXPECT_EQ(replacement.GetFitMode(), FitMode::Page);
    EXPECT_DOUBLE_EQ(replacement.Zoom(), tab->Zoom());
    EXPECT_TRUE(replacement.IsSinglePage());
    EXPECT_EQ(replacement.CurrentPage(), 2);
    EXPECT_EQ(replacement.DisplayedPages()->At(0), replacement.Page(1));
    // This tab was built by hand and has no OpenTab around it, so the test has to dispose of its
    // document itself.
    WaitFor(replacement.DisposeAsync());
    tab.Dispose();
}

TEST_F(PdfTabLayout, AnEncryptedDocumentNamesItsPermissions) {
    const fs::path plain = dir_ / "plain.pdf";
    const fs::path locked = dir_ / "locked.pdf";
    WriteFile(plain, A4Pdf());
    // The two words after --encrypt are the user and the owner password, and the bare -- ends the
    // encryption options. Opening with the user password matters, because the owner password would
    // grant full rights.
    RunToolChecked({"qpdf", "--encrypt", "user", "owner", "256", "--print=none", "--extract=n", "--",
                    plain.string(), locked.string()});
    OpenTab tab = OpenTabFor(client_, locked, "user");
    // Only the denied permissions are listed, after the statement that the file is protected.
    EXPECT_EQ(tab->SecurityText(), QString::fromUtf8("Password protected · printing not allowed · copying not allowed"));
    tab.Dispose();
}

TEST_F(PdfTabLayout, ADocumentWithoutPagesOpensAndStaysStill) {
    PdfBuilder builder;
    const int pages = builder.Add("<< /Type /Pages /Kids [] /Count 0 >>");
    const int catalog = builder.Add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    OpenTab tab = Open(builder.Build(catalog));
    ASSERT_EQ(tab->PageCount(), 0);
    // Just the margins remain: 48 across and 18 + 18 down. The offsets still hold their one
    // closing entry, so code that reads the last offset finds a value.
    EXPECT_EQ(tab->ExtentWidth(), 48);
    EXPECT_EQ(tab->ExtentHeight(), 36);
    EXPECT_EQ(tab->Offsets(), (std::vector<double>{18}));
    ScrollWatch scrolls(tab.tab.get());
    tab->SetViewport(1000, 700);
    EXPECT_EQ(tab->Zoom(), 1.0);
    // Each of these calls would normally need a page to work on. With none they must leave the
    // state alone: the current page stays 1, and even the rotation and the single-page switch are
    // not stored.
    tab->GoToPage(3);
    tab->Rotate(1);
    tab->SetSinglePage(true);
    tab->OnScrolled(50);
    tab->KeepScroll(20);
    tab->ZoomAt(true, 10);
    EXPECT_EQ(tab->CurrentPage(), 1);
    EXPECT_EQ(tab->Rotation(), 0);
    EXPECT_FALSE(tab->IsSinglePage());
    EXPECT_EQ(tab->Zoom(), 1.0);
    EXPECT_EQ(tab->CurrentPageSizeText(), "");
    // Plain zooming needs no page and still works, unlike ZoomAt above, which has to find the page
    // under the pointer.
    tab->ZoomIn();
    EXPECT_DOUBLE_EQ(tab->Zoom(), 1.1);
    // No page can be visible, so the call only has to return.
    tab->RequeueVisible();
    tab.Dispose();
}

TEST_F(PdfTabLayout, ExtremePageSizesGiveFiniteNumbers) {
    OpenTab tab = Open(MakePagesPdf({{"/MediaBox [0 0 3 14400]", ""},
                                     {"/MediaBox [0 0 14400 3]", ""},
                                     {"/MediaBox [0 0 14400 14400]", ""}}));
    ASSERT_EQ(tab->PageCount(), 3);
    // Run after each change of state, so the label names the step at which a number stopped being
    // finite.
    const auto finite = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(std::isfinite(tab->Zoom()));
        EXPECT_TRUE(std::isfinite(tab->ExtentWidth()));
        EXPECT_TRUE(std::isfinite(tab->ExtentHeight()));
        for (double offset : tab->Offsets()) EXPECT_TRUE(std::isfinite(offset));
        for (int i = 0; i < tab->PageCount(); ++i) {
            const PdfPageViewModel& page = *tab.Page(i);
            EXPECT_TRUE(std::isfinite(page.Width()) && std::isfinite(page.Height()));
            EXPECT_TRUE(std::isfinite(page.ThumbnailHeight()));
            // Capping shrinks both sides, and on a strip of 3 by 14400 points the short side could
            // fall to 0 pixels. Each side must therefore stay at least 1 while the product keeps
            // to the limit.
            const auto [w, h] = PdfTabViewModel::CappedPixels(tab->TargetPixelWidth(page), tab->TargetPixelHeight(page));
            EXPECT_GE(w, 1);
            EXPECT_GE(h, 1);
            // Widened before the multiplication, so that an oversized product fails the check
            // instead of overflowing an int.
            EXPECT_LE(std::int64_t{w} * h, PdfTabViewModel::MaxPixels);
        }
    };
    finite("initial");
    tab->SetViewport(1000, 700);
    finite("fit width");
    tab->Fit(FitMode::Page);
    finite("fit page");
    // The heaviest demand on the pixel cap: 14400 points * 96 / 72 * 8 * 3 = 460800 pixels a side
    // for the square page.
    tab->SetZoom(8);
    tab->SetRenderScaling(3);
    finite("largest zoom");
    tab->Rotate(1);
    tab->GoToPage(2);
    tab->Fit(FitMode::Page);
    finite("turned");
    // Smaller than the margins: 10 - 50 and 10 - 36 leave a negative space to fit into, and the
    // zoom must still come out finite.
    tab->SetViewport(10, 10);
    finite("tiny viewport");
    tab.Dispose();
}

}  // namespace
}  // namespace vantle::pdfvantle
