/*
 * Checks how page text such as "1-3, 5, 8-" becomes zero-based page indexes, and how a paper size
 * is found by name.
 */
#include <gtest/gtest.h>

#include "engine/pdf_page_range.h"
#include "engine/pdf_paper_size.h"

namespace vantle::pdfengine {
namespace {

TEST(PdfPageRange, ParsesPiecesIntoSortedDistinctIndexes) {
    struct Case {
        std::string Text;
        // Ends open ranges and bounds the numbers: "8-" of 10 pages gives indexes 7, 8 and 9,
        // while "6" of 5 pages fails.
        int PageCount;
        bool Result;
        std::vector<std::int32_t> Pages;
    };
    // Some texts are split into two literals because a hex escape takes in every hex digit after
    // it: \x93 with 4 right behind it would be read as one escape.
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
        // The leftover 42 shows that a successful parse replaces the old contents and a failed one
        // empties them.
        std::vector<std::int32_t> pages{42};
        EXPECT_EQ(PdfPageRange::TryParse(c.Text, c.PageCount, pages), c.Result) << "'" << c.Text << "'";
        EXPECT_EQ(pages, c.Pages) << "'" << c.Text << "'";
    }
}

TEST(PdfPaperSize, FindIgnoresCaseAndKnowsOnlyTheStandardNames) {
    EXPECT_EQ(PdfPaperSize::Find("letter"), (PdfPaperSize{"Letter", 612, 792}));
    // Ties A4 to the front of the list, so reordering Standard() fails here.
    EXPECT_EQ(PdfPaperSize::Find("a4"), PdfPaperSize::Standard().front());
    EXPECT_EQ(PdfPaperSize::Find("B5"), std::nullopt);
    EXPECT_EQ(PdfPaperSize::Find(""), std::nullopt);
}

}  // namespace
}  // namespace vantle::pdfengine
