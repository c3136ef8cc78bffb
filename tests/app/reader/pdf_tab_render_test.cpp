// The render pump and page bitmap cache against the real worker program: order, pixels, cache bounds, disposal,
// rotation, worker crashes and refused replies.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/worker/pdf_worker_host.h"
#include "support/temp_dir.h"
#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfPageSize;
using pdfengine::PdfWorkerHost;
using pdfengine::testing::BboxWords;
using pdfengine::testing::MakePagesPdf;
using pdfengine::testing::MakeTextPdf;
using pdfengine::testing::TextPage;
using pdfengine::testing::ThirdPartyFixture;
using testing::A4Pdf;
using testing::OpenTab;
using testing::OpenTabFor;
using testing::PagesWithImages;
using testing::WaitUntil;
using testing::WorkerProcesses;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

const fs::path Manual() {
    return ThirdPartyFixture("debian/fontconfig-user.pdf");
}

class PdfTabRender : public ::testing::Test {
protected:
    // Each test disposes of its tabs in its body; the client they share goes afterwards.
    void TearDown() override { WaitFor(DisposeAsync(client_)); }

    // The tab's pump has nothing left to do.
    static bool Idle(const PdfTabViewModel& tab) {
        // Unrealized pages are ignored. A realized page whose render failed still needs one, so
        // this stays false after a failure; tests that provoke one wait for something more
        // specific. For thumbnails just their presence counts, not their size or rotation.
        for (int i = 0; i < tab.PageCount(); ++i) {
            const PdfPageViewModel& page = *tab.Page(i);
            if (page.IsRealized() && tab.NeedsRender(page)) return false;
            if (page.IsThumbnailRealized() && !page.HasThumbnail()) return false;
        }
        return true;
    }

    // The order matters: the client is built from the starter of workers_, so it is declared after
    // it and destroyed before it.
    TempDir dir_;
    WorkerProcesses workers_;
    std::shared_ptr<PdfWorkerClient> client_ = PdfWorkerClient::Create(workers_.Starter());
};

TEST_F(PdfTabRender, StaleRuleAndPixelCap) {
    WriteFile(dir_ / "a4.pdf", A4Pdf());
    OpenTab tab = OpenTabFor(client_, dir_ / "a4.pdf");
    PdfPageViewModel& page = *tab.Page(0);
    ASSERT_EQ(page.Width(), 794);
    tab->SetRenderScaling(2.0);
    // Targets are physical pixels: 794 DIP at scaling 2 are 1588.
    EXPECT_EQ(tab->TargetPixelWidth(page), 1588);
    EXPECT_EQ(tab->TargetPixelHeight(page), 2246);
    // A bitmap is stale when its width is more than 8 % off the target, in either direction, or
    // when it was rendered at another rotation. 1461 and 1715 are 127 pixels off and pass; 1460
    // and 1716 are 128 off and do not. The last case has the exact width but the wrong turns.
    struct Case {
        int imageWidth;  // 0: no bitmap
        int turns;
        bool stale;
    };
    // 8 % of 1588 is 127.04.
    for (const Case& c : {Case{0, 0, true}, Case{1588, 0, false}, Case{1500, 0, false}, Case{1461, 0, false},
                          Case{1460, 0, true}, Case{1400, 0, true}, Case{1715, 0, false}, Case{1716, 0, true},
                          Case{1588, 1, true}}) {
        SCOPED_TRACE(c.imageWidth);
        page.ReleaseImage();
        if (c.imageWidth > 0) {
            // The 4 x 4 image is a placeholder: the rule goes by the recorded pixel width and
            // turns, not by the size of the bitmap itself. The page is not realized, so no render
            // replaces it.
            page.SetImage(QImage(4, 4, QImage::Format_ARGB32_Premultiplied));
            page.SetImagePixelWidth(c.imageWidth);
            page.SetImageTurns(c.turns);
        }
        EXPECT_EQ(tab->NeedsRender(page), c.stale);
    }
    // One zoom step renders again: 794 to 873 DIP is more than 8 % at scaling 1.
    tab->SetRenderScaling(1.0);
    page.SetImagePixelWidth(794);
    // The last case above left the bitmap marked as turned, which alone would make it stale.
    page.SetImageTurns(0);
    EXPECT_FALSE(tab->NeedsRender(page));
    // The width grows by 79 pixels, and 8 % of 873 is just under 70.
    tab->SetZoom(1.1);
    EXPECT_EQ(page.Width(), 873);
    EXPECT_TRUE(tab->NeedsRender(page));
    // Very small pages still need a pixel; 2 pixels of slack.
    tab->SetZoom(0.1);
    page.SetImagePixelWidth(tab->TargetPixelWidth(page) + 2);
    EXPECT_FALSE(tab->NeedsRender(page));
    page.ReleaseImage();

    // The table puts the cap at 100 million pixels. Both sides shrink by the same factor, the
    // square root of cap over area: 40000 x 10000 is four times too large, so each side is halved.
    // Results round down: 10001 x 10000 scales to about 10000.5 x 9999.5 and becomes 10000 x 9999.
    // Sizes at or under the cap stay as they are.
    struct Cap {
        int width, height, cappedWidth, cappedHeight;
    };
    for (const Cap& c : {Cap{20000, 20000, 10000, 10000}, Cap{10000, 10000, 10000, 10000}, Cap{1, 1, 1, 1},
                         Cap{40000, 10000, 20000, 5000}, Cap{10001, 10000, 10000, 9999}}) {
        EXPECT_EQ(PdfTabViewModel::CappedPixels(c.width, c.height), std::pair(c.cappedWidth, c.cappedHeight))
            << c.width << "x" << c.height;
    }
    // A page too narrow to keep its aspect ratio under the cap still gets a size the worker renders.
    const auto [w, h] = PdfTabViewModel::CappedPixels(INT_MAX, 1);
    EXPECT_EQ(h, 1);
    // The product is formed in 64 bits, since two int sides can overflow an int.
    EXPECT_LE(std::int64_t{w} * h, PdfTabViewModel::MaxPixels);

    // Fitted sizes: A4 into a 1920 × 1080 screen, upright and turned.
    const PdfPageSize a4{595.28, 841.89};
    // The tighter side decides. Upright that is the height: 595.28 x 1080 / 841.89 is 763.6,
    // rounded down to 763. Turned, the page is 841.89 wide and 595.28 high, and 841.89 x 1080 /
    // 595.28 gives 1527.
    EXPECT_EQ(PdfTabViewModel::FittedPixels(a4, 1920, 1080, 0), std::pair(763, 1080));
    EXPECT_EQ(PdfTabViewModel::FittedPixels(a4, 1920, 1080, 1), std::pair(1527, 1080));
    // A huge target runs into the pixel cap, and the page must keep its proportions there too.
    const auto [hugeWidth, hugeHeight] = PdfTabViewModel::FittedPixels(a4, 1e9, 1e9, 0);
    EXPECT_LE(std::int64_t{hugeWidth} * hugeHeight, PdfTabViewModel::MaxPixels);
    EXPECT_NEAR(static_cast<double>(hugeWidth) / hugeHeight, 595.28 / 841.89, 0.001);
    const QImage fitted = WaitFor(tab->RenderFittedAsync(0, 1920, 1080, 1));
    EXPECT_EQ(fitted.size(), QSize(1527, 1080));
    // An empty target still yields a one-pixel image instead of a size of zero.
    EXPECT_EQ(WaitFor(tab->RenderFittedAsync(0, 0, 0, 0)).size(), QSize(1, 1));
    tab.Dispose();
}

TEST_F(PdfTabRender, BitmapsComeFromBgraBuffersOfTheExactSize) {
    const std::vector<std::uint8_t> pixels{0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0x00, 0x00, 0x00, 0xFF, 0x01, 0x02, 0x03, 0xFF};
    const QImage bitmap = PdfTabViewModel::ToBitmap(pixels, 2, 2);
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(bitmap.size(), QSize(2, 2));
    // Qt stores whole dots per metre, so 96 dpi becomes 3780 and reads back as 96.012; hence the
    // tolerance.
    EXPECT_NEAR(bitmap.dotsPerMeterX() * 0.0254, 96.0, 0.02);
    // The bytes lie in the order blue, green, red, alpha, so the first pixel 10 20 30 FF has red
    // 0x30 and blue 0x10.
    EXPECT_EQ(bitmap.pixel(0, 0), qRgba(0x30, 0x20, 0x10, 0xFF));
    EXPECT_EQ(bitmap.pixel(1, 0), qRgba(0xFF, 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(bitmap.pixel(1, 1), qRgba(0x03, 0x02, 0x01, 0xFF));
    // The second row starts at byte 8, two pixels of four bytes, with no padding between rows.
    EXPECT_EQ(std::memcmp(bitmap.constScanLine(1), pixels.data() + 8, 8), 0);
    // The bitmap holds the worker's buffer itself, and keeps it alive.
    std::vector<std::uint8_t> handedOver = pixels;
    // Taken before the move. Moving a vector hands over its storage, so the same address in the
    // image shows that nothing was copied.
    const std::uint8_t* buffer = handedOver.data();
    QImage adopted = PdfTabViewModel::ToBitmap(std::move(handedOver), 2, 2);
    EXPECT_EQ(adopted.constBits(), buffer);
    const QImage copy = adopted;
    // The copy shares the pixels, so dropping the first image must not free them while the copy is
    // in use.
    adopted = QImage();
    EXPECT_EQ(copy.pixel(0, 0), qRgba(0x30, 0x20, 0x10, 0xFF));
    // The buffer must hold exactly width x height x 4 bytes: 16 for 2 x 2, so 15 and 17 fail, and
    // 4 x 2 would need 32. The sizes 0 x 0 and -2 x -2 do match their byte counts by
    // multiplication and have to be refused for their sides.
    for (const auto& [size, width, height] :
         {std::tuple{15, 2, 2}, std::tuple{17, 2, 2}, std::tuple{0, 0, 0}, std::tuple{16, 4, 2}, std::tuple{16, -2, -2}}) {
        EXPECT_THROW(PdfTabViewModel::ToBitmap(std::vector<std::uint8_t>(static_cast<std::size_t>(size)), width,
                                               height),
                     InvalidDataException)
            << size << " " << width << "x" << height;
    }
}

TEST_F(PdfTabRender, PagesNearestTheCurrentPageComeFirstAndThumbnailsLast) {
    OpenTab tab = OpenTabFor(client_, Manual());
    ASSERT_EQ(tab->PageCount(), 15);
    tab->SetViewport(700, 900);
    // Page numbers count from 1, so this makes index 5 the current page, the one distances are
    // measured from below.
    tab->GoToPage(6);
    // Records pages as 'p' and thumbnails as 't', with their index, in the order in which they
    // arrive.
    std::vector<std::pair<char, int>> delivered;
    for (int i = 0; i < tab->PageCount(); ++i) {
        PdfPageViewModel* page = tab.Page(i);
        QObject::connect(page, &PdfPageViewModel::imageChanged, [&, i] { delivered.emplace_back('p', i); });
        QObject::connect(page, &PdfPageViewModel::thumbnailChanged, [&, i] { delivered.emplace_back('t', i); });
    }
    // The current page starts the run; the others are realized far ones first, thumbnails in between.
    tab->PageRealized(tab.Page(5));
    for (int i : {0, 13, 1, 12, 9, 2, 8, 3, 7, 4, 6}) {
        tab->PageRealized(tab.Page(i));
        tab->ThumbnailRealized(tab.Page(14 - i));
    }
    ASSERT_TRUE(WaitUntil([&] { return Idle(*tab.tab); }));
    // 12 pages, index 5 and the 11 of the loop, plus 11 thumbnails.
    ASSERT_EQ(delivered.size(), 23u);
    EXPECT_EQ(delivered[0], std::pair('p', 5));
    for (std::size_t i = 1; i < 12; ++i) {
        EXPECT_EQ(delivered[i].first, 'p') << i;
        // Two pages at the same distance, such as 4 and 6, may come in either order.
        EXPECT_LE(std::abs(delivered[i - 1].second - 5), std::abs(delivered[i].second - 5)) << i;
    }
    EXPECT_EQ(delivered[12].first, 't');
    // The distance starts over with the thumbnails, so the first of them is not compared with the
    // last page.
    for (std::size_t i = 13; i < delivered.size(); ++i) {
        EXPECT_EQ(delivered[i].first, 't') << i;
        EXPECT_LE(std::abs(delivered[i - 1].second - 5), std::abs(delivered[i].second - 5)) << i;
    }
    EXPECT_TRUE(tab.reports->empty());
    // Thumbnails are not part of this count.
    EXPECT_EQ(tab->Counters().Delivered, 12);
    tab.Dispose();
}

// Dark pixels inside the word boxes pdftotext finds, white outside the text area.
void ExpectInkWhereTheWordsAre(const PdfTabViewModel& tab, const PdfPageViewModel& page, const fs::path& file) {
    const QImage& image = page.Image();
    ASSERT_FALSE(image.isNull());
    // Taken from the bitmap actually delivered, so that view positions map onto its real pixels
    // whatever the render scaling.
    const double pixelsPerDip = image.width() / page.Width();
    const auto words = BboxWords(file, page.Number());
    ASSERT_GT(words.size(), 20u);
    int checked = 0;
    for (const auto& word : words) {
        if (word.Text.size() < 4) continue;
        // pdftotext measures from the top-left of the displayed page, y down: back to page space first.
        const double h = page.Size().Height;
        const QPointF a = tab.ToView(page, word.XMin, h - word.YMin) * pixelsPerDip;
        const QPointF b = tab.ToView(page, word.XMax, h - word.YMax) * pixelsPerDip;
        // After a rotation the two corners can change sides, hence normalized. Rounding outwards
        // takes in pixels the box partly covers, and the intersection keeps pixel() inside the
        // image.
        const QRect box = QRectF(a, b).normalized().toAlignedRect().intersected(image.rect());
        int ink = 0;
        // The bounds are inclusive because bottom() and right() of a QRect are its last row and
        // column.
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        EXPECT_GT(ink, 0) << word.Text << " at " << word.XMin << "," << word.YMin;
        // 25 words are enough to show that the mapping fits.
        if (++checked == 25) break;
    }
    // Margins of 20 points are white all round.
    const int margin = static_cast<int>(20 * tab.PointsToDip() * pixelsPerDip);
    // Counted over the whole image and checked once, so that a misplaced page gives one failure
    // and not thousands.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inMargin = x < margin || y < margin || x >= image.width() - margin || y >= image.height() - margin;
            if (inMargin && image.pixel(x, y) != qRgba(255, 255, 255, 255)) ++dark;
        }
    }
    EXPECT_EQ(dark, 0);
}

TEST_F(PdfTabRender, ABitmapHasInkInsideTheWordBoxesAlsoWhenTurned) {
    OpenTab tab = OpenTabFor(client_, Manual());
    tab->SetViewport(900, 900);
    tab->SetRenderScaling(1.25);
    PdfPageViewModel& page = *tab.Page(2);
    tab->PageRealized(&page);
    ASSERT_TRUE(WaitUntil([&] { return page.HasImage(); }));
    EXPECT_EQ(page.ImagePixelWidth(), tab->TargetPixelWidth(page));
    EXPECT_EQ(page.Image().size(), QSize(tab->TargetPixelWidth(page), tab->TargetPixelHeight(page)));
    EXPECT_EQ(page.ImageTurns(), 0);
    ExpectInkWhereTheWordsAre(*tab.tab, page, Manual());

    tab->Rotate(1);
    // Waits for the rotation recorded with the bitmap: HasImage was already true from the upright
    // render and would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return page.ImageTurns() == 1; }));
    EXPECT_GT(page.Image().width(), page.Image().height());
    ExpectInkWhereTheWordsAre(*tab.tab, page, Manual());
    EXPECT_TRUE(tab.reports->empty());
    tab.Dispose();
}

TEST_F(PdfTabRender, ThumbnailsHaveTheirSizeAtEachRotation) {
    WriteFile(dir_ / "a4.pdf", A4Pdf());
    OpenTab tab = OpenTabFor(client_, dir_ / "a4.pdf");
    tab->SetRenderScaling(1.5);
    PdfPageViewModel& page = *tab.Page(0);
    tab->ThumbnailRealized(&page);
    ASSERT_TRUE(WaitUntil([&] { return page.HasThumbnail(); }));
    // 120 x 170 DIP at scaling 1.5. Turned, it is 120 x 85, and 85 x 1.5 is 127.5, cut to 127.
    EXPECT_EQ(page.Thumbnail().size(), QSize(180, 255));
    tab->Rotate(1);
    // Rotating drops the old thumbnail at once, so the wait below can be ended just by a new one.
    EXPECT_FALSE(page.HasThumbnail());
    ASSERT_TRUE(WaitUntil([&] { return page.HasThumbnail(); }));
    EXPECT_EQ(page.Thumbnail().size(), QSize(180, 127));
    // An unrealized thumbnail is not rendered again after a rotation.
    tab->ThumbnailUnrealized(&page);
    tab->Rotate(1);
    // With nothing realized the tab counts as idle straight away.
    ASSERT_TRUE(WaitUntil([&] { return Idle(*tab.tab); }));
    EXPECT_FALSE(page.HasThumbnail());
    tab.Dispose();
}

// A thumbnail render that began before a view rotation must not stay turned the old way.
TEST_F(PdfTabRender, ARotationDuringAThumbnailRenderEndsWithTheThumbnailTurned) {
    WriteFile(dir_ / "a4.pdf", A4Pdf());
    OpenTab tab = OpenTabFor(client_, dir_ / "a4.pdf");
    PdfPageViewModel& page = *tab.Page(0);
    tab->ThumbnailRealized(&page);  // its render is on its way now
    // No event is processed between the request and the rotation, so the upright result can arrive
    // only after the rotation.
    tab->Rotate(1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(*tab.tab); }));
    ASSERT_TRUE(page.HasThumbnail());
    // Idle accepts a thumbnail of any orientation, so the height is what tells: upright it would
    // be 170.
    EXPECT_EQ(page.Thumbnail().size(), QSize(120, 85));
    EXPECT_TRUE(tab.reports->empty());
    tab.Dispose();
}

// A very tall page's thumbnail stays under the pixel cap instead of failing in the worker.
TEST_F(PdfTabRender, ThumbnailsOfVeryTallPagesAreScaledUnderThePixelCap) {
    WriteFile(dir_ / "tall.pdf", MakePagesPdf({{"/MediaBox [0 0 2 14400]", "0 0 0 rg 0 0 2 14400 re f"}}));
    OpenTab tab = OpenTabFor(client_, dir_ / "tall.pdf");
    PdfPageViewModel& page = *tab.Page(0);
    // 120 pixels wide means 864,000 high at this page's proportions, about 103.7 million pixels.
    // The check makes sure the page really exceeds the cap.
    ASSERT_GT(std::int64_t{120} * static_cast<std::int64_t>(page.ThumbnailHeight()), PdfTabViewModel::MaxPixels);
    tab->ThumbnailRealized(&page);
    // A report also ends the wait, so that a failed render shows its message instead of running
    // into the long timeout.
    ASSERT_TRUE(WaitUntil([&] { return Idle(*tab.tab) || !tab.reports->empty(); }, 60000));
    // The message is evaluated just when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(tab.reports->empty()) << tab.reports->front().Message.toStdString();
    ASSERT_TRUE(page.HasThumbnail());
    const QSize size = page.Thumbnail().size();
    EXPECT_LE(std::int64_t{size.width()} * size.height(), PdfTabViewModel::MaxPixels);
    // The width shrinks to little more than 100 pixels, where rounding by a single pixel already
    // shifts the ratio by almost 1 %.
    EXPECT_NEAR(static_cast<double>(size.height()) / size.width(), 14400.0 / 2, 14400.0 / 2 * 0.01);
    tab.Dispose();
}

TEST_F(PdfTabRender, TheCacheKeepsRealizedPagesAndDropsTheLeastRecentlyUsedOthers) {
    std::vector<TextPage> pages(50, TextPage{{"Cached page"}});
    WriteFile(dir_ / "fifty.pdf", MakeTextPdf(pages));
    OpenTab tab = OpenTabFor(client_, dir_ / "fifty.pdf");
    tab->SetZoom(0.25);
    for (int i = 0; i < 45; ++i) tab->PageRealized(tab.Page(i));
    ASSERT_TRUE(WaitUntil([&] { return Idle(*tab.tab); }));
    // Realized pages are exempt from the limit of 40, so all 45 bitmaps stay.
    EXPECT_EQ(PagesWithImages(*tab.tab), 45);

    for (int i = 0; i < 10; ++i) tab->PageUnrealized(tab.Page(i));
    // Unrealizing a page makes its bitmap droppable but drops nothing; trimming waits for the next
    // bitmap to arrive.
    EXPECT_EQ(PagesWithImages(*tab.tab), 45);
    tab->PageRealized(tab.Page(45));
    ASSERT_TRUE(WaitUntil([&] { return tab.Page(45)->HasImage(); }));
    // The new bitmap makes 46, so six have to go: the least recently used of the unrealized pages
    // 0 to 9, which are 0 to 5. Pages 6 to 9 survive because the limit is met by then.
    EXPECT_EQ(PagesWithImages(*tab.tab), 40);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(tab.Page(i)->HasImage()) << i;
    for (int i = 6; i < 46; ++i) EXPECT_TRUE(tab.Page(i)->HasImage()) << i;
    // A dropped bitmap also resets what was recorded about it. No rotation equals -1, so old
    // values cannot make the page look fresh.
    EXPECT_EQ(tab.Page(0)->ImagePixelWidth(), 0);
    EXPECT_EQ(tab.Page(0)->ImageTurns(), -1);
    tab.Dispose();
}

TEST_F(PdfTabRender, ADisposedTabKeepsNoBitmapAndReportsNothing) {
    OpenTab tab = OpenTabFor(client_, Manual());
    tab->SetZoom(2);
    for (int i = 0; i < 3; ++i) {
        tab->PageRealized(tab.Page(i));
        tab->ThumbnailRealized(tab.Page(i));
    }
    tab.Dispose();  // while the first render is under way
    // Requests to a disposed tab have to be ignored; a view may still send them.
    for (int i = 0; i < 3; ++i) tab->PageRealized(tab.Page(i));
    // Whatever was still on its way arrives and is dropped.
    QEventLoop settle;
    // The test expects that nothing happens, which leaves no condition to wait for, so the event
    // loop runs for a fixed time.
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(PagesWithImages(*tab.tab), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(tab.Page(i)->HasThumbnail());
    EXPECT_TRUE(tab.reports->empty());
    EXPECT_EQ(tab->Counters().Delivered, 0);

    // Nor is a failing render reported once its tab is gone.
    OpenTab second = OpenTabFor(client_, Manual());
    second->SetZoom(4);
    // Fetched beforehand so that the kill below meets the render and not a request for geometry.
    WaitFor(second->EnsureGeometryAsync(second.Page(0)));
    second->PageRealized(second.Page(0));
    // The last worker started. The tab is disposed before any event can deliver the failure.
    ASSERT_EQ(::kill(workers_.Pid(workers_.Count() - 1), SIGKILL), 0);
    second.Dispose();
    QEventLoop settleAgain;
    QTimer::singleShot(300, &settleAgain, &QEventLoop::quit);
    settleAgain.exec();
    EXPECT_FALSE(second.Page(0)->HasImage());
    EXPECT_TRUE(second.reports->empty());
}

TEST_F(PdfTabRender, AWorkerKilledDuringARenderIsReportedOnceAndThePageRendersAgainLater) {
    OpenTab tab = OpenTabFor(client_, Manual());
    tab->SetZoom(4);
    // With the geometry in place, the render is the first thing the pump asks for, and the kill
    // falls into it.
    for (int i = 0; i < 2; ++i) WaitFor(tab->EnsureGeometryAsync(tab.Page(i)));
    tab->PageRealized(tab.Page(0));  // its render is on its way now
    tab->PageRealized(tab.Page(1));
    ASSERT_EQ(::kill(workers_.Pid(0), SIGKILL), 0);
    // The run goes on after the failure: page 1 was still queued and is rendered by a new worker.
    // Idle would not do here, as page 0 is realized without a bitmap.
    ASSERT_TRUE(WaitUntil([&] { return tab.Page(1)->HasImage(); }));
    ASSERT_EQ(tab.reports->size(), 1u);
    // The title counts pages from 1, so this is index 0.
    EXPECT_EQ(tab.reports->front().Title, "Page 1 could not be displayed");
    EXPECT_EQ(tab.reports->front().Message, QString::fromUtf8(pdfengine::PdfWorkerException::Stopped));
    EXPECT_FALSE(tab.Page(0)->HasImage());
    // One replacement was started, not one per page.
    EXPECT_EQ(workers_.Count(), 2u);

    // A failed page is not retried by itself; it takes a new realization.
    tab->PageUnrealized(tab.Page(0));
    tab->PageRealized(tab.Page(0));
    ASSERT_TRUE(WaitUntil([&] { return tab.Page(0)->HasImage(); }));
    EXPECT_EQ(tab.reports->size(), 1u);
    tab.Dispose();
}

TEST_F(PdfTabRender, APageWhoseGeometryTheWorkerCannotGiveIsMappedAsAPlainPage) {
    WriteFile(dir_ / "mixed.pdf", testing::GeometryFixturePdf());
    OpenTab tab = OpenTabFor(client_, dir_ / "mixed.pdf");
    PdfPageViewModel& turned = *tab.Page(2);
    // Killed before the request, so that the geometry is what fails.
    ASSERT_EQ(::kill(workers_.Pid(0), SIGKILL), 0);
    WaitFor(tab->EnsureGeometryAsync(&turned));
    ASSERT_TRUE(turned.Geometry().has_value());
    // The fallback is built from the page size, which the tab already knows from opening.
    EXPECT_EQ(*turned.Geometry(), pdfengine::PdfPageGeometry::Plain(turned.Size().Width, turned.Size().Height));
    // It is not asked again; the next page's comes from the new worker.
    tab->PageRealized(&turned);
    tab->PageRealized(tab.Page(1));
    ASSERT_TRUE(WaitUntil([&] { return tab.Page(1)->Geometry().has_value() && Idle(*tab.tab); }));
    // A second request would have reached the working replacement; the plain mapping is still
    // there, so the first answer was kept.
    EXPECT_EQ(turned.Geometry()->Turns, 0);
    EXPECT_TRUE(tab.reports->empty());
    tab.Dispose();
}

// Passes requests on, except that an armed one changes the width of the next render request: the worker then
// answers pixels of another size, which the client refuses.
class TamperedOutput final : public OutputStream {
public:
    TamperedOutput(std::shared_ptr<OutputStream> inner, std::shared_ptr<std::atomic<bool>> armed)
        : inner_(std::move(inner)), armed_(std::move(armed)) {}
    void Write(const void* data, std::size_t size) override {
        constexpr std::size_t WidthAt = 1 + 4 + 4;  // opcode, document, page
        // The order of the tests matters. The size is checked before the opcode byte is read, and
        // the exchange comes last, so that other requests leave the flag armed and one render uses
        // it up.
        if (size >= WidthAt + 4 && static_cast<const std::uint8_t*>(data)[0] == PdfWorkerHost::OpRender &&
            armed_->exchange(false)) {
            std::string request(static_cast<const char*>(data), size);
            // Changing one byte in place keeps the length of the request, so the stream stays in
            // step and the worker answers normally, just for another size.
            request[WidthAt] = static_cast<char>(request[WidthAt] - 1);
            inner_->Write(request.data(), request.size());
            // Without this the unchanged request would follow the altered one.
            return;
        }
        inner_->Write(data, size);
    }
    using OutputStream::Write;
    void Flush() override { inner_->Flush(); }

private:
    std::shared_ptr<OutputStream> inner_;
    // Shared with the test, which arms it after the connection has been made.
    std::shared_ptr<std::atomic<bool>> armed_;
};

TEST_F(PdfTabRender, AReplyTheClientRefusesEndsTheRunAndTheNextRealizationRendersAgain) {
    auto armed = std::make_shared<std::atomic<bool>>(false);
    WorkerProcesses workers;
    // Wraps the output of every worker this client starts. The fixture's own client is not
    // involved.
    auto client = PdfWorkerClient::Create(workers.Starter([armed](pdfengine::PdfWorkerConnection connection) {
        connection.ToWorker = std::make_shared<TamperedOutput>(connection.ToWorker, armed);
        return connection;
    }));
    std::vector<std::string> failures;
    // The handler is global and refers to a local list, so it is cleared below before the list
    // goes out of scope.
    SetUiFailureHandler([&](const std::exception& failure) { failures.emplace_back(failure.what()); });
    OpenTab tab = OpenTabFor(client, Manual());
    for (int i = 0; i < 2; ++i) WaitFor(tab->EnsureGeometryAsync(tab.Page(i)));

    armed->store(true);
    tab->PageRealized(tab.Page(0));
    tab->PageRealized(tab.Page(1));
    ASSERT_TRUE(WaitUntil([&] { return !failures.empty(); }));
    // Unlike a stopped worker, a refused reply goes to the failure handler and not to the tab's
    // reports.
    EXPECT_EQ(failures, std::vector<std::string>{std::string(pdfengine::RemotePdfDocument::InvalidReply)});
    EXPECT_TRUE(tab.reports->empty());
    // The failure ended the run, so page 1 has no bitmap either although it was queued.
    EXPECT_EQ(PagesWithImages(*tab.tab), 0);

    // The run has ended; the next realization starts one that also takes the page still queued.
    tab->PageUnrealized(tab.Page(0));
    tab->PageRealized(tab.Page(0));
    ASSERT_TRUE(WaitUntil([&] { return PagesWithImages(*tab.tab) == 2; }));
    // The flag was used up by the first render, so the later requests pass unchanged.
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(tab.reports->empty());
    SetUiFailureHandler({});
    tab.Dispose();
    WaitFor(DisposeAsync(client));
}

TEST_F(PdfTabRender, ScrollingAThousandPagesKeepsTheCacheBounded) {
    const fs::path file = testing::ManualRepeated(dir_.Path(), 1000);
    OpenTab tab = OpenTabFor(client_, file);
    ASSERT_EQ(tab->PageCount(), 1000);
    tab->SetViewport(800, 900);
    tab->SetZoom(0.5);
    // Which pages the simulated list shows. The counting below reads it as well, so it has to
    // follow every realization.
    std::vector<bool> realized(1000, false);
    // Counted each time a bitmap arrived, once the cache has been trimmed for it.
    int deliveries = 0;
    int most = 0;
    int worst = 0;
    for (int i = 0; i < 1000; ++i) {
        QObject::connect(
            tab.Page(i), &PdfPageViewModel::imageChanged, tab.tab.get(),
            [&] {
                // Runs through a queued connection, after the code that delivered the bitmap has
                // returned. A direct call could count the cache before trimming.
                const int onScreen = static_cast<int>(std::count(realized.begin(), realized.end(), true));
                const int cached = PagesWithImages(*tab.tab);
                ++deliveries;
                most = std::max(most, cached);
                worst = std::max(worst, cached - onScreen);
            },
            Qt::QueuedConnection);
    }
    // As a virtualizing list does: items for the pages within half a viewport of the visible part.
    const double step = 1200;
    int everRealized = 0;
    for (double offset = 0; offset < tab->ExtentHeight(); offset += step) {
        tab->OnScrolled(offset);
        const double top = offset - tab->ViewportHeight() / 2;
        const double bottom = offset + tab->ViewportHeight() * 1.5;
        for (int i = 0; i < 1000; ++i) {
            // A page is near when any part of it touches the band, not just its top.
            const bool near = tab->OffsetOf(i) + tab.Page(i)->Height() >= top && tab->OffsetOf(i) <= bottom;
            if (near && !realized[i]) {
                tab->PageRealized(tab.Page(i));
                ++everRealized;
            }
            if (!near && realized[i]) tab->PageUnrealized(tab.Page(i));
            realized[i] = near;
        }
        // A few milliseconds per step, so that rendering can fall behind the scrolling and queued
        // pages leave the screen before their turn.
        QEventLoop loop;
        QTimer::singleShot(3, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(WaitUntil([&] { return Idle(*tab.tab); }));
    // Idle can turn true while queued counts are still waiting; this runs them before the results
    // are read.
    QCoreApplication::processEvents();
    // Bitmaps beyond those on screen may number up to the limit, so the realized pages are
    // subtracted first.
    EXPECT_LE(worst, PdfTabViewModel::MaxCachedImages);
    EXPECT_LE(PagesWithImages(*tab.tab),
              PdfTabViewModel::MaxCachedImages + static_cast<int>(std::count(realized.begin(), realized.end(), true)));
    // The cache filled up, and pages scrolled away before their turn came.
    EXPECT_GT(deliveries, PdfTabViewModel::MaxCachedImages);
    // So few pages are on screen at once that the total never passes the limit, and it does reach
    // it.
    EXPECT_EQ(most, PdfTabViewModel::MaxCachedImages);
    EXPECT_GT(tab->Counters().Dropped, 0);
    // Geometry is asked only for pages still on screen once the renders are done; those get theirs.
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < 1000; ++i)
            if (realized[i] && !tab.Page(i)->Geometry()) return false;
        return true;
    }));
    int withGeometry = 0;
    for (int i = 0; i < 1000; ++i) withGeometry += tab.Page(i)->Geometry() ? 1 : 0;
    EXPECT_GT(withGeometry, 0);
    // Fewer than were realized: pages that scrolled past quickly cost no geometry request.
    EXPECT_LT(withGeometry, everRealized);
    EXPECT_TRUE(tab.reports->empty());
    tab.Dispose();
}

}  // namespace
}  // namespace vantle::pdfvantle
