/*
 * Checks the layout step of TextPdfWriter without writing a PDF. A Layout is made from a family,
 * page width and height, margin and body size; Face, Words, WrapLine and Shaped are called
 * directly to look at single stages, while Add places a whole block and leaves runs, rectangles
 * and overlays in Pages. Add moves the position that Y reports, so within one layout each block
 * depends on those added before it. The expected faces and widths rest on the fonts installed on
 * the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/creation/text_pdf_writer.h"
#include "engine/creation/typeface.h"

namespace vantle::pdfengine {
namespace {

using W = TextPdfWriter;
using Layout = TextPdfWriter::Layout;
using Kind = TextPdfWriter::Kind;
using Span = TextPdfWriter::Span;

// Comparing the bare file name keeps the tests independent of the font directory.
std::string FileName(const TypefacePtr& face) {
    return std::filesystem::path(face->File()).filename().string();
}

TEST(TextLayout, FamiliesResolveToDebianFaces) {
    Layout layout("Sans", 595, 842, 50, 11);
    const std::vector<std::tuple<std::string, bool, bool, std::string>> cases = {
        {"Sans", false, false, "NotoSans-Regular.ttf"},
        {"sans", true, false, "NotoSans-Bold.ttf"},
        {"Sans", false, true, "NotoSans-Italic.ttf"},
        {"SERIF", false, false, "NotoSerif-Regular.ttf"},
        {"Mono", false, false, "DejaVuSansMono.ttf"},
        {"Hand", false, false, "ComicNeue-Regular.otf"},
        {"DejaVu Serif", false, false, "DejaVuSerif.ttf"},
        {"No Such Family", true, false, "NotoSans-Bold.ttf"},
    };
    // Family names match without regard to case, and an unknown family falls back to the sans face
    // while keeping its style: "No Such Family" in bold gives NotoSans-Bold.
    for (const auto& [family, bold, italic, file] : cases)
        EXPECT_EQ(FileName(layout.Face(family, bold, italic)), file) << family;
    // Faces are looked up once per layout.
    EXPECT_EQ(layout.Face("Serif", false, false), layout.Face("serif", false, false));
    // The fallback for an unknown family is the very face that "Sans" gives, which lets callers
    // compare faces directly.
    EXPECT_EQ(layout.Face("No Such Family", false, false), layout.Face("Sans", false, false));
}

TEST(TextLayout, FallbackFacesTakeTheWordsTheBodyFaceLacks) {
    Layout layout("Sans", 595, 842, 50, 11);
    const TypefacePtr sans = layout.Face("Sans", false, false);
    // Splitting at the three spaces gives four words. A piece is a stretch of a word shaped in one
    // face, so a word that a single face covers has one piece.
    const auto words =
        layout.Words({Span{"Latin 中文 \u0645\u0631\u062D\u0628\u0627 end", {}}}, "Sans", false, 11);
    ASSERT_EQ(words.size(), 4u);
    for (const auto& word : words) ASSERT_EQ(word.Pieces.size(), 1u);
    EXPECT_EQ(words[0].Pieces[0].Shape.Typeface, sans);
    EXPECT_NE(words[1].Pieces[0].Shape.Typeface, sans);
    EXPECT_NE(FileName(words[1].Pieces[0].Shape.Typeface).find("CJK"), std::string::npos);
    EXPECT_NE(words[2].Pieces[0].Shape.Typeface, sans);
    // U+0645 is the first letter of the Arabic word; the face chosen must really hold it.
    EXPECT_TRUE(words[2].Pieces[0].Shape.Typeface->HasGlyph(0x0645));
    EXPECT_EQ(words[3].Pieces[0].Shape.Typeface, sans);
    // The spaces between them stay in the body face.
    EXPECT_FLOAT_EQ(words[0].Space, layout.Shaped(" ", sans, 11)[0].Width);
    // No glyph of the fallback words is the missing-glyph mark.
    for (const auto& word : words)
        for (auto glyph : word.Pieces[0].Shape.Glyphs) EXPECT_NE(glyph, 0);
}

// Both spaces between the words count in the width kept with the first word, so a run of spaces
// neither makes an empty word nor shrinks to one.
TEST(TextLayout, WordsAndSpaces) {
    Layout layout("Sans", 595, 842, 50, 11);
    const auto words = layout.Words({Span{"ab  cd", {}}}, "Sans", false, 11);
    ASSERT_EQ(words.size(), 2u);
    const auto lines = layout.WrapLine({Span{"ab  cd", {}}}, "Sans", false, 1000, 11);
    ASSERT_EQ(lines.size(), 1u);
    // The space after the last word is not part of the line width.
    EXPECT_FLOAT_EQ(lines[0].Width, words[0].Width + words[0].Space + words[1].Width);
    // A format change inside a word does not break it.
    const auto mixed = layout.Words({Span{"ab", {}}, Span{"cd", {.Bold = true}}}, "Sans", false, 11);
    // Without a space between the spans they form one word, with one piece for each format.
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].Pieces.size(), 2u);
}

TEST(TextLayout, LongWordsBreakBetweenGraphemeClusters) {
    Layout layout("Sans", 595, 842, 50, 11);
    std::string word;
    // Each cluster is a plain "e" followed by a combining acute accent, two code points that must
    // stay together. With no spaces in it, the word can break only between clusters.
    for (int i = 0; i < 60; ++i) word += "e\u0301";
    const auto lines = layout.WrapLine({Span{word, {}}}, "Sans", false, 60, 11);
    ASSERT_GT(lines.size(), 3u);
    std::string joined;
    for (const auto& line : lines) {
        ASSERT_EQ(line.Words.size(), 1u);
        EXPECT_LE(line.Width, 60.0f);
        std::string text;
        for (const auto& piece : line.Words[0].Pieces) text += piece.Shape.Text;
        // rfind with position 0 is a starts-with test. A break inside a cluster would leave the
        // accent at the start of the next line.
        EXPECT_EQ(text.rfind("e", 0), 0u) << "a part starts with the accent";
        joined += text;
    }
    // Joining the parts gives back the input, so breaking adds no hyphen and drops nothing.
    EXPECT_EQ(joined, word);
    // A single cluster wider than the line stays whole.
    const auto narrow = layout.WrapLine({Span{"WW", {}}}, "Sans", false, 1, 11);
    // Each W is wider than the limit of 1 and still gets a line of its own; without this rule the
    // wrapping could not move forward.
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_GT(narrow[0].Width, 1.0f);
}

TEST(TextLayout, LineBreaksAndEmptyLines) {
    Layout layout("Sans", 595, 842, 50, 11);
    EXPECT_TRUE(layout.WrapLine({}, "Sans", false, 100, 11).empty());
    // The first break ends the line of "a" and the second ends an empty line, so "b" is on the
    // third.
    const auto lines = layout.WrapLine({Span{"a", {}}, Span{"\n", {}}, Span{"\n", {}}, Span{"b", {}}}, "Sans",
                                       false, 100, 11);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].Words.empty());
    // An empty line has no words to measure, so its height comes from the font size: 1.35 x 11 =
    // 14.85, with the baseline at 11.55.
    EXPECT_FLOAT_EQ(lines[1].Height, 1.35f * 11);
    EXPECT_FLOAT_EQ(lines[1].Ascent, 1.05f * 11);
}

TEST(TextLayout, RightToLeftParagraphsAreFlushRight) {
    // The first letter decides: digits, spaces and punctuation before it are passed over, and
    // letters after it change nothing. Text without letters counts as left to right.
    EXPECT_TRUE(W::IsRightToLeft("123 \u0645\u0631\u062D\u0628\u0627 abc"));
    EXPECT_FALSE(W::IsRightToLeft("abc \u05E9\u05DC\u05D5\u05DD"));
    EXPECT_FALSE(W::IsRightToLeft("123 ..."));
    EXPECT_TRUE(W::IsRightToLeft("\u05E9"));

    Layout layout("Sans", 400, 600, 40, 12);
    layout.Add({.Kind = Kind::Paragraph,
                .Text = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
               true);
    float right = 0, left = 1000;
    for (const auto& run : layout.Pages()[0].Runs) {
        for (const auto& p : run.Positions) left = std::min(left, p.X);
        // Positions are glyph origins, not right edges. Adding one body size of 12 stands in for
        // the last glyph's width, which is why the check against the right margin at 360 allows 12
        // points either way.
        right = std::max(right, run.Positions.back().X + 12);  // the visually last glyph of the run
    }
    // Starting beyond the middle of the 400 point page shows that the whole text moved, not just
    // its end.
    EXPECT_GT(left, 200.0f);
    EXPECT_NEAR(right, 360.0f, 12.0f);

    Layout list("Sans", 400, 600, 40, 12);
    list.Add(
        {.Kind = Kind::ListItem, .Text = "\u0645\u0631\u062D\u0628\u0627", .Level = 0, .Bullet = "\u2022"},
        true);
    const auto& runs = list.Pages()[0].Runs;
    ASSERT_GE(runs.size(), 2u);
    // The bullet is placed before the text of its item, so it is the first run.
    EXPECT_EQ(runs[0].Text, "\u2022");
    // For a right-to-left item the bullet stands on the right, at 366, just outside the text area
    // that ends at 360.
    EXPECT_FLOAT_EQ(runs[0].Positions[0].X, 400 - 40 + 6);
}

// The runs of a line's words from left to right as they stand on the page; a word of several runs reads as
// its texts joined.
std::vector<std::string> LeftToRight(const Layout& layout) {
    std::vector<std::pair<float, std::string>> runs;
    for (const auto& run : layout.Pages()[0].Runs) {
        float left = run.Positions.empty() ? 0 : run.Positions[0].X;
        // The leftmost glyph need not be the first one stored, so the smallest X of the run is
        // used for sorting.
        for (const auto& p : run.Positions) left = std::min(left, p.X);
        runs.emplace_back(left, run.Text);
    }
    std::sort(runs.begin(), runs.end());
    std::vector<std::string> texts;
    for (const auto& [x, text] : runs) texts.push_back(text);
    return texts;
}

// A phrase of the other direction keeps its own reading order inside a line (the Unicode bidirectional
// algorithm orders the words); the line itself keeps its direction.
TEST(TextLayout, MixedDirectionsKeepEachPhraseInItsReadingOrder) {
    const std::string hello = "\u0645\u0631\u062D\u0628\u0627",
                      world = "\u0628\u0627\u0644\u0639\u0627\u0644\u0645";
    struct Case {
        std::string Text;
        std::vector<std::string> Expected;  // left to right
    };
    // In the first case the line opens with an Arabic letter, so hello stands at the right end and
    // world at the left, while PDF still comes before Tools between them. The second case is the
    // mirror image: the line runs left to right and the two Arabic words swap places.
    const Case cases[] = {
        {hello + " PDF Tools " + world, {world, "PDF", "Tools", hello}},
        {"Open " + hello + " " + world + " now", {"Open", world, hello, "now"}},
        {hello + " 2024 " + world, {world, "2024", hello}},
        {"plain words only", {"plain", "words", "only"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // A new layout for each case, because LeftToRight collects the runs of the whole first
        // page.
        Layout layout("Sans", 500, 600, 40, 12);
        layout.Add({.Kind = Kind::Paragraph, .Text = c.Text}, false);
        EXPECT_EQ(LeftToRight(layout), c.Expected);
    }
}

TEST(TextLayout, HeadingsSpacingAndKeepingWithTheirText) {
    Layout layout("Sans", 400, 600, 40, 10);
    layout.Add({.Kind = Kind::Heading, .Text = "Top", .Level = 1}, true);
    // Half a body size before a heading at the top of a page; its line is 2 x 10 x 1.35 high.
    EXPECT_FLOAT_EQ(layout.Y(), 40 + 5 + 27 + 3);
    layout.Add({.Kind = Kind::Heading, .Text = "Next", .Level = 2}, true);
    // Further down the page the gap before a heading is a full body size. Level 2 is 1.6 times the
    // body size, so Y becomes 75 + 10 + 21.6 + 3 = 109.6.
    EXPECT_FLOAT_EQ(layout.Y(), 75 + 10 + 1.6f * 10 * 1.35f + 3);
    // Three heading lines would not fit above the bottom margin: the heading starts a new page.
    layout.SetY(600 - 40 - 2 * 27);
    layout.Add({.Kind = Kind::Heading, .Text = "Late", .Level = 1}, true);
    ASSERT_EQ(layout.Pages().size(), 2u);
    // A heading moved to a new page gets no gap above it, unlike the first heading of the
    // document.
    EXPECT_FLOAT_EQ(layout.Y(), 40 + 27 + 3);
}

TEST(TextLayout, CodeLinesQuotesAndRules) {
    Layout layout("Sans", 400, 600, 40, 10);
    // A code line of spaces has no visible text but must still get its background, or a code block
    // would show gaps at its blank lines.
    layout.Add({.Kind = Kind::Code, .Text = "   "}, true);
    const auto& page = layout.Pages()[0];
    ASSERT_FALSE(page.Rects.empty());
    EXPECT_EQ(page.Rects[0].Color, 0xFFF3F4F6u);
    EXPECT_FLOAT_EQ(page.Rects[0].Area.Left, 40);
    EXPECT_FLOAT_EQ(page.Rects[0].Area.Right, 360);
    // Code is set at 0.92 of the body size, so one line is 1.35 x 9.2 = 12.42 high.
    EXPECT_FLOAT_EQ(page.Rects[0].Area.Bottom - page.Rects[0].Area.Top, 1.35f * 0.92f * 10);
    // A long code line wraps at the line width, inside words as well.
    const float before = layout.Y();
    layout.Add({.Kind = Kind::Code, .Text = std::string(200, 'x')}, true);
    EXPECT_GT(layout.Y() - before, 3 * 1.35f * 0.92f * 10);
    layout.Add({.Kind = Kind::Quote, .Text = "quoted"}, true);
    // back() reads what the latest Add drew, so each check has to follow its own block directly.
    EXPECT_EQ(layout.Pages()[0].Rects.back().Color, 0xFFD0D5DDu);
    EXPECT_EQ(layout.Pages()[0].Runs.back().Color, 0xFF4B5563u);
    layout.Add({.Kind = Kind::Rule}, true);
    EXPECT_EQ(layout.Pages()[0].Rects.back().Color, W::GridColor);
}

TEST(TextLayout, NoPageBreaksKeepsEverythingOnOnePage) {
    Layout layout("Sans", 200, 200, 10, 12);
    // Set before the first block, so that no page is started by the blocks that follow.
    layout.NoPageBreaks = true;
    for (int i = 0; i < 40; ++i) layout.Add({.Kind = Kind::Paragraph, .Text = "line"}, false);
    EXPECT_EQ(layout.Pages().size(), 1u);
    EXPECT_GT(layout.Y(), 200.0f);
    Layout paged("Sans", 200, 200, 10, 12);
    for (int i = 0; i < 40; ++i) paged.Add({.Kind = Kind::Paragraph, .Text = "line"}, false);
    // Lines of 16.2 in the 180 points between the margins give at most 11 to a page, so 40
    // paragraphs need at least four pages.
    EXPECT_GT(paged.Pages().size(), 3u);
}

// Column widths read off the vertical grid lines of the first row.
std::vector<float> ColumnEdges(const Layout& layout) {
    std::vector<float> edges;
    // Overlays less than 1 point wide are taken as vertical lines and reduced to their centre. The
    // result goes on through the later rows, so callers index just the first row: a table of two
    // columns uses entries 0 to 2.
    for (const auto& fill : layout.Pages()[0].Overlays)
        if (fill.Area.Right - fill.Area.Left < 1) edges.push_back((fill.Area.Left + fill.Area.Right) / 2);
    return edges;
}

TEST(TextLayout, TableColumnWidths) {
    {
        Layout layout("Sans", 595, 842, 50, 10);
        layout.Add({.Kind = Kind::Table,
                    .Rows = {{"A", "B"}, {"1", ""}},
                    .Aligns = {W::Align::Start, W::Align::End}},
                   true);
        const auto edges = ColumnEdges(layout);
        ASSERT_GE(edges.size(), 3u);
        EXPECT_LT(edges[2] - edges[0], 100.0f) << "natural widths that fit are kept";
        EXPECT_FLOAT_EQ(edges[0], 50);
    }
    {
        // Cells keep their natural lines in columns of their natural widths, whatever the rounding (these
        // widths once lost a hair to it, and "Row 1" wrapped).
        Layout layout("Sans", 595, 842, 50, 11);
        std::vector<std::vector<std::string>> rows{{"Item", "Amount", "Note"}};
        for (int r = 1; r <= 20; ++r)
            rows.push_back({"Row " + std::to_string(r), std::to_string(r * 10), "note " + std::to_string(r)});
        layout.Add({.Kind = Kind::Table, .Rows = rows, .Aligns = std::vector<W::Align>(3)}, true);
        Layout small("Sans", 595, 842, 50, 11);
        small.Add(
            {.Kind = Kind::Table, .Rows = {rows[0], rows[1], rows[2]}, .Aligns = std::vector<W::Align>(3)},
            true);
        // One row is a line at 0.95 of the body size plus 10 points of padding, 24.1075 in all. A
        // single wrapped cell would make its row taller and so show up in Y.
        const float header = 1.35f * 0.95f * 11 + 10;
        EXPECT_NEAR(small.Y(), 50 + 3 * header + 0.6f * 11, 0.01);
        // The 21 rows end at 50 + 506.26 + 6.6 = 562.86, well above the bottom margin, so no page
        // break disturbs the sum.
        EXPECT_NEAR(layout.Y(), 50 + 21 * header + 0.6f * 11, 0.01);
    }
    {
        std::string longCell;
        for (int i = 0; i < 80; ++i) longCell += "word ";
        Layout layout("Sans", 595, 842, 50, 10);
        layout.Add({.Kind = Kind::Table,
                    .Rows = {{"Short", "Long"}, {"tiny", longCell}},
                    .Aligns = {W::Align::Start, W::Align::Start}},
                   true);
        const auto edges = ColumnEdges(layout);
        ASSERT_GE(edges.size(), 3u);
        // The long cell cannot fit on one line, so the table takes the full width between the
        // margins, 595 - 2 x 50 = 495.
        EXPECT_NEAR(edges[2] - edges[0], 495, 0.01);
        EXPECT_LT(edges[1] - edges[0], 60.0f) << "the short column shrinks towards its longest word";
    }
    {
        std::vector<std::string> header, row;
        for (int i = 0; i < 40; ++i) {
            header.push_back("Heading" + std::to_string(i));
            row.push_back("value");
        }
        // Forty columns in 495 points leave about 12.4 each, less than the word "Heading0" needs.
        // The table must still stay inside the margins.
        Layout layout("Sans", 595, 842, 50, 10);
        layout.Add({.Kind = Kind::Table, .Rows = {header, row}, .Aligns = std::vector<W::Align>(40)}, true);
        const auto edges = ColumnEdges(layout);
        ASSERT_GE(edges.size(), 41u);
        EXPECT_LE(edges[40] - edges[0], 495.01f);
    }
}

}  // namespace
}  // namespace vantle::pdfengine
