/*
 * Checks how a page's visible box and rotation become a geometry, and how points and rectangles
 * move between the page as displayed and the page's own space. The same mapping exists twice, as
 * methods of the geometry and as a matrix from DisplayToPage, and the tests hold the two to each
 * other as well as to fixed corners. Both spaces have their origin at the bottom left, and a turn
 * is a quarter clockwise.
 */
#include "engine/pdf_page_geometry.h"

#include <gtest/gtest.h>

#include "engine/engine_fixtures.h"
#include "engine/internal/page_space.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// The size kept is that of the unturned box. Crop corners given in reverse are sorted, so [110 220
// 10 20] becomes left 10, bottom 20, 100 by 200, and a crop box larger than the media box is not
// cut down to it. Angles are reduced to 0 to 3 turns: -90 gives 3, and 540 is six quarters, which
// gives 2.
TEST(PdfPageGeometry, ComesFromTheVisibleBoxAndRotation) {
    TempDir dir;
    WriteFile(dir / "boxes.pdf", testing::MakePagesPdf({
                                     {"/MediaBox [0 0 612 792] /Rotate 90", ""},
                                     {"/MediaBox [0 0 612 792] /Rotate 270", ""},
                                     {"/MediaBox [0 0 612 792] /CropBox [110 220 10 20]", ""},
                                     {"/MediaBox [0 0 100 100] /CropBox [-50 -50 300 400]", ""},
                                     {"/MediaBox [0 0 612 792] /Rotate -90", ""},
                                     {"/MediaBox [0 0 612 792] /Rotate 540", ""},
                                 }));
    auto document = PdfDocument::Open(dir / "boxes.pdf");
    const std::vector<PdfPageGeometry> expected{
        {1, 0, 0, 612, 792},     {3, 0, 0, 612, 792}, {0, 10, 20, 100, 200},
        {0, -50, -50, 350, 450}, {3, 0, 0, 612, 792}, {2, 0, 0, 612, 792},
    };
    for (int page = 0; page < static_cast<int>(expected.size()); ++page) {
        EXPECT_EQ(document->GetPageGeometry(page), expected[page]) << "page " << page + 1;
    }
    const PdfPageGeometry turned = document->GetPageGeometry(0);
    // After one clockwise turn the page's bottom-right corner is shown at the bottom left.
    EXPECT_EQ(turned.ToPage(0, 0), std::make_pair(612.0, 0.0));
    EXPECT_EQ(turned.ToDisplay(612, 0), std::make_pair(0.0, 0.0));
    // Displayed 792 wide and 612 high: the display's top-right corner is the page's top-left.
    EXPECT_EQ(turned.ToPage(792, 612), std::make_pair(0.0, 792.0));
    EXPECT_EQ(document->GetPageGeometry(1).ToPage(0, 0), std::make_pair(0.0, 792.0));
}

TEST(PdfPageGeometry, MappingsAreInversesAndAgreeWithTheMatrix) {
    // The box does not start at the origin and is not square, so a forgotten offset or swapped
    // sides would show.
    const PdfRect box{10, 20, 110, 220};
    const std::vector<std::pair<double, double>> points{{0, 0}, {5, 7}, {100, 200}, {-3.5, 12.25}};
    for (int turns = 0; turns < 4; ++turns) {
        const PdfPageGeometry geometry{turns, box.Left, box.Bottom, box.Width(), box.Height()};
        const native::Matrix matrix = DisplayToPage(turns, box);
        for (const auto& [x, y] : points) {
            SCOPED_TRACE(std::to_string(turns) + " turns at " + std::to_string(x) + ", " + std::to_string(y));
            const auto page = geometry.ToPage(x, y);
            const auto back = geometry.ToDisplay(page.first, page.second);
            EXPECT_DOUBLE_EQ(back.first, x);
            EXPECT_DOUBLE_EQ(back.second, y);
            const auto mapped = Map(x, y, matrix);
            // The round trip must match almost to the last digit, but the matrix is given a wider
            // tolerance.
            EXPECT_NEAR(mapped.first, page.first, 1e-4);
            EXPECT_NEAR(mapped.second, page.second, 1e-4);
        }
    }
    // Display (0, 0) lands on the corner the rotation brings to the bottom left.
    const std::vector<std::pair<double, double>> corners{{10, 20}, {110, 20}, {110, 220}, {10, 220}};
    for (int turns = 0; turns < 4; ++turns) {
        EXPECT_EQ(Map(0, 0, DisplayToPage(turns, box)), corners[turns]) << turns;
    }
    // Negative and large turn counts.
    EXPECT_EQ(DisplayToPage(-1, box), DisplayToPage(0, box));
    // The matrix reduces 5 to 1, whereas -1 above counts as no turn and not as three.
    EXPECT_EQ(DisplayToPage(5, box), DisplayToPage(1, box));
    // The geometry does not reduce its count: 7 maps as if unturned, giving 1 + 5 = 6 and 2 + 6 =
    // 8.
    EXPECT_EQ((PdfPageGeometry{7, 1, 2, 3, 4}.ToPage(5, 6)), std::make_pair(6.0, 8.0));
}

TEST(PdfPageGeometry, MapRectGivesTheNormalisedPageRectangle) {
    const native::Matrix turned = DisplayToPage(1, PdfRect{0, 0, 612, 792});
    // With one turn, page x is 612 minus display y, and page y is display x. The corners (0, 0)
    // and (10, 20) go to (612, 0) and (592, 10), which then have to be sorted into left and right.
    EXPECT_EQ(MapRect(PdfRect{0, 0, 10, 20}, turned), (PdfRect{592, 0, 612, 10}));
    const native::Matrix upright = DisplayToPage(0, PdfRect{5, 6, 50, 60});
    // An empty rectangle stays empty and moves to the box's corner.
    EXPECT_EQ(MapRect(PdfRect{0, 0, 0, 0}, upright), (PdfRect{5, 6, 5, 6}));
    EXPECT_EQ(PdfPageGeometry::Plain(300, 400), (PdfPageGeometry{0, 0, 0, 300, 400}));
    EXPECT_EQ((PdfPageGeometry{1, 0, 0, 612, 792}.ToString()),
              "PdfPageGeometry { Turns = 1, Left = 0, Bottom = 0, Width = 612, Height = 792 }");
}

}  // namespace
}  // namespace vantle::pdfengine
