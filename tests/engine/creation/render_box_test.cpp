/*
 * Checks the one-box PDF that TextPdfWriter::RenderBox returns, first by its reported size and
 * then by what outside tools read from its bytes. The size cases need nothing but the returned
 * Width and Height. The drawing cases write the bytes to a temporary directory and let pdftoppm
 * turn them into pixels, which Pixel and InkColumns then read back. Page box, embedded fonts and
 * file structure are checked with pdfinfo, pdffonts and qpdf, so the tests need these tools and
 * the named fonts at run time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/creation/creation_fixtures.h"
#include "engine/creation/text_pdf_writer.h"
#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Text is opaque black here; colours are ARGB, and zero for wrap, minimum, background or border
// leaves that feature out.
TextPdfWriter::Box Box(std::string_view text, double size = 12, double inset = 0, double wrap = 0,
                       double minimum = 0, std::uint32_t background = 0, std::uint32_t border = 0,
                       std::string_view family = "Sans") {
    return TextPdfWriter::RenderBox(text, family, size, 0xFF000000, false, false, false, inset, wrap, minimum,
                                    background, border);
}

TEST(RenderBox, Sizes) {
    // Size limited to 2..500 and inset to 0..100; one line is 1.35 times the size high.
    EXPECT_NEAR(Box("a", 1).Height, 1.35 * 2, 1e-4);
    EXPECT_NEAR(Box("a", 900).Height, 1.35 * 500, 1e-3);
    // The inset counts at top and bottom: 150 is cut to 100, giving 16.2 + 2 x 100 = 216.2.
    EXPECT_NEAR(Box("a", 12, 150).Height, 1.35 * 12 + 200, 1e-4);
    EXPECT_NEAR(Box("a", 12, -3).Height, 1.35 * 12, 1e-4);
    // Without a wrap width the box is as wide as the text, but at least 4 points plus the insets.
    const auto letter = Box("W", 12, 3);
    EXPECT_GT(letter.Width, 6 + 8);
    EXPECT_LT(letter.Width, 6 + 14);
    // An "i" of size 2 is narrower than 4 points, so the minimum applies.
    EXPECT_NEAR(Box("i", 2, 3).Width, 4 + 6, 1e-4);
    // A wrap width narrower than the insets and the size still wraps at the size.
    const auto narrow = Box("several words here", 12, 4, 10);
    EXPECT_NEAR(narrow.Width, 12 + 8, 1e-4);
    // Two lines would give 2 x 16.2 + 8 = 40.4, so passing 48.6 takes at least three lines.
    EXPECT_GT(narrow.Height, 3 * 1.35 * 12);
    EXPECT_NEAR(Box("one two", 12, 2, 300).Width, 300, 1e-4);
    // Trailing line breaks add nothing; an empty line inside adds a full line.
    EXPECT_NEAR(Box("a\r\n\n\n").Height, Box("a").Height, 1e-4);
    EXPECT_NEAR(Box("a\n\nb").Height, 3 * 1.35 * 12, 1e-4);
    EXPECT_NEAR(Box("").Height, 1.35 * 12, 1e-4);
    // The minimum is a floor for the whole height; a negative one has no effect.
    EXPECT_NEAR(Box("a", 12, 0, 0, 100).Height, 100, 1e-4);
    EXPECT_NEAR(Box("a", 12, 0, 0, -5).Height, 1.35 * 12, 1e-4);
}

// The box rendered at 72 dpi by pdftoppm.
testing::Ppm Render(const TempDir& dir, const TextPdfWriter::Box& box, const std::string& name) {
    const auto pdf = dir / (name + ".pdf");
    WriteFile(pdf, box.Pdf);
    const auto stem = dir / name;
    // With -singlefile the output is named stem.ppm without a page number. At 72 dpi one pixel is
    // one point, so tests can compare columns with layout coordinates.
    RunToolChecked({"pdftoppm", "-r", "72", "-singlefile", pdf.string(), stem.string()});
    return testing::ReadPpm(stem.string() + ".ppm");
}

// Three bytes per pixel, row after row: in an image 40 wide, (20, 20) starts at byte (20 x 40 +
// 20) x 3 = 2460. The caller must keep x and y inside the image.
std::array<int, 3> Pixel(const testing::Ppm& ppm, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * ppm.Width + x) * 3;
    return {ppm.Rgb[at], ppm.Rgb[at + 1], ppm.Rgb[at + 2]};
}

TEST(RenderBox, FillBorderAndPageSize) {
    TempDir dir;
    // A space leaves no ink over the fill. Its own height is 16.2 + 8 = 24.2, so the minimum of 60
    // decides.
    const auto box = Box(" ", 12, 4, 0, 60, 0xFFFF0000, 0xFF0000FF);
    const auto pdf = dir / "box.pdf";
    WriteFile(pdf, box.Pdf);
    const std::string info = RunToolChecked({"pdfinfo", "-box", pdf.string()});
    const std::size_t at = info.find("MediaBox:");
    ASSERT_NE(at, std::string::npos) << info;
    double x0 = -1, y0 = -1, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "MediaBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    EXPECT_NEAR(x1, box.Width, 0.005);
    EXPECT_NEAR(y1, box.Height, 0.005);
    EXPECT_NEAR(box.Height, 60, 1e-9);

    const auto filled = Render(dir, Box(" ", 12, 4, 40, 40, 0xFFFF0000, 0xFF0000FF), "filled");
    ASSERT_EQ(filled.Width, 40);
    EXPECT_EQ(Pixel(filled, 20, 20), (std::array<int, 3>{255, 0, 0}));
    // The outermost column may mix border and fill, hence loose bounds instead of pure blue.
    const auto edge = Pixel(filled, 0, 20);
    EXPECT_LT(edge[0], 200);
    EXPECT_GT(edge[2], 100);
    // Transparent fill and border draw nothing.
    const auto clear = Render(dir, Box(" ", 12, 4, 40, 40, 0x00FF0000, 0x000000FF), "clear");
    for (int x : {0, 20, 39}) EXPECT_EQ(Pixel(clear, x, 20), (std::array<int, 3>{255, 255, 255}));
}

// The left and right ends of the dark pixels of an image.
std::pair<int, int> InkColumns(const testing::Ppm& ppm) {
    // An image without dark pixels gives {Width, -1}, which fails the range checks below.
    int left = ppm.Width, right = -1;
    for (int y = 0; y < ppm.Height; ++y)
        for (int x = 0; x < ppm.Width; ++x)
            if (Pixel(ppm, x, y)[0] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST(RenderBox, ArabicIsFlushRightAndLatinFlushLeft) {
    TempDir dir;
    const auto arabic = Render(
        dir, Box("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", 12, 4, 300),
        "arabic");
    const auto [aLeft, aRight] = InkColumns(arabic);
    EXPECT_GT(aLeft, 150);
    // The text area ends at 300 - 4 = 296; the last ink may fall up to 3 columns short of it.
    EXPECT_GE(aRight, 300 - 4 - 3);
    EXPECT_LT(aRight, 300 - 4 + 1);
    const auto latin = Render(dir, Box("Hello there", 12, 4, 300), "latin");
    const auto [lLeft, lRight] = InkColumns(latin);
    EXPECT_LE(lLeft, 4 + 2);
    EXPECT_LT(lRight, 150);
}

TEST(RenderBox, FamiliesAndCollectionFacesAreEmbedded) {
    TempDir dir;
    const auto path = dir / "faces.pdf";
    // "Noto Sans CJK SC" is the third face of its collection file.
    WriteFile(path, Box("\u4E2D\u6587", 12, 0, 0, 0, 0, 0, "Noto Sans CJK SC").Pdf);
    // The plus sign ends the subset tag, so this also shows that the face was subset.
    EXPECT_NE(RunToolChecked({"pdffonts", path.string()}).find("+NotoSansCJKsc-Regular"), std::string::npos);
    EXPECT_EQ(testing::Squeezed(testing::PdfText(path)), "\u4E2D\u6587");
    const auto mono =
        TextPdfWriter::RenderBox("code", "Mono", 10, 0xFF000000, true, false, true, 2, 0, 0, 0, 0);
    WriteFile(path, mono.Pdf);
    EXPECT_NE(RunToolChecked({"pdffonts", path.string()}).find("+DejaVuSansMono-Bold"), std::string::npos);
    EXPECT_EQ(vantle::testing::RunTool({"qpdf", "--check", path.string()}).exitCode, 0);
}

}  // namespace
}  // namespace vantle::pdfengine
