/*
 * Checks the writers of plain text, Markdown, HTML and structure JSON without a PDF: page layouts
 * are put together by LayoutBuilder and structures by hand, then passed straight to the functions,
 * whose results are compared with fixed strings. Only the last test deals with the request and
 * result records and their JSON round trip. Heading sizes are measured against a body size of 10,
 * and pages count from 0 in layouts but from 1 in what is written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "engine/conversion/export_layouts.h"
#include "engine/conversion/pdf_export.h"

namespace vantle::pdfengine {
namespace {

using testing::LayoutBuilder;

TEST(PdfExportText, PlainTextSeparatesPagesAndKeepsEmptyOnes) {
    const std::vector<PdfPageLayout> layouts = {LayoutBuilder(0).Paragraph("one").Paragraph("two").Build(),
                                                LayoutBuilder(1).Build(),
                                                LayoutBuilder(2).Paragraph("three").Build()};
    // Each page ends its text with a line feed and pages are joined by one more. The empty page
    // adds a single line feed of its own, so four follow "two": its own end, a separator, the
    // empty page and another separator.
    EXPECT_EQ(PdfExport::PlainText(layouts), "one\ntwo\n\n\n\nthree\n");
}

TEST(PdfExportText, MarkdownHeadingsEscapesAndTables) {
    struct Case {
        PdfPageLayout Layout;
        std::string Expected;
    };
    // Blocks are parted by a blank line, and the result ends in a single line feed. A bar is
    // escaped in a cell but not in a paragraph. The bytes E2 80 83 are U+2003, an em space,
    // trimmed at the end along with ordinary spaces.
    const std::vector<Case> cases = {
        // 16 is exactly 1.6 times the body size; 15.99 is just below.
        {LayoutBuilder(0).Heading("Title", 16).Heading("Sub", 15.99).Paragraph("text").Build(),
         "# Title\n\n## Sub\n\ntext\n"},
        {LayoutBuilder(0).Paragraph("#hash").Paragraph("a | b").Heading("#tag", 20).Build(),
         "\\#hash\n\na | b\n\n# \\#tag\n"},
        // Ragged rows fill up to the widest; "|" in a cell is escaped; a cell starting with "#" too.
        {LayoutBuilder(0).Table({{"A", "B", "C"}, {"x|y"}, {"#1", "2"}}).Build(),
         "| A | B | C |\n| --- | --- | --- |\n| x\\|y |  |  |\n| \\#1 | 2 |  |\n"},
        // A table without rows writes nothing but still ends its block with a line feed.
        {LayoutBuilder(0).Table({}).Paragraph("after").Build(), "\nafter\n"},
        {LayoutBuilder(0).Paragraph("trailing \xE2\x80\x83 ").Build(), "trailing\n"},
        {LayoutBuilder(0).Build(), "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PdfExport::Markdown(std::vector<PdfPageLayout>{c.Layout}), c.Expected);
    }
    // No separator between pages.
    const std::vector<PdfPageLayout> two = {LayoutBuilder(0).Paragraph("a").Build(),
                                            LayoutBuilder(1).Paragraph("b").Build()};
    EXPECT_EQ(PdfExport::Markdown(two), "a\n\nb\n");
}

TEST(PdfExportText, HtmlEncodingAndStructure) {
    const std::vector<PdfPageLayout> layouts = {
        LayoutBuilder(4)
            .Heading("Main", 16)
            .Heading("Minor", 15.99)
            .Paragraph("caf\xC3\xA9 <b> \"q\" 'a' & \xF0\x9F\x98\x80 \xE2\x82\xAC")
            .Table({{"h1", "h2", "h3"}, {"x"}, {"y", "z"}})
            .Build()};
    // The title is a parameter and is encoded like text. In decimal U+00E9 becomes 233 and U+1F600
    // becomes 128512.
    const std::string html = PdfExport::Html(layouts, "A & B");
    EXPECT_EQ(html.substr(0, html.find("<style>")),
              "<!doctype html>\n<html><head><meta charset=\"utf-8\">\n<title>A &amp; B</title>\n");
    EXPECT_NE(html.find("<section id=\"page-5\" dir=\"auto\">\n<h1>Main</h1>\n<h2>Minor</h2>\n"),
              std::string::npos);
    // U+00E9 and astral characters as decimal references; the euro sign stays UTF-8.
    EXPECT_NE(
        html.find("<p>caf&#233; &lt;b&gt; &quot;q&quot; &#39;a&#39; &amp; &#128512; \xE2\x82\xAC</p>\n"),
        std::string::npos);
    // Rows keep their own number of cells.
    EXPECT_NE(html.find("<table>\n<tr><th>h1</th><th>h2</th><th>h3</th></tr>\n<tr><td>x</td></tr>\n"
                        "<tr><td>y</td><td>z</td></tr>\n</table>\n</section>\n</body></html>\n"),
              std::string::npos);
    // ED A0 80 would be the surrogate U+D800, which UTF-8 does not allow. Each of the three bytes
    // is replaced by its own U+FFFD.
    EXPECT_EQ(PdfExport::HtmlEncode("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(PdfExportText, StructureJsonOmitsNullMembers) {
    PdfStructure structure;
    structure.Title = "T\xC3\xA9<";
    structure.PageCount = 10;
    // A bookmark with page -1 and no children is written with its title alone. The parent's page 2
    // counts from 0 and comes out as 3.
    PdfOutlineItem leaf{"Leaf", -1, {}};
    PdfOutlineItem parent{"Parent", 2, {leaf}};
    structure.Bookmarks.push_back(PdfExport::Bookmark(parent));
    PdfStructurePage page;
    page.Number = 3;
    page.Width = 612;
    page.Height = 792.5;
    page.Blocks.push_back({"paragraph", "text", {72, 700.13, 300, 710}, 10, std::nullopt});
    page.Blocks.push_back(
        {"table", "", {1, 2, 3, 4}, 10.5, std::vector<std::vector<std::string>>{{"a", "b"}}});
    structure.Pages.push_back(page);
    structure.Pages.push_back({4, 612, 792, {}});
    // Absent values are left out, but empty ones stay: author is an empty string and the blocks of
    // page 4 an empty list. The angle bracket is escaped as well as the accented letter, and whole
    // numbers get no decimal point.
    const std::string json = PdfExportJson::Write(structure);
    EXPECT_EQ(json, R"({
  "title": "T\u00E9\u003C",
  "author": "",
  "pageCount": 10,
  "bookmarks": [
    {
      "title": "Parent",
      "page": 3,
      "children": [
        {
          "title": "Leaf"
        }
      ]
    }
  ],
  "pages": [
    {
      "number": 3,
      "width": 612,
      "height": 792.5,
      "blocks": [
        {
          "kind": "paragraph",
          "text": "text",
          "box": [
            72,
            700.13,
            300,
            710
          ],
          "fontSize": 10
        },
        {
          "kind": "table",
          "text": "",
          "box": [
            1,
            2,
            3,
            4
          ],
          "fontSize": 10.5,
          "rows": [
            [
              "a",
              "b"
            ]
          ]
        }
      ]
    },
    {
      "number": 4,
      "width": 612,
      "height": 792,
      "blocks": []
    }
  ]
})");
    EXPECT_NO_THROW(ParseJson(json));
}

TEST(PdfExportText, HostileTextGivesWellFormedJsonAndKeepsItsTextElsewhere) {
    // The length of 9 is needed because a string made from a plain literal would end at the zero
    // byte. After it come U+FFFE and U+FFFF, a lead byte with nothing to follow it, an encoded
    // surrogate and markup characters.
    const std::string hostile = std::string("nul\0ctl\x01\x1B", 9) +
                                " \xEF\xBF\xBE\xEF\xBF\xBF \xC3 \xED\xA0\x80 <\"\\>" +
                                std::string(100000, 'x');
    const std::vector<PdfPageLayout> layouts = {
        LayoutBuilder(0).Paragraph(hostile).Table({{hostile}}).Build()};
    PdfStructure structure;
    structure.Title = hostile;
    PdfStructurePage page;
    page.Blocks.push_back({"paragraph", hostile, {0, 0, 0, 0}, 10, std::nullopt});
    structure.Pages.push_back(page);
    const std::string json = PdfExportJson::Write(structure);
    // Pure ASCII, every control escaped, and it parses back.
    for (const char c : json) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F));
    EXPECT_EQ(ParseJson(json)["title"].get<std::string>().substr(0, 5), std::string("nul\0c", 5));
    EXPECT_NE(json.find("\\u0000ctl\\u0001\\u001B \\uFFFE\\uFFFF"), std::string::npos);
    // Text and Markdown keep the page's text as it is; HTML escapes its markup characters and leaves out the
    // control characters, which are no text in HTML.
    EXPECT_NE(PdfExport::PlainText(layouts).find(hostile), std::string::npos);
    // The first 20 bytes end before the markup characters, so this does not test how Markdown
    // treats them.
    EXPECT_NE(PdfExport::Markdown(layouts).find(hostile.substr(0, 20)), std::string::npos);
    EXPECT_NE(PdfExport::Html(layouts, hostile).find("<p>nulctl \xEF\xBF\xBE"), std::string::npos);
}

TEST(PdfExportRecords, RequestAndResultJson) {
    EXPECT_EQ(PdfExportRequest().ToJson(), R"({"format":"WordText","pages":[],"output":"","dpi":150})");
    // The format is accepted as a number as well as by name, and members that are missing keep
    // their defaults.
    const auto numeric = PdfExportRequest::FromJson(R"({"format":7})");
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->Format, PdfExportFormat::PowerPointPictures);
    EXPECT_TRUE(numeric->Pages.empty());
    EXPECT_EQ(numeric->Dpi, 150);

    PdfExportRequest request;
    request.Format = PdfExportFormat::Json;
    request.Pages = {7, 2, 2, -1};
    request.Output = "/tmp/out \"x\".json";
    request.Dpi = 300;
    EXPECT_EQ(PdfExportRequest::FromJson(request.ToJson()), request);
    // A value without a name is written as its number.
    request.Format = static_cast<PdfExportFormat>(42);
    EXPECT_NE(request.ToJson().find(R"("format":42)"), std::string::npos);

    // JSON null gives an empty result, while an unknown name, a number in quotes or a fractional
    // page index throws.
    EXPECT_FALSE(PdfExportRequest::FromJson("null"));
    EXPECT_THROW(PdfExportRequest::FromJson(R"({"format":"Pdf"})"), JsonException);
    EXPECT_THROW(PdfExportRequest::FromJson(R"({"dpi":"150"})"), JsonException);
    EXPECT_THROW(PdfExportRequest::FromJson(R"({"pages":[1.5]})"), JsonException);

    const PdfExportResult result{3, 2, 1};
    EXPECT_EQ(result.ToJson(), R"({"pages":3,"tables":2,"pagesWithoutText":1})");
    EXPECT_EQ(PdfExportResult::FromJson(result.ToJson()), result);
}

}  // namespace
}  // namespace vantle::pdfengine
