// Page layout: the builder's thresholds as one table of small character streams, and whole pages read from
// PDFs made at test time (Markdown through our own text-to-PDF writer, hand-written content streams).
#include <gtest/gtest.h>

#include <functional>

#include "common/byte_stream.h"
#include "engine/creation/text_pdf_writer.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "engine/pdf_layout_builder.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using vantle::testing::TempDir;
using vantle::testing::WriteFile;

using Characters = std::vector<PdfLayoutCharacter>;

// Characters of one run, each `advance` wide and `size` high from `bottom`; spaces get no box, as the
// library's generated spaces do. Returns the right edge of the run.
double Put(Characters& into, std::u32string_view text, double left, double bottom, double size,
           double advance = -1) {
    // A negative advance stands for half the font size, so a 10-point run has characters 5 points
    // wide.
    if (advance < 0) advance = size / 2;
    double x = left;
    for (const char32_t c : text) {
        PdfLayoutCharacter character{c, {}, size};
        // A space still moves x on, so the gap it leaves can be measured between the boxes on
        // either side.
        if (c != U' ') character.Box = {x, bottom, x + advance, bottom + size};
        into.push_back(character);
        x += advance;
    }
    return x;
}

// No line break characters are put in: the builder has to find each new line from the jump back to
// the left. The first line sits at 700, and each one after it is `leading` points lower.
Characters Lines(std::initializer_list<std::pair<std::u32string_view, double>> lines, double size,
                 double leading) {
    Characters characters;
    double bottom = 700;
    for (const auto& [text, left] : lines) {
        Put(characters, text, left, bottom, size);
        bottom -= leading;
    }
    return characters;
}

std::vector<std::string> LineTexts(const PdfPageLayout& layout) {
    std::vector<std::string> texts;
    for (const auto& line : layout.Lines) texts.push_back(line.Text);
    return texts;
}

std::vector<std::string> BlockTexts(const PdfPageLayout& layout) {
    std::vector<std::string> texts;
    for (const auto& block : layout.Blocks) texts.push_back(block.Text);
    return texts;
}

using Strings = std::vector<std::string>;

// The cases come in pairs on either side of a threshold, so changing a constant in the builder
// should make one of a pair fail. Each case builds its own characters and checks only the part of
// the layout it is about.
TEST(PdfLayoutBuilder, GroupsCharactersByTheirThresholds) {
    const std::u32string body100(100, U'x');
    const std::u32string long150(150, U'y');
    const struct Case {
        const char* Name;
        std::function<Characters()> Input;
        std::function<void(const PdfPageLayout&)> Check;
    } cases[] = {
        {"no text", [] { return Characters{}; },
         [](const PdfPageLayout& layout) {
             EXPECT_FALSE(layout.HasText());
             // A body size is reported even without text, and 10 is the fallback.
             EXPECT_EQ(layout.BodySize, 10);
             EXPECT_TRUE(layout.Blocks.empty() && layout.Tables.empty());
         }},
        {"jump 40 points back starts a line",
         [] {
             Characters c;
             Put(c, U"a", 100, 700, 10);
             // The left edge of b is 40 points left of that of a, at a font size of 10. The next
             // case does the same with 25, so the limit lies between the two.
             Put(c, U"b", 60, 700, 10);
             return c;
         },
         [](const PdfPageLayout& layout) {
             EXPECT_EQ(LineTexts(layout), (Strings{"a", "b"}));
         }},
        {"jump 25 points back stays on the line",
         [] {
             Characters c;
             Put(c, U"a", 100, 700, 10);
             Put(c, U"b", 75, 700, 10);
             return c;
         },
         [](const PdfPageLayout& layout) { EXPECT_EQ(LineTexts(layout), (Strings{"ab"})); }},
        {"4 points apart are two words, 3 points one",
         [] {
             Characters c;
             // The run ends at 10, so the next one starts at 14 and the gap is 0.4 of the font
             // size. In the second line the gap is 0.3, which does not split the word.
             const double right = Put(c, U"ab", 0, 700, 10);
             Put(c, U"cd", right + 4, 700, 10);
             // A newline character ends the line whatever the positions are. Its size is 0, so it
             // adds no area.
             Put(c, U"\n", 0, 0, 0);
             const double right2 = Put(c, U"ef", 0, 600, 10);
             Put(c, U"gh", right2 + 3, 600, 10);
             return c;
         },
         [](const PdfPageLayout& layout) {
             ASSERT_EQ(layout.Lines.size(), 2u);
             EXPECT_EQ(layout.Lines[0].Text, "ab cd");
             ASSERT_EQ(layout.Lines[0].Words.size(), 2u);
             // The box of the second word begins at its first character and leaves out the gap,
             // while the line's box covers both words.
             EXPECT_EQ(layout.Lines[0].Words[1].Box, (PdfRect{14, 700, 24, 710}));
             EXPECT_EQ(layout.Lines[0].Box, (PdfRect{0, 700, 24, 710}));
             EXPECT_EQ(layout.Lines[1].Text, "efgh");
         }},
        {"line font size is the upper median; none boxed gives 10",
         [] {
             Characters c;
             double x = 0;
             // Sorted, the sizes are 9, 10, 12, 12. With an even count the upper of the two middle
             // values is taken, which is 12 and not 10 or 11.
             for (const double size : {12.0, 9.0, 12.0, 10.0}) x = Put(c, U"m", x, 700, size, 5);
             c.push_back({U'\n', {}, 0});
             // This character has no box, so its size of 30 is ignored and the line falls back to
             // 10. It still counts as text, but it makes no word and adds nothing to the line's
             // box.
             c.push_back({U'q', {}, 30});
             return c;
         },
         [](const PdfPageLayout& layout) {
             ASSERT_EQ(layout.Lines.size(), 2u);
             EXPECT_EQ(layout.Lines[0].FontSize, 12);
             EXPECT_EQ(layout.Lines[1].FontSize, 10);
             EXPECT_EQ(layout.Lines[1].Text, "q");
             EXPECT_TRUE(layout.Lines[1].Words.empty());
             EXPECT_EQ(layout.Lines[1].Box, PdfRect{});
         }},
        {"10.2 and 9.8 both count for the 10-point group",
         [] {
             // Sizes are grouped by the nearest half point and weighed by characters. 10.2 and 9.8
             // both go to 10, which makes ten characters against eight at 12. Kept apart, they
             // would have five each and 12 would win.
             Characters c;
             Put(c, U"aaaaa", 0, 700, 10.2);
             Put(c, U"bbbbb", 0, 650, 9.8);
             Put(c, U"cccccccc", 0, 600, 12);
             return c;
         },
         [](const PdfPageLayout& layout) { EXPECT_EQ(layout.BodySize, 10); }},
        {"10.25 rounds to the even half point",
         [] {
             Characters c;
             // In half points 10.25 is 20.5, a tie that goes to the even 20 and so to 10. Rounding
             // ties upwards would give 10.5.
             Put(c, U"aaaaa", 0, 700, 10.25);
             return c;
         },
         [](const PdfPageLayout& layout) { EXPECT_EQ(layout.BodySize, 10); }},
        {"two aligned rows are no table",
         [] {
             // The wide run of spaces splits each row into two cells that line up exactly, so only
             // the number of rows keeps this from being a table.
             return Lines({{U"a                b", 72}, {U"c                d", 72}}, 10, 12);
         },
         [](const PdfPageLayout& layout) { EXPECT_TRUE(layout.Tables.empty()); }},
        {"three aligned rows are a table",
         [] {
             // Intro sits at the same height as the first row, since both calls start at 700. The
             // newline that follows is what keeps it on a line of its own, and so out of the
             // table.
             auto c = Lines({{U"Intro", 72}}, 10, 0);
             Put(c, U"\n", 0, 0, 0);
             const auto rows = Lines(
                 {{U"a                b", 72}, {U"c                d", 72}, {U"e                f", 72}}, 10,
                 12);
             c.insert(c.end(), rows.begin(), rows.end());
             return c;
         },
         [](const PdfPageLayout& layout) {
             ASSERT_EQ(layout.Tables.size(), 1u);
             EXPECT_EQ(layout.Tables[0].Rows, (std::vector<Strings>{{"a", "b"}, {"c", "d"}, {"e", "f"}}));
             EXPECT_EQ(layout.Tables[0].ColumnCount(), 2);
             ASSERT_EQ(layout.Blocks.size(), 2u);
             EXPECT_EQ(layout.Blocks[1].Kind, PdfBlockKind::Table);
             // A table block refers to its table by its position in Tables, and its text joins
             // cells with tabs and rows with newlines.
             EXPECT_EQ(layout.Blocks[1].TableIndex, 0);
             EXPECT_EQ(layout.Blocks[1].Text, "a\tb\nc\td\ne\tf");
         }},
        {"at 4 points, left edges 5 apart are aligned",
         [] {
             Characters c;
             // The cells are equally wide, so left, right and centre all shift by the same 5
             // points. That is still within the tolerance at this small font size.
             for (const auto& [bottom, second] : {std::pair{100.0, 50.0}, {94.0, 55.0}, {88.0, 50.0}}) {
                 Put(c, U"a", 0, bottom, 4, 4);
                 Put(c, U"bbbb", second, bottom, 4, 4);
                 Put(c, U"\n", 0, 0, 0);
             }
             return c;
         },
         [](const PdfPageLayout& layout) { EXPECT_EQ(layout.Tables.size(), 1u); }},
        {"left edges 7 apart with right edges 1 apart are aligned",
         [] {
             Characters c;
             // One edge that agrees is enough. The wide cell runs from 50 to 66 and the narrow
             // ones from 57 to 65, so the left edges are 7 apart but the right edges only 1. The
             // centres, 58 and 61, are 3 apart.
             for (const auto& [bottom, second, text] :
                  {std::tuple{100.0, 50.0, U"bbbb"}, {94.0, 57.0, U"bb"}, {88.0, 57.0, U"bb"}}) {
                 Put(c, U"a", 0, bottom, 4, 4);
                 Put(c, text, second, bottom, 4, 4);
                 Put(c, U"\n", 0, 0, 0);
             }
             return c;
         },
         [](const PdfPageLayout& layout) { EXPECT_EQ(layout.Tables.size(), 1u); }},
        {"left, right and centre 7 apart are not aligned",
         [] {
             Characters c;
             // Equal widths again, but each row moves on by 7 points, so no edge and no centre
             // agrees from one row to the next.
             for (const auto& [bottom, second] : {std::pair{100.0, 50.0}, {94.0, 57.0}, {88.0, 64.0}}) {
                 Put(c, U"a", 0, bottom, 4, 4);
                 Put(c, U"bbbb", second, bottom, 4, 4);
                 Put(c, U"\n", 0, 0, 0);
             }
             return c;
         },
         [](const PdfPageLayout& layout) { EXPECT_TRUE(layout.Tables.empty()); }},
        {"a long large line is a paragraph, a short one a heading",
         [&] {
             // The body size comes from the 200 characters at 10 points against 157 at 16. Both
             // large lines are therefore bigger than the body, and only their length tells the
             // paragraph from the heading.
             Characters c;
             Put(c, body100, 0, 700, 10, 5);
             Put(c, U"\n", 0, 0, 0);
             Put(c, body100, 0, 688, 10, 5);
             Put(c, U"\n", 0, 0, 0);
             // The narrow advance of 3 keeps the 150 characters at 450 points, within the page
             // width.
             Put(c, long150, 0, 600, 16, 3);
             Put(c, U"\n", 0, 0, 0);
             Put(c, U"Heading", 0, 500, 16);
             return c;
         },
         [](const PdfPageLayout& layout) {
             ASSERT_EQ(layout.Blocks.size(), 3u);
             EXPECT_EQ(layout.BodySize, 10);
             EXPECT_EQ(layout.Blocks[0].Kind, PdfBlockKind::Paragraph);
             // The two body lines are 12 points apart and become one paragraph, with a space where
             // the line ended.
             EXPECT_EQ(layout.Blocks[0].Text, std::string(100, 'x') + " " + std::string(100, 'x'));
             EXPECT_EQ(layout.Blocks[1].Kind, PdfBlockKind::Paragraph);
             EXPECT_EQ(layout.Blocks[1].FontSize, 16);
             EXPECT_EQ(layout.Blocks[2].Kind, PdfBlockKind::Heading);
         }},
        {"hyphens join lower-case continuations after a letter only",
         [] {
             // Each pair tests one condition. The hyphen goes only when a letter stands before it
             // and a lower-case letter follows: Paul begins with a capital, and 2 is not a letter,
             // so both of those keep the hyphen and get a space.
             return Lines(
                 {{U"inter-", 72}, {U"national", 72}, {U"Jean-", 72}, {U"Paul", 72}, {U"2-", 72}, {U"a", 72}},
                 10, 12);
         },
         [](const PdfPageLayout& layout) {
             EXPECT_EQ(BlockTexts(layout), (Strings{"international Jean- Paul 2- a"}));
         }},
        {"a line far below starts a new paragraph",
         [] {
             // A step of 30 points at size 10 separates the lines, where the other cases use 12
             // and stay together.
             return Lines({{U"one", 72}, {U"two", 72}}, 10, 30);
         },
         [](const PdfPageLayout& layout) {
             EXPECT_EQ(BlockTexts(layout), (Strings{"one", "two"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Characters characters = c.Input();
        // The page number is passed through unchanged, and 3 is used so that it cannot be confused
        // with a default of 0.
        const PdfPageLayout layout = PdfLayoutBuilder::Build(3, characters, 612, 792);
        EXPECT_EQ(layout.Page, 3);
        EXPECT_EQ(layout.Width, 612);
        c.Check(layout);
    }
}

// Characters stacked along a column of the unturned page, each `advance` high and `size` wide.
double Stack(Characters& into, std::u32string_view text, double left, double top, double size, double advance,
             bool upwards) {
    // `top` is the edge the run starts from, in either direction. Upwards, the first box stands on
    // it; downwards, it hangs from it. The value returned is the far edge of the run, from which a
    // following run can be placed.
    double y = top;
    for (const char32_t c : text) {
        PdfLayoutCharacter character{c, {}, size};
        // As in Put, a space has no box but still takes up its advance.
        if (c != U' ')
            character.Box = upwards ? PdfRect{left, y, left + size, y + advance}
                                    : PdfRect{left, y - advance, left + size, y};
        into.push_back(character);
        y += upwards ? advance : -advance;
    }
    return y;
}

// Lines follow the page as it is shown: text set to read across a turned page forms lines, East Asian
// characters set one below the other form columns, and the boxes stay in page space.
TEST(PdfLayoutBuilder, GroupsAsTheTurnedPageShowsAndFollowsColumns) {
    // Turned a quarter clockwise, text that reads across the shown page runs up the page.
    Characters turned;
    // The boxes go up from 72 in steps of 5, and the space takes 82 to 87. The second word thus
    // covers 87 to 97, the range its box must have below.
    Stack(turned, U"ab cd", 100, 72, 10, 5, true);
    turned.push_back({U'\n', {}, 0});
    // On a page turned clockwise, a larger x in page space is shown lower down, so this run at 112
    // is the line below the one at 100.
    Stack(turned, U"ef", 112, 72, 10, 5, true);
    // The width and height are those of the page as shown, hence 792 by 612, while the characters
    // keep their unturned coordinates. The last argument is the number of quarter turns.
    const auto shown = PdfLayoutBuilder::Build(0, turned, 792, 612, 1);
    EXPECT_EQ(LineTexts(shown), (Strings{"ab cd", "ef"}));
    ASSERT_EQ(shown.Lines[0].Words.size(), 2u);
    EXPECT_EQ(shown.Lines[0].Words[1].Box, (PdfRect{100, 87, 110, 97}));
    EXPECT_EQ(shown.Lines[0].Box, (PdfRect{100, 72, 110, 97}));
    EXPECT_EQ(BlockTexts(shown), (Strings{"ab cd ef"}));
    // Unturned, the same characters stand one above the other, each a line of its own.
    EXPECT_EQ(PdfLayoutBuilder::Build(0, turned, 612, 792, 0).Lines.size(), 6u);
    // Three turns read the other way round.
    Characters back;
    // With three turns, reading order runs down the unturned page, so the run is stacked
    // downwards.
    Stack(back, U"gh", 300, 500, 10, 5, false);
    EXPECT_EQ(LineTexts(PdfLayoutBuilder::Build(0, back, 792, 612, 3)), (Strings{"gh"}));

    // Vertical writing: columns from right to left, a gap of half a character between words.
    Characters columns;
    // Three characters of 10 points from 700 end at 670. The next run starts 5 points below that,
    // and this gap becomes the space in the first column's text.
    const double bottom = Stack(columns, U"縦書き", 500, 700, 10, 10, false);
    Stack(columns, U"の文", 500, bottom - 5, 10, 10, false);
    // The second column is to the left of the first and must come after it, although an ordinary
    // left-to-right order would put it first.
    Stack(columns, U"二行目", 480, 700, 10, 10, false);
    const auto vertical = PdfLayoutBuilder::Build(0, columns, 612, 792, 0);
    EXPECT_EQ(LineTexts(vertical), (Strings{"縦書き の文", "二行目"}));
    ASSERT_EQ(vertical.Lines[0].Words.size(), 2u);
    EXPECT_EQ(vertical.Lines[0].Words[0].Box, (PdfRect{500, 670, 510, 700}));

    // Latin letters one below the other, with no gap, are lines of one letter each.
    Characters letters;
    // The positions follow the same pattern as in the columns above, so it is the script of the
    // characters that decides between a column and separate lines.
    Stack(letters, U"ab", 72, 700, 10, 10, false);
    EXPECT_EQ(LineTexts(PdfLayoutBuilder::Build(0, letters, 612, 792, 0)), (Strings{"a", "b"}));
}

TEST(PdfPageLayout, MarkdownDocumentGivesHeadingsAndParagraphsInOrder) {
    // Body text is set at 11 points, so the layout must find that same size again from the
    // finished PDF, with headings standing out against it.
    TextPdfRequest request;
    request.Markdown = true;
    request.PageWidth = 595;
    request.PageHeight = 842;
    request.Margin = 56;
    request.FontSize = 11;
    request.Text =
        "# Annual report\n\nThe first paragraph has enough words to run over more than one line of the page, "
        "so that the lines of one paragraph are joined into a single block of text by the layout.\n\n"
        "## Results\n\nSecond paragraph.\n\n### Details\n\nThird paragraph closes the page.\n";
    // The writer fills a memory stream, and the bytes then go to a file because the document is
    // opened from a path.
    StringOutputStream output;
    TextPdfWriter::Write(request, output);
    TempDir dir;
    WriteFile(dir / "report.pdf", output.Bytes());

    auto document = PdfDocument::Open(dir / "report.pdf");
    const PdfPageLayout layout = document->GetPageLayout(0);
    // The body size can be compared exactly because it is rounded to half points, while the page
    // width is given a small tolerance.
    EXPECT_EQ(layout.BodySize, 11);
    EXPECT_NEAR(layout.Width, 595, 0.01);
    std::vector<std::pair<PdfBlockKind, std::string>> blocks;
    for (const auto& block : layout.Blocks) blocks.emplace_back(block.Kind, block.Text);
    const std::vector<std::pair<PdfBlockKind, std::string>> expected = {
        {PdfBlockKind::Heading, "Annual report"},
        {PdfBlockKind::Paragraph,
         "The first paragraph has enough words to run over more than one line of the page, so that the lines "
         "of "
         "one paragraph are joined into a single block of text by the layout."},
        {PdfBlockKind::Heading, "Results"},
        {PdfBlockKind::Paragraph, "Second paragraph."},
        {PdfBlockKind::Heading, "Details"},
        {PdfBlockKind::Paragraph, "Third paragraph closes the page."}};
    // Kind, text and order are compared at once. The Markdown marks must be gone, and the long
    // paragraph must be one block although it was broken over several lines.
    EXPECT_EQ(blocks, expected);

    // Pages count from 0, so index 1 is already past the end of this one-page document.
    EXPECT_THROW(document->GetPageLayout(1), PdfException);
}

// The library reports a soft hyphen at a line end; it reaches the layout as "-" and the join drops it.
TEST(PdfPageLayout, SoftHyphenAtLineEndJoinsTheWord) {
    TempDir dir;
    // The hex escape in the string ends at the closing parenthesis. A character that is also a hex
    // digit right after it would be read as part of the escape. Td moves relative to the start of
    // the current line, so the second string starts at x 72 again, 14 points lower.
    WriteFile(
        dir / "soft.pdf",
        testing::MakePagesPdf({{"/MediaBox [0 0 612 792]",
                                "BT /F1 12 Tf 72 700 Td (Inter\xAD) Tj 0 -14 Td (national trade) Tj ET"}}));
    auto document = PdfDocument::Open(dir / "soft.pdf");
    const PdfPageLayout layout = document->GetPageLayout(0);
    // Lines keep the hyphen as it was read. Only the joining into blocks removes it, so the two
    // levels differ on purpose.
    EXPECT_EQ(LineTexts(layout), (Strings{"Inter-", "national trade"}));
    EXPECT_EQ(BlockTexts(layout), (Strings{"International trade"}));
    EXPECT_NEAR(layout.Lines[0].FontSize, 12, 0.01);
}

}  // namespace
}  // namespace vantle::pdfengine
