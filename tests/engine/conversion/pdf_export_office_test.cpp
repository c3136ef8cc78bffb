/*
 * Checks the Word and Excel export from its small rules up to whole packages. The first tests
 * compare column names, number parsing, sheet names, escaping and units with tables of expected
 * values. The package tests build layouts by hand, write them through WritePackage into a
 * temporary folder, look for XML problems and then read the file back with python-docx or
 * openpyxl. They need unzip, xmllint and a Python with both readers on the machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/byte_stream.h"
#include "engine/conversion/export_layouts.h"
#include "engine/conversion/ooxml_checks.h"
#include "engine/conversion/pdf_export.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::CheckedZipEntries;
using testing::EntryText;
using testing::LayoutBuilder;
using testing::RunPython;
using testing::XmlProblems;
using vantle::testing::TempDir;

// Creates the file, lets the callback fill it and closes it before returning the path, so that the
// outside programs open a finished package.
template <typename Write>
std::filesystem::path WritePackage(const TempDir& folder, const std::string& name, Write write) {
    const auto path = folder / name;
    auto out = FileOutputStream::Create(path);
    write(out);
    out.Close();
    return path;
}

TEST(PdfExportOffice, ColumnsAndNumbers) {
    // Indexes start at 0. The 26 one-letter names take 0 to 25 and the 676 two-letter names take
    // 26 to 701, so 702 is the first with three letters.
    const std::vector<std::pair<std::int32_t, std::string>> columns = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [index, name] : columns) EXPECT_EQ(PdfExport::Column(index), name);

    // Outer spaces, a minus and commas between groups of three are accepted. A needless leading
    // zero, a plus, an exponent or a point without digits on both sides gives nullopt, and so do
    // 31 digits where 30 still pass.
    const std::vector<std::pair<std::string, std::optional<double>>> numbers = {
        {"1,234.50", 1234.5},
        {" -12 ", -12.0},
        {"0", 0.0},
        {"0.5", 0.5},
        {"123456", 123456.0},
        {"007", std::nullopt},
        {"1,23", std::nullopt},
        {"1,2345", std::nullopt},
        {"12,345,678", 12345678.0},
        {std::string(30, '9'), 1e30},
        {std::string(31, '1'), std::nullopt},
        {"", std::nullopt},
        {"1e5", std::nullopt},
        {"+1", std::nullopt},
        {".5", std::nullopt},
        {"1.", std::nullopt},
        // Arabic-Indic digits are digits to the pattern engine, not to a spreadsheet.
        {"\xD9\xA1\xD9\xA2", std::nullopt}};
    // The comparison is exact: thirty nines are nearer to the double 1e30 than to its neighbours,
    // so they equal it.
    for (const auto& [text, value] : numbers) EXPECT_EQ(PdfExport::Number(text), value) << text;
}

TEST(PdfExportOffice, SheetNames) {
    // The third name is 31 characters long, the longest a sheet name may be, so a clash with it
    // leaves no room for a longer suffix.
    const std::vector<std::string> earlier = {"Page 3", "page 3 2", std::string(29, 'x') + " 2"};
    struct Case {
        std::string Proposed, Expected;
    };
    const std::vector<Case> cases = {
        {"Page 1", "Page 1"},
        {"PAGE 3", "PAGE 3 3"},  // " 2" is taken ignoring case
        {std::string(40, 'a'), std::string(31, 'a')},
        {"[]:*?/\\", "Sheet"},
        {"a/b", "ab"},
        {std::string(31, 'x'), std::string(31, 'x')},
        // Taken once cut: the suffix makes room for itself.
        {std::string(29, 'x') + " 2", std::string(29, 'x') + " 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfExport::SheetName(c.Proposed, earlier), c.Expected) << c.Proposed;
    const std::vector<std::string> full = {std::string(31, 'y')};
    // The suffix " 2" takes two of the 31 characters, so 29 of the proposed name remain.
    EXPECT_EQ(PdfExport::SheetName(std::string(31, 'y'), full), std::string(29, 'y') + " 2");
}

TEST(PdfExportOffice, XmlTextAndRightToLeft) {
    // Tab and line feed are legal in XML and stay, while the other two control characters are
    // dropped. The apostrophe also stays as it is.
    EXPECT_EQ(PdfExport::X("a&b<c>\"d'\te\x01\x1F\n"), "a&amp;b&lt;c&gt;&quot;d'\te\n");
    // U+FFFE and U+FFFF have no place in XML either.
    EXPECT_EQ(PdfExport::X("x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF\xBD"), "xyz\xEF\xBF\xBD");
    EXPECT_TRUE(PdfExport::IsRtl("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"));  // Hebrew
    EXPECT_TRUE(PdfExport::IsRtl("Latin \xD8\xA8 text"));               // one Arabic letter
    EXPECT_FALSE(PdfExport::IsRtl("Latin only \xC3\xA9"));
    // A twip is a twentieth of a point, so 612 * 20 = 12240. Values too large end at the highest
    // 32-bit integer and NaN becomes 0, so the file still gets a valid number.
    EXPECT_EQ(PdfExport::Twips(612), 12240);
    EXPECT_EQ(PdfExport::Twips(0.025), 0);  // 0.5 rounds to even
    EXPECT_EQ(PdfExport::Twips(0.075), 2);  // 1.5 rounds to even
    EXPECT_EQ(PdfExport::Twips(1e12), 2147483647);
    EXPECT_EQ(PdfExport::Twips(std::nan("")), 0);
    EXPECT_EQ(PdfExport::Emu(1), 12700);
    // The order of the properties is part of the expected text, because the WordprocessingML
    // schema fixes it: style, page break, then bidi. The bidi element turns the paragraph and rtl
    // the run. Without a style, break or right-to-left text the whole pPr element is absent, as
    // the next check shows.
    const std::string paragraph = PdfExport::Paragraph("\xD7\xA9", "Heading1", true);
    EXPECT_EQ(
        paragraph,
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:pageBreakBefore/><w:bidi/></w:pPr><w:r><w:rPr><w:rtl/>"
        "</w:rPr><w:t xml:space=\"preserve\">\xD7\xA9</w:t></w:r></w:p>");
    EXPECT_EQ(PdfExport::Paragraph("plain", std::nullopt, false),
              "<w:p><w:r><w:t xml:space=\"preserve\">plain</w:t></w:r></w:p>");
}

// Hostile page text: controls, noncharacters, invalid bytes and a long line.
const std::string Hostile = std::string("ctl\x01\x02\x0B\x1B end \xEF\xBF\xBE\xEF\xBF\xBF ") + "\xC3" +
                            " <&>" + std::string(200000, 'w');

TEST(PdfExportOffice, WordTextPackage) {
    const TempDir folder;
    const std::vector<PdfPageLayout> layouts = {
        LayoutBuilder(0).Heading("Report", 16).Paragraph("First paragraph.").Heading("Details", 12).Build(),
        // A table first on the second page: an empty paragraph with the page break, the table, an empty one.
        LayoutBuilder(1)
            .Table({{"Name", "Count", "Note"}, {"a|b", "1,234.50"}, {"c", "7", "\xD7\xA9"}})
            .Paragraph(Hostile)
            .Build(),
        LayoutBuilder(2).Build()};
    const auto path =
        WritePackage(folder, "out.docx", [&](OutputStream& out) { PdfExport::WordText(layouts, out); });

    const auto entries = CheckedZipEntries(path);
    const std::vector<std::string> expectedNames = {"[Content_Types].xml", "_rels/.rels",
                                                    "word/_rels/document.xml.rels", "word/styles.xml",
                                                    "word/document.xml"};
    ASSERT_EQ(entries.size(), expectedNames.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].Name, expectedNames[i]);
        // Not stored means deflated.
        EXPECT_FALSE(entries[i].Stored);
    }
    EXPECT_EQ(XmlProblems(path), "");
    const std::string document = EntryText(path, "word/document.xml");
    EXPECT_EQ(document.rfind(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)", 0), 0u);
    EXPECT_EQ(document.find('\n'), std::string::npos);
    // The page break is a paragraph property, so a page that begins with a table needs an empty
    // paragraph ahead of it to carry the break.
    EXPECT_NE(
        document.find("<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t xml:space=\"preserve\"></w:t></w:r>"
                      "</w:p><w:tbl>"),
        std::string::npos);
    EXPECT_NE(document.find("</w:tbl><w:p/>"), std::string::npos);
    // The Letter size in twips: 612 * 20 = 12240 and 792 * 20 = 15840.
    EXPECT_NE(document.find("<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1134\""),
              std::string::npos);

    // python-docx lists the body's paragraphs apart from its tables, so the rows come last in the
    // output whatever their place on the page. The escape makes odd characters visible, and the
    // cut at 40 keeps the long line short.
    const std::string read = RunPython(
        "import sys, docx\n"
        "d = docx.Document(sys.argv[1])\n"
        "for p in d.paragraphs:\n"
        "    print(p.style.name, '|', p.text[:40].encode('unicode_escape').decode())\n"
        "for t in d.tables:\n"
        "    for r in t.rows:\n"
        "        print('row', [c.text for c in r.cells])\n",
        path);
    // Size 16 becomes Heading 1 and size 12 Heading 2. The two empty paragraphs in the middle
    // stand before and after the table, and the last one is the page without blocks. In the
    // hostile text the lone byte C3 is read back as U+FFFD, and the 14 characters before the w's
    // leave 26 of them within the cut. The row with two cells is filled up with an empty third.
    EXPECT_EQ(read,
              "Heading 1 | Report\n"
              "Normal | First paragraph.\n"
              "Heading 2 | Details\n"
              "Normal | \n"
              "Normal | \n"
              "Normal | ctl end  \\ufffd <&>wwwwwwwwwwwwwwwwwwwwwwwwww\n"
              "Normal | \n"
              "row ['Name', 'Count', 'Note']\n"
              "row ['a|b', '1,234.50', '']\n"
              "row ['c', '7', '\xD7\xA9']\n");
}

TEST(PdfExportOffice, ExcelPackage) {
    const TempDir folder;
    // The four layouts share page index 2 on purpose, so their sheet names collide and have to be
    // made unique.
    const std::vector<PdfPageLayout> layouts = {
        LayoutBuilder(2)
            .Table(
                {{"Item", "Amount"}, {"007", "1,234.50"}, {"1,23", "-12"}, {std::string(31, '1'), Hostile}})
            .Table({{"only"}})
            .Build(),
        LayoutBuilder(2).Table({{"again"}}).Build(), LayoutBuilder(2).Table({{"third"}}).Build(),
        LayoutBuilder(2).Table({{"fourth", "x"}, {"1", "2"}}).Build()};
    const auto path =
        WritePackage(folder, "out.xlsx", [&](OutputStream& out) { PdfExport::Excel(layouts, out); });

    const auto entries = CheckedZipEntries(path);
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.Name);
        EXPECT_FALSE(entry.Stored);
    }
    // Five tables give five sheets, two from the first layout and one from each other layout. The
    // sheets precede the parts that refer to them, and this check holds that order.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml",
                         "xl/worksheets/sheet4.xml", "xl/worksheets/sheet5.xml", "[Content_Types].xml",
                         "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml"}));
    EXPECT_EQ(XmlProblems(path), "");

    const std::string read = RunPython(
        "import sys, warnings, openpyxl\n"
        // The styles part has no named cell styles, which openpyxl mentions on standard error.
        "warnings.simplefilter('ignore')\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "print(wb.sheetnames)\n"
        "ws = wb.worksheets[0]\n"
        "for row in ws.iter_rows():\n"
        "    print([(c.coordinate, c.value if not isinstance(c.value, str) else c.value[:12], c.font.b) for "
        "c in row])\n",
        path);
    // Names count pages from 1. Two tables on a page are numbered in brackets; the later single
    // ones all propose "Page 3" and get " 2" and " 3". The first row is bold. Only texts that pass
    // the number rule become numeric cells, so 1,234.50 reads as 1234.5 while 007 keeps its zeros
    // and the 31 ones stay text, shown here cut to 12.
    EXPECT_EQ(read,
              "['Page 3 (1)', 'Page 3 (2)', 'Page 3', 'Page 3 2', 'Page 3 3']\n"
              "[('A1', 'Item', True), ('B1', 'Amount', True)]\n"
              "[('A2', '007', False), ('B2', 1234.5, False)]\n"
              "[('A3', '1,23', False), ('B3', -12, False)]\n"
              "[('A4', '111111111111', False), ('B4', 'ctl end  \xEF\xBF\xBD <', False)]\n");
}

TEST(PdfExportOffice, ExcelWithoutTablesListsTheText) {
    const TempDir folder;
    // Neither layout has a table, so the export falls back to a single sheet with a row for each
    // text.
    const std::vector<PdfPageLayout> layouts = {
        LayoutBuilder(0).Paragraph("first").Paragraph("second").Build(),
        LayoutBuilder(4).Heading("1,5", 20).Build()};
    const auto path =
        WritePackage(folder, "text.xlsx", [&](OutputStream& out) { PdfExport::Excel(layouts, out); });
    EXPECT_EQ(XmlProblems(path), "");
    const std::string read = RunPython(
        "import sys, warnings, openpyxl\n"
        // The styles part has no named cell styles, which openpyxl mentions on standard error.
        "warnings.simplefilter('ignore')\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "print(wb.sheetnames)\n"
        "for row in wb.active.iter_rows(values_only=True):\n"
        "    print(row)\n",
        path);
    // Page index 4 is shown as 5, a numeric cell, while 1,5 comes back quoted because it stayed
    // text.
    EXPECT_EQ(read, "['Text']\n('Page', 'Text')\n(1, 'first')\n(1, 'second')\n(5, '1,5')\n");
}

}  // namespace
}  // namespace vantle::pdfengine
