#include "engine/creation/office_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/creation/creation_fixtures.h"
#include "engine/pdf_exception.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::WriteZip;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

constexpr const char* WordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* SheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* SlideNs = "http://schemas.openxmlformats.org/presentationml/2006/main";
constexpr const char* DrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* PackageNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// A Word paragraph with prefix w; properties is put into w:pPr.
std::string P(const std::string& text, const std::string& properties = "") {
    return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + "<w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
}
std::string Style(const std::string& id) {
    return "<w:pStyle w:val=\"" + id + "\"/>";
}

std::string WordDocument(const std::string& body) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"") +
           WordNs + "\"><w:body>" + body + "<w:sectPr><w:p><w:r><w:t>hidden</w:t></w:r></w:p></w:sectPr>" +
           "</w:body></w:document>";
}

std::string ReadWord(const TempDir& dir, const std::string& documentXml, const std::string& name = "a.docx") {
    WriteZip(dir / name, {{"word/document.xml", documentXml}});
    return OfficeReader::ToMarkdown(dir / name);
}

TEST(OfficeReaderTest, WordStylesListsTablesAndEscapes) {
    TempDir dir;
    const std::string body =
        P("Report", Style("title")) + P("Part three", Style("Heading3")) + P("Deep", Style("heading 9")) +
        P("Styled Heading only", Style("Heading")) + P("Outline", "<w:outlineLvl w:val=\"0\"/>") +
        P("Bullet", Style("ListBullet")) + P("Numbered", "<w:numPr><w:ilvl w:val=\"0\"/></w:numPr>") +
        P("- not a list") + P("   ") +
        "<w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:t>world"
        "</w:t><w:tab/><w:t>tab</w:t><w:br/><w:t>br</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc>" +
        P("Name") + "</w:tc><w:tc>" + P("Value") + "</w:tc></w:tr><w:tr><w:tc>" + P("two") + P("") +
        P("parts") + "</w:tc><w:tc>" + P("a|b") + "</w:tc></w:tr></w:tbl>";
    EXPECT_EQ(ReadWord(dir, WordDocument(body)),
              "# Report\n\n"
              "### Part three\n\n"
              "###### Deep\n\n"
              "Styled Heading only\n\n"
              "# Outline\n\n"
              "- Bullet\n"
              "- Numbered\n"
              "\\- not a list\n\n"
              "Hello world\ttab br\n\n"
              "| Name | Value |\n"
              "| --- | --- |\n"
              "| two parts | a\\|b |\n\n");
}

TEST(OfficeReaderTest, NamespacesAreMatchedByUriNotByPrefix) {
    TempDir dir;
    // The WordprocessingML namespace as the default and under another prefix; "w" itself bound elsewhere.
    const std::string xml = std::string("<document xmlns=\"") + WordNs + "\" xmlns:w=\"urn:other\"><body>" +
                            "<p><r><t>Default</t></r></p>" + "<w:p><w:r><w:t>Foreign</w:t></w:r></w:p>" +
                            "<q:p xmlns:q=\"" + WordNs + "\"><q:r><q:t>Prefixed</q:t></q:r></q:p>" +
                            "<p xmlns=\"\"><r><t>No namespace</t></r></p></body></document>";
    EXPECT_EQ(ReadWord(dir, xml), "Default\n\nPrefixed\n\n");
}

TEST(OfficeReaderTest, RefusesWhatIsNoOfficeFile) {
    TempDir dir;
    struct Case {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Entries;  // none: the bytes of a legacy file
        PdfError Error;
        std::string Message;
    };
    const std::string doctype = std::string("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x \"boom\">]>") +
                                "<w:document xmlns:w=\"" + WordNs + "\"><w:body>" + P("&x;") +
                                "</w:body></w:document>";
    const std::vector<Case> cases = {
        {"legacy.docx",
         {},
         PdfError::InvalidFormat,
         "legacy.docx is not a valid Office file (older .doc/.xls/.ppt files are not supported)."},
        {"text.odt",
         {{"content.xml", "<a/>"}},
         PdfError::InvalidFormat,
         "Choose a .docx, .xlsx or .pptx file."},
        {"empty.docx", {{"other.xml", "<a/>"}}, PdfError::InvalidFormat, "The Word file has no document."},
        {"empty.xlsx", {{"other.xml", "<a/>"}}, PdfError::InvalidFormat, "The Excel file has no workbook."},
        {"empty.pptx",
         {{"other.xml", "<a/>"}},
         PdfError::InvalidFormat,
         "The PowerPoint file has no presentation."},
        {"dtd.docx",
         {{"word/document.xml", doctype}},
         PdfError::InvalidFormat,
         "The file is damaged (word/document.xml: a document type declaration is not allowed)."},
        {"broken.docx",
         {{"word/document.xml", "<w:document><w:body>"}},
         PdfError::InvalidFormat,
         "The file is damaged (word/document.xml: "},
        {"bomb.docx",
         {{"word/document.xml", std::string(OfficeReader::MaxEntryBytes + 1, ' ')}},
         PdfError::TooLarge,
         "The file is too large to convert."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Entries.empty()) {
            WriteFile(dir / c.Name,
                      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
        } else {
            WriteZip(dir / c.Name, c.Entries);
        }
        try {
            OfficeReader::ToMarkdown(dir / c.Name);
            ADD_FAILURE() << "no failure";
        } catch (const PdfException& e) {
            EXPECT_EQ(e.Error(), c.Error);
            EXPECT_EQ(std::string(e.what()).substr(0, c.Message.size()), c.Message);
        }
    }
}

// A part whose headers claim a small size still stops at the cap while it is being inflated.
TEST(OfficeReaderTest, LyingSizeStopsAtTheCap) {
    TempDir dir;
    WriteZip(dir / "bomb.docx", {{"word/document.xml", std::string(OfficeReader::MaxEntryBytes + 100, 'a')}});
    std::string bytes = vantle::testing::ReadFile(dir / "bomb.docx");
    // Every uncompressed-size field (local header at 22, central directory at 24) claims 100 bytes.
    const std::uint32_t claimed = 100;
    auto patch = [&](std::size_t at) { std::memcpy(bytes.data() + at, &claimed, 4); };
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
        if (bytes.compare(at, 4, "PK\x03\x04", 4) == 0) patch(at + 22);
        if (bytes.compare(at, 4, "PK\x01\x02", 4) == 0) patch(at + 24);
    }
    try {
        OfficeReader::ToMarkdown(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                 "bomb.docx");
        ADD_FAILURE() << "no failure";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::TooLarge) << e.what();
    }
}

TEST(OfficeReaderTest, DeepNestingIsReadWithoutRecursion) {
    TempDir dir;
    std::string runs;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i) runs += "<w:r>";
    runs += "<w:t>deep</w:t>";
    for (int i = 0; i < depth; ++i) runs += "</w:r>";
    EXPECT_EQ(ReadWord(dir, WordDocument("<w:p>" + runs + "</w:p>")), "deep\n\n");
}

std::string Rels(const std::vector<std::pair<std::string, std::string>>& targets) {
    std::string xml = std::string("<Relationships xmlns=\"") + PackageNs + "\">";
    for (const auto& [id, target] : targets) {
        xml += "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
    }
    return xml + "</Relationships>";
}

TEST(OfficeReaderTest, ExcelSheets) {
    TempDir dir;
    const std::string workbook = std::string("<x:workbook xmlns:x=\"") + SheetNs + "\" xmlns:rr=\"" + RelNs +
                                 "\"><x:sheets>" + "<x:sheet name=\"Data\" rr:id=\"rId1\"/>" +
                                 "<x:sheet name=\"Missing\" rr:id=\"rId9\"/>" + "<x:sheet rr:id=\"rId2\"/>" +
                                 "<x:sheet name=\"Big\" rr:id=\"rId3\"/>" + "</x:sheets></x:workbook>";
    const std::string shared = std::string("<sst xmlns=\"") + SheetNs +
                               "\"><si><t>Shared</t></si><si><r><t>Two </t></r><r><t>runs</t></r>"
                               "<rPh><t>phon</t></rPh></si></sst>";
    auto sheet = [](const std::string& cells) {
        return std::string("<worksheet xmlns=\"") + SheetNs + "\"><sheetData><row>" + cells +
               "</row></sheetData></worksheet>";
    };
    const std::string data = sheet(
        "<c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"D4\"><v>42</v></c><c r=\"C3\" t=\"b\"><v>1</v></c>"
        "<c r=\"B3\" t=\"s\"><v>7</v></c><c r=\"D3\" t=\"inlineStr\"><is><t>in|line</t></is></c>"
        "<c r=\"C4\" t=\"s\"><v>1</v></c><c r=\"b5\"><v>lower</v></c><c r=\"$B$5\"><v>dollar</v></c>"
        "<c r=\"XFE5\"><v>too far</v></c><c r=\"B 6\"><v>spaced</v></c><c r=\"B2\"><v></v></c>");
    const std::string empty = sheet("<c r=\"A1\"><v></v></c>");
    const std::string big = sheet("<c r=\"A1\"><v>top</v></c><c r=\"A6000\"><v>cut</v></c>");
    WriteZip(dir / "book.xlsx", {{"xl/workbook.xml", workbook},
                                 {"xl/sharedStrings.xml", shared},
                                 {"xl/_rels/workbook.xml.rels", Rels({{"rId1", "worksheets/sheet1.xml"},
                                                                      {"rId2", "/xl/worksheets/sheet2.xml"},
                                                                      {"rId3", "worksheets/sheet3.xml"}})},
                                 {"xl/worksheets/sheet1.xml", data},
                                 {"xl/worksheets/sheet2.xml", empty},
                                 {"xl/worksheets/sheet3.xml", big}});
    EXPECT_EQ(OfficeReader::ToMarkdown(dir / "book.xlsx"),
              "## Data\n\n"
              "| Shared |  |  |\n"
              "| --- | --- | --- |\n"
              "| 7 | TRUE | in\\|line |\n"
              "|  | Two runsphon | 42 |\n"
              "| spaced |  |  |\n\n"
              "## Sheet\n\n"
              "(empty)\n\n"
              "## Big\n\n"
              "| top |\n"
              "| --- |\n\n"
              "(Only the first 5000 rows and 60 columns are shown.)\n\n");
}

// A workbook of one sheet part and the shared strings, with the sheets named.
void WriteWorkbook(const std::filesystem::path& path, const std::vector<std::string>& sheetNames,
                   const std::string& sheetXml, const std::string& sharedXml = {},
                   const std::string& sheetNs = SheetNs, const std::string& relNs = RelNs) {
    std::string sheets;
    for (const auto& name : sheetNames) sheets += "<sheet name=\"" + name + "\" r:id=\"rId1\"/>";
    std::vector<std::pair<std::string, std::string>> entries = {
        {"xl/workbook.xml", "<workbook xmlns=\"" + sheetNs + "\" xmlns:r=\"" + relNs + "\"><sheets>" +
                                sheets + "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", Rels({{"rId1", "worksheets/sheet1.xml"}})},
        {"xl/worksheets/sheet1.xml", sheetXml}};
    if (!sharedXml.empty()) entries.emplace_back("xl/sharedStrings.xml", sharedXml);
    WriteZip(path, entries);
}

std::string SheetXml(const std::string& rows, const std::string& ns = SheetNs) {
    return "<worksheet xmlns=\"" + ns + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// One long shared string named by every cell, or one part named by many sheets: a file of a few kilobytes
// that would make gigabytes of text fails instead.
TEST(OfficeReaderTest, TextBeyondTheCapFailsAsTooLarge) {
    TempDir dir;
    const std::string shared =
        std::string("<sst xmlns=\"") + SheetNs + "\"><si><t>" + std::string(1 << 20, 'x') + "</t></si></sst>";
    std::string manyCells, fewCells;
    for (int row = 1; row <= 100; ++row) {
        const std::string cell = "<row><c r=\"A" + std::to_string(row) + "\" t=\"s\"><v>0</v></c></row>";
        manyCells += cell;
        if (row <= 10) fewCells += cell;
    }
    WriteWorkbook(dir / "cells.xlsx", {"Sheet"}, SheetXml(manyCells), shared);
    WriteWorkbook(dir / "sheets.xlsx", std::vector<std::string>(10, "Same"), SheetXml(fewCells), shared);
    EXPECT_LT(std::filesystem::file_size(dir / "cells.xlsx"), 20000u);
    for (const char* name : {"cells.xlsx", "sheets.xlsx"}) {
        SCOPED_TRACE(name);
        try {
            const std::string text = OfficeReader::ToMarkdown(dir / name);
            ADD_FAILURE() << "read " << text.size() << " bytes";
        } catch (const PdfException& e) {
            EXPECT_EQ(e.Error(), PdfError::TooLarge);
            EXPECT_STREQ(e.what(), "The file holds too much text to convert.");
        }
    }
    // Below the cap the same sheet reads in full.
    WriteWorkbook(dir / "fits.xlsx", {"Sheet"}, SheetXml(fewCells), shared);
    EXPECT_GT(OfficeReader::ToMarkdown(dir / "fits.xlsx").size(), 10u << 20);
}

// The "r" attributes are optional: rows then follow one another and cells follow within their row; a row or
// cell that has one sets the place again.
TEST(OfficeReaderTest, RowsAndCellsWithoutReferencesTakeTheirPlaceInTurn) {
    TempDir dir;
    const std::string rows =
        "<row><c t=\"inlineStr\"><is><t>a1</t></is></c><c><v>b1</v></c><c "
        "r=\"D1\"><v>d1</v></c><c><v>e1</v></c>"
        "</row><row><c><v>a2</v></c></row><row r=\"5\"><c/><c><v>b5</v></c></row><row><c "
        "r=\"C6\"><v>c6</v></c>"
        "<c r=\"c6\"><v>refused</v></c></row>";
    WriteWorkbook(dir / "plain.xlsx", {"S"}, SheetXml(rows));
    EXPECT_EQ(OfficeReader::ToMarkdown(dir / "plain.xlsx"),
              "## S\n\n"
              "| a1 | b1 |  | d1 | e1 |\n"
              "| --- | --- | --- | --- | --- |\n"
              "| a2 |  |  |  |  |\n"
              "|  | b5 |  |  |  |\n"
              "|  |  | c6 |  |  |\n\n");
}

// The Strict form names the same elements in the ISO namespaces.
TEST(OfficeReaderTest, StrictFilesReadAsTransitionalOnes) {
    TempDir dir;
    const std::string strictSheet = "http://purl.oclc.org/ooxml/spreadsheetml/main";
    const std::string strictRel = "http://purl.oclc.org/ooxml/officeDocument/relationships";
    WriteWorkbook(
        dir / "strict.xlsx", {"Strict"},
        SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2</v></c></row>", strictSheet),
        "<sst xmlns=\"" + strictSheet + "\"><si><t>shared</t></si></sst>", strictSheet, strictRel);
    EXPECT_EQ(OfficeReader::ToMarkdown(dir / "strict.xlsx"),
              "## Strict\n\n| shared | 2 |\n| --- | --- |\n\n");
    const std::string strictWord = "http://purl.oclc.org/ooxml/wordprocessingml/main";
    EXPECT_EQ(ReadWord(dir, "<w:document xmlns:w=\"" + strictWord + "\"><w:body>" + P("Strict words") +
                                "</w:body></w:document>"),
              "Strict words\n\n");
}

TEST(OfficeReaderTest, CellReferences) {
    struct Case {
        const char* Text;
        int Column;  // 0: refused
        int Row;
    };
    const Case cases[] = {{"A1", 1, 1},
                          {"Z9", 26, 9},
                          {"AA10", 27, 10},
                          {"XFD1048576", 16384, 1048576},
                          {"B +7 ", 2, 7},
                          {"XFE1", 0, 0},
                          {"b2", 0, 0},
                          {"$B$2", 0, 0},
                          {"B", 0, 0},
                          {"12", 0, 0},
                          {"B0", 0, 0},
                          {"B-2", 0, 0},
                          {"B99999999999", 0, 0},
                          {"B2x", 0, 0},
                          {"", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto reference = OfficeReader::TryCellReference(c.Text);
        if (c.Column == 0) {
            EXPECT_FALSE(reference.has_value());
        } else {
            ASSERT_TRUE(reference.has_value());
            EXPECT_EQ(reference->Column, c.Column);
            EXPECT_EQ(reference->Row, c.Row);
        }
    }
}

TEST(OfficeReaderTest, PowerPointSlides) {
    TempDir dir;
    const std::string presentation = std::string("<p:presentation xmlns:p=\"") + SlideNs + "\" xmlns:r=\"" +
                                     RelNs +
                                     "\"><p:sldIdLst><p:sldId r:id=\"rId1\"/><p:sldId r:id=\"rId7\"/>" +
                                     "<p:sldId r:id=\"rId2\"/></p:sldIdLst></p:presentation>";
    auto shape = [](const std::string& placeholder, const std::vector<std::string>& paragraphs) {
        std::string xml = "<sp><nvSpPr><nvPr>" + placeholder + "</nvPr></nvSpPr><txBody>";
        for (const auto& text : paragraphs) xml += "<d:p><d:r><d:t>" + text + "</d:t></d:r></d:p>";
        return xml + "</txBody></sp>";
    };
    auto slide = [&](const std::string& shapes) {
        return std::string("<sld xmlns=\"") + SlideNs + "\" xmlns:d=\"" + DrawingNs + "\"><cSld><spTree>" +
               shapes + "</spTree></cSld></sld>";
    };
    const std::string first = slide(
        shape("<ph type=\"body\"/>", {"- one", "two", ""}) +
        shape("<ph type=\"ctrTitle\"/>", {"Big", "title"}) + "<grpSp>" + shape("", {"grouped"}) + "</grpSp>" +
        "<graphicFrame><d:graphic><d:tbl><d:tr><d:tc><d:txBody><d:p><d:r><d:t>h1</d:t></d:r></d:p></d:txBody>"
        "</d:tc></d:tr><d:tr><d:tc><d:txBody><d:p><d:r><d:t>v</d:t></d:r><d:br/><d:r><d:t>1</d:t></d:r>"
        "</d:p></d:txBody></d:tc></d:tr></d:tbl></d:graphic></graphicFrame>");
    const std::string second = slide(shape("", {"only text"}));
    WriteZip(dir / "deck.pptx", {{"ppt/presentation.xml", presentation},
                                 {"ppt/_rels/presentation.xml.rels",
                                  Rels({{"rId1", "slides/slide1.xml"}, {"rId2", "slides/slide2.xml"}})},
                                 {"ppt/slides/slide1.xml", first},
                                 {"ppt/slides/slide2.xml", second}});
    EXPECT_EQ(OfficeReader::ToMarkdown(dir / "deck.pptx"),
              "## Big title\n\n"
              "- \\- one\n"
              "- two\n"
              "\n"
              "grouped\n"
              "\n"
              "| h1 |\n"
              "| --- |\n"
              "| v 1 |\n\n"
              "## Slide 3\n\n"
              "only text\n\n");
}

TEST(OfficeReaderTest, IsSupportedByExtension) {
    EXPECT_TRUE(OfficeReader::IsSupported("/a/b/Report.DOCX"));
    EXPECT_TRUE(OfficeReader::IsSupported("book.xlsx"));
    EXPECT_TRUE(OfficeReader::IsSupported("deck.PpTx"));
    EXPECT_FALSE(OfficeReader::IsSupported("old.doc"));
    EXPECT_FALSE(OfficeReader::IsSupported("file.pdf"));
    EXPECT_FALSE(OfficeReader::IsSupported("docx"));
}

}  // namespace
}  // namespace vantle::pdfengine
