// Exporting pages of an open document to other formats: plain text, Markdown, HTML and a JSON structure file
// from the pages' layouts, Word and Excel packages, and PowerPoint and Word packages of page pictures. Every
// output is written through the atomic writer, so a failed export leaves the target as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"
#include "engine/pdf_page_layout.h"
#include "engine/pdf_page_text.h"

namespace vantle::pdfengine {

class PdfDocument;
class OoxmlPackage;

enum class PdfExportFormat : std::int32_t {
    WordText = 0,
    WordPictures = 1,
    Excel = 2,
    Html = 3,
    Markdown = 4,
    Text = 5,
    Json = 6,
    PowerPointPictures = 7,
};

// The member's name; empty for a value outside the enumeration.
std::string_view PdfExportFormatName(PdfExportFormat format);

struct PdfExportRequest {
    PdfExportFormat Format = PdfExportFormat::WordText;
    std::vector<std::int32_t> Pages;  // zero-based, in the order wanted; empty: all pages
    std::string Output;
    std::int32_t Dpi = 150;  // page pictures of WordPictures and PowerPointPictures

    bool operator==(const PdfExportRequest&) const = default;
    // Compact JSON, every member written, the format by name.
    std::string ToJson() const;
    // Members by exact name, the format by name or number; the JSON text null gives none. Wrong types,
    // undeclared format names and text that is no JSON throw JsonException.
    static std::optional<PdfExportRequest> FromJson(std::string_view json);
};

struct PdfExportResult {
    std::int32_t Pages = 0;
    std::int32_t Tables = 0;
    std::int32_t PagesWithoutText = 0;

    bool operator==(const PdfExportResult&) const = default;
    std::string ToJson() const;
    static std::optional<PdfExportResult> FromJson(std::string_view json);
};

// The records of the JSON structure file.
struct PdfStructureBookmark {
    std::string Title;
    std::optional<std::int32_t> Page;                           // one-based; none without a target
    std::optional<std::vector<PdfStructureBookmark>> Children;  // none for a leaf

    bool operator==(const PdfStructureBookmark&) const = default;
};

struct PdfStructureBlock {
    std::string Kind;
    std::string Text;
    std::vector<double> Box;
    double FontSize = 0;
    std::optional<std::vector<std::vector<std::string>>> Rows;  // tables only

    bool operator==(const PdfStructureBlock&) const = default;
};

struct PdfStructurePage {
    std::int32_t Number = 0;
    double Width = 0;
    double Height = 0;
    std::vector<PdfStructureBlock> Blocks;

    bool operator==(const PdfStructurePage&) const = default;
};

struct PdfStructure {
    std::string Title;
    std::string Author;
    std::int32_t PageCount = 0;
    std::vector<PdfStructureBookmark> Bookmarks;
    std::vector<PdfStructurePage> Pages;

    bool operator==(const PdfStructure&) const = default;
};

// The structure file's JSON: indented, camelCase, null members left out, non-ASCII and HTML-sensitive
// characters as \u escapes.
namespace PdfExportJson {
std::string Write(const PdfStructure& structure);
}

class PdfExport {
public:
    static constexpr std::int32_t MaxPages = 5000;
    static constexpr std::string_view TextHeader[2] = {"Page", "Text"};

    using Writer = std::function<void(OutputStream&)>;

    static PdfExportResult Export(PdfDocument* document, const PdfExportRequest* request,
                                  std::stop_token token = {});
    // Refuses an empty or blank path, then writes through the atomic writer; the path is used as it is.
    static void Write(const std::string& path, const Writer& writer);
    static void Utf8(OutputStream& stream, std::string_view text);

    // The text formats.
    static std::string PlainText(std::span<const PdfPageLayout> layouts);
    static std::string Markdown(std::span<const PdfPageLayout> layouts);
    static std::string Html(std::span<const PdfPageLayout> layouts, std::string_view title);
    static PdfStructure Structure(PdfDocument& document, std::span<const PdfPageLayout> layouts);
    static PdfStructureBookmark Bookmark(const PdfOutlineItem& item);
    static std::string MdEscape(std::string_view text);
    static std::string HtmlEncode(std::string_view text);

    // Word and Excel.
    static void WordText(std::span<const PdfPageLayout> layouts, OutputStream& stream);
    static void WordPictures(PdfDocument& document, std::span<const std::int32_t> pages, std::int32_t dpi,
                             OutputStream& stream, std::stop_token token = {});
    static void Excel(std::span<const PdfPageLayout> layouts, OutputStream& stream);
    // The package around a body; the pictures are already in the package under "word/media/pageN.png".
    static void WriteDocx(OoxmlPackage& package, OutputStream& stream, std::string_view body,
                          std::int32_t pictures);

    static std::string Paragraph(std::string_view text, std::optional<std::string_view> style,
                                 bool pageBreakBefore);
    static std::string Run(std::string_view text, bool rtl);
    static std::string Table(const PdfTable& table);
    static std::string SheetName(std::string_view name, std::span<const std::string> earlier);
    static std::string Sheet(const std::vector<std::vector<std::string>>& rows);
    static std::string Column(std::int32_t index);
    static std::optional<double> Number(std::string_view text);

    // XML text: the five markup characters escaped, characters XML 1.0 cannot carry dropped.
    static std::string X(std::string_view text);
    static bool IsRtl(std::string_view text);
    static std::int32_t Twips(double points);
    static std::int64_t Emu(double points);

    // Page picture size at a resolution: each side truncated, at least 1, scaled down to the render limit.
    struct PixelSize {
        std::int32_t Width = 1;
        std::int32_t Height = 1;
    };
    static PixelSize PictureSize(double widthPoints, double heightPoints, std::int32_t dpi);
    // The page rendered at that resolution and encoded as PNG.
    static std::vector<std::uint8_t> PagePng(PdfDocument& document, std::int32_t page, std::int32_t dpi);
};

}  // namespace vantle::pdfengine
