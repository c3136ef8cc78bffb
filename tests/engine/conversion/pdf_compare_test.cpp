#include "engine/conversion/pdf_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"

namespace vantle::pdfengine {
namespace {

std::vector<PdfCompare::Word> WordsOf(const std::vector<std::string>& texts) {
    std::vector<PdfCompare::Word> words;
    for (std::size_t i = 0; i < texts.size(); ++i)
        words.push_back({texts[i], PdfRect{static_cast<double>(i), 0, static_cast<double>(i) + 1, 1}});
    return words;
}

TEST(PdfCompareDiff, TableAndTieRule) {
    struct Case {
        std::vector<std::string> A, B;
        std::vector<std::int32_t> Removed, Added;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "c"}, {"a", "b", "c"}, {}, {}},
        // The tie rule removes y first, z matches, and the y of B is added.
        {{"x", "y", "z"}, {"x", "z", "y"}, {1}, {2}},
        {{"one", "two", "three"}, {"one", "2", "three"}, {1}, {1}},
        {{}, {"new"}, {}, {0}},
        {{"gone", "kept"}, {"kept"}, {0}, {}},
        // Exact, case-sensitive comparison.
        {{"Word"}, {"word"}, {0}, {0}},
        {{"a", "a", "b"}, {"a", "b", "b"}, {1}, {1}},
    };
    for (const Case& c : cases) {
        const auto diff = PdfCompare::Diff(WordsOf(c.A), WordsOf(c.B));
        EXPECT_EQ(diff.Removed, c.Removed) << c.A.size() << " vs " << c.B.size();
        EXPECT_EQ(diff.Added, c.Added);
    }
}

TEST(PdfCompareDiff, SetDifferenceAboveTheTableLimit) {
    // 5001 x 5001 middle words exceed 25,000,000 table entries: a pure reordering reports nothing, a new word
    // is still found.
    std::vector<std::string> a, b;
    for (int i = 0; i < 5001; ++i) a.push_back("w" + std::to_string(i));
    b = std::vector<std::string>(a.rbegin(), a.rend());
    b.push_back("start");
    a.insert(a.begin(), "start");
    const auto reordered = PdfCompare::Diff(WordsOf(a), WordsOf(b));
    EXPECT_TRUE(reordered.Removed.empty());
    EXPECT_TRUE(reordered.Added.empty());

    b.back() = "fresh";
    const auto changed = PdfCompare::Diff(WordsOf(a), WordsOf(b));
    EXPECT_EQ(changed.Removed, std::vector<std::int32_t>{0});
    EXPECT_EQ(changed.Added, std::vector<std::int32_t>{5001});
}

TEST(PdfCompareBoxes, RoundingAndCovers) {
    EXPECT_EQ(PdfCompare::Box({1.005, 2.125, 3.135, 10}), (PdfBox{1.0, 2.12, 3.14, 10}));
    EXPECT_EQ(PdfCompare::Box({0.125, 0.375, 1e17 + 0.5, 0}), (PdfBox{0.12, 0.38, 1e17, 0}));
    const PdfBox box{10, 10, 20, 20};
    EXPECT_TRUE(PdfCompare::Covers(box, {20, 20, 30, 30}));  // touching corners count
    EXPECT_TRUE(PdfCompare::Covers(box, {12, 12, 13, 13}));
    EXPECT_FALSE(PdfCompare::Covers(box, {20.01, 10, 30, 20}));
    EXPECT_FALSE(PdfCompare::Covers(box, {10, 0, 20, 9.99}));
}

// Two white pictures of width x height with the given pixels of the second one black.
struct Pixels {
    std::int32_t Width, Height;
    std::vector<std::uint8_t> A, B;
    Pixels(std::int32_t width, std::int32_t height)
        : Width(width),
          Height(height),
          A(static_cast<std::size_t>(width) * height * 4, 255),
          B(static_cast<std::size_t>(width) * height * 4, 255) {}
    void Set(std::int32_t x, std::int32_t y, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
        const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 4;
        B[at] = blue;
        B[at + 1] = green;
        B[at + 2] = red;
        B[at + 3] = 0;  // alpha is not compared
    }
    PdfCompare::PixelDiff Compare(double pageHeight) const {
        return PdfCompare::ComparePixels(A.data(), B.data(), Width, Height, pageHeight);
    }
};

TEST(PdfComparePixels, ThresholdAndShare) {
    Pixels pixels(20, 10);
    pixels.Set(0, 0, 255 - 32, 255 - 32, 255 - 32);  // 96: not different
    pixels.Set(1, 0, 255 - 32, 255 - 32, 255 - 33);  // 97: different
    const auto diff = pixels.Compare(14.4);
    EXPECT_DOUBLE_EQ(diff.Change, 1.0 / 200);
    ASSERT_EQ(diff.Regions.size(), 1u);
    // One cell at the top-left corner: 8 pixels of 1.44 points, the page 14.4 points high (10 pixels).
    EXPECT_DOUBLE_EQ(diff.Regions[0][0], 0);
    EXPECT_DOUBLE_EQ(diff.Regions[0][2], 8 * 1.44);
    EXPECT_DOUBLE_EQ(diff.Regions[0][3], 14.4);
    EXPECT_NEAR(diff.Regions[0][1], 14.4 - 8 * 1.44, 1e-9);

    const Pixels same(5, 5);
    const auto none = same.Compare(7.2);
    EXPECT_EQ(none.Change, 0);
    EXPECT_TRUE(none.Regions.empty());
}

TEST(PdfComparePixels, RunsMergeDownwardIntoTheFirstTouchingBox) {
    // Cells (8 px) on a 6 x 4 grid of a 48 x 30 picture; the last cell row and column are partial cells.
    Pixels pixels(44, 30);
    const auto mark = [&](int column, int row) { pixels.Set(column * 8, row * 8, 0, 0, 0); };
    mark(0, 0);
    mark(1, 0);  // one run: columns 0..2
    mark(4, 0);  // a second box
    mark(2, 1);  // touches the first box (its right column 2 >= start 2): merged, columns 0..3
    mark(5, 3);  // right edge partial: 44 px wide
    mark(5, 2);  // new box in row 2 (row 1 had nothing there)
    const auto diff = pixels.Compare(43.2);
    ASSERT_EQ(diff.Regions.size(), 3u);
    const double step = 8 * 1.44;
    EXPECT_DOUBLE_EQ(diff.Regions[0][0], 0);
    EXPECT_DOUBLE_EQ(diff.Regions[0][2], 3 * step);
    EXPECT_NEAR(diff.Regions[0][1], 43.2 - 2 * step, 1e-9);
    EXPECT_DOUBLE_EQ(diff.Regions[1][0], 4 * step);
    EXPECT_DOUBLE_EQ(diff.Regions[1][2], 5 * step);
    // Rows 2 and 3 of column 5; the picture ends at 44 px and 30 px.
    EXPECT_DOUBLE_EQ(diff.Regions[2][0], 5 * step);
    EXPECT_DOUBLE_EQ(diff.Regions[2][2], 44 * 1.44);
    EXPECT_NEAR(diff.Regions[2][1], 43.2 - 30 * 1.44, 1e-9);
    EXPECT_NEAR(diff.Regions[2][3], 43.2 - 2 * step, 1e-9);
}

TEST(PdfComparePixels, ABoxTakesOneRunPerRow) {
    Pixels pixels(40, 16);
    pixels.Set(8, 0, 0, 0, 0);
    pixels.Set(16, 0, 0, 0, 0);
    pixels.Set(24, 0, 0, 0, 0);  // row 0: one run over columns 1..4
    pixels.Set(0, 8, 0, 0, 0);   // row 1: run at column 0 touches the box, merges
    pixels.Set(32, 8, 0, 0, 0);  // row 1: run at column 4 touches the same box but starts a new one
    const auto diff = pixels.Compare(23.04);
    ASSERT_EQ(diff.Regions.size(), 2u);
    EXPECT_DOUBLE_EQ(diff.Regions[0][0], 0);
    EXPECT_DOUBLE_EQ(diff.Regions[0][2], 4 * 8 * 1.44);
    EXPECT_DOUBLE_EQ(diff.Regions[1][0], 4 * 8 * 1.44);
}

TEST(PdfCompareJson, RecordsWithComputedMembers) {
    PdfComparison comparison;
    comparison.PagesA = 1;
    comparison.PagesB = 2;
    PdfPageDiff same;
    same.PageA = same.PageB = 0;
    PdfPageDiff onlyB;
    onlyB.PageB = 1;
    comparison.Pages = {same, onlyB};
    const std::string json = comparison.ToJson();
    EXPECT_EQ(json,
              R"({"pages":[{"pageA":0,"pageB":0,"removed":[],"added":[],"removedText":[],"addedText":[],)"
              R"("visual":[],"visualChange":0,"sizeChanged":false,"hasChanges":false},{"pageA":-1,"pageB":1,)"
              R"("removed":[],"added":[],"removedText":[],"addedText":[],"visual":[],"visualChange":0,)"
              R"("sizeChanged":false,"hasChanges":true}],"pagesA":1,"pagesB":2,"changedPages":1})");
    EXPECT_EQ(PdfComparison::FromJson(json), comparison);

    PdfPageDiff words;
    words.PageA = words.PageB = 3;
    words.Removed = {{1.5, 2, 3.25, 4}};
    words.RemovedText = {"caf\xC3\xA9"};
    words.Visual = {{0, 0, 11.52, 11.52}};
    words.VisualChange = 0.125;
    comparison.Pages = {words};
    const std::string text = comparison.ToJson();
    EXPECT_NE(text.find(R"("removed":[[1.5,2,3.25,4]])"), std::string::npos);
    EXPECT_NE(text.find(R"("removedText":["caf\u00E9"])"), std::string::npos);
    EXPECT_EQ(PdfComparison::FromJson(text), comparison);
    // Computed members on reading are ignored.
    EXPECT_EQ(PdfComparison::FromJson(R"({"pages":[],"changedPages":7})")->ChangedPages(), 0);

    EXPECT_EQ(PdfCompareRequest().ToJson(), R"({"other":"","password":""})");
    const auto request = PdfCompareRequest::FromJson(R"({"other":"/tmp/b.pdf","Password":"x"})");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Other, "/tmp/b.pdf");
    EXPECT_EQ(request->Password, "");  // names match exactly
    EXPECT_FALSE(PdfCompareRequest::FromJson("null"));
    EXPECT_THROW(PdfCompareRequest::FromJson(R"({"other":3})"), JsonException);
    EXPECT_THROW(PdfComparison::FromJson(R"({"pagesA":"3"})"), JsonException);
    EXPECT_THROW(PdfComparison::FromJson(R"({"pages":[{"removed":[[1,2,3]]}]})"), JsonException);
}

}  // namespace
}  // namespace vantle::pdfengine
