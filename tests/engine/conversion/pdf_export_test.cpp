// Whole exports of PDFs made here, each format checked by an independent reader.
#include "engine/conversion/pdf_export.h"

#include <gtest/gtest.h>

#include <stop_token>

#include "common/errors.h"
#include "common/json.h"
#include "engine/conversion/ooxml_checks.h"
#include "engine/conversion/pdf_power_point.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::CheckedZipEntries;
using testing::EntryText;
using testing::MakePagesPdf;
using testing::RawPage;
using testing::RunPython;
using testing::XmlProblems;
using vantle::testing::ReadFile;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// A heading, a paragraph, a three-row table and a closing paragraph.
const std::string ReportContent =
    "BT /F1 24 Tf 72 720 Td (Quarterly Report) Tj ET\n"
    "BT /F1 10 Tf 72 690 Td (First paragraph text here.) Tj ET\n"
    "BT /F1 10 Tf 72 600 Td (Name) Tj 150 0 Td (Count) Tj 150 0 Td (Price) Tj ET\n"
    "BT /F1 10 Tf 72 586 Td (Apples) Tj 150 0 Td (12) Tj 150 0 Td (1,234.50) Tj ET\n"
    "BT /F1 10 Tf 72 572 Td (Pears) Tj 150 0 Td (007) Tj 150 0 Td (3.5) Tj ET\n"
    "BT /F1 10 Tf 72 500 Td (Closing paragraph & more.) Tj ET\n";

std::string PageWithText(const std::string& text) {
    return "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET";
}

class PdfExportTest : public ::testing::Test {
protected:
    // The PDF goes through a real file because PdfDocument::Open takes a path. A second call in
    // one test with the default name writes over in.pdf, so pass another name while an earlier
    // document is still in use.
    std::unique_ptr<PdfDocument> Open(const std::vector<RawPage>& pages, const std::string& name = "in.pdf") {
        WriteFile(dir_ / name, MakePagesPdf(pages));
        return PdfDocument::Open(dir_ / name);
    }
    std::unique_ptr<PdfDocument> Report() {
        return Open({{"/MediaBox [0 0 612 792]", ReportContent},
                     {"/MediaBox [0 0 612 792]", PageWithText("Second page")}});
    }
    // Page indexes here count from 0, and an empty list exports the whole document. The resolution
    // matters to the formats made of page pictures; 150 is also the default of PdfExportRequest
    // itself.
    PdfExportResult Export(PdfDocument& document, PdfExportFormat format, const std::string& file,
                           std::vector<std::int32_t> pages = {}, std::int32_t dpi = 150) {
        PdfExportRequest request;
        request.Format = format;
        request.Output = (dir_ / file).string();
        request.Pages = std::move(pages);
        request.Dpi = dpi;
        return PdfExport::Export(&document, &request);
    }

    TempDir dir_;
};

TEST_F(PdfExportTest, SelectionKeepsOrderAndRepeatsAndDropsWhatIsOutside) {
    std::vector<RawPage> pages;
    for (int i = 1; i <= 10; ++i)
        pages.push_back({"/MediaBox [0 0 612 792]", PageWithText("Page " + std::to_string(i))});
    auto document = Open(pages);
    // Indexes 0 to 9 exist. Index 7 is the page reading Page 8, index 2 comes twice and gives Page
    // 3 twice, while -1 and 999 fall away, which leaves three pages. Sorting the list or removing
    // duplicates would break the expected text.
    const auto result = Export(*document, PdfExportFormat::Text, "out.txt", {7, 2, 2, -1, 999});
    // The members are pages, tables and pages without text, in that order. The repeated page
    // counts twice.
    EXPECT_EQ(result, (PdfExportResult{3, 0, 0}));
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), "Page 8\n\nPage 3\n\nPage 3\n");

    try {
        // Both indexes lie just outside 0 to 9, so nothing is left to export. That is an error and
        // not a fall back to the whole document, which only a list that was empty from the start
        // asks for.
        Export(*document, PdfExportFormat::Text, "none.txt", {-1, 10});
        FAIL() << "no page left";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::PageNotFound);
        EXPECT_STREQ(e.what(), "Choose at least one page.");
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none.txt"));

    PdfExportRequest blank;
    blank.Format = PdfExportFormat::Markdown;
    blank.Output = " \t";
    try {
        PdfExport::Export(document.get(), &blank);
        FAIL() << "blank output";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::WriteFailed);
        EXPECT_STREQ(e.what(), "No output file.");
    }
    // This request still has the blank output that raised PdfException above, so an
    // ArgumentNullException here also shows that the document pointer is checked before the output
    // name.
    EXPECT_THROW(PdfExport::Export(nullptr, &blank), ArgumentNullException);
    EXPECT_THROW(PdfExport::Export(document.get(), nullptr), ArgumentNullException);
}

TEST_F(PdfExportTest, TextFormatsOfAReport) {
    auto document = Report();
    const auto result = Export(*document, PdfExportFormat::Markdown, "out.md");
    EXPECT_EQ(result, (PdfExportResult{2, 1, 0}));
    // The 24 point line is at least twice the size of the other text, 10 and 12 points, and
    // becomes a first-level heading. Table cells keep the words of the page: 007 keeps its zeros
    // and 1,234.50 its comma.
    EXPECT_EQ(
        ReadFile(dir_ / "out.md"),
        "# Quarterly Report\n\nFirst paragraph text here.\n\n| Name | Count | Price |\n| --- | --- | --- |\n"
        "| Apples | 12 | 1,234.50 |\n| Pears | 007 | 3.5 |\n\nClosing paragraph & more.\n\nSecond page\n");

    Export(*document, PdfExportFormat::Html, "out.html");
    // html5lib's strict parser refuses any parse error.
    const std::string parsed = RunPython(
        "import sys, html5lib\n"
        "doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(open(sys.argv[1], 'rb'))\n"
        "print([s.get('id') for s in doc.iter('section')], [th.text for th in doc.iter('th')],\n"
        "      [h.text for h in doc.iter('h1')], len(list(doc.iter('td'))))\n",
        dir_ / "out.html");
    EXPECT_EQ(parsed, "['page-1', 'page-2'] ['Name', 'Count', 'Price'] ['Quarterly Report'] 6\n");

    // The pages are asked for in reverse, so the first entry of the file is number 2 and the
    // report page, with its table, is at index 1.
    Export(*document, PdfExportFormat::Json, "out.json", {1, 0});
    const Json json = ParseJson(ReadFile(dir_ / "out.json"));
    EXPECT_EQ(json["pageCount"], 2);
    EXPECT_EQ(json["bookmarks"], Json::array());
    ASSERT_EQ(json["pages"].size(), 2u);
    EXPECT_EQ(json["pages"][0]["number"], 2);
    const Json& blocks = json["pages"][1]["blocks"];
    EXPECT_EQ(blocks[0]["kind"], "heading");
    // Members that do not apply are left out and not written as null. A table has rows and an
    // empty text, so a reader has to take its words from the rows.
    EXPECT_FALSE(blocks[0].contains("rows"));
    EXPECT_EQ(blocks[2]["kind"], "table");
    EXPECT_EQ(blocks[2]["text"], "");
    EXPECT_EQ(blocks[2]["rows"][1][2], "1,234.50");

    const auto text = Export(*document, PdfExportFormat::Text, "out.txt");
    EXPECT_EQ(text.Tables, 1);
    EXPECT_EQ(ReadFile(dir_ / "out.txt").substr(0, 36), "Quarterly Report\nFirst paragraph tex");
}

TEST_F(PdfExportTest, WordAndExcelOfAReport) {
    auto document = Report();
    Export(*document, PdfExportFormat::WordText, "out.docx");
    EXPECT_EQ(XmlProblems(dir_ / "out.docx"), "");
    // python-docx lists only body paragraphs in d.paragraphs, so the table is read separately and
    // its place among the paragraphs is not compared. The section has the size of the PDF page in
    // points; the margin of 56.7 points is about 2 cm.
    EXPECT_EQ(RunPython("import sys, docx\n"
                        "d = docx.Document(sys.argv[1])\n"
                        "print([(p.style.name, p.text) for p in d.paragraphs if p.text])\n"
                        "print([[c.text for c in r.cells] for r in d.tables[0].rows])\n"
                        "s = d.sections[0]\n"
                        "print(s.page_width.pt, s.page_height.pt, s.left_margin.pt)\n",
                        dir_ / "out.docx"),
              "[('Heading 1', 'Quarterly Report'), ('Normal', 'First paragraph text here.'), ('Normal', "
              "'Closing paragraph & more.'), ('Normal', 'Second page')]\n"
              "[['Name', 'Count', 'Price'], ['Apples', '12', '1,234.50'], ['Pears', '007', '3.5']]\n"
              "612.0 792.0 56.7\n");

    const auto result = Export(*document, PdfExportFormat::Excel, "out.xlsx");
    EXPECT_EQ(result.Tables, 1);
    EXPECT_EQ(XmlProblems(dir_ / "out.xlsx"), "");
    // Cells that read as plain numbers become numbers: 12, and 1,234.50 as 1234.5 without its
    // group comma. 007 stays text, since as a number it would lose its zeros. Page 2 has no table
    // and gets no sheet.
    EXPECT_EQ(RunPython("import sys, warnings, openpyxl\n"
                        "warnings.simplefilter('ignore')\n"
                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                        "print(wb.sheetnames)\n"
                        "for row in wb.active.iter_rows(values_only=True): print(row)\n",
                        dir_ / "out.xlsx"),
              "['Page 1']\n('Name', 'Count', 'Price')\n('Apples', 12, 1234.5)\n('Pears', '007', 3.5)\n");
}

TEST_F(PdfExportTest, WordPicturesGivesOneSectionPerPage) {
    auto document = Open({{"/MediaBox [0 0 612 792]", PageWithText("Portrait")},
                          {"/MediaBox [0 0 842 595]", "0 0 1 rg 100 100 200 200 re f"}});
    const auto result = Export(*document, PdfExportFormat::WordPictures, "pictures.docx", {}, 72);
    // The second page has a filled square and no text, yet the last count is 0: this format does
    // not report pages without text.
    EXPECT_EQ(result, (PdfExportResult{2, 0, 0}));
    const auto entries = CheckedZipEntries(dir_ / "pictures.docx");
    std::vector<std::pair<std::string, bool>> names;
    for (const auto& entry : entries) names.emplace_back(entry.Name, entry.Stored);
    // The whole order of the entries is fixed here, along with how each is kept. The PNG files are
    // stored, as their data is already deflated; the XML parts are compressed.
    EXPECT_EQ(names, (std::vector<std::pair<std::string, bool>>{{"[Content_Types].xml", false},
                                                                {"_rels/.rels", false},
                                                                {"word/media/page1.png", true},
                                                                {"word/media/page2.png", true},
                                                                {"word/_rels/document.xml.rels", false},
                                                                {"word/styles.xml", false},
                                                                {"word/document.xml", false}}));
    EXPECT_EQ(XmlProblems(dir_ / "pictures.docx"), "");
    // Each page is its own section, because page size belongs to the section in Word and these two
    // differ. A top margin of 0 and a picture of exactly the page size let the picture cover the
    // page.
    EXPECT_EQ(RunPython("import sys, docx\n"
                        "d = docx.Document(sys.argv[1])\n"
                        "for s in d.sections: print(s.page_width.pt, s.page_height.pt, s.top_margin.pt)\n"
                        "for s in d.inline_shapes: print(s.width.pt, s.height.pt)\n",
                        dir_ / "pictures.docx"),
              "612.0 792.0 0.0\n842.0 595.0 0.0\n612.0 792.0\n842.0 595.0\n");
    // The pictures are the pages at 72 dpi.
    const std::string png = EntryText(dir_ / "pictures.docx", "word/media/page2.png");
    // A PNG starts with 8 signature bytes, then the length and the name of the IHDR chunk, 4 bytes
    // each. Width therefore sits at 16 to 19 and height at 20 to 23, and the file has to reach
    // past them before they are read.
    ASSERT_GT(png.size(), 24u);
    // Reads a big-endian 32-bit number. The casts matter where char is signed: a byte from 0x80 up
    // would otherwise turn negative and set all the higher bits. For 842 the bytes are 0, 0, 3 and
    // 74: 3 x 256 + 74.
    const auto big = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(big(16), 842u);
    EXPECT_EQ(big(20), 595u);
}

// Every relationship target and content-type override names a part of the package.
const char* PackageLinks =
    "import sys, zipfile, posixpath, xml.etree.ElementTree as ET\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "names = set(z.namelist())\n"
    "bad = []\n"
    "for n in names:\n"
    "    if not n.endswith('.rels'): continue\n"
    "    base = posixpath.dirname(posixpath.dirname(n))\n"
    "    for r in ET.fromstring(z.read(n)):\n"
    "        t = posixpath.normpath(posixpath.join(base, r.get('Target')))\n"
    "        if t not in names: bad.append(n + ' -> ' + t)\n"
    "for o in ET.fromstring(z.read('[Content_Types].xml')):\n"
    "    p = o.get('PartName')\n"
    "    if p and p[1:] not in names: bad.append('override ' + p)\n"
    "print(bad)\n";

TEST_F(PdfExportTest, PowerPointLetterboxesOtherShapes) {
    auto document = Open({{"/MediaBox [0 0 612 792]", PageWithText("Portrait")},
                          {"/MediaBox [0 0 792 612]", PageWithText("Landscape")},
                          {"/MediaBox [0 0 612 792]", PageWithText("Portrait again")}});
    // The slides take the shape of page 0, first both in the document and in this list: 612 x
    // 12700 = 7772400 by 792 x 12700 = 10058400 EMU. The wide page is placed twice on such slides.
    // A low resolution is enough, since the positions checked below come from the page sizes.
    const auto result = Export(*document, PdfExportFormat::PowerPointPictures, "slides.pptx", {0, 1, 1}, 10);
    EXPECT_EQ(result, (PdfExportResult{3, 0, 0}));
    const auto path = dir_ / "slides.pptx";
    const auto entries = CheckedZipEntries(path);
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.Name);
        EXPECT_EQ(entry.Stored, entry.Name.ends_with(".png")) << entry.Name;
    }
    // Media and slide names follow the place in the output, not the page of the source: page2.png
    // and page3.png both show the second page. The parts of each slide come first, and the parts
    // that describe the whole package, such as the content types, follow after the last slide.
    const std::vector<std::string> expected = {"ppt/media/page1.png",
                                               "ppt/slides/slide1.xml",
                                               "ppt/slides/_rels/slide1.xml.rels",
                                               "ppt/media/page2.png",
                                               "ppt/slides/slide2.xml",
                                               "ppt/slides/_rels/slide2.xml.rels",
                                               "ppt/media/page3.png",
                                               "ppt/slides/slide3.xml",
                                               "ppt/slides/_rels/slide3.xml.rels",
                                               "[Content_Types].xml",
                                               "_rels/.rels",
                                               "ppt/_rels/presentation.xml.rels",
                                               "ppt/presentation.xml",
                                               "ppt/slideMasters/slideMaster1.xml",
                                               "ppt/slideMasters/_rels/slideMaster1.xml.rels",
                                               "ppt/slideLayouts/slideLayout1.xml",
                                               "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                                               "ppt/theme/theme1.xml"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(XmlProblems(path), "");
    // The script resolves each target against the folder above _rels, so in
    // ppt/slides/_rels/slide1.xml.rels a target of ../media/page1.png would become
    // ppt/media/page1.png. An empty list means that every link found its part.
    EXPECT_EQ(RunPython(PackageLinks, path), "[]\n");

    const std::string presentation = EntryText(path, "ppt/presentation.xml");
    EXPECT_NE(presentation.find("<p:sldIdLst><p:sldId id=\"256\" r:id=\"rIdSlide1\"/><p:sldId id=\"257\" "
                                "r:id=\"rIdSlide2\"/><p:sldId id=\"258\" r:id=\"rIdSlide3\"/></p:sldIdLst>"
                                "<p:sldSz cx=\"7772400\" cy=\"10058400\"/>"),
              std::string::npos);
    // The landscape page scaled to the slide width and centred vertically, truncated: height
    // 7772400 x 7772400 / 10058400 = 6005945.45, offset (10058400 - 6005945) / 2 = 2026227.5.
    EXPECT_NE(EntryText(path, "ppt/slides/slide2.xml")
                  .find("<a:off x=\"0\" y=\"2026227\"/><a:ext cx=\"7772400\" cy=\"6005945\"/>"),
              std::string::npos);
    EXPECT_NE(EntryText(path, "ppt/slides/slide1.xml")
                  .find("<a:off x=\"0\" y=\"0\"/><a:ext cx=\"7772400\" cy=\"10058400\"/>"),
              std::string::npos);
    // The same page twice: two pictures.
    EXPECT_EQ(EntryText(path, "ppt/media/page2.png"), EntryText(path, "ppt/media/page3.png"));
}

TEST_F(PdfExportTest, SlideSizeStaysWithinWhatPresentationsAllow) {
    using Extent = PdfPowerPoint::Extent;
    struct Case {
        Extent Page, Slide;
    };
    // Sizes are in EMU, 914400 to the inch, and sides may run from 1 to 56 inches. The poster
    // shrinks by 51206400 / 182880000 = 0.28, and 91440000 x 0.28 = 25603200. The tiny page grows
    // by 914400 / 127000 = 7.2, and 254000 x 7.2 = 1828800. The first strip at 0.28 would be only
    // 35560 high, so that side is raised to 914400.
    const std::vector<Case> cases = {
        {{7772400, 10058400}, {7772400, 10058400}},
        // A 14400 pt poster: both sides scaled by one factor to the largest allowed side.
        {{182880000, 91440000}, {51206400, 25603200}},
        // A tiny page: scaled up until its shorter side is one inch.
        {{127000, 254000}, {914400, 1828800}},
        // A strip longer than 56:1: the short side is clamped, the shape cannot be kept.
        {{182880000, 127000}, {51206400, 914400}},
        {{127000, 60000000}, {914400, 51206400}},
    };
    for (const Case& c : cases) EXPECT_EQ(PdfPowerPoint::SlideSize(c.Page), c.Slide) << c.Page.Cx;

    // A half-inch label becomes a one-inch slide that its picture fills.
    auto document = Open({{"/MediaBox [0 0 36 18]", "0 0 1 rg 0 0 36 18 re f"}});
    // 36 by 18 points are 457200 by 228600 EMU. The shorter side needs a factor of 4 to reach
    // 914400, and the same factor makes the longer one 1828800.
    Export(*document, PdfExportFormat::PowerPointPictures, "label.pptx");
    EXPECT_EQ(XmlProblems(dir_ / "label.pptx"), "");
    EXPECT_NE(EntryText(dir_ / "label.pptx", "ppt/presentation.xml")
                  .find("<p:sldSz cx=\"1828800\" cy=\"914400\"/>"),
              std::string::npos);
    EXPECT_NE(EntryText(dir_ / "label.pptx", "ppt/slides/slide1.xml")
                  .find("<a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"914400\"/>"),
              std::string::npos);
    // The first argument is the slide, the second the page. The page already has the full width,
    // and the 150 left over in height give an offset of 75. In the next line one unit is left over
    // in width, and half of it truncates to 0.
    EXPECT_EQ(PdfPowerPoint::Place({100, 200}, {100, 50}), (PdfPowerPoint::Placement{0, 75, 100, 50}));
    EXPECT_EQ(PdfPowerPoint::Place({101, 200}, {100, 200}), (PdfPowerPoint::Placement{0, 0, 100, 200}));
}

// A page turned a quarter whose text is set to read across it as shown, and Japanese set in columns
// (vertical writing through a predefined vertical CMap): each a page of its own.
std::string TurnedAndVerticalPdf() {
    testing::PdfBuilder pdf;
    // The numbers of the catalog and the page tree are taken first, as each page names its parent
    // before the tree can list its pages. Set fills both in at the end, before Build gets the
    // catalog as root.
    const int root = pdf.Reserve();
    const int pages = pdf.Reserve();
    // The matrix 0 1 -1 0 makes text run up the page, with its lines at x = 100, 116 and 132. The
    // /Rotate 90 of the first page turns this clockwise, so a reader sees level lines from top to
    // bottom.
    std::string turned;
    const char* lines[] = {"First line of turned text", "Second line follows here", "Third and last line"};
    for (int i = 0; i < 3; ++i)
        turned +=
            "BT /F1 12 Tf 0 1 -1 0 " + std::to_string(100 + 16 * i) + " 72 Tm (" + lines[i] + ") Tj ET\n";
    // Each group of four hex digits is one character; the spaces between them are ignored in a PDF
    // hex string. The second column starts at x 470, left of the first at 500, since vertical
    // Japanese is read from right to left.
    std::string vertical;
    const char* columns[] = {"7E26 66F8 304D 306E 6587 7AE0 3067 3059",
                             "4E8C 884C 76EE 306E 6587 7AE0 3082 7D9A 304F"};
    for (int i = 0; i < 2; ++i)
        vertical += "BT /F2 20 Tf " + std::to_string(500 - 30 * i) + " 700 Td <" + columns[i] + "> Tj ET\n";
    const int helvetica = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The descriptor names no font file, so nothing is embedded. A reader has to get from codes to
    // characters through the predefined CMap and the Adobe-Japan1 collection.
    const int descriptor = pdf.Add(
        "<< /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 /FontBBox [0 -200 1000 900] "
        "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>");
    const int cidFont = pdf.Add(
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular /CIDSystemInfo << /Registry "
        "(Adobe) /Ordering (Japan1) /Supplement 6 >> /FontDescriptor " +
        std::to_string(descriptor) + " 0 R >>");
    const int japanese = pdf.Add(
        "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /UniJIS-UCS2-V "
        "/DescendantFonts [" +
        std::to_string(cidFont) + " 0 R] >>");
    const std::string resources = " /Resources << /Font << /F1 " + std::to_string(helvetica) + " 0 R /F2 " +
                                  std::to_string(japanese) + " 0 R >> >>";
    const int first = pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                              " 0 R /MediaBox [0 0 612 792] /Rotate 90" + resources + " /Contents " +
                              std::to_string(pdf.AddStream("", turned)) + " 0 R >>");
    const int second =
        pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 612 792]" +
                resources + " /Contents " + std::to_string(pdf.AddStream("", vertical)) + " 0 R >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(first) + " 0 R " + std::to_string(second) +
                       " 0 R] /Count 2 >>");
    pdf.Set(root, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    return pdf.Build(root);
}

// Every export keeps the words that pdftotext -layout finds on a turned page and in vertical writing, and
// the boxes handed out stay in page space.
TEST_F(PdfExportTest, TurnedPagesAndVerticalWritingKeepTheirWords) {
    WriteFile(dir_ / "turned.pdf", TurnedAndVerticalPdf());
    auto document = PdfDocument::Open(dir_ / "turned.pdf");
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        // pdftotext counts pages from 1, while the loop and the export count from 0. Giving the
        // same page as first and last limits the output to it.
        const auto reference = testing::Words(
            vantle::testing::RunToolChecked({"pdftotext", "-layout", "-f", std::to_string(page + 1), "-l",
                                             std::to_string(page + 1), (dir_ / "turned.pdf").string(), "-"}));
        // 5 + 4 + 4 words for the turned lines, and one for each column, as the columns have no
        // spaces. Without this check an empty reference would let the word loop below pass without
        // comparing anything.
        ASSERT_EQ(reference.size(), page == 0 ? 13u : 2u);
        const struct {
            PdfExportFormat Format;
            const char* File;
        } formats[] = {{PdfExportFormat::Text, "out.txt"},
                       {PdfExportFormat::Markdown, "out.md"},
                       {PdfExportFormat::Html, "out.html"},
                       {PdfExportFormat::Json, "out.json"},
                       {PdfExportFormat::WordText, "out.docx"}};
        for (const auto& format : formats) {
            SCOPED_TRACE(format.File);
            Export(*document, format.Format, format.File, {page});
            std::string text = format.Format == PdfExportFormat::WordText
                                   ? EntryText(dir_ / format.File, "word/document.xml")
                                   : ReadFile(dir_ / format.File);
            if (format.Format == PdfExportFormat::Json) {  // the file escapes what is not ASCII
                const Json json = ParseJson(text);
                // Parsing undoes the escapes. Only the text of the blocks is gathered, so words in
                // table rows would not be found.
                text.clear();
                for (const auto& block : json["pages"][0]["blocks"])
                    text += block["text"].get<std::string>() + "\n";
            }
            for (const auto& word : reference) EXPECT_NE(text.find(word), std::string::npos) << word;
        }
        const PdfPageLayout layout = document->GetPageLayout(page);
        ASSERT_EQ(layout.Lines.size(), page == 0 ? 3u : 2u);
        for (const auto& line : layout.Lines) {
            // Page space: both the turned lines and the columns run up and down the unturned page.
            EXPECT_GT(line.Box.Height(), 3 * line.Box.Width()) << line.Text;
            EXPECT_GE(line.Box.Left, 0);
            EXPECT_LE(line.Box.Top, 792);
        }
        // The first word starts at y = 72 and runs upwards, so its start is the bottom of its box
        // and not the left side. The 2 points of tolerance leave room for how glyph boxes are
        // measured.
        if (page == 0) {
            EXPECT_EQ(layout.Lines[0].Text, "First line of turned text");
            EXPECT_NEAR(layout.Lines[0].Words[0].Box.Bottom, 72, 2);
        }
    }
}

// Control characters of the page text are left out of the HTML, which stays valid.
TEST_F(PdfExportTest, HtmlLeavesOutControlCharacters) {
    // A font whose codes map to control characters (as some producers' ToUnicode maps do).
    testing::PdfBuilder pdf;
    const int root = pdf.Reserve();
    const int pages = pdf.Reserve();
    // Codes 1, 2 and 3 map to U+0007, U+001B and U+000C. The other codes have no entry, so letters
    // are read through the font's own encoding.
    const int cmap =
        pdf.AddStream("",
                      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Controls def\n"
                      "1 begincodespacerange <00> <FF> endcodespacerange\n"
                      "3 beginbfchar <01> <0007> <02> <001B> <03> <000C> endbfchar\n"
                      "endcmap CMapName currentdict /CMap defineresource pop end end");
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                             std::to_string(cmap) + " 0 R >>");
    // In C++ the doubled backslash puts a backslash into the content stream, where PDF reads it
    // with the three digits as one byte in octal: 001 is code 1.
    const int page =
        pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                " 0 R >> >> /Contents " +
                std::to_string(pdf.AddStream("",
                                             "BT /F1 12 Tf 72 700 Td (Bell\\001Escape\\002Feed\\003 "
                                             "end) Tj ET")) +
                " 0 R >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    pdf.Set(root, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    WriteFile(dir_ / "controls.pdf", pdf.Build(root));
    auto document = PdfDocument::Open(dir_ / "controls.pdf");
    // The layout has to contain the escape character at this point. If extraction dropped it
    // already, the HTML checks below would pass without testing the export.
    ASSERT_NE(document->GetPageLayout(0).Lines.at(0).Text.find('\x1B'), std::string::npos);
    Export(*document, PdfExportFormat::Html, "controls.html");
    const std::string html = ReadFile(dir_ / "controls.html");
    // Tab, line feed and carriage return are not in this set, because HTML allows them and the
    // encoder keeps them.
    EXPECT_EQ(
        html.find_first_of(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C\x0E\x0F\x10\x1B\x1F", 15)),
        std::string::npos);
    EXPECT_NE(html.find("<p>BellEscapeFeed end</p>"), std::string::npos) << html;
    EXPECT_EQ(RunPython("import sys, html5lib\n"
                        "html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb'))\n"
                        "print('valid')\n",
                        dir_ / "controls.html"),
              "valid\n");
    EXPECT_EQ(PdfExport::HtmlEncode("a\tb\nc\rd\x01"), "a\tb\nc\rd");
}

TEST_F(PdfExportTest, AFailedExportLeavesTheTargetUntouched) {
    auto document = Report();
    WriteFile(dir_ / "keep.pptx", "old contents");
    std::stop_source stop;
    // The stop is requested before the export starts, so the outcome does not depend on timing.
    stop.request_stop();
    PdfExportRequest request;
    request.Format = PdfExportFormat::PowerPointPictures;
    request.Output = (dir_ / "keep.pptx").string();
    EXPECT_THROW(PdfExport::Export(document.get(), &request, stop.get_token()), OperationCanceledException);
    // Repeats the check for a text format on the same target. The .pptx name does not matter to
    // it, because the format comes from the request.
    request.Format = PdfExportFormat::Json;
    EXPECT_THROW(PdfExport::Export(document.get(), &request, stop.get_token()), OperationCanceledException);
    EXPECT_EQ(ReadFile(dir_ / "keep.pptx"), "old contents");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Path())) ++files;
    EXPECT_EQ(files, 2u);  // the PDF and the untouched target: no work file left behind
}

}  // namespace
}  // namespace vantle::pdfengine
