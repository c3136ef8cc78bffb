#include "engine/operations/pdf_quality_preview.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "engine/pictures/picture_codec.h"
#include "engine/writing/picture_pdfs.h"
#include "support/temp_dir.h"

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

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// A dark square picture, so that a crop shows where it lies: dark inside, white outside.
int DarkPicture(PicturePdf& pdf, int size = 40) {
    return pdf.AddPicture(size, size, "/DeviceGray",
                          std::string(static_cast<std::size_t>(size) * size, '\x30'));
}

bool IsDark(const Picture& picture, int x, int y) {
    const std::uint8_t* pixel = picture.Bgra.get() + (static_cast<std::size_t>(y) * picture.Width + x) * 4;
    return pixel[0] < 128 && pixel[1] < 128 && pixel[2] < 128;
}

class PdfQualityPreviewDocumentTest : public ::testing::Test {
protected:
    std::unique_ptr<PdfDocument> Open(const std::string& name, const std::string& bytes) {
        WriteFile(dir_ / name, bytes);
        return PdfDocument::Open(dir_ / name);
    }
    TempDir dir_;
};

TEST_F(PdfQualityPreviewDocumentTest, CropsTheLargestPictureFromBothDocuments) {
    PicturePdf pdf;
    const int dark = DarkPicture(pdf);
    // Page 1: a small picture (30 x 40 points, ignored even alone) ; page 2: one at the right edge; page 3:
    // one of the same area, met later, so not used.
    pdf.AddPage({{dark, 100, 100, 30, 40}});
    pdf.AddPage({{dark, 532, 300, 80, 80}});
    pdf.AddPage({{dark, 100, 100, 80, 80}});
    const std::string bytes = pdf.Build();
    auto original = Open("original.pdf", bytes);
    auto compressed = Open("compressed.pdf", bytes);
    const auto preview = PdfQualityPreview::Create(original.get(), compressed.get(), 300, 210);
    ASSERT_TRUE(preview.HasPicture);
    EXPECT_EQ(preview.Page, 1);
    const Picture before = PictureCodec::Decode(preview.Before, 1000000);
    const Picture after = PictureCodec::Decode(preview.After, 1000000);
    ASSERT_EQ(before.Width, 300);
    ASSERT_EQ(before.Height, 210);
    EXPECT_EQ(after.Width, 300);
    EXPECT_EQ(after.Height, 210);
    // Pushed left at the edge: the picture (page x 532 to 612) fills the crop's right 240 pixels, its centre
    // row is the crop's centre row.
    EXPECT_TRUE(IsDark(before, 290, 105));
    EXPECT_TRUE(IsDark(before, 70, 105));
    EXPECT_FALSE(IsDark(before, 50, 105));
    EXPECT_TRUE(IsDark(after, 290, 105));

    // A compressed document that lacks the page gives the empty preview.
    PicturePdf onePage;
    onePage.AddPage({{DarkPicture(onePage), 100, 100, 80, 80}});
    auto shorter = Open("short.pdf", onePage.Build());
    const auto empty = PdfQualityPreview::Create(original.get(), shorter.get(), 300, 210);
    EXPECT_FALSE(empty.HasPicture);
}

TEST_F(PdfQualityPreviewDocumentTest, FollowsTheRotatedDisplay) {
    PicturePdf pdf;
    pdf.AddPage({{DarkPicture(pdf), 50, 50, 60, 60}}, "/Rotate 90");
    auto document = Open("rotated.pdf", pdf.Build());
    const auto preview = PdfQualityPreview::Create(document.get(), document.get(), 300, 210);
    ASSERT_TRUE(preview.HasPicture);
    const Picture before = PictureCodec::Decode(preview.Before, 1000000);
    ASSERT_EQ(before.Width, 300);
    ASSERT_EQ(before.Height, 210);
    // Shown at display x 50..110, y 502..562 (of 612), that is pixels 150..330 both ways; the crop starts at
    // (90, 135), so the picture covers its columns 60..240 and rows 15..195.
    EXPECT_TRUE(IsDark(before, 150, 105));
    EXPECT_TRUE(IsDark(before, 65, 20));
    EXPECT_TRUE(IsDark(before, 235, 190));
    EXPECT_FALSE(IsDark(before, 30, 105));
    EXPECT_FALSE(IsDark(before, 270, 105));
    EXPECT_FALSE(IsDark(before, 150, 5));
    EXPECT_FALSE(IsDark(before, 150, 205));
}

TEST_F(PdfQualityPreviewDocumentTest, TextOnlyAndMissingDocumentsGiveNoPicture) {
    auto text = Open("text.pdf", MakeTextPdf({{{"Only words here"}}}));
    const auto preview = PdfQualityPreview::Create(text.get(), text.get(), 300, 210);
    EXPECT_FALSE(preview.HasPicture);
    EXPECT_EQ(preview.Page, 0);
    EXPECT_TRUE(preview.Before.empty());
    EXPECT_TRUE(preview.After.empty());
    try {
        PdfQualityPreview::Create(nullptr, text.get(), 300, 210);
        ADD_FAILURE();
    } catch (const ArgumentException& failure) {
        EXPECT_EQ(failure.ParamName(), "original");
    }
    try {
        PdfQualityPreview::Create(text.get(), nullptr, 300, 210);
        ADD_FAILURE();
    } catch (const ArgumentException& failure) {
        EXPECT_EQ(failure.ParamName(), "compressed");
    }
}

}  // namespace
}  // namespace vantle::pdfengine
