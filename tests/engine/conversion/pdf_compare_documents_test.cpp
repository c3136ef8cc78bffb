// Comparisons of PDFs made here: page counts, words, sizes and pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "common/errors.h"
#include "common/json.h"
#include "engine/conversion/pdf_compare.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::MakePagesPdf;
using testing::RawPage;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// A page's content stream: the words in 14-point type, starting at x 72 on the baseline y 700.
// They go unescaped into a PDF literal string, so they must not hold backslashes or unbalanced
// parentheses.
std::string Text(const std::string& words) {
    return "BT /F1 14 Tf 72 700 Td (" + words + ") Tj ET";
}

class PdfCompareDocuments : public ::testing::Test {
protected:
    // Builds both files, opens them and compares them through raw pointers, which first and second
    // keep valid until the result is made. The JSON round trip sits here so that it covers the
    // result of each test that calls this.
    PdfComparison Compare(const std::vector<RawPage>& a, const std::vector<RawPage>& b) {
        WriteFile(dir_ / "a.pdf", MakePagesPdf(a));
        WriteFile(dir_ / "b.pdf", MakePagesPdf(b));
        auto first = PdfDocument::Open(dir_ / "a.pdf");
        auto second = PdfDocument::Open(dir_ / "b.pdf");
        PdfComparison result = PdfCompare::Compare(first.get(), second.get());
        // Whatever the comparison finds travels as JSON and reads back the same.
        EXPECT_EQ(PdfComparison::FromJson(result.ToJson()), result);
        return result;
    }

    TempDir dir_;
};

TEST_F(PdfCompareDocuments, MissingPagesAndIdenticalPages) {
    std::vector<RawPage> a, b;
    for (int i = 0; i < 5; ++i) {
        const RawPage page{"/MediaBox [0 0 612 792]", Text("Page number " + std::to_string(i + 1))};
        // A gets the first three of B's five pages, so pages 3 and 4, counted from 0, have no
        // partner.
        if (i < 3) a.push_back(page);
        b.push_back(page);
    }
    const PdfComparison result = Compare(a, b);
    EXPECT_EQ(result.PagesA, 3);
    EXPECT_EQ(result.PagesB, 5);
    ASSERT_EQ(result.Pages.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        const PdfPageDiff& page = result.Pages[static_cast<std::size_t>(i)];
        EXPECT_EQ(page.PageA, i);
        EXPECT_EQ(page.PageB, i);
        EXPECT_TRUE(page.Removed.empty() && page.Added.empty() && page.Visual.empty());
        EXPECT_EQ(page.VisualChange, 0);
        EXPECT_FALSE(page.HasChanges());
    }
    // -1 stands for the missing side. A page without a partner counts as changed, which gives the
    // 2 of ChangedPages.
    EXPECT_EQ(result.Pages[3].PageA, -1);
    EXPECT_EQ(result.Pages[3].PageB, 3);
    EXPECT_EQ(result.Pages[4].PageB, 4);
    EXPECT_TRUE(result.Pages[4].HasChanges());
    EXPECT_EQ(result.ChangedPages(), 2);
}

TEST_F(PdfCompareDocuments, AReplacedWordIsOneRemovedAndOneAddedWord) {
    const PdfComparison result = Compare({{"/MediaBox [0 0 612 792]", Text("alpha beta gamma")}},
                                         {{"/MediaBox [0 0 612 792]", Text("alpha delta gamma")}});
    const PdfPageDiff& page = result.Pages.at(0);
    EXPECT_EQ(page.RemovedText, std::vector<std::string>{"beta"});
    EXPECT_EQ(page.AddedText, std::vector<std::string>{"delta"});
    ASSERT_EQ(page.Removed.size(), 1u);
    ASSERT_EQ(page.Added.size(), 1u);
    // Boxes in page space, two decimals, on the text line at y 700.
    for (const PdfBox& box : {page.Removed[0], page.Added[0]}) {
        // The word comes after alpha, which starts at x 72, so its left edge must be greater.
        EXPECT_GT(box[0], 72);
        EXPECT_LT(box[1], 702);
        EXPECT_GT(box[3], 705);
        EXPECT_EQ(box[0], std::nearbyint(box[0] * 100) / 100);
    }
    // The pixels did change, but only where the words are.
    EXPECT_GT(page.VisualChange, 0);
    EXPECT_TRUE(page.Visual.empty());
    EXPECT_TRUE(page.HasChanges());
}

TEST_F(PdfCompareDocuments, ReorderedWordsFollowTheTieRule) {
    const PdfPageDiff page =
        Compare({{"/MediaBox [0 0 612 792]", Text("x y z")}}, {{"/MediaBox [0 0 612 792]", Text("x z y")}})
            .Pages.at(0);
    // Keeping y or keeping z gives an equally long match; y is removed first, so z is the word
    // that is kept.
    EXPECT_EQ(page.RemovedText, std::vector<std::string>{"y"});
    EXPECT_EQ(page.AddedText, std::vector<std::string>{"y"});
    EXPECT_LT(page.Removed[0][0], page.Added[0][0]);  // y was second in A and is third in B
}

TEST_F(PdfCompareDocuments, SizeToleranceOfOnePoint) {
    const std::string content = "0 0 0 rg 100 100 50 50 re f";
    const PdfComparison result =
        Compare({{"/MediaBox [0 0 612 792]", content}, {"/MediaBox [0 0 612 792]", content}},
                {{"/MediaBox [0 0 612.8 792]", content}, {"/MediaBox [0 0 613.5 792]", content}});
    // Widths differ by 0.8 on the first page, within the tolerance, and by 1.5 on the second,
    // beyond it. The second page shows no pixel change, so its size alone makes HasChanges true.
    EXPECT_FALSE(result.Pages[0].SizeChanged);
    EXPECT_FALSE(result.Pages[0].HasChanges());
    EXPECT_TRUE(result.Pages[1].SizeChanged);
    EXPECT_TRUE(result.Pages[1].Visual.empty());
    EXPECT_EQ(result.Pages[1].VisualChange, 0);
    EXPECT_TRUE(result.Pages[1].HasChanges());
}

TEST_F(PdfCompareDocuments, ARecolouredRectangleGivesVisualBoxesOnCellSteps) {
    const PdfComparison result = Compare({{"/MediaBox [0 0 612 792]", "1 0 0 rg 100 100 200 150 re f"}},
                                         {{"/MediaBox [0 0 612 792]", "0 0 1 rg 100 100 200 150 re f"}});
    const PdfPageDiff& page = result.Pages.at(0);
    EXPECT_TRUE(page.Removed.empty() && page.Added.empty());
    ASSERT_FALSE(page.Visual.empty());
    EXPECT_GT(page.VisualChange, 0);
    // The rectangle covers 30,000 of the page's 484,704 square points, about 6 percent, so the
    // changed share stays below 0.1.
    EXPECT_LT(page.VisualChange, 0.1);
    // A cell is 8 pixels of 1.44 points: 8 * 1.44 = 11.52.
    const double step = 11.52;
    for (const PdfBox& box : page.Visual) {
        // Cells are counted from the top-left corner, so y edges are first turned into distances
        // from the page's top at 792. std::remainder measures to the nearest multiple, so an edge
        // a hair below 23.04 still gives nearly 0.
        for (const double edge : {box[0], box[2], 792 - box[1], 792 - box[3]})
            EXPECT_NEAR(std::remainder(edge, step), 0, 1e-6) << edge;
        // The boxes cover the rectangle's area, no further than one cell around it.
        EXPECT_GE(box[0], 100 - step);
        EXPECT_LE(box[2], 300 + step);
        EXPECT_GE(box[1], 100 - step);
        EXPECT_LE(box[3], 250 + step);
    }
}

TEST_F(PdfCompareDocuments, ArgumentsAndCancellation) {
    WriteFile(dir_ / "a.pdf", MakePagesPdf({{"/MediaBox [0 0 612 792]", Text("one")}}));
    auto document = PdfDocument::Open(dir_ / "a.pdf");
    EXPECT_THROW(PdfCompare::Compare(nullptr, document.get()), ArgumentNullException);
    EXPECT_THROW(PdfCompare::Compare(document.get(), nullptr), ArgumentNullException);
    // The stop is requested before the call, so the outcome does not depend on timing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(PdfCompare::Compare(document.get(), document.get(), stop.get_token()),
                 OperationCanceledException);
}

}  // namespace
}  // namespace vantle::pdfengine
