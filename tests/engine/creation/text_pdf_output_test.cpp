/*
 * Checks finished PDF files from the outside: each test writes text through WriteTextPdf or
 * TextPdfWriter::Write and then reads the result with qpdf and the poppler tools. The helpers turn
 * tool output into values that can be compared, such as document fields, font rows, uncompressed
 * content and words with their positions. The tests cover a full Markdown document, the text that
 * can be copied back out, right-to-left runs, tables over several pages, refused requests and
 * damaged or extreme input. Files live in a temporary directory, and some tests write the same
 * path again for each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "common/byte_stream.h"
#include "common/utf.h"
#include "engine/creation/creation_fixtures.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_exception.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::PdfText;
using testing::RunTool;
using testing::Squeezed;
using testing::WriteTextPdf;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;

// One document with headings, inline styles, lists, a quote, code, mixed scripts and a table, so
// that the features are checked together in a single file.
std::string MixedMarkdown() {
    std::string text =
        "# Quarterly report\n"
        "\n"
        "Plain words with **bold text**, *italic text*, ~~struck~~, ==marked== and `inline code`.\n"
        "A <span style=\"color:#c00;font-weight:700\">red bold</span> tag, <font color=\"teal\">teal</font> "
        "and "
        "a [link to the site](https://example.org \"Title\").\n"
        "\n"
        "## Lists\n"
        "\n"
        "- First point\n"
        "  - Nested point\n"
        "1. Numbered one\n"
        "2) Numbered two\n"
        "\n"
        "> A quoted line\n"
        "\n"
        "```cpp\n"
        "int main() { return 0; }\n"
        "```\n"
        "\n"
        "Latin text with 中文词语 inside and 日本語 too.\n"
        "\n"
        "\u0644\u0627 \u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 "
        "\u0645\u0631\u062D\u0628\u0627\n"
        "\n"
        "| Item | Amount | Note |\n"
        "|:-----|-------:|:----:|\n";
    // Seventy rows make the table cross a page break, which the check for a repeated header row
    // depends on.
    for (int row = 1; row <= 70; ++row)
        text += "| Row " + std::to_string(row) + " | " + std::to_string(row * 10) + " | note " +
                std::to_string(row) + " |\n";
    text += "\nThe end.\n";
    return text;
}

// The value of one field of pdfinfo's output.
std::string InfoField(const std::string& info, const std::string& name) {
    // The added line break lets the first field match too, and searching for a break before the
    // name keeps a field from matching in the middle of a line.
    const std::string text = "\n" + info;
    const std::size_t at = text.find("\n" + name + ":");
    // Tells an absent field from one that is present with an empty value.
    if (at == std::string::npos) return "<missing>";
    // The 2 skips the line break and the colon around the name; the padding spaces after them are
    // skipped by the search.
    std::size_t begin = text.find_first_not_of(' ', at + name.size() + 2);
    return text.substr(begin, text.find('\n', begin) - begin);
}

// pdffonts rows as (name without its subset tag, embedded, subset).
std::vector<std::tuple<std::string, std::string, std::string>> FontRows(const std::filesystem::path& path) {
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
    std::istringstream lines(RunToolChecked({"pdffonts", path.string()}));
    std::string line;
    // The first two lines are the column titles and the dashes below them.
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, word;
        fields >> name;
        // The type column can hold several words, as in "CID TrueType", so columns are counted
        // from the end: embedded, subset, unicode and the two numbers of the object ID.
        std::vector<std::string> rest;
        while (fields >> word) rest.push_back(word);
        if (rest.size() < 5) continue;
        // A subset name reads like "ABCDEF+NotoSans-Bold"; what follows the plus sign is the font
        // name.
        const std::size_t plus = name.find('+');
        rows.emplace_back(plus == std::string::npos ? name : name.substr(plus + 1), rest[rest.size() - 5],
                          rest[rest.size() - 4]);
    }
    return rows;
}

bool HasFont(const std::filesystem::path& path, const std::string& name) {
    // The first row with this name decides; a font not listed at all gives false.
    for (const auto& [font, embedded, subset] : FontRows(path))
        if (font == name) return embedded == "yes" && subset == "yes";
    return false;
}

// The uncompressed page content of a file, as qpdf writes it in QDF form.
std::string Uncompressed(const TempDir& dir, const std::filesystem::path& path) {
    // The same file is overwritten by each call, so the content is read back at once and returned
    // as a string.
    const auto qdf = dir / "qdf.pdf";
    RunToolChecked({"qpdf", "--qdf", "--object-streams=disable", path.string(), qdf.string()});
    return vantle::testing::ReadFile(qdf);
}

TEST(TextPdfOutput, MarkdownDocumentPassesTheCheckingTools) {
    TempDir dir;
    const auto path = dir / "report.pdf";
    const int pages = WriteTextPdf(path, MixedMarkdown(), true, 595, 842, 56.7, 11, "Quarterly report");
    // Must hold before the text of page 2 is read at the end of the test.
    ASSERT_GE(pages, 2);

    const auto check = RunTool({"qpdf", "--check", path.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;

    const std::string info = RunToolChecked({"pdfinfo", path.string()});
    EXPECT_EQ(InfoField(info, "Title"), "Quarterly report");
    EXPECT_EQ(InfoField(info, "Creator"), "Folvary");
    EXPECT_EQ(InfoField(info, "Producer"), "Folvary");
    EXPECT_EQ(InfoField(info, "Pages"), std::to_string(pages));
    EXPECT_NE(InfoField(info, "CreationDate"), "<missing>");
    // The producer was replaced in place: one file, one cross-reference section, no update.
    const std::string bytes = vantle::testing::ReadFile(path);
    EXPECT_EQ(bytes.find("cairo"), std::string::npos);
    // The first and the last match are the same place, so the keyword occurs once. An appended
    // update would bring a second one.
    EXPECT_EQ(bytes.find("startxref"), bytes.rfind("startxref"));

    // Regular and bold body text, the code face and the fallback faces, each embedded as a subset.
    for (const char* font : {"NotoSans-Regular", "NotoSans-Bold", "NotoSans-Italic", "DejaVuSansMono",
                             "NotoSansCJKjp-Regular", "DejaVuSans"})
        EXPECT_TRUE(HasFont(path, font)) << font << "\n" << RunToolChecked({"pdffonts", path.string()});

    const std::string text = Squeezed(PdfText(path));
    // The phrases are looked for in the text with its white space squeezed, so line wrapping does
    // not matter. Marks such as ** must be gone, and "2)" in the source comes out as "2.".
    for (const char* typed :
         {"Quarterly report", "Plain words with bold text, italic text, struck, marked and inline code.",
          "A red bold tag, teal and a link to the site.", "• First point", "1. Numbered one",
          "2. Numbered two", "A quoted line", "int main() { return 0; }",
          "Latin text with 中文词语 inside and 日本語 too.", "Row 70 700 note 70", "The end."})
        EXPECT_NE(text.find(typed), std::string::npos) << typed << "\n" << text;
    // The runs holding a lam-alef carry their text as one unit, which reads back in logical order.
    EXPECT_NE(text.find("\u0633\u0644\u0627\u0645"), std::string::npos) << text;
    EXPECT_NE(text.find("\u0644\u0627"), std::string::npos) << text;
    // The link shows its label; its address must not appear in the page text.
    EXPECT_EQ(text.find("https://example.org"), std::string::npos);

    // The table crosses a page break: its header row starts the next page again.
    const std::string second = Squeezed(PdfText(path, 2));
    // Page 2 starts with the three header cells followed directly by a "Row" line, so the header
    // was drawn again before the remaining rows.
    EXPECT_EQ(second.rfind("Item Amount Note Row", 0), 0u) << second;
}

TEST(TextPdfOutput, RunsCarryTheirTextAndPlainRunsNeedNoAdjustments) {
    TempDir dir;
    const auto path = dir / "plain.pdf";
    // The third argument turns Markdown off, so the asterisks are kept as typed.
    ASSERT_EQ(WriteTextPdf(path, "Hello world office AVATAR Tower\n**not bold**", false), 1);
    // Ligatures ("ffi") map back to their letters through the clusters; kerned words keep their space.
    EXPECT_EQ(Squeezed(PdfText(path)), "Hello world office AVATAR Tower **not bold**");
    // An unkerned word is one string: its glyphs stand at their own advances.
    EXPECT_NE(Uncompressed(dir, path).find("(Hello)"), std::string::npos);
}

TEST(TextPdfOutput, RightToLeftRunsCarryTextOnlyForLamAlef) {
    TempDir dir;
    const auto path = dir / "arabic.pdf";
    // "salam" holds a lam-alef; "marhaba" does not.
    ASSERT_EQ(WriteTextPdf(path, "\u0633\u0644\u0627\u0645 \u0645\u0631\u062D\u0628\u0627", false), 1);
    // The word is stored as 0633 0644 0627 0645. Reversed, and with the UTF-16 byte order mark
    // feff in front, it becomes the hex string below.
    const std::string content = Uncompressed(dir, path);
    // The lam-alef run maps all its glyphs to its text as one unit, graphemes in reverse (visual) order.
    EXPECT_NE(content.find("/ActualText <feff0645062706440633>"), std::string::npos) << content;
    // Searching again from just past the first match finds nothing, so exactly one run carries the
    // entry.
    EXPECT_EQ(content.find("/ActualText", content.find("/ActualText") + 1), std::string::npos);
    // The other run carries no text: its text comes back from the glyphs, as presentation forms.
    const std::string text = PdfText(path);
    EXPECT_NE(text.find("\u0633\u0644\u0627\u0645"), std::string::npos) << text;
    // U+FEE3 is the initial form of meem, the first letter of the second word.
    EXPECT_NE(text.find("\uFEE3"), std::string::npos) << text;
}

// pdftotext's words with their left edges, from its bounding-box output.
std::vector<std::pair<std::string, double>> BoxedWords(const std::filesystem::path& path) {
    std::vector<std::pair<std::string, double>> words;
    const std::string html = RunToolChecked({"pdftotext", "-bbox", "-enc", "UTF-8", path.string(), "-"});
    for (std::size_t at = html.find("<word xMin=\""); at != std::string::npos;
         at = html.find("<word xMin=\"", at + 1)) {
        // The 12 is the length of the search text, so the number starts right there; stod stops at
        // the closing quote.
        const double left = std::stod(html.substr(at + 12));
        const std::size_t open = html.find('>', at) + 1;
        words.emplace_back(html.substr(open, html.find("</word>", open) - open), left);
    }
    return words;
}

// A left-to-right phrase inside a right-to-left line reads left to right where pdftotext finds it.
TEST(TextPdfOutput, APhraseOfTheOtherDirectionKeepsItsOrder) {
    TempDir dir;
    const auto path = dir / "mixed.pdf";
    ASSERT_EQ(WriteTextPdf(
                  path, "\u0645\u0631\u062D\u0628\u0627 PDF Tools \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
                  false),
              1);
    // The starting values fail the checks below if a word is not found, and let min and max take
    // the first Arabic word.
    double pdf = -1, tools = -1, arabicLeft = 1e9, arabicRight = -1;
    for (const auto& [word, left] : BoxedWords(path)) {
        if (word == "PDF") pdf = left;
        if (word == "Tools") tools = left;
        // A first byte of 0x80 or more means the word does not start with ASCII, which here leaves
        // the Arabic words. The cast is needed because char may be signed.
        if (static_cast<unsigned char>(word[0]) >= 0x80) {
            arabicLeft = std::min(arabicLeft, left);
            arabicRight = std::max(arabicRight, left);
        }
    }
    ASSERT_GE(pdf, 0);
    ASSERT_GE(tools, 0);
    // The order across the page must be Arabic, PDF, Tools, Arabic: the line runs right to left,
    // but the Latin phrase inside it does not.
    EXPECT_LT(arabicLeft, pdf);
    EXPECT_LT(pdf, tools);
    EXPECT_LT(tools, arabicRight);
}

// A Word document whose body sits in one table cell: the row goes on over the pages, split between lines.
TEST(TextPdfOutput, ATableRowTallerThanAPageGoesOnOverThePages) {
    TempDir dir;
    std::string cell;
    // Numbered words make each one unique, so a line lost at a page break shows up as a missing
    // number.
    for (int i = 0; i < 1500; ++i) cell += "word" + std::to_string(i) + " ";
    const auto path = dir / "tall.pdf";
    const int pages =
        WriteTextPdf(path, "| Body | Side |\n| --- | --- |\n| " + cell + "| short |\n\nAfter.\n");
    EXPECT_GE(pages, 3);
    const std::string text = PdfText(path);
    // A set of whole words, so that "word1" is not taken as found because "word10" is there.
    std::set<std::string> found;
    std::istringstream words(text);
    for (std::string word; words >> word;) found.insert(word);
    int missing = 0;
    for (int i = 0; i < 1500; ++i) missing += found.contains("word" + std::to_string(i)) ? 0 : 1;
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(found.contains("short"));
    EXPECT_TRUE(found.contains("After."));
    // Every page of the row starts with the header row again, and nothing runs below the bottom margin.
    for (int page = 2; page <= pages - 1; ++page) {
        const std::string text = Squeezed(PdfText(path, page));
        EXPECT_EQ(text.rfind("Body word", 0), 0u) << page << ": " << text.substr(0, 40);
        EXPECT_NE(text.find(" Side"), std::string::npos) << page;
    }
    const std::string boxes = RunToolChecked({"pdftotext", "-bbox", path.string(), "-"});
    double lowest = 0;
    // The boxes are measured from the top of the page, so the largest yMax is the lowest text. It
    // may reach 842 - 56.7 = 785.3, with 1 point of tolerance.
    for (std::size_t at = boxes.find("yMax=\""); at != std::string::npos; at = boxes.find("yMax=\"", at + 1))
        lowest = std::max(lowest, std::stod(boxes.substr(at + 6)));
    EXPECT_LE(lowest, 842 - 56.7 + 1);
}

TEST(TextPdfOutput, TitlesAreWrittenAsGiven) {
    TempDir dir;
    const auto path = dir / "titled.pdf";
    // The first title holds a key name, parentheses and a backslash, which have a meaning in PDF
    // syntax: the title must be escaped, and setting the producer must not touch it. The second
    // has letters that need a Unicode string.
    for (const std::string title : {"a /Producer (b) \\ c", "Über 中文 مرحبا"}) {
        WriteTextPdf(path, "x", false, 595, 842, 50, 11, title);
        const std::string info = RunToolChecked({"pdfinfo", path.string()});
        EXPECT_EQ(InfoField(info, "Title"), title);
        EXPECT_EQ(InfoField(info, "Producer"), "Folvary");
        EXPECT_EQ(RunTool({"qpdf", "--check", path.string()}).exitCode, 0);
    }
    // An empty title leaves the field out instead of writing an empty one.
    WriteTextPdf(path, "x", false, 595, 842, 50, 11, std::string());
    EXPECT_EQ(InfoField(RunToolChecked({"pdfinfo", path.string()}), "Title"), "<missing>");
}

TEST(TextPdfOutput, RequestsOutOfRangeAreRefused) {
    StringOutputStream out;
    // Each case has one value outside its range, most of them just past a limit. NaN is included
    // because comparisons with it are false, so a check of the form "less than the minimum" alone
    // would let it through.
    for (const auto& [width, height, size] : std::vector<std::tuple<double, double, double>>{
             {71.9, 842, 11}, {595, 14401, 11}, {595, 842, 3.9}, {595, 842, 72.5}, {std::nan(""), 842, 11}}) {
        try {
            TextPdfWriter::Write(TextPdfRequest{"x", false, width, height, 0, size, {}}, out);
            // Reached just when Write returns without throwing.
            ADD_FAILURE() << width << " " << height << " " << size;
        } catch (const PdfException& e) {
            EXPECT_EQ(e.Error(), PdfError::Unknown);
            EXPECT_STREQ(e.what(), "The page size or font size is out of range.");
        }
    }
    // The refusal has to come before the first byte goes out, or a caller would be left with part
    // of a file.
    EXPECT_TRUE(out.Bytes().empty());
    // The limits themselves are accepted; a margin beyond a third of the shorter side is cut to it.
    EXPECT_EQ(TextPdfWriter::Write(TextPdfRequest{"x", false, 72, 14400, 500, 4, {}}, out), 1);
    std::stop_source stop;
    // The stop is requested before the call, so the result does not depend on timing; the
    // cancelled write must leave its stream empty.
    stop.request_stop();
    StringOutputStream cancelled;
    EXPECT_THROW(
        TextPdfWriter::Write(TextPdfRequest{"x", false, 595, 842, 0, 11, {}}, cancelled, stop.get_token()),
        OperationCanceledException);
    EXPECT_TRUE(cancelled.Bytes().empty());
}

TEST(TextPdfOutput, AnyTextGivesAPdf) {
    // One word with no place to break at a space, far longer than a page is wide, so it has to be
    // split inside.
    std::string longWord(20000, 'x');
    std::string longLine;
    for (int i = 0; i < 5000; ++i) longLine += "word" + std::to_string(i) + " ";
    std::string wideTable = "|";
    for (int c = 0; c < 60; ++c) wideTable += " h" + std::to_string(c) + " |";
    wideTable += "\n|" + std::string(60 * 4, '-') + "|\n";
    for (int r = 0; r < 300; ++r) wideTable += "| " + longWord.substr(0, 300) + " |\n";
    std::string unknown;  // thousands of different characters that no font has
    // Four thousand code points from a private use plane. A space after each sixteenth value keeps
    // them as many short words instead of one huge one.
    for (char32_t c = 0xF0000; c < 0xF0000 + 4000; ++c) {
        AppendUtf8(unknown, c);
        if (c % 16 == 0) unknown += ' ';
    }
    // Most of these inputs are malformed or extreme, and none may throw or give a broken file. The
    // control character text passes its length explicitly, because it would otherwise end at the
    // zero byte inside it.
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"unmatched marks and tags", "**a _b ~~c <b><i><span style=\"color:\">d</b> [x](y </font> `e"},
        {"huge word", longWord},
        {"huge line", longLine},
        {"wide table with long cells", wideTable},
        {"control characters", std::string("a\x01\x02\tb\x7F\x1B[31m c\0d", 16) + "\u200B\u202E\uFEFF"},
        {"characters no font has", "\U000F0001\U0010FFFD\U0001FFFF \uE000"},
        {"many characters no font has", unknown},
        {"unclosed fence", "```\n" + longWord.substr(0, 500) + "\n  \n"},
        {"not UTF-8", "caf\xE9 \xFF\xFE broken \xC3"},
        {"deep lists", std::string(400, ' ') + "- deep\n" + std::string(2000, '>') + " quote"},
    };
    TempDir dir;
    for (const auto& [name, text] : texts) {
        // Both modes are run, since plain text skips the Markdown rules but goes through the same
        // fonts and wrapping.
        for (bool markdown : {true, false}) {
            const auto path = dir / "bad.pdf";
            // Even text with nothing visible to draw must give at least one page.
            EXPECT_GE(WriteTextPdf(path, text, markdown), 1) << name;
            const auto check = RunTool({"qpdf", "--check", path.string()});
            EXPECT_EQ(check.exitCode, 0) << name << "\n" << check.output;
        }
    }
}

}  // namespace
}  // namespace vantle::pdfengine
