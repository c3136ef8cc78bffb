// A stamp and a hand signature placed through the reader show on the page in the real reader page, offscreen,
// without QML warnings (FOLVARY_SHOTS keeps a screenshot, FOLVARY_SHOTS_THEME=dark the dark one).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "app/reader/reader_view_fixture.h"
#include "core/async.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

class ReaderStampsViewTest : public ReaderViewFixture {
protected:
    // The pixels of the window near a colour.
    int Near(const QImage& image, QColor colour) {
        int found = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor seen = image.pixelColor(x, y);
                if (std::abs(seen.red() - colour.red()) < 40 &&
                    std::abs(seen.green() - colour.green()) < 40 &&
                    std::abs(seen.blue() - colour.blue()) < 40)
                    ++found;
            }
        }
        return found;
    }
};

TEST_F(ReaderStampsViewTest, APlacedStampAndSignatureShowOnThePage) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader, QSize(1000, 900)), nullptr);
    const fs::path file = dir_.Path() / "a4.pdf";
    vantle::testing::WriteFile(file, A4Pdf());
    PdfTabViewModel* tab = Open(reader, file);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return tab->Page(0)->HasImage();
    }));
    const QColor green(0x2E, 0x7D, 0x32);
    const QColor ink(0x1E, 0x3A, 0x8A);
    const int greenBefore = Near(window_->grabWindow(), green);
    const int inkBefore = Near(window_->grabWindow(), ink);

    reader.UseStamp(reader.Stamps().front());
    QPointF at = tab->ToView(*tab->Page(0), 72, 780);
    ASSERT_TRUE(WaitFor(reader.PlaceSignatureAsync(tab->Page(0), at.x(), at.y())));
    tab = reader.SelectedDocument();
    HandSignature drawn;
    drawn.Strokes = std::vector<std::vector<double>>{{0, 90, 130, 20, 260, 160, 390, 20, 520, 90}};
    drawn.Width = 520;
    drawn.Height = 180;
    reader.UseSignature(drawn);
    at = tab->ToView(*tab->Page(0), 300, 780);
    ASSERT_TRUE(WaitFor(reader.PlaceSignatureAsync(tab->Page(0), at.x(), at.y())));
    tab = reader.SelectedDocument();
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return tab->Page(0)->HasImage();
    }));
    // The page as drawn on screen now holds the stamp's green and the signature's ink.
    const QImage shown = window_->grabWindow();
    EXPECT_GT(Near(shown, green), greenBefore + 100);
    EXPECT_GT(Near(shown, ink), inkBefore + 30);
    Shot("stamp-and-signature");
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
