#include "engine/writing/pdf_quality_preview.h"

#include <gtest/gtest.h>

namespace vantle::pdfengine {
namespace {

TEST(PdfQualityPreviewTest, PlacesTheCropOnThePictureAsShownAndInsideTheRender) {
    struct Case {
        const char* name;
        PdfPageGeometry geometry;
        PdfRect picture;
        PdfQualityPreview::Region expected;
    };
    const std::vector<Case> cases{
        // Letter page, picture centred at (306, 396): render 1836 x 2376, crop centred there.
        {"centre", {0, 0, 0, 612, 792}, {256, 346, 356, 446}, {1836, 2376, 768, 1083}},
        // Near the right edge: pushed left so it stays 300 wide.
        {"right edge", {0, 0, 0, 612, 792}, {560, 700, 612, 792}, {1836, 2376, 1536, 33}},
        // A quarter turn: the display is 792 x 612; the picture's centre (100, 100) shows at (100, 512).
        {"rotated", {1, 0, 0, 612, 792}, {50, 50, 150, 150}, {2376, 1836, 150, 195}},
        // A page narrower than 100 points: the render is narrower than the crop.
        {"narrow", {0, 0, 0, 80, 400}, {0, 0, 80, 80}, {240, 1200, 0, 975}},
        // A huge page is rendered at the reduced scale (0.99 * sqrt(0.96)), truncated.
        {"huge", {0, 0, 0, 5000, 5000}, {0, 0, 5000, 5000}, {4849, 4849, 2274, 2319}},
        // An offset visible box counts from its own corner.
        {"offset box", {0, 100, 200, 612, 792}, {356, 546, 456, 646}, {1836, 2376, 768, 1083}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PdfQualityPreview::Place(c.geometry, c.picture, 300, 210), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vantle::pdfengine
