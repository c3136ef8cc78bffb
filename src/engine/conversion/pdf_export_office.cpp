// The Word and Excel writers of the export: XML parts built as text, packaged by OoxmlPackage.
#include <unicode/uchar.h>

#include <charconv>
#include <cmath>

#include "common/text.h"
#include "common/text_pattern.h"
#include "common/utf.h"
#include "engine/conversion/conversion_support.h"
#include "engine/conversion/ooxml_package.h"
#include "engine/conversion/ooxml_xml.h"
#include "engine/conversion/pdf_export.h"
#include "engine/pdf_document.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

using namespace conversion;

namespace {

// Starts with a space so that calls can be chained straight after an element name. The value goes
// in as it stands, so a caller must pass text without quotes, ampersands or angle brackets, as the
// namespace constants in WriteDocx are.
std::string Attribute(std::string_view name, std::string_view value) {
    std::string out = " ";
    out.append(name).append("=\"").append(value).append("\"");
    return out;
}

// Takes the sides in points and writes twips: a page of 595 by 842 points becomes 11900 by 16840.
// The margins are a finished element and must follow the page size, since the schema fixes the
// order of the children.
std::string SectionProperties(double width, double height, std::string_view margins) {
    return "<w:sectPr><w:pgSz w:w=\"" + std::to_string(PdfExport::Twips(width)) + "\" w:h=\"" +
           std::to_string(PdfExport::Twips(height)) + "\"/>" + std::string(margins) + "</w:sectPr>";
}

// 1134 twips are 56.7 points, about 2 cm on each side.
constexpr std::string_view TextMargins =
    R"(<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="567" w:footer="567" w:gutter="0"/>)";
// No margins at all, because a page picture is as large as the page it stands on.
constexpr std::string_view PictureMargins =
    R"(<w:pgMar w:top="0" w:right="0" w:bottom="0" w:left="0" w:header="0" w:footer="0" w:gutter="0"/>)";

// Must run before WriteDocx, which adds the two parts named here. The png default covers the
// pictures of every page, so they need no entries of their own; a text export declares it too and
// simply has none.
void StartDocx(OoxmlPackage& package) {
    using namespace ooxml;
    package.AddXml(
        "[Content_Types].xml",
        ContentTypes(
            Default("rels", RelsType) + Default("xml", "application/xml") + Default("png", "image/png") +
            Override("/word/document.xml",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml") +
            Override("/word/styles.xml",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml")));
    package.AddXml("_rels/.rels", Relationships(Relationship("rId1", OfficeDocument, "word/document.xml")));
}

// The ids Heading1, Heading2 and TableGrid are the ones WordText and Table refer to, so a rename
// has to happen in both places. Font sizes count half points: 22 is 11 pt, 36 is 18 pt and 28 is
// 14 pt. The outline levels are what puts headings into Word's navigation.
std::string WordStyles() {
    std::string out = "<w:styles xmlns:w=\"";
    out.append(ooxml::WordNs).append("\">");
    out +=
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" "
        "w:cs=\"Arial\" "
        "w:eastAsia=\"Yu Gothic\"/><w:sz "
        "w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing "
        "w:after=\"160\" w:line=\"264\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
        "w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
        "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:pPr><w:keepNext/><w:spacing w:before=\"240\" "
        "w:after=\"120\"/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz "
        "w:val=\"36\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn "
        "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:pPr><w:keepNext/><w:spacing w:before=\"200\" "
        "w:after=\"80\"/><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr><w:b/><w:sz "
        "w:val=\"28\"/></w:rPr></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table "
        "Grid\"/><w:tblPr><w:tblBorders>";
    // The order of the sides is the one the schema demands. Border widths count eighths of a
    // point, so 4 is half a point.
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        out += std::string("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"A0A0A0\"/>";
    out +=
        "</w:tblBorders><w:tblCellMar><w:left w:w=\"80\" w:type=\"dxa\"/><w:right w:w=\"80\" "
        "w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style></w:styles>";
    return out;
}

// Cells refer to cellXfs by position: entry 0 is plain and entry 1 is bold, which InlineString
// picks with s="1". A new format belongs at the end, with the count raised. Excel reserves the
// first two fills for none and gray125, so both stand here although the formats use only fill 0.
std::string ExcelStyles() {
    std::string out = "<styleSheet xmlns=\"";
    out.append(ooxml::SheetNs).append("\">");
    out +=
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz "
        "val=\"11\"/><name "
        "val=\"Calibri\"/></font></fonts><fills count=\"2\"><fill><patternFill "
        "patternType=\"none\"/></fill><fill>"
        "<patternFill patternType=\"gray125\"/></fill></fills><borders "
        "count=\"1\"><border><left/><right/><top/>"
        "<bottom/><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
        "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" "
        "fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"0\" applyFont=\"1\"/></cellXfs></styleSheet>";
    return out;
}

// Maps unit by unit without a locale, so the result has the same length as the input and does not
// depend on the machine's language. It serves only to compare sheet names, never to display them.
std::u16string UpperInvariant(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& unit : out) {
        // Half of a surrogate pair is no character by itself and is left alone; letters outside
        // the basic plane therefore compare with their case.
        if (unit < 0xD800 || unit > 0xDFFF) unit = static_cast<char16_t>(u_toupper(unit));
    }
    return out;
}

// Cuts to at most `length` UTF-16 units without splitting a surrogate pair.
std::u16string Cut(std::u16string text, std::size_t length) {
    if (text.size() <= length) return text;
    text.resize(length);
    // If the cut falls after the first half of a pair, that half goes too, so a cut to 31 can give
    // 30 units. A length of 0 leaves nothing to look at, hence the check for empty.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
    return text;
}

// Holds the text in the cell itself, so the workbook needs no shared strings part. The reference
// is not escaped, as Sheet builds it from letters and digits; the text is. Without the space
// attribute a reader may drop leading and trailing blanks.
std::string InlineString(std::string_view reference, std::string_view text, bool bold) {
    std::string out = "<c r=\"";
    out.append(reference).append("\" t=\"inlineStr\"");
    if (bold) out += " s=\"1\"";
    out += "><is><t xml:space=\"preserve\">" + PdfExport::X(text) + "</t></is></c>";
    return out;
}

}  // namespace

// Makes text fit for element content and for attributes in double quotes. The apostrophe is not
// escaped, so the result must not go into an attribute in single quotes.
std::string PdfExport::X(std::string_view text) {
    std::string out;
    // Only a first guess: an ampersand grows from one byte to five, and the string then grows as
    // needed.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // Moves the position past the character read; the loop has no step of its own.
        const char32_t c = NextCodePoint(text, at);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // XML 1.0 has no place for the other C0 controls, nor for U+FFFE and U+FFFF: a reader refuses
                // the whole part over one of them.
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
                if (c == 0xFFFE || c == 0xFFFF) break;
                AppendUtf8(out, c);
        }
    }
    return out;
}

// One character from the ranges is enough to turn the whole text right to left. The first range
// begins with Hebrew and Arabic, the second holds their presentation forms. Empty text counts as
// left to right.
bool PdfExport::IsRtl(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFC)) return true;
    }
    return false;
}

// A twip is a twentieth of a point: 612 points give 12240.
std::int32_t PdfExport::Twips(double points) {
    return RoundSaturated32(points * 20);
}

// A point has 12700 of the units drawings are measured in: 612 points give 7772400. Page sizes go
// through Twips and picture sizes through here, both from the same points, so picture and page
// agree.
std::int64_t PdfExport::Emu(double points) {
    return RoundSaturated64(points * 12700);
}

// The mark on the run is needed besides the one Paragraph sets: that one gives the direction of
// the paragraph, this one has the characters treated as right-to-left script.
std::string PdfExport::Run(std::string_view text, bool rtl) {
    std::string out = "<w:r>";
    if (rtl) out += "<w:rPr><w:rtl/></w:rPr>";
    out += "<w:t xml:space=\"preserve\">" + X(text) + "</w:t></w:r>";
    return out;
}

// The direction is decided once from the text and used for both paragraph and run. The properties
// are added in schema order (style, page break, direction), so a new one must be put in its proper
// place, not just at the end.
std::string PdfExport::Paragraph(std::string_view text, std::optional<std::string_view> style,
                                 bool pageBreakBefore) {
    const bool rtl = IsRtl(text);
    std::string properties;
    if (style) properties += "<w:pStyle w:val=\"" + X(*style) + "\"/>";
    if (pageBreakBefore) properties += "<w:pageBreakBefore/>";
    if (rtl) properties += "<w:bidi/>";
    std::string out = "<w:p>";
    if (!properties.empty()) out += "<w:pPr>" + properties + "</w:pPr>";
    out += Run(text, rtl) + "</w:p>";
    return out;
}

// Widths are left at auto and the grid columns carry none, so Word sizes the columns by their
// content. The grid must still have as many columns as each row has cells.
std::string PdfExport::Table(const PdfTable& table) {
    const auto columns = static_cast<std::size_t>(table.ColumnCount());
    std::string out =
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" "
        "w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (std::size_t c = 0; c < columns; ++c) out += "<w:gridCol/>";
    out += "</w:tblGrid>";
    for (const auto& row : table.Rows) {
        out += "<w:tr>";
        // Runs over the column count, not the row's own length: with three columns, a row of two
        // cells gets an empty third one.
        for (std::size_t c = 0; c < columns; ++c) {
            out += "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr>";
            // A table cell has to contain a paragraph, so a missing cell gets an empty one instead
            // of nothing.
            out += Paragraph(c < row.size() ? std::string_view(row[c]) : std::string_view(), std::nullopt,
                             false);
            out += "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
    return out;
}

// Gathers the body as one string, page after page and block after block, and packages it at the
// end. Nothing reaches the stream before the whole body is built.
void PdfExport::WordText(std::span<const PdfPageLayout> layouts, OutputStream& stream) {
    std::string body;
    for (std::size_t p = 0; p < layouts.size(); ++p) {
        const PdfPageLayout& layout = layouts[p];
        // A page without blocks still becomes an empty paragraph, so that the later pages keep
        // their places. The first page has no break before it, or the document would open with a
        // blank page.
        if (layout.Blocks.empty()) {
            body += Paragraph("", std::nullopt, p > 0);
            continue;
        }
        for (std::size_t k = 0; k < layout.Blocks.size(); ++k) {
            const PdfTextBlock& block = layout.Blocks[k];
            // Only the first block of a page carries the break, and none does on the first page.
            const bool pageBreak = p > 0 && k == 0;
            // The heading level comes from the size relative to the body text: with a body of 10
            // points, a heading of 17 becomes Heading1 and one of 14 becomes Heading2.
            if (block.Kind == PdfBlockKind::Heading) {
                body += Paragraph(
                    block.Text, block.FontSize >= 1.6 * layout.BodySize ? "Heading1" : "Heading2", pageBreak);
            } else if (block.Kind == PdfBlockKind::Table) {
                // A table has no page break property, so an empty paragraph ahead of it carries
                // the break.
                if (pageBreak) body += Paragraph("", std::nullopt, true);
                // A block whose index points at no table of this page adds no table; the paragraph
                // after it is written all the same.
                if (block.TableIndex >= 0 &&
                    static_cast<std::size_t>(block.TableIndex) < layout.Tables.size())
                    body += Table(layout.Tables[static_cast<std::size_t>(block.TableIndex)]);
                // Keeps two tables in a row apart; Word would join them into one.
                body += "<w:p/>";
            } else {
                body += Paragraph(block.Text, std::nullopt, pageBreak);
            }
        }
    }
    // These come last in the body, where they apply to the whole document: every page takes the
    // size of the first one, whatever its own was. Without layouts there is no size to take.
    if (!layouts.empty())
        body += SectionProperties(layouts.front().Width, layouts.front().Height, TextMargins);

    OoxmlPackage package;
    StartDocx(package);
    WriteDocx(package, stream, body, 0);
}

// Gives each page a section of its own with the page's size, so portrait and landscape pages can
// be mixed. All pictures are in the package before WriteDocx sends it to the stream, so a
// cancellation in the loop leaves the stream untouched.
void PdfExport::WordPictures(PdfDocument& document, std::span<const std::int32_t> pages, std::int32_t dpi,
                             OutputStream& stream, std::stop_token token) {
    OoxmlPackage package;
    StartDocx(package);
    std::string body;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (token.stop_requested()) throw OperationCanceledException();
        const std::int32_t page = pages[i];
        const PdfPageSize size = document.GetPageSize(page);
        // Counts positions in the list, not page numbers. Pages 4 and 9 become page1.png and
        // page2.png, and a page listed twice gets two pictures with distinct names and ids.
        const std::string n = std::to_string(i + 1);
        package.AddStored("word/media/page" + n + ".png", PagePng(document, page, dpi));

        // The size on paper comes from the page's points; dpi changes only how many pixels fill
        // it.
        const std::string cx = std::to_string(Emu(size.Width));
        const std::string cy = std::to_string(Emu(size.Height));
        const std::string section = SectionProperties(size.Width, size.Height, PictureMargins);
        const bool last = i + 1 == pages.size();
        // The default style adds space after a paragraph, which a picture as tall as the page has
        // no room for.
        body += "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/>";
        // Word reads the section of a paragraph from its properties and takes it to end there.
        // Only the last section is written differently, after the paragraph and directly in the
        // body; putting it in the paragraph as well would open one more section.
        if (!last) body += section;
        body +=
            "</w:pPr><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent "
            "cx=\"" +
            cx + "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + n + "\" name=\"Page " + n +
            "\"/><a:graphic xmlns:a=\"" + std::string(ooxml::DrawingNs) + "\"><a:graphicData uri=\"" +
            std::string(ooxml::PictureNs) + "\"><pic:pic xmlns:pic=\"" + std::string(ooxml::PictureNs) +
            "\"><pic:nvPicPr><pic:cNvPr id=\"" + n + "\" name=\"page" + n +
            ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + n +
            "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
            "y=\"0\"/><a:ext cx=\"" +
            cx + "\" cy=\"" + cy +
            "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></"
            "a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
        if (last) body += section;
    }
    WriteDocx(package, stream, body, static_cast<std::int32_t>(pages.size()));
}

// Expects a package prepared by StartDocx that already holds the pictures page1.png up to the
// given count. Adds the parts that tie them together and then writes the package, so it has to be
// the last call.
void PdfExport::WriteDocx(OoxmlPackage& package, OutputStream& stream, std::string_view body,
                          std::int32_t pictures) {
    using namespace ooxml;
    std::string relationships = Relationship("rIdStyles", Styles, "styles.xml");
    // Ids and file names are formed exactly as WordPictures forms them. If the two differ, a
    // picture points at a relationship that does not exist.
    for (std::int32_t n = 1; n <= pictures; ++n) {
        const std::string number = std::to_string(n);
        relationships += Relationship("rIdImg" + number, Image, "media/page" + number + ".png");
    }
    package.AddXml("word/_rels/document.xml.rels", Relationships(relationships));
    package.AddXml("word/styles.xml", WordStyles());
    // Declares the prefixes the body uses throughout; the two for the picture itself are declared
    // on the elements in WordPictures.
    std::string document = "<w:document";
    document += Attribute("xmlns:w", WordNs) + Attribute("xmlns:r", RelationshipsNs) +
                Attribute("xmlns:wp", WordDrawingNs) + "><w:body>";
    // The body is finished XML by now; escaping it here would turn its tags into text.
    document.append(body);
    document += "</w:body></w:document>";
    package.AddXml("word/document.xml", document);
    package.WriteTo(stream);
}

// Column letters have no zero, hence the n - 1 in each step: 0 gives A, 25 gives Z and 26 gives
// AA. For 27, n is 28: 27 % 26 is 1, so B; n becomes 1, which puts A in front and gives AB. The
// 64-bit counter lets the largest index take the + 1 without overflow.
std::string PdfExport::Column(std::int32_t index) {
    std::string out;
    for (std::int64_t n = static_cast<std::int64_t>(index) + 1; n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
    return out;
}

// Accepts an optional minus, plain digits or groups of three with commas, and a decimal part:
// "1,234.50" gives 1234.5, while "12,34", "5%" and "1e5" give nothing. The caller then keeps the
// text as it is.
std::optional<double> PdfExport::Number(std::string_view text) {
    // [0-9] rather than \d: the pattern is Unicode-aware, and only ASCII digits make numbers.
    static const TextPattern pattern("^-?([0-9]{1,3}(,[0-9]{3})+|[0-9]+)(\\.[0-9]+)?$");
    const std::string trimmed = TrimWhiteSpace(text);
    if (trimmed.empty() || trimmed.size() > 30) return std::nullopt;
    // A leading zero marks a code rather than an amount: "007" would lose its zeros as a number.
    // "0" and "0.5" pass, since no digit follows the zero.
    if (trimmed.size() > 1 && trimmed[0] == '0' && trimmed[1] >= '0' && trimmed[1] <= '9')
        return std::nullopt;
    if (!pattern.Matches(trimmed)) return std::nullopt;
    // The commas have done their part in the pattern, and from_chars would stop at the first one.
    std::string digits;
    for (const char c : trimmed)
        if (c != ',') digits += c;
    double value = 0;
    // Reads the point as decimal sign whatever the locale is. The end is checked too, as a number
    // read only in part would otherwise pass.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Follows Excel's rules: at most 31 UTF-16 units, none of the seven forbidden characters, and no
// two names alike apart from case. One name that breaks them makes Excel complain about the
// workbook.
std::string PdfExport::SheetName(std::string_view name, std::span<const std::string> earlier) {
    std::u16string cleaned;
    for (const char16_t unit : Utf8ToUtf16(name)) {
        if (std::u16string_view(u"[]:*?/\\").find(unit) == std::u16string_view::npos) cleaned += unit;
    }
    // A name made up only of forbidden characters, or an empty one, has nothing left by now.
    if (cleaned.empty()) cleaned = u"Sheet";
    cleaned = Cut(std::move(cleaned), 31);

    const auto taken = [&](const std::u16string& candidate) {
        const std::u16string upper = UpperInvariant(candidate);
        for (const std::string& other : earlier)
            if (UpperInvariant(Utf8ToUtf16(other)) == upper) return true;
        return false;
    };
    if (!taken(cleaned)) return Utf16ToUtf8(cleaned);
    // Each try starts again from the cleaned name, so numbers do not pile up: with "Data" and
    // "data 2" taken, "data" becomes "data 3". It ends because the earlier names are finite.
    for (std::int64_t k = 2;; ++k) {
        const std::u16string suffix = Utf8ToUtf16(" " + std::to_string(k));
        std::u16string candidate = cleaned;
        // Shortens the name, not the number: a name of 31 units is cut to 29 before " 2" is added.
        if (candidate.size() + suffix.size() > 31) candidate = Cut(std::move(candidate), 31 - suffix.size());
        candidate += suffix;
        if (!taken(candidate)) return Utf16ToUtf8(candidate);
    }
}

// The first row is taken as the header and its cells are bold text, even where they look like
// numbers. Rows may differ in length; each writes just its own cells.
std::string PdfExport::Sheet(const std::vector<std::vector<std::string>>& rows) {
    std::string out = "<worksheet xmlns=\"";
    out.append(ooxml::SheetNs).append("\"><sheetData>");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string number = std::to_string(r + 1);
        out += "<row r=\"" + number + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string reference = Column(static_cast<std::int32_t>(c)) + number;
            const std::string& text = rows[r][c];
            if (r > 0) {
                // Only text that Number accepts in full becomes a numeric cell; the rest, empty
                // cells included, falls through to an inline string.
                if (const auto value = Number(text)) {
                    out += "<c r=\"" + reference + "\"><v>" + FormatJsonNumber(*value) + "</v></c>";
                    continue;
                }
            }
            out += InlineString(reference, text, r == 0);
        }
        out += "</row>";
    }
    out += "</sheetData></worksheet>";
    return out;
}

void PdfExport::Excel(std::span<const PdfPageLayout> layouts, OutputStream& stream) {
    using namespace ooxml;
    OoxmlPackage package;
    std::vector<std::string> names;
    const auto addSheet = [&](const std::string& proposed,
                              const std::vector<std::vector<std::string>>& rows) {
        // The name is settled against the earlier ones before it joins them. The size after that
        // is the number of the sheet's file, so names[0] belongs to sheet1.xml; the loop further
        // down relies on this.
        names.push_back(SheetName(proposed, names));
        package.AddXml("xl/worksheets/sheet" + std::to_string(names.size()) + ".xml", Sheet(rows));
    };
    for (const PdfPageLayout& layout : layouts) {
        for (std::size_t t = 0; t < layout.Tables.size(); ++t) {
            std::string name = "Page " + std::to_string(static_cast<std::int64_t>(layout.Page) + 1);
            // Only a page with several tables numbers them: two tables on the third page give
            // "Page 3 (1)" and "Page 3 (2)", a single one just "Page 3".
            if (layout.Tables.size() >= 2) name += " (" + std::to_string(t + 1) + ")";
            const auto& rows = layout.Tables[t].Rows;
            addSheet(name, std::vector<std::vector<std::string>>(rows.begin(), rows.end()));
        }
    }
    // A workbook must have at least one sheet. When no page has a table, the text goes in line by
    // line with its page number, below a header row.
    if (names.empty()) {
        std::vector<std::vector<std::string>> rows;
        rows.push_back({std::string(TextHeader[0]), std::string(TextHeader[1])});
        for (const PdfPageLayout& layout : layouts)
            for (const PdfTextLine& line : layout.Lines)
                rows.push_back({std::to_string(static_cast<std::int64_t>(layout.Page) + 1), line.Text});
        addSheet("Text", rows);
    }

    std::string types =
        Default("rels", RelsType) + Default("xml", "application/xml") +
        Override("/xl/workbook.xml",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml") +
        Override("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    std::string sheets;
    std::string relationships = Relationship("rIdStyles", Styles, "styles.xml");
    // Ties each sheet together by one number: file name, sheet id and relationship id all come
    // from i + 1, and the id in the workbook must equal the one in its relationships.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        types += Override("/xl/worksheets/sheet" + n + ".xml",
                          "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
        sheets += "<sheet name=\"" + X(names[i]) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relationships += Relationship("rId" + n, Worksheet, "worksheets/sheet" + n + ".xml");
    }
    package.AddXml("[Content_Types].xml", ContentTypes(types));
    package.AddXml("_rels/.rels", Relationships(Relationship("rId1", OfficeDocument, "xl/workbook.xml")));
    package.AddXml("xl/workbook.xml", "<workbook xmlns=\"" + std::string(SheetNs) + "\" xmlns:r=\"" +
                                          std::string(RelationshipsNs) + "\"><sheets>" + sheets +
                                          "</sheets></workbook>");
    package.AddXml("xl/_rels/workbook.xml.rels", Relationships(relationships));
    package.AddXml("xl/styles.xml", ExcelStyles());
    package.WriteTo(stream);
}

// Cuts fractions off: 612 by 792 points at 150 dpi give 1275 by 1650 pixels.
PdfExport::PixelSize PdfExport::PictureSize(double widthPoints, double heightPoints, std::int32_t dpi) {
    const auto side = [&](double points) {
        // Even a sliver of a page keeps one pixel, and the upper bound is the largest value the
        // 32-bit result can hold.
        const double value = std::trunc(points * dpi / 72.0);
        return value < 1 ? 1.0 : std::min(value, 2147483647.0);
    };
    double width = side(widthPoints);
    double height = side(heightPoints);
    // Multiplied as doubles, since two sides near the 32-bit limit would overflow an integer
    // product.
    const double product = width * height;
    if (product > static_cast<double>(PdfDocument::MaxRenderPixels)) {
        // The square root spreads the reduction over both sides and so keeps the shape: at four
        // times the allowed pixels, each side is halved.
        const double factor = std::sqrt(static_cast<double>(PdfDocument::MaxRenderPixels) / product);
        width = std::max(1.0, std::trunc(width * factor));
        height = std::max(1.0, std::trunc(height * factor));
    }
    return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

std::vector<std::uint8_t> PdfExport::PagePng(PdfDocument& document, std::int32_t page, std::int32_t dpi) {
    const PdfPageSize size = document.GetPageSize(page);
    const PixelSize pixels = PictureSize(size.Width, size.Height, dpi);
    auto buffer = PictureCodec::AllocatePixels(pixels.Width, pixels.Height);
    const std::size_t stride = static_cast<std::size_t>(pixels.Width) * 4;
    const std::span<std::uint8_t> bgra(buffer.get(), stride * static_cast<std::size_t>(pixels.Height));
    document.RenderBgra(page, pixels.Width, pixels.Height, 0, bgra);
    // Only the encoding stands in here; a failure while rendering reaches the caller with its own
    // error.
    try {
        return PictureCodec::EncodePng(bgra, pixels.Width, pixels.Height, stride, true);
    } catch (const PdfException&) {
        throw PdfException(PdfError::WriteFailed, "A page could not be encoded.");
    }
}

}  // namespace vantle::pdfengine
