/*
 * Checks how the text-to-PDF writer reads its input, before any page is drawn. Text goes in as a
 * string and comes out as blocks, spans, cells or colour numbers, which the tests compare whole
 * with expected values built by small helpers. Most tests walk a list of cases with the same
 * comparison. The printing functions stand in the namespace of the printed types, because
 * GoogleTest finds them there by argument-dependent lookup. The last two tests bound the work that
 * difficult text may cause.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "common/errors.h"
#include "common/text_pattern.h"
#include "engine/creation/text_pdf_writer.h"

namespace vantle::pdfengine {

// Readable failures: blocks and spans as text.
void PrintTo(const TextPdfWriter::Format& f, std::ostream* out) {
    *out << (f.Bold ? "b" : "") << (f.Italic ? "i" : "") << (f.Code ? "c" : "") << (f.Underline ? "u" : "")
         << (f.Strike ? "s" : "");
    // An unset colour prints nothing, which tells it apart from colour zero. The hex setting
    // sticks to the stream, so it is put back to decimal at once; otherwise the numbers printed
    // later would come out in hexadecimal.
    if (f.Color) *out << " color " << std::hex << *f.Color << std::dec;
    if (f.Background) *out << " background " << std::hex << *f.Background << std::dec;
}
void PrintTo(const TextPdfWriter::Span& span, std::ostream* out) {
    *out << "{\"" << span.Text << "\" ";
    PrintTo(span.Format, out);
    *out << "}";
}
void PrintTo(const TextPdfWriter::Block& block, std::ostream* out) {
    *out << "{kind " << static_cast<int>(block.Kind) << " \"" << block.Text << "\" level " << block.Level
         << " \"" << block.Bullet << "\" rows";
    for (const auto& row : block.Rows) {
        *out << " [";
        for (const auto& cell : row) *out << "\"" << cell << "\" ";
        *out << "]";
    }
    *out << " aligns";
    for (auto align : block.Aligns) *out << " " << static_cast<int>(align);
    *out << "}";
}

namespace {

using W = TextPdfWriter;
using Kind = TextPdfWriter::Kind;
using Align = TextPdfWriter::Align;
using Block = TextPdfWriter::Block;
using Format = TextPdfWriter::Format;
using Span = TextPdfWriter::Span;

// Fields that are not passed keep their defaults, so a block built here expects no rows and no
// alignments.
Block B(Kind kind, std::string text = {}, int level = 0, std::string bullet = {}) {
    return Block{.Kind = kind, .Text = std::move(text), .Level = level, .Bullet = std::move(bullet)};
}

// The counterpart for tables: text, level and bullet stay at their defaults, since a table carries
// its content in its rows. The header is simply the first row.
Block T(std::vector<std::vector<std::string>> rows, std::vector<Align> aligns) {
    return Block{.Kind = Kind::Table, .Rows = std::move(rows), .Aligns = std::move(aligns)};
}

TEST(TextReading, PlainTextKeepsLinesAndIndentation) {
    // One input covers four rules: the carriage return goes with its line end, the empty line
    // becomes a Space block, the three leading blanks stay, and the trailing blanks and tab go.
    EXPECT_EQ(W::ParsePlain("First line\r\n\n   indented  \t"),
              (std::vector<Block>{B(Kind::Paragraph, "First line"), B(Kind::Space),
                                  B(Kind::Paragraph, "   indented")}));
    // Empty input still counts as one empty line, so the result is never an empty list here.
    EXPECT_EQ(W::ParsePlain(""), (std::vector<Block>{B(Kind::Space)}));
}

struct MarkdownCase {
    const char* name;
    std::string text;
    std::vector<Block> blocks;
};

TEST(TextReading, MarkdownBlocks) {
    // The cases pin down rules that are easy to break. Two leading blanks make list level 1 and a
    // tab makes level 2; "12)" is shown as "12.". Inside a fence an empty line is an empty Code
    // block, and the end of the fence adds one Space block, even when the closing line is missing.
    // Table rows take the header's width: with three columns, a fourth cell is dropped and a row
    // of one cell gets two empty ones.
    const std::vector<MarkdownCase> cases = {
        {"lines join with one space", "one\ntwo", {B(Kind::Paragraph, "one two")}},
        {"two spaces make a hard break", "one  \ntwo", {B(Kind::Paragraph, "one\ntwo")}},
        {"a backslash makes a hard break", "one\\\ntwo", {B(Kind::Paragraph, "one\ntwo")}},
        {"a last line with two spaces keeps its break", "one  ", {B(Kind::Paragraph, "one\n")}},
        {"an empty line ends a paragraph",
         "one\n\ntwo",
         {B(Kind::Paragraph, "one"), B(Kind::Paragraph, "two")}},
        {"headings", "# Title\n## Sub ##", {B(Kind::Heading, "Title", 1), B(Kind::Heading, "Sub ##", 2)}},
        {"no space or seven signs is text",
         "#Title\n####### Seven",
         {B(Kind::Paragraph, "#Title ####### Seven")}},
        {"rules and a spaced dash list",
         "---\n- - -",
         {B(Kind::Rule), B(Kind::ListItem, "- -", 0, "\u2022")}},
        {"list levels and numbers",
         "  * two spaces\n\t+ tab\n12) twelve\n3. three",
         {B(Kind::ListItem, "two spaces", 1, "\u2022"), B(Kind::ListItem, "tab", 2, "\u2022"),
          B(Kind::ListItem, "twelve", 0, "12."), B(Kind::ListItem, "three", 0, "3.")}},
        {"nested quote marks collapse", ">> deep  quote ", {B(Kind::Quote, "deep  quote")}},
        {"a fence runs to its end",
         "text\n```python\n  code  \n\n```\nafter",
         {B(Kind::Paragraph, "text"), B(Kind::Code, "  code"), B(Kind::Code, ""), B(Kind::Space),
          B(Kind::Paragraph, "after")}},
        {"an unclosed fence takes the rest",
         "```\n# not a heading\n- nor a list",
         {B(Kind::Code, "# not a heading"), B(Kind::Code, "- nor a list"), B(Kind::Space)}},
        {"a one-column table", "a|\n---", {T({{"a"}}, {Align::Start})}},
        {"table alignments, short and long rows, escaped bars",
         "| A | B | C |\n|---|---:|:---:|\n| 1 | 2 | 3 | 4 |\n| x \\| y |\nafter",
         {T({{"A", "B", "C"}, {"1", "2", "3"}, {"x | y", "", ""}}, {Align::Start, Align::End, Align::Center}),
          B(Kind::Paragraph, "after")}},
        {"missing separator cells are Start, surplus dropped",
         "A|B|C\n---|:---:",
         {T({{"A", "B", "C"}}, {Align::Start, Align::Center, Align::Start})}},
        {"a bar without a separator line is text", "a | b\nc", {B(Kind::Paragraph, "a | b c")}},
    };
    // A failed EXPECT does not end the loop, so one run reports each broken case by its name.
    for (const auto& c : cases) EXPECT_EQ(W::ParseMarkdown(c.text), c.blocks) << c.name;
}

TEST(TextReading, TooWideTableHeaderStaysText) {
    // n bars between letters make n + 1 cells.
    std::string text = "a" + std::string(W::MaxTableColumns, '|') + "b\n---\n";
    // These lines would pass as body rows, so the test also shows that no table starts further
    // down once the header has been turned away.
    for (int row = 0; row < 3; ++row) text += "|\n";
    const auto blocks = W::ParseMarkdown(text);
    for (const Block& block : blocks) EXPECT_NE(block.Kind, Kind::Table);
    // One bar fewer gives exactly the maximum number of cells, the widest header that is still a
    // table. Its separator line has a single cell, so the other alignments must be filled in for
    // the count below to hold.
    std::string fits = "a" + std::string(W::MaxTableColumns - 1, '|') + "b\n---";
    // ASSERT ends the test here on a wrong count, which keeps the next line from indexing an empty
    // list.
    ASSERT_EQ(W::ParseMarkdown(fits).size(), 1u);
    EXPECT_EQ(W::ParseMarkdown(fits)[0].Aligns.size(), W::MaxTableColumns);
}

TEST(TextReading, Cells) {
    // The outer bar and the blanks around each cell go. An escaped bar belongs to its cell, so the
    // one at the end yields "d|" instead of closing the row.
    EXPECT_EQ(W::Cells(" | a | b \\| c | d\\|"), (std::vector<std::string>{"a", "b | c", "d|"}));
    // A backslash escapes only a bar at this stage; before a blank it stays in the cell.
    EXPECT_EQ(W::Cells("a \\ b"), (std::vector<std::string>{"a \\ b"}));
    EXPECT_EQ(W::Cells("|"), (std::vector<std::string>{""}));
}

struct InlineCase {
    const char* name;
    std::string text;
    std::vector<Span> spans;
};

// Builds an expected format from one-letter flags. Passing {} for the colour leaves it unset, so
// F({}, {}, W::MarkColor) sets the background alone.
Format F(std::initializer_list<const char*> flags, std::optional<std::uint32_t> color = std::nullopt,
         std::optional<std::uint32_t> background = std::nullopt) {
    Format f;
    // Taking each flag as a string_view makes the comparisons below look at characters; two const
    // char pointers would be compared by address.
    for (std::string_view flag : flags) {
        if (flag == "b") f.Bold = true;
        if (flag == "i") f.Italic = true;
        if (flag == "c") f.Code = true;
        if (flag == "u") f.Underline = true;
        if (flag == "s") f.Strike = true;
    }
    f.Color = color;
    f.Background = background;
    return f;
}

TEST(TextReading, InlineSpans) {
    const Format plain;
    // A change of format starts a new span, and a line break is a span of its own. In "*a **b" the
    // first star of the pair closes the italic, and the second remains as text before "b". A link
    // inside a coloured font is underlined but keeps the font's colour. In the style case #0a0
    // doubles its digits to 00AA00, and rgb(300, 0, 5) clamps 300 to 255, giving FF0005, each with
    // FF for the alpha in front.
    const std::vector<InlineCase> cases = {
        {"bold word", "a **b** c", {{"a ", plain}, {"b", F({"b"})}, {" c", plain}}},
        {"marks before a space stay", "a ** b**", {{"a ** b**", plain}}},
        {"underscores inside a word stay", "snake_case_name", {{"snake_case_name", plain}}},
        {"double underscores are bold inside words",
         "x__y__z",
         {{"x", plain}, {"y", F({"b"})}, {"z", plain}}},
        {"italic holding bold", "_a **b** c_", {{"a ", F({"i"})}, {"b", F({"i", "b"})}, {" c", F({"i"})}}},
        {"strike and mark", "~~s~~ ==m==", {{"s", F({"s"})}, {" ", plain}, {"m", F({}, {}, W::MarkColor)}}},
        {"code span", "use `a*b` now", {{"use ", plain}, {"a*b", F({"c"})}, {" now", plain}}},
        {"a lone backtick is text", "it`s", {{"it`s", plain}}},
        {"escapes", "\\*star\\* \\n", {{"*star* \\n", plain}}},
        {"line break", "a\nb", {{"a", plain}, {"\n", plain}, {"b", plain}}},
        {"link",
         "see [the site](http://x.org \"T\")!",
         {{"see ", plain}, {"the site", F({"u"}, W::LinkColor)}, {"!", plain}}},
        {"link inside a coloured font", "<font color=\"red\">[l](u)</font>", {{"l", F({"u"}, 0xFFDC2626)}}},
        {"tags are case-insensitive", "<B>b</b><EM>i</EM>", {{"b", F({"b"})}, {"i", F({"i"})}}},
        {"a mismatched closing tag stays and the format lasts", "<b>x</i>y", {{"x</i>y", F({"b"})}}},
        {"unknown tags stay literal", "<a href=\"x\">t</a>", {{"<a href=\"x\">t</a>", plain}}},
        {"br in every form",
         "a<br>b</br>c<br/>d",
         {{"a", plain},
          {"\n", plain},
          {"b", plain},
          {"\n", plain},
          {"c", plain},
          {"\n", plain},
          {"d", plain}}},
        {"span style",
         "<span style=\"color: #0a0; font-weight:700; background-color: rgb(300, 0, 5)\">x</span>",
         {{"x", F({"b"}, 0xFF00AA00, 0xFFFF0005)}}},
        {"span with single-quoted style and italic",
         "<span style='font-style: italic'>x</span>",
         {{"x", F({"i"})}}},
        {"mark tag and kbd", "<mark>m</mark><kbd>k</kbd>", {{"m", F({}, {}, W::MarkColor)}, {"k", F({"c"})}}},
        {"a star closes the innermost star first", "*a **b", {{"a ", F({"i"})}, {"*b", plain}}},
        {"unclosed tags last to the end", "<i>a <b>b", {{"a ", F({"i"})}, {"b", F({"i", "b"})}}},
    };
    for (const auto& c : cases) EXPECT_EQ(W::ParseInline(c.text, plain), c.spans) << c.name;
}

TEST(TextReading, Colours) {
    // Results are opaque, with FF as the top byte. Blanks and semicolons around the value are
    // ignored, names and "rgb" match in either case, and 999 clamps to 255. Five digits, digits
    // that are not hexadecimal, unknown names and empty text give no colour.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"#abc", 0xFFAABBCC},   {" #A0B1C2; ", 0xFFA0B1C2},   {"#12345", std::nullopt},
        {"#xyz", std::nullopt}, {"rgb(1, 2, 3)", 0xFF010203}, {"RGB(999,0,0)", 0xFFFF0000},
        {"Grey", 0xFF6B7280},   {"purple;;", 0xFF7C3AED},     {"chartreuse", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, colour] : cases) EXPECT_EQ(W::ParseColor(text), colour) << text;
    // The attribute name matches in either case, blanks around the equals sign are skipped, and an
    // unquoted value works. Quotes, as in the next check, let a value hold a blank.
    EXPECT_EQ(W::AttributeValue(" size=3 COLOR = blue", "color"), "blue");
    EXPECT_EQ(W::AttributeValue("color='x y'", "color"), "x y");
    EXPECT_EQ(W::AttributeValue("face=x", "color"), std::nullopt);
}

TEST(TextReading, PatternsStopAtTheirMatchLimit) {
    // Nested repetition backtracks exponentially without a limit.
    const TextPattern runaway(R"(^(\w+\s?)*$)", false, 10000);
    // Forty letters can be split into runs in 2^39 ways, and the final "!" makes each of them
    // fail, so the matcher cannot finish within 10000 steps.
    const std::string text = std::string(40, 'a') + "!";
    EXPECT_EQ(runaway.Find(text, 0), TextPattern::Result::Limit);
    // Matches has no third answer, so reaching the limit counts as no match; only Find tells the
    // two apart.
    EXPECT_FALSE(runaway.Matches(text));
    // The same pattern and limit still accept an ordinary short text.
    EXPECT_EQ(runaway.Find("aa b", 0), TextPattern::Result::Match);
}

TEST(TextReading, HostileTextReadsInLinearTime) {
    // Each of these would cost quadratic time if every mark, bracket or tag searched the rest of the text.
    const std::size_t n = 200000;
    // The brackets all wait for one "](x" whose round bracket never closes, so no link can be
    // completed.
    std::string brackets(n, '[');
    brackets += "](x";
    std::string marks;
    for (std::size_t i = 0; i < n / 2; ++i) marks += "*a";
    // None of these 50,000 tags has a closing ">", so a search for one from each tag would run to
    // the end every time.
    std::string tags;
    for (std::size_t i = 0; i < n / 4; ++i) tags += "<b x";
    for (const std::string& text : {brackets, marks, tags}) {
        std::size_t total = 0;
        for (const Span& span : W::ParseInline(text, Format{})) total += span.Text.size();
        // Only the presence of text is checked, not the time. Quadratic work would show as a test
        // that hardly ends: 200,000 squared is 40 billion steps.
        EXPECT_GT(total, 0u);
    }
    std::string table = "|a|\n|---|\n";
    // Each row starts with an outer bar, followed by an escaped one, and holds the single cell
    // "|x". All 50,000 rows must end up in one table block.
    for (std::size_t i = 0; i < n / 4; ++i) table += "|\\|x\n";
    EXPECT_EQ(W::ParseMarkdown(table).size(), 1u);
}

}  // namespace
}  // namespace vantle::pdfengine
