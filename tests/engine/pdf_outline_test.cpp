/*
 * Builds small PDF files in memory, reads their outlines back through PdfDocument and compares the
 * resulting tree of titles and page indexes. Each test passes a callback that writes only the
 * bookmark objects; the shared builder wraps them in a ten-page document, and the bytes then go
 * through a temporary file because documents are opened by path. The cases cover the kinds of
 * target, links that form cycles, the limits on depth and count, and a document without bookmarks.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::PdfBuilder;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// A document of ten empty pages whose outline is made by the callback: it gets the builder, the outline
// root's number and the page objects' numbers, and returns the root's /First and /Last entries.
std::string TenPagesWithOutline(
    const std::function<std::string(PdfBuilder&, int, const std::vector<int>&)>& outline) {
    PdfBuilder pdf;
    // Numbers are reserved before any body is written because the objects refer to each other both
    // ways: pages name the tree as parent, and the tree lists the pages as kids.
    const int catalog = pdf.Reserve();
    const int tree = pdf.Reserve();
    const int root = pdf.Reserve();
    std::vector<int> pages;
    std::string kids;
    for (int i = 0; i < 10; ++i) {
        pages.push_back(
            pdf.Add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 200 200] >>"));
        kids += std::to_string(pages.back()) + " 0 R ";
    }
    pdf.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 10 >>");
    // The callback runs only once the pages have their numbers, so bookmarks can point at them,
    // and before Build, so the objects it adds are part of the file.
    pdf.Set(root, "<< /Type /Outlines " + outline(pdf, root, pages) + " >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R /Outlines " +
                         std::to_string(root) + " 0 R >>");
    return pdf.Build(catalog);
}

std::string Ref(int number) {
    return std::to_string(number) + " 0 R";
}

std::vector<PdfOutlineItem> OutlineOf(const std::string& bytes) {
    TempDir dir;
    WriteFile(dir / "outline.pdf", bytes);
    // The opened document is a temporary that goes at the end of this statement, before dir does,
    // so the folder outlasts the reading.
    return PdfDocument::Open(dir / "outline.pdf")->GetOutline();
}

TEST(PdfDocumentOutline, TitlesAndTargetsOfEveryKind) {
    const auto outline =
        OutlineOf(TenPagesWithOutline([](PdfBuilder& pdf, int root, const std::vector<int>& pages) {
            const int first = pdf.Reserve();
            const int child = pdf.Reserve();
            const int web = pdf.Reserve();
            const int far = pdf.Reserve();
            const int action = pdf.Reserve();
            const int named = pdf.Reserve();
            // The doubled backslashes leave \t and \n for the PDF string parser to decode. The
            // outer tab and space are then dropped and the inner line break becomes a space,
            // giving "Chapter One".
            pdf.Set(first, "<< /Title (\\tChapter\\nOne ) /Parent " + Ref(root) + " /Next " + Ref(web) +
                               " /First " + Ref(child) + " /Last " + Ref(child) + " /Count 1 /Dest [" +
                               Ref(pages[2]) + " /Fit] >>");
            // FEFF marks the hex string as big-endian UTF-16; each 00F6 must come back as the
            // UTF-8 bytes C3 B6.
            pdf.Set(child, "<< /Title <FEFF0053006500630074006900F600F6006E> /Parent " + Ref(first) +
                               " /Dest [" + Ref(pages[9]) + " /XYZ 0 100 0] >>");
            pdf.Set(web, "<< /Title (Web site) /Parent " + Ref(root) + " /Prev " + Ref(first) + " /Next " +
                             Ref(far) + " /A << /S /URI /URI (https://example.org/) >> >>");
            // The target is a plain page number, not a reference. Numbers count from 0, so 11 lies
            // outside the ten pages and the bookmark is kept with -1.
            pdf.Set(far, "<< /Title (Page twelve) /Parent " + Ref(root) + " /Prev " + Ref(web) + " /Next " +
                             Ref(action) + " /Dest [11 /Fit] >>");
            // A GoTo action has to resolve just like a direct /Dest: pages[4] gives index 4.
            pdf.Set(action, "<< /Title (By action) /Parent " + Ref(root) + " /Prev " + Ref(far) + " /Next " +
                                Ref(named) + " /A << /S /GoTo /D [" + Ref(pages[4]) + " /Fit] >> >>");
            // With neither title nor target the bookmark still appears, as an empty string and -1.
            pdf.Set(named, "<< /Title () /Parent " + Ref(root) + " /Prev " + Ref(action) + " >>");
            // Five top-level bookmarks and the one open child make 6.
            return "/First " + Ref(first) + " /Last " + Ref(named) + " /Count 6";
        }));
    const std::vector<PdfOutlineItem> expected{
        {"Chapter One", 2, {{"Secti\xC3\xB6\xC3\xB6n", 9, {}}}},
        {"Web site", -1, {}},
        {"Page twelve", -1, {}},
        {"By action", 4, {}},
        {"", -1, {}},
    };
    EXPECT_EQ(outline, expected);
}

// Following these links without remembering the visited objects would never end, both along the
// siblings and downwards from b.
TEST(PdfDocumentOutline, SiblingCycleListsEachBookmarkOnce) {
    const auto outline =
        OutlineOf(TenPagesWithOutline([](PdfBuilder& pdf, int root, const std::vector<int>& pages) {
            const int a = pdf.Reserve();
            const int b = pdf.Reserve();
            const int c = pdf.Reserve();
            // c's next sibling is a again; b's first child is b itself.
            pdf.Set(a, "<< /Title (A) /Parent " + Ref(root) + " /Next " + Ref(b) + " /Dest [" +
                           Ref(pages[0]) + " /Fit] >>");
            pdf.Set(b, "<< /Title (B) /Parent " + Ref(root) + " /Next " + Ref(c) + " /First " + Ref(b) +
                           " /Last " + Ref(b) + " >>");
            pdf.Set(c, "<< /Title (C) /Parent " + Ref(root) + " /Next " + Ref(a) + " >>");
            return "/First " + Ref(a) + " /Last " + Ref(c);
        }));
    std::vector<std::string> titles;
    // The lambda calls itself, so it needs a declared std::function type; with auto it could not
    // name itself. Parents are listed before their children, so a B repeated as its own child
    // would show up as a second "B".
    std::function<void(const std::vector<PdfOutlineItem>&)> walk = [&](const auto& items) {
        for (const auto& item : items) {
            titles.push_back(item.Title);
            walk(item.Children);
        }
    };
    walk(outline);
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(PdfDocumentOutline, DepthAndCountAreLimited) {
    // Forty levels, one bookmark each.
    auto deep = OutlineOf(TenPagesWithOutline([](PdfBuilder& pdf, int root, const std::vector<int>&) {
        // All numbers are reserved first because each level names the next one before that one is
        // written.
        std::vector<int> chain;
        for (int i = 0; i < 40; ++i) chain.push_back(pdf.Reserve());
        for (int i = 0; i < 40; ++i) {
            const std::string parent = Ref(i == 0 ? root : chain[i - 1]);
            std::string children =
                i + 1 < 40 ? " /First " + Ref(chain[i + 1]) + " /Last " + Ref(chain[i + 1]) : "";
            pdf.Set(chain[i],
                    "<< /Title (Level " + std::to_string(i + 1) + ") /Parent " + parent + children + " >>");
        }
        return "/First " + Ref(chain[0]) + " /Last " + Ref(chain[0]);
    }));
    int levels = 0;
    // Goes down through the first bookmark of each level until a level is empty. The limit shows
    // only while MaxOutlineDepth is below the 40 levels in the file.
    for (const std::vector<PdfOutlineItem>* level = &deep; !level->empty();
         level = &level->front().Children) {
        ++levels;
        EXPECT_EQ(level->front().Title, "Level " + std::to_string(levels));
    }
    EXPECT_EQ(levels, PdfDocument::MaxOutlineDepth);

    // 10050 siblings: the walk stops after 10000.
    auto wide = OutlineOf(TenPagesWithOutline([](PdfBuilder& pdf, int root, const std::vector<int>&) {
        const int count = 10050;
        const int first = pdf.Reserve();
        // Only the first number is kept, so the loop below relies on Reserve handing out
        // consecutive numbers: bookmark i is object first + i.
        for (int i = 1; i < count; ++i) pdf.Reserve();
        for (int i = 0; i < count; ++i) {
            std::string entries = "<< /Title (" + std::to_string(i) + ") /Parent " + Ref(root);
            if (i + 1 < count) entries += " /Next " + Ref(first + i + 1);
            pdf.Set(first + i, entries + " >>");
        }
        return "/First " + Ref(first) + " /Last " + Ref(first + count - 1);
    }));
    // Reaching the limit shortens the list instead of failing. Titles count from 0, so the 10000th
    // and last one kept is "9999".
    ASSERT_EQ(wide.size(), static_cast<std::size_t>(PdfDocument::MaxOutlineItems));
    EXPECT_EQ(wide.back().Title, "9999");
}

TEST(PdfDocumentOutline, DocumentWithoutOutlineHasNone) {
    // The expected answer is an empty list, not an exception.
    EXPECT_TRUE(OutlineOf(testing::MakeTextPdf({{{"No bookmarks here"}}})).empty());
}

}  // namespace
}  // namespace vantle::pdfengine
