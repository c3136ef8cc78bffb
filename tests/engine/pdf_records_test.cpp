#include <gtest/gtest.h>

#include "engine/pdf_page_range.h"
#include "engine/pdf_page_size.h"
#include "engine/pdf_paper_size.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {
namespace {

TEST(PdfPageRange, ParsesPiecesIntoSortedDistinctIndexes) {
    struct Case {
        std::string Text;
        int PageCount;
        bool Result;
        std::vector<std::int32_t> Pages;
    };
    const std::vector<Case> cases{
        {"1-3, 5, 8-", 10, true, {0, 1, 2, 4, 7, 8, 9}},
        {"5, 1-3, 2", 10, true, {0, 1, 2, 4}},
        {"2\xE2\x80\x93"
         "4",
         10,
         true,
         {1, 2, 3}},
        {"-", 4, true, {0, 1, 2, 3}},
        {"-", 0, false, {}},
        {"-3", 10, true, {0, 1, 2}},
        {"  1 - 3  ", 5, true, {0, 1, 2}},
        {"1,,3", 5, true, {0, 2}},
        {"1; 3", 5, true, {0, 2}},
        {"0", 5, false, {}},
        {"6", 5, false, {}},
        {"3-1", 5, false, {}},
        {"+2", 5, false, {}},
        {"1 2", 5, false, {}},
        {"a", 5, false, {}},
        {" ", 5, false, {}},
        {"", 5, false, {}},
        {",;", 5, false, {}},
        {"1-2-3", 5, false, {}},
        {"1.000", 5000, false, {}},
        {"99999999999", 5, false, {}},
        {"2, x", 5, false, {}},
        // Unicode white space is trimmed like any other: an ideographic space, a thin space, a no-break
        // space.
        {"1,\xE3\x80\x80"
         "3\xE2\x80\x89-\xC2\xA0"
         "4",
         5,
         true,
         {0, 2, 3}},
        {"\xE3\x80\x80", 5, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> pages{42};
        EXPECT_EQ(PdfPageRange::TryParse(c.Text, c.PageCount, pages), c.Result) << "'" << c.Text << "'";
        EXPECT_EQ(pages, c.Pages) << "'" << c.Text << "'";
    }
}

TEST(PdfPaperSize, StandardSizesAndLookupIgnoringCase) {
    const auto& standard = PdfPaperSize::Standard();
    ASSERT_EQ(standard.size(), 5u);
    EXPECT_EQ(standard[0], (PdfPaperSize{"A4", 595.28, 841.89}));
    EXPECT_EQ(standard[4], (PdfPaperSize{"A5", 419.53, 595.28}));
    for (const auto& size : standard) EXPECT_LT(size.Width, size.Height) << size.Name;
    EXPECT_EQ(PdfPaperSize::Find("letter"), (PdfPaperSize{"Letter", 612, 792}));
    EXPECT_EQ(PdfPaperSize::Find("LEGAL")->ToString(), "Legal");
    EXPECT_EQ(PdfPaperSize::Find("B5"), std::nullopt);
    EXPECT_EQ(PdfPaperSize::Find(""), std::nullopt);
}

TEST(PdfRecords, RectanglesAndSizesCompareByValue) {
    const PdfRect rect{10, 20, 110, 70};
    EXPECT_EQ(rect, (PdfRect{10, 20, 110, 70}));
    EXPECT_NE(rect, (PdfRect{10, 20, 110, 71}));
    EXPECT_EQ(rect.Width(), 100);
    EXPECT_EQ(rect.Height(), 50);
    EXPECT_EQ(rect.ToString(), "PdfRect { Left = 10, Bottom = 20, Right = 110, Top = 70 }");
    EXPECT_EQ((PdfPageSize{595.28, 841.89}.ToString()), "PdfPageSize { Width = 595.28, Height = 841.89 }");
}

}  // namespace
}  // namespace vantle::pdfengine
