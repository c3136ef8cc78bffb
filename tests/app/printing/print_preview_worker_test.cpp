// The print preview over the real worker program: a landscape page (left half red, right half blue) on a
// Letter sheet is asked for turned once at twice its box on screen, the bitmap has exactly that size and
// shows the page turned (red on top), and black and white greys the preview while keeping alpha.
#include <gtest/gtest.h>

#include "app/ocr/ocr_test_support.h"
#include "app/printing/print_dialog_view_model.h"
#include "app/printing/print_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::testing::MakePagesPdf;
using pdfengine::testing::RawPage;
using testing::ProductTexts;
using testing::TwoPrinters;

struct Asked {
    std::int32_t page, width, height, quarterTurns;
};

QCoro::Task<std::vector<std::uint8_t>> RenderAndKeep(std::shared_ptr<RemotePdfDocument> document, Asked asked,
                                                     std::vector<Asked>* calls) {
    calls->push_back(asked);
    auto rendering =
        RenderAsync(std::move(document), asked.page, asked.width, asked.height, asked.quarterTurns);
    co_return co_await std::move(rendering);
}

TEST(PrintPreviewWorkerTest, ALandscapePageIsRenderedTurnedOnceAtTwiceItsBox) {
    ProductTexts texts("en");
    vantle::testing::TempDir dir;
    const std::string pdf = MakePagesPdf(
        {RawPage{"/MediaBox [0 0 792 612]", "1 0 0 rg 0 0 396 612 re f 0 0 1 rg 396 0 396 612 re f"}});
    const auto path = dir / "landscape.pdf";
    vantle::testing::WriteFile(path, pdf);
    auto client = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
    auto document = WaitFor(OpenAsync(client, path.string(), std::nullopt));
    std::vector<Asked> calls;
    PrintDialogViewModel::RenderFunction render = [document, &calls](std::int32_t page, std::int32_t width,
                                                                     std::int32_t height, std::int32_t turns,
                                                                     std::stop_token) {
        return RenderAndKeep(document, {page, width, height, turns}, &calls);
    };
    PrintDialogViewModel vm(TwoPrinters(), QStringLiteral("landscape.pdf"), document->PageSizes(), 1, render);
    WaitFor(vm.LoadAsync());

    ASSERT_EQ(calls.size(), 1u);
    const Asked asked = calls.front();
    EXPECT_EQ(asked.quarterTurns, 1);
    // Turned, the page is 612 × 792 pt: fitted to the 4800 × 6300 area it is 4800 × 6211 pixels, which the
    // 400 / 5100 preview scale makes 376.5 × 487.1; the bitmap is twice that, cut to whole pixels.
    EXPECT_EQ(asked.width, static_cast<int>(vm.ImageWidth() * 2));
    EXPECT_EQ(asked.height, static_cast<int>(vm.ImageHeight() * 2));
    EXPECT_EQ(asked.width, 752);
    EXPECT_EQ(asked.height, 974);
    const QImage colour = vm.PreviewImage();
    ASSERT_EQ(colour.size(), QSize(752, 974));
    // Turned a quarter clockwise, the page's left (red) half is on top.
    EXPECT_EQ(colour.pixel(376, 200), qRgb(255, 0, 0));
    EXPECT_EQ(colour.pixel(376, 800), qRgb(0, 0, 255));

    vm.SetColorIndex(1);
    WaitFor(vm.Settled());
    const QImage grey = vm.PreviewImage();
    ASSERT_EQ(grey.size(), QSize(752, 974));
    for (const QPoint at : {QPoint(376, 200), QPoint(376, 800), QPoint(10, 10)}) {
        const QRgb pixel = grey.pixel(at);
        EXPECT_EQ(qRed(pixel), qGreen(pixel));
        EXPECT_EQ(qGreen(pixel), qBlue(pixel));
        EXPECT_EQ(qAlpha(pixel), 255);
    }
    EXPECT_EQ(qRed(grey.pixel(376, 200)), 76);
    EXPECT_EQ(qRed(grey.pixel(376, 800)), 28);
    // The colour bitmap shown before is untouched by the grey one.
    EXPECT_EQ(colour.pixel(376, 200), qRgb(255, 0, 0));
    WaitFor(DisposeAsync(document));
    WaitFor(DisposeAsync(client));
}

}  // namespace
}  // namespace vantle::pdfvantle
