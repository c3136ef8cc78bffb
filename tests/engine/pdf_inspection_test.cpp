// The document report and the extractions, checked against independent tools: pdfinfo (pages, sizes, title,
// author, producer, encryption), pdffonts, pdfimages, pdfdetach and qpdf's JSON (annotations and links), on
// documents made at test time by reportlab, qpdf and by hand, and on third-party PDF 2.0 and pdfTeX files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/internal/page_objects.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "engine/pictures/picture_codec.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

namespace fs = std::filesystem;
using testing::PdfBuilder;
using testing::QpdfView;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;
using Strings = std::vector<std::string>;

// Prefers the system's interpreter to whichever python3 comes first on the search path, and falls
// back to the bare name where that file does not exist.
std::string Python() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// A report with a standard and an embedded font, a picture, a link, a note, bookmarks, two page sizes and a
// page with too little text.
void MakeReport(const fs::path& out, const std::string& extra = {}) {
    // The script starts at the left margin because Python would reject stray indentation. The
    // extra lines go in after the third page, start on a fresh one and inherit its 595 by 842
    // size; those used below end their pages with showPage themselves. Tests count the words,
    // characters and pages made here, so a changed text means changed numbers there.
    const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from PIL import Image
pdfmetrics.registerFont(TTFont('DejaVu', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setTitle('Quarterly report')
c.setAuthor('Ada Lovelace')
picture = ImageReader(Image.new('RGB', (20, 10), (200, 30, 40)))
c.setFont('Helvetica', 12)
c.drawString(72, 700, 'Sales grew in every region this quarter')
c.setFont('DejaVu', 12)
c.drawString(72, 680, 'Profit margins held steady')
c.drawImage(picture, 72, 500, 100, 50)
c.linkURL('https://example.org/', (72, 400, 200, 420))
c.textAnnotation('A note', Rect=(300, 400, 320, 420))
c.bookmarkPage('one')
c.addOutlineEntry('One', 'one', level=0)
c.showPage()
c.setPageSize((595.3, 841.9))
c.setFont('Helvetica', 12)
c.drawString(72, 700, 'Hi!')
c.bookmarkPage('two')
c.addOutlineEntry('Two', 'two', level=1)
c.showPage()
c.setPageSize((595, 842))
c.setFont('Helvetica', 12)
c.drawString(72, 700, 'Closing words of the report')
c.showPage()
)" + extra + R"(
c.save()
)";
    // With -c the path arrives as sys.argv[1], so it needs no quoting inside the script.
    RunToolChecked({Python(), "-c", script, out.string()});
}

// What the independent tools say about a file, in the report's terms.
struct ToolView {
    int Pages = 0;
    std::string Version, Title, Author, Producer;
    bool Encrypted = false;
    Strings PageSizes;
    std::set<std::pair<std::string, bool>> Fonts;  // name without subset tag, embedded
    int Images = 0;
    Strings Attachments;
    int Annotations = 0;
    int Links = 0;
};

// The colon is part of the match, which keeps "Pages" apart from "Page size". For "Title:
// Report" the search starts behind the colon, skips the padding and returns "Report". An absent
// field and a blank one both give an empty string, so either agrees with an empty value in the
// report.
std::string InfoField(const std::string& info, const std::string& field) {
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(field + ":")) continue;
        const std::size_t start = line.find_first_not_of(' ', field.size() + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

// Splits at any run of whitespace, as the tools pad their columns. An empty line gives no tokens,
// so the callers skip such lines before they index into the result.
Strings Tokens(const std::string& line) {
    std::istringstream in(line);
    Strings tokens;
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

// The limit applies to fonts, images and annotations. Page count, page sizes and attachments cover
// the whole file, and the default equals the number of pages whose objects Inspect scans.
ToolView Tools(const fs::path& file, int scanned = 2000) {
    ToolView view;
    const std::string info = RunToolChecked({"pdfinfo", file.string()});
    view.Pages = std::stoi(InfoField(info, "Pages"));
    view.Version = InfoField(info, "PDF version");
    view.Title = InfoField(info, "Title");
    view.Author = InfoField(info, "Author");
    view.Producer = InfoField(info, "Producer");
    view.Encrypted = InfoField(info, "Encrypted").starts_with("yes");

    std::vector<std::pair<std::string, int>> sizes;
    // A plain run does not list the size of each page. Given a page range, pdfinfo prints a line
    // such as "Page    1 size: 612 x 792 pts" per page, hence the second run with the count from
    // the first.
    const std::string pageInfo =
        RunToolChecked({"pdfinfo", "-f", "1", "-l", std::to_string(view.Pages), file.string()});
    std::istringstream lines(pageInfo);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Page") || line.find(" size: ") == std::string::npos) continue;
        const Strings t = Tokens(line.substr(line.find(" size: ") + 7));
        // nearbyint rounds halves to the even number by default, so 612.5 becomes 612 where lround
        // alone would give 613. lround then merely turns the result into an integer. In the made
        // report 595.3 becomes 595 and 841.9 becomes 842.
        const auto whole = [](const std::string& v) {
            return std::to_string(std::lround(std::nearbyint(std::stod(v))));
        };
        // The tokens behind " size: " are width, "x", height and unit, so the numbers are at 0 and
        // 2. The two escaped bytes are the multiplication sign in UTF-8.
        const std::string key = whole(t[0]) + " \xC3\x97 " + whole(t[2]) + " pt";
        // A vector with a linear search keeps the sizes in order of first appearance, which a map
        // would lose.
        auto at = std::find_if(sizes.begin(), sizes.end(), [&](const auto& s) { return s.first == key; });
        if (at == sizes.end())
            sizes.emplace_back(key, 1);
        else
            ++at->second;
    }
    // The most frequent size comes first. The sort has to be stable so that sizes with equal
    // counts stay in page order, as the report is compared entry by entry.
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [key, count] : sizes) view.PageSizes.push_back(key + " (" + std::to_string(count) + ")");

    std::istringstream fonts(RunToolChecked({"pdffonts", "-l", std::to_string(scanned), file.string()}));
    int row = 0;
    for (std::string line; std::getline(fonts, line);) {
        // The first two rows are the column titles and the dashes below them.
        if (row++ < 2 || line.empty()) continue;
        const Strings t = Tokens(line);
        // Font types such as "Type 1" or "CID TrueType" contain spaces, so columns are counted
        // from the end: the object ID takes two tokens, before it come uni, sub and emb, which
        // makes emb the fifth from last. The set merges subsets of one font once their tags are
        // gone.
        view.Fonts.emplace(WithoutSubsetTag(t.front()), t[t.size() - 5] == "yes");
    }

    std::istringstream images(
        RunToolChecked({"pdfimages", "-list", "-l", std::to_string(scanned), file.string()}));
    row = 0;
    for (std::string line; std::getline(images, line);) {
        if (row++ < 2 || line.empty()) continue;
        // The third column is the type. Masks and soft masks have rows of their own there and are
        // not counted as pictures.
        if (Tokens(line)[2] == "image") ++view.Images;
    }

    std::istringstream attachments(RunToolChecked({"pdfdetach", "-list", file.string()}));
    row = 0;
    for (std::string line; std::getline(attachments, line);) {
        // One heading line here, not two as in the other lists.
        if (row++ < 1 || line.empty()) continue;
        // Rows look like "1: notes.txt". The first ": " ends the number, so a name that contains
        // ": " itself stays whole.
        view.Attachments.push_back(line.substr(line.find(": ") + 2));
    }

    const QpdfView qpdf(file);
    for (int page = 0; page < std::min(qpdf.PageCount(), scanned); ++page) {
        // The array may be absent or an indirect object, and its entries are usually references,
        // so both levels are resolved.
        const Json annots = qpdf.Resolve(qpdf.Page(page).value("/Annots", Json::array()));
        for (const Json& reference : annots) {
            const std::string subtype = qpdf.Resolve(reference).value("/Subtype", "");
            // Links are counted apart, and form widgets in neither number, because the report
            // lists form fields on their own.
            if (subtype == "/Link")
                ++view.Links;
            else if (subtype != "/Widget")
                ++view.Annotations;
        }
    }
    return view;
}

void ExpectAgreement(const PdfInspection& report, const ToolView& tools) {
    EXPECT_EQ(report.Pages, tools.Pages);
    EXPECT_EQ(report.Version, tools.Version);
    // Inspect can take the title from the XMP metadata when the information dictionary has none,
    // so an empty title from pdfinfo does not mean that the report's must be empty.
    if (!tools.Title.empty()) {
        EXPECT_EQ(report.Title, tools.Title);
    }
    EXPECT_EQ(report.Author, tools.Author);
    EXPECT_EQ(report.Producer, tools.Producer);
    EXPECT_EQ(report.Encrypted, tools.Encrypted);
    EXPECT_EQ(report.PageSizes, tools.PageSizes);
    // The comparison covers names and embedding. The number of pages per font is not among the
    // tools' values and is checked in the tests that know it.
    std::set<std::pair<std::string, bool>> fonts;
    for (const auto& font : report.Fonts) fonts.emplace(font.Name, font.Embedded);
    EXPECT_EQ(fonts, tools.Fonts);
    EXPECT_EQ(report.Images, tools.Images);
    // pdfdetach lists them in name order.
    Strings attachments, listed = tools.Attachments;
    for (const auto& attachment : report.Attachments) attachments.push_back(attachment.Name);
    std::sort(attachments.begin(), attachments.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(attachments, listed);
    EXPECT_EQ(report.Annotations, tools.Annotations);
    EXPECT_EQ(report.Links, tools.Links);
}

TEST(PdfInspection, AgreesWithIndependentToolsOnMadeAndThirdPartyFiles) {
    TempDir dir;
    MakeReport(dir / "report.pdf");
    std::vector<fs::path> files = {dir / "report.pdf"};
    for (const char* name : {"Simple PDF 2.0 file.pdf", "PDF 2.0 UTF-8 string and annotation.pdf",
                             "PDF 2.0 image with BPC.pdf", "PDF 2.0 via incremental save.pdf",
                             "PDF 2.0 with offset start.pdf", "PDF 2.0 with page level output intent.pdf"})
        files.push_back(testing::ThirdPartyFixture(std::string("pdf20/") + name));
    for (const auto& manual : testing::TypesetManualPdfs()) files.push_back(manual);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto document = PdfDocument::Open(file);
        const PdfInspection report = document->Inspect(file);
        ExpectAgreement(report, Tools(file));
        EXPECT_EQ(report.FileSize, static_cast<std::int64_t>(fs::file_size(file)));
        // Holds only for files of up to 2000 pages, so a longer third-party file would need its
        // own expectation.
        EXPECT_EQ(report.ScannedPages, report.Pages);
        EXPECT_EQ(report.Accessibility.size(), 7u);
    }

    // PDF 2.0 UTF-8 strings, which poppler's tools read as PDFDocEncoding (and qpdf finds the file damaged).
    const fs::path utf8 = testing::ThirdPartyFixture("pdf20/pdf20-utf8-test.pdf");
    EXPECT_EQ(PdfDocument::Open(utf8)->Inspect(utf8).Author, "Peter Wyatt");

    auto document = PdfDocument::Open(dir / "report.pdf");
    const PdfInspection report = document->Inspect(dir / "report.pdf");
    // The second and third page differ by fractions of a point and round to the same size, so they
    // share one entry and its count of 2 puts it ahead of the first page's size.
    EXPECT_EQ(report.PageSizes, (Strings{"595 \xC3\x97 842 pt (2)", "612 \xC3\x97 792 pt (1)"}));
    // Page numbers in the report count from one. This is the page that says "Hi!".
    EXPECT_EQ(report.PagesWithoutText, std::vector<std::int32_t>{2});
    // One term for each drawn line, in script order: "Sales grew in every region this quarter" has
    // 7 words, "Hi!" has one.
    EXPECT_EQ(report.Words, 7 + 4 + 1 + 5);
    // Spaces are not counted: "Profit margins held steady" is 6 + 7 + 4 + 6 = 23 characters.
    EXPECT_EQ(report.Characters, 33 + 23 + 3 + 23);
    EXPECT_EQ(report.Bookmarks, 2);
    ASSERT_EQ(report.Fonts.size(), 2u);
    EXPECT_EQ(report.Fonts[0].Name, "DejaVuSans");  // "D" before "H", ignoring case
    // Helvetica is used on all three pages and is not embedded, being one of the standard fonts.
    EXPECT_EQ(report.Fonts[1], (PdfFontInfo{"Helvetica", false, 3}));
    // Without a path there is no size and no catalog step.
    EXPECT_EQ(document->Inspect(std::nullopt).FileSize, 0);
}

TEST(PdfInspection, ScansObjectsOfTheFirst2000PagesAndTextOfAll) {
    TempDir dir;
    // Ten pages, the last without text, repeated 250 times by qpdf.
    MakeReport(dir / "ten.pdf", R"(
for n in range(7):
    c.setFont('Helvetica', 12)
    c.drawString(72, 700, 'Filler page with words')
    c.showPage()
)");
    // qpdf takes the same input 250 times in one page list. The "--" ends that list, and the
    // output name must follow it.
    std::vector<std::string> arguments = {"qpdf", "--empty", "--pages"};
    for (int i = 0; i < 250; ++i) arguments.push_back((dir / "ten.pdf").string());
    arguments.push_back("--");
    arguments.push_back((dir / "big.pdf").string());
    RunToolChecked(arguments);

    auto document = PdfDocument::Open(dir / "big.pdf");
    const PdfInspection report = document->Inspect(dir / "big.pdf");
    EXPECT_EQ(report.Pages, 2500);
    EXPECT_EQ(report.ScannedPages, 2000);
    ExpectAgreement(report, Tools(dir / "big.pdf", 2000));
    // Each ten-page copy has one picture, one link and one note. The first 2000 pages hold 200
    // copies, so a scan of the whole file would give 250.
    EXPECT_EQ(report.Images, 200);
    EXPECT_EQ(report.Links, 200);
    EXPECT_EQ(report.Annotations, 200);
    // Each copy has the 17 words of the report and seven filler pages of 4 words, 45 in all. The
    // factor is 250 and not 200 because text is read on all 2500 pages.
    EXPECT_EQ(report.Words, 250 * (7 + 4 + 1 + 5 + 7 * 4));
    EXPECT_EQ(report.PagesWithoutText.size(), 250u);
    // The second page of each copy has too little text; in the last copy that is page 249 * 10 +
    // 2.
    EXPECT_EQ(report.PagesWithoutText.back(), 2492);
    // Helvetica appears on each page, so its page count stops at the scan limit. The 250 copies of
    // the font still make one entry.
    EXPECT_EQ(report.Fonts[1], (PdfFontInfo{"Helvetica", false, 2000}));

    // The stop is requested before the call, so the outcome does not depend on timing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(document->Inspect(std::nullopt, stop.get_token()), OperationCanceledException);
}

// A one-page document whose catalog carries the given entries, with a document information dictionary
// when info is not empty.
std::string CatalogPdf(const std::string& catalogEntries, const std::string& metadata = {},
                       const std::string& metadataEntries = {}, const std::string& info = {}) {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Five words; the test with the broken cross-reference table counts them.
    const int content = pdf.AddStream("", "BT /F1 12 Tf 72 700 Td (Plenty of readable text here) Tj ET");
    const int page =
        pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    std::string entries = catalogEntries;
    // The stream is added while the entries are put together, since the catalog needs its object
    // number.
    if (!metadata.empty())
        entries +=
            " /Metadata " +
            std::to_string(pdf.AddStream("/Type /Metadata /Subtype /XML " + metadataEntries, metadata)) +
            " 0 R";
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R " + entries + " >>");
    // The information dictionary is added while the arguments are evaluated, before Build writes
    // the file, so its object is included.
    return pdf.Build(catalog, info.empty() ? "" : "/Info " + std::to_string(pdf.Add(info)) + " 0 R");
}

// The body goes in unchanged, so each case decides for itself which namespaces it declares.
std::string Xmp(const std::string& body) {
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" +
           body + "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

TEST(PdfInspection, ReadsLanguageClaimAndTitleFromTheCatalog) {
    // One packet for several spellings: double and single quotes, spaces around the equals sign
    // and a lower-case conformance, which is reported as a capital, "1B". The title has whitespace
    // around it to be trimmed and three kinds of character reference: hexadecimal, named and
    // decimal.
    const std::string attributeClaim = Xmp(
        "<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/' pdfaid:part=\"1\" "
        "pdfaid:conformance = 'b'/><rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:title>\n<rdf:Alt>\n<rdf:li xml:lang='x-default'> Caf&#xE9; &amp; Co&#33; </rdf:li></rdf:Alt>"
        "</dc:title></rdf:Description>");
    // The pdfaid prefix is not declared here, yet the claim must be found. A reader that insists
    // on namespaces would fail this case. Without a conformance the claim is just "3".
    const std::string elementClaim =
        Xmp("<rdf:Description rdf:about=''><pdfaid:part>3</pdfaid:part></rdf:Description>");
    // The title from the information dictionary takes precedence over the one in XMP. The language
    // in angle brackets is a hexadecimal string in UTF-16 with a byte order mark. The last three
    // cases show that a bad entry leaves its own value empty without spoiling the others.
    const struct {
        const char* Name;
        std::string File;
        std::string Language, Claim, Title;
    } cases[] = {
        {"attribute form and XMP title", CatalogPdf("/Lang (en-GB)", attributeClaim), "en-GB", "1B",
         "Caf\xC3\xA9 & Co!"},
        {"element form, UTF-16 language, information title wins",
         CatalogPdf("/Lang <FEFF00640065002D00430048>", elementClaim, "", "<< /Title (Own title) >>"),
         "de-CH", "3", "Own title"},
        {"compressed metadata",
         CatalogPdf(
             "",
             [&] {
                 uLongf size = compressBound(attributeClaim.size());
                 std::string packed(size, '\0');
                 // size goes in as the room available and comes out as the bytes written, so the
                 // buffer has to be cut to it afterwards; otherwise the stream would end in
                 // padding.
                 compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                          reinterpret_cast<const Bytef*>(attributeClaim.data()), attributeClaim.size());
                 packed.resize(size);
                 return packed;
             }(),
             "/Filter /FlateDecode"),
         "", "1B", "Caf\xC3\xA9 & Co!"},
        {"unsupported filter keeps the language",
         CatalogPdf("/Lang (fr)", attributeClaim, "/Filter /LZWDecode"), "fr", "", ""},
        {"language that is no string", CatalogPdf("/Lang 42"), "", "", ""},
        {"metadata that is no XMP", CatalogPdf("/Lang (nl)", "<<<<not xml at all"), "nl", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        WriteFile(dir / "doc.pdf", c.File);
        auto document = PdfDocument::Open(dir / "doc.pdf");
        const PdfInspection report = document->Inspect(dir / "doc.pdf");
        EXPECT_EQ(report.Language, c.Language);
        EXPECT_EQ(report.PdfAClaim, c.Claim);
        EXPECT_EQ(report.Title, c.Title);
    }
}

TEST(PdfInspection, DamagedOrEncryptedFilesStillGiveAReport) {
    TempDir dir;
    // Cross-reference offsets that point nowhere: the library repairs the file, the catalog step gives up.
    std::string broken = CatalogPdf("/Lang (en)");
    // rfind takes the last startxref, the one readers use, and the 10 skips the keyword with its
    // line break, so the position is the first digit of the offset.
    const std::size_t startxref = broken.rfind("startxref\n") + 10;
    // Replaces the digits up to the line break. No cross-reference table starts at byte 7.
    broken.replace(startxref, broken.find('\n', startxref) - startxref, "7");
    WriteFile(dir / "broken.pdf", broken);
    {
        auto document = PdfDocument::Open(dir / "broken.pdf");
        const PdfInspection report = document->Inspect(dir / "broken.pdf");
        EXPECT_EQ(report.Pages, 1);
        EXPECT_EQ(report.Words, 5);
    }
    // An encrypted file gets no catalog values and a Warning for its language.
    WriteFile(dir / "plain.pdf", CatalogPdf("/Lang (en)", Xmp("<x pdfaid:part='2'/>")));
    // The plain file carries both a language and a claim, so the empty values below are due to the
    // encryption and not to absent entries.
    RunToolChecked({"qpdf", "--encrypt", "", "owner", "256", "--", (dir / "plain.pdf").string(),
                    (dir / "locked.pdf").string()});
    auto document = PdfDocument::Open(dir / "locked.pdf");
    const PdfInspection report = document->Inspect(dir / "locked.pdf");
    EXPECT_TRUE(report.Encrypted);
    EXPECT_TRUE(Tools(dir / "locked.pdf").Encrypted);
    EXPECT_EQ(report.Language, "");
    EXPECT_EQ(report.PdfAClaim, "");
    // Index 1 is the language check; the order of the checks is fixed and spelled out in
    // ChecksInEachOfTheirStates.
    EXPECT_EQ(report.Accessibility[1], (PdfCheck{"language", PdfCheckStatus::Warning, ""}));
}

TEST(PdfInspection, XmpValueAndEscape) {
    // Spaces around the equals sign and inside the quotes are dropped.
    EXPECT_EQ(PdfDocument::XmpValue("<a pdfaid:part = \" 2 \"/>", "pdfaid:part"), "2");
    EXPECT_EQ(PdfDocument::XmpValue("<pdfaid:part>\n4\n</pdfaid:part>", "pdfaid:part"), "4");
    // The dot in the name must stand for itself. Unescaped in a pattern it would match the X and
    // return "4".
    EXPECT_EQ(PdfDocument::XmpValue("<pdfaidXpart>4</pdfaidXpart>", "pdfaid.part"), "");
    // XML names are case-sensitive, so the capitals must not match.
    EXPECT_EQ(PdfDocument::XmpValue("<PDFAID:PART>4</PDFAID:PART>", "pdfaid:part"), "");
    // Spaces and "#" are escaped as well as the usual pattern characters, while letters stay as
    // they are.
    EXPECT_EQ(PdfDocument::Escape("a.b*c(d)[e]{f}+?|^$\\# g"),
              "a\\.b\\*c\\(d\\)\\[e\\]\\{f\\}\\+\\?\\|\\^\\$\\\\\\#\\ g");
}

// Sets what the field name check looks at; the rest keeps its defaults.
PdfFormField Field(std::string name, std::string tooltip, PdfFieldType type = PdfFieldType::Text) {
    PdfFormField field;
    field.Name = std::move(name);
    field.Tooltip = std::move(tooltip);
    field.Type = type;
    return field;
}

TEST(PdfInspection, ChecksInEachOfTheirStates) {
    // Nineteen pages without bookmarks still pass, while the poor report below has twenty and gets
    // a warning, so the two pin the limit from both sides.
    PdfInspection good;
    good.Tagged = true;
    good.Language = "en";
    good.Title = "Report";
    good.Pages = 19;
    good.Fonts = {{"Helvetica", true, 1}};
    // The push button has no tooltip and is still not counted, so the field name check gives "0".
    const auto pass =
        PdfDocument::Checks(good, {Field("name", "Your name"), Field("go", "", PdfFieldType::PushButton)});
    const std::vector<PdfCheck> expectedPass = {
        {"tagged", PdfCheckStatus::Pass, ""},      {"language", PdfCheckStatus::Pass, "en"},
        {"title", PdfCheckStatus::Pass, "Report"}, {"text", PdfCheckStatus::Pass, "0"},
        {"fonts", PdfCheckStatus::Pass, ""},       {"fieldNames", PdfCheckStatus::Pass, "0"},
        {"bookmarks", PdfCheckStatus::Pass, ""}};
    EXPECT_EQ(pass, expectedPass);

    PdfInspection poor;
    poor.Pages = 20;
    poor.PagesWithoutText = {3, 7};
    // Six fonts that are not embedded, in an order that no sorting would give. The check names the
    // first five as they come, so "a" is left out, and the embedded font is not named.
    for (const char* name : {"F", "e", "d", "C", "b", "a"}) poor.Fonts.push_back({name, false, 1});
    poor.Fonts.push_back({"Embedded", true, 1});
    // The two radio buttons share a name and count once; with "other" that makes 2 fields without
    // a tooltip.
    const auto warn =
        PdfDocument::Checks(poor, {Field("choice", "", PdfFieldType::RadioButton),
                                   Field("choice", "", PdfFieldType::RadioButton), Field("other", "")});
    const std::vector<PdfCheck> expectedWarn = {{"tagged", PdfCheckStatus::Fail, ""},
                                                {"language", PdfCheckStatus::Warning, ""},
                                                {"title", PdfCheckStatus::Warning, ""},
                                                {"text", PdfCheckStatus::Warning, "2"},
                                                {"fonts", PdfCheckStatus::Warning, "F, e, d, C, b"},
                                                {"fieldNames", PdfCheckStatus::Warning, "2"},
                                                {"bookmarks", PdfCheckStatus::Warning, ""}};
    EXPECT_EQ(warn, expectedWarn);

    PdfInspection scan;
    // Text is missing on all pages, which fails, where 2 pages out of 20 only give a warning.
    scan.Pages = 2;
    scan.PagesWithoutText = {1, 2};
    EXPECT_EQ(PdfDocument::Checks(scan, {})[3], (PdfCheck{"text", PdfCheckStatus::Fail, "2"}));
    // With no pages at all, zero pages without text equals the page count, and that must not be
    // taken for a scan.
    EXPECT_EQ(PdfDocument::Checks(PdfInspection{}, {})[3], (PdfCheck{"text", PdfCheckStatus::Pass, "0"}));
}

TEST(PdfInspection, CountsFormFieldsByNameAndNotAsAnnotations) {
    TempDir dir;
    MakeReport(dir / "form.pdf", R"(
c.setFont('Helvetica', 12)
c.drawString(72, 700, 'Please fill in the form below')
c.acroForm.textfield(name='person', tooltip='Your name', x=72, y=600, width=200, height=20)
c.acroForm.radio(name='pick', value='a', x=72, y=550, buttonStyle='circle')
c.acroForm.radio(name='pick', value='b', x=100, y=550, buttonStyle='circle')
c.showPage()
)");
    auto document = PdfDocument::Open(dir / "form.pdf");
    const PdfInspection report = document->Inspect(dir / "form.pdf");
    // Three widgets but two names, "person" and "pick".
    EXPECT_EQ(report.FormFields, 2);
    EXPECT_EQ(report.Annotations, Tools(dir / "form.pdf").Annotations);
    // Just the text note from the first page: the link and the three widgets are left out.
    EXPECT_EQ(report.Annotations, 1);
    // "pick" has no tooltip, and its two buttons count as one field.
    EXPECT_EQ(report.Accessibility[5], (PdfCheck{"fieldNames", PdfCheckStatus::Warning, "1"}));
}

// Raw picture objects for hand-made pages.
std::string Deflate(const std::string& data) {
    // compressBound gives the largest size the packed data can have. compress then replaces size
    // by the real length, to which the string is cut.
    uLongf size = compressBound(data.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             data.size());
    packed.resize(size);
    return packed;
}

std::string PicturesPdf() {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    // 6 by 4 pixels of three bytes each, stored without a filter. The channels follow different
    // formulas, so swapped channels or rows would show in the comparison.
    std::string rgb;
    for (int i = 0; i < 6 * 4; ++i)
        rgb += static_cast<char>(i * 37 % 256), rgb += static_cast<char>(i * 11),
            rgb += static_cast<char>(255 - i);
    std::string grey;
    for (int i = 0; i < 5 * 3; ++i) grey += static_cast<char>(i * 17);
    // Four bytes per pixel in the order blue, green, red, alpha, with alpha fully opaque.
    std::vector<std::uint8_t> bgra(16 * 8 * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = static_cast<std::uint8_t>(i % 256);
        bgra[i + 1] = 120;
        bgra[i + 2] = static_cast<std::uint8_t>(255 - i % 256);
        bgra[i + 3] = 255;
    }
    const auto jpeg = PictureCodec::EncodeJpeg(bgra, 16, 8, 95);
    const int rgbImage = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 6 /Height 4 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8",
        rgb);
    const int greyImage = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 5 /Height 3 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Filter /FlateDecode",
        Deflate(grey));
    const int jpegImage = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /DCTDecode",
        std::string(jpeg.begin(), jpeg.end()));
    // Declares 200 million pixels: left out without being decoded.
    const int hugeImage = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 20000 /Height 10000 /ColorSpace "
        "/DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
        Deflate(std::string(1000, '\0')));
    // The names map resource names to image objects and the content draws them. The page is added
    // with the reserved number of the page tree as its parent.
    const auto page = [&](const std::string& names, const std::string& content) {
        return pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                       " 0 R /MediaBox [0 0 612 792] /Resources << /XObject << " + names +
                       " >> >> /Contents " + std::to_string(pdf.AddStream("", content)) + " 0 R >>");
    };
    const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    // Six by four pixels are drawn at 60 by 40 points. Extraction has to return the stored pixels,
    // not the size on the page.
    const int p1 = page("/A " + ref(rgbImage), "q 60 0 0 40 72 600 cm /A Do Q");
    const int p2 = page("/H " + ref(hugeImage), "q 100 0 0 50 72 600 cm /H Do Q");
    // /G is drawn before /J, which decides the numbers 1 and 2 in their file names.
    const int p3 = page("/G " + ref(greyImage) + " /J " + ref(jpegImage),
                        "q 50 0 0 30 72 600 cm /G Do Q q 160 0 0 80 72 400 cm /J Do Q");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + ref(p1) + " " + ref(p2) + " " + ref(p3) + "] /Count 3 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    return pdf.Build(catalog);
}

// Every pixel of a PNG as Pillow reads it, in RGB.
std::string Pixels(const fs::path& png) {
    // Width and height are printed before the channel values, so comparing two outputs also
    // compares the dimensions.
    return RunToolChecked({Python(), "-c",
                           "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
                           "print(im.size[0], im.size[1], ' '.join(str(v) for p in im.getdata() for v in p))",
                           png.string()});
}

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> values;
    std::istringstream in(text);
    for (int v; in >> v;) values.push_back(v);
    return values;
}

TEST(PdfExtraction, PicturesMatchPdfimagesAndAreNamedByPageAndOrder) {
    TempDir dir;
    WriteFile(dir / "pictures.pdf", PicturesPdf());
    auto document = PdfDocument::Open(dir / "pictures.pdf");
    // Neither "out" nor "new" exists yet, so the extraction has to create both levels.
    const auto written = document->ExtractImages(dir / "out" / "new", "image");
    std::vector<std::string> names;
    for (const auto& path : written) names.push_back(path.filename().string());
    // The number starts again on each page. Page 2 holds just the oversized picture and gives no
    // file.
    EXPECT_EQ(names, (Strings{"image-p1-1.png", "image-p3-1.png", "image-p3-2.png"}));
    for (const auto& path : written) EXPECT_EQ(path.parent_path(), dir / "out" / "new");

    // pdfimages does not create the folder for its output. It numbers from 000 in each run, so the
    // two runs have prefixes of their own.
    fs::create_directories(dir / "ref");
    RunToolChecked({"pdfimages", "-png", "-f", "3", "-l", "3", (dir / "pictures.pdf").string(),
                    (dir / "ref" / "r").string()});
    RunToolChecked({"pdfimages", "-png", "-f", "1", "-l", "1", (dir / "pictures.pdf").string(),
                    (dir / "ref" / "one").string()});
    EXPECT_EQ(Pixels(written[0]), Pixels(dir / "ref" / "one-000.png"));
    EXPECT_EQ(Pixels(written[1]), Pixels(dir / "ref" / "r-000.png"));
    // JPEG: decoders may round differently.
    const auto ours = Numbers(Pixels(written[2]));
    const auto theirs = Numbers(Pixels(dir / "ref" / "r-001.png"));
    // Must stop the test on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], theirs[i], 3) << i;

    // A second run keeps the first run's files and picks new names.
    const auto again = document->ExtractImages(dir / "out" / "new", "image");
    // The counter goes before the extension, so the file type stays recognisable.
    EXPECT_EQ(again[0].filename(), "image-p1-1 (2).png");

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(document->ExtractImages(dir / "stopped", "image", stop.get_token()),
                 OperationCanceledException);
}

std::string AttachmentsPdf(const std::vector<std::pair<std::string, std::string>>& files) {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page =
        pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 612 792] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    std::string names;
    for (const auto& [name, data] : files) {
        const int stream = pdf.AddStream("/Type /EmbeddedFile", data);
        std::string literal;
        // Brackets and backslashes have a meaning inside a PDF literal string and need a backslash
        // in front.
        for (const char c : name) {
            if (c == '(' || c == ')' || c == '\\') literal += '\\';
            literal += c;
        }
        const int spec = pdf.Add("<< /Type /Filespec /F (" + literal + ") /UF (" + literal + ") /EF << /F " +
                                 std::to_string(stream) + " 0 R >> >>");
        // The array alternates between name and reference. Entries keep the order of files, which
        // the tests rely on when they index the results.
        names += "(" + literal + ") " + std::to_string(spec) + " 0 R ";
    }
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) +
                         " 0 R /Names << /EmbeddedFiles << /Names [" + names + "] >> >> >>");
    return pdf.Build(catalog);
}

TEST(PdfExtraction, AttachmentsEqualPdfdetachAndStayInsideTheFolder) {
    TempDir dir;
    // A repeated name, a path that climbs out, nested folders, a name of dots and spaces and an
    // empty file, each to be handled without losing the others.
    const std::vector<std::pair<std::string, std::string>> files = {{"notes.txt", "first notes"},
                                                                    {"notes.txt", "second notes"},
                                                                    {"../escape.txt", "tried to leave"},
                                                                    {"dir/inner/deep.txt", "deep"},
                                                                    {" .. ", "dots"},
                                                                    {"empty.txt", ""}};
    WriteFile(dir / "attached.pdf", AttachmentsPdf(files));
    auto document = PdfDocument::Open(dir / "attached.pdf");
    const PdfInspection report = document->Inspect(dir / "attached.pdf");
    ExpectAgreement(report, Tools(dir / "attached.pdf"));
    // "second notes" is 12 bytes long. The report lists the name twice as stored; a counter is
    // added when files are written.
    EXPECT_EQ(report.Attachments[1], (PdfAttachmentInfo{"notes.txt", 12}));

    const fs::path folder = dir / "a" / "b" / "out";
    const auto written = document->ExtractAttachments(folder);
    std::vector<std::string> names;
    for (const auto& path : written) names.push_back(path.filename().string());
    // Six attachments give five files. What counts of a path is its last part, and " .. " has
    // nothing left after trimming, so it becomes "file".
    EXPECT_EQ(names, (Strings{"notes.txt", "notes (2).txt", "escape.txt", "deep.txt", "file"}));
    EXPECT_EQ(ReadFile(written[0]), "first notes");
    EXPECT_EQ(ReadFile(written[1]), "second notes");
    // Byte for byte what pdfdetach saves (which numbers the files in its own order); the empty one is
    // skipped.
    Strings ours, theirs;
    for (const auto& path : written) {
        EXPECT_EQ(path.parent_path(), folder);
        ours.push_back(ReadFile(path));
    }
    // pdfdetach counts from 1. Its order may differ from ours, so contents are collected and
    // sorted instead of being matched by position.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path reference = dir / ("ref-" + std::to_string(i));
        RunToolChecked({"pdfdetach", "-save", std::to_string(i + 1), "-o", reference.string(),
                        (dir / "attached.pdf").string()});
        if (!ReadFile(reference).empty()) theirs.push_back(ReadFile(reference));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
    // Nothing was written beside or above the folder.
    std::set<std::string> above;
    // "../escape.txt" taken literally would land here, next to "out".
    for (const auto& entry : fs::directory_iterator(dir / "a" / "b"))
        above.insert(entry.path().filename().string());
    EXPECT_EQ(above, std::set<std::string>{"out"});
    std::size_t inside = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++inside;
    // As many files as were returned, so nothing was written without being reported.
    EXPECT_EQ(inside, 5u);
}

TEST(PdfExtraction, ThousandsOfAttachmentsAreCappedAt10000) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> files;
    // One more than the limit, the smallest number that shows the cap.
    for (int i = 0; i < 10001; ++i) files.emplace_back("f" + std::to_string(i) + ".bin", "x");
    WriteFile(dir / "many.pdf", AttachmentsPdf(files));
    auto document = PdfDocument::Open(dir / "many.pdf");
    EXPECT_EQ(document->Inspect(std::nullopt).Attachments.size(), 10000u);
}

TEST(PdfExtraction, SafeNamesAndUniquePaths) {
    // The NUL case needs its explicit length, as the string would otherwise end at "nul". Dots and
    // spaces are trimmed at both ends. The limit of 120 counts characters, not bytes: 119 letters
    // and one two-byte character are 121 bytes and stay whole, while a long name loses its
    // extension to the cut.
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"a/b/", "file"},
        {" . .. ", "file"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"  .hidden.txt. ", "hidden.txt"},
        {std::string(130, 'x') + ".txt", std::string(120, 'x')},
        {std::string(119, 'x') + "\xC3\xA9\xC3\xA9", std::string(119, 'x') + "\xC3\xA9"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(PdfDocument::SafeName(name), safe) << name;

    TempDir dir;
    EXPECT_EQ(PdfDocument::UniquePath(dir.Path(), "a.txt"), dir / "a.txt");
    WriteFile(dir / "a.txt", "");
    WriteFile(dir / "a (2).txt", "");
    // Both the plain name and "(2)" are taken, so the search goes on to 3.
    EXPECT_EQ(PdfDocument::UniquePath(dir.Path(), "a.txt"), dir / "a (3).txt");
    fs::create_directory(dir / "b");
    // A folder blocks a name just as a file does, and without an extension the counter goes at the
    // end.
    EXPECT_EQ(PdfDocument::UniquePath(dir.Path(), "b"), dir / "b (2)");
    // Entries are counted at all depths: a, b, c, d and e.
    EXPECT_EQ(PdfDocument::CountOutline({{"a", 0, {{"b", 1, {{"c", 2, {}}}}, {"d", 3, {}}}}, {"e", 4, {}}}),
              5);
}

}  // namespace
}  // namespace vantle::pdfengine
