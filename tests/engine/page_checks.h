// Reading composed and edited pages back with independent tools: qpdf's JSON for page dictionaries, poppler's
// pdfinfo for boxes, pdftotext for text and word boxes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "engine/pdf_document.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine::testing {

// Saves the document to a file: a full rewrite, or an incremental update.
void SaveTo(PdfDocument& document, const std::filesystem::path& path, bool incremental = false);

// The page dictionaries and the catalog of a file, as qpdf reads them.
class QpdfView {
public:
    explicit QpdfView(const std::filesystem::path& path);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // The page dictionary's value, with inherited /MediaBox and /Rotate filled in.
    const Json& Page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    int Rotate(int index) const;
    std::vector<double> MediaBox(int index) const;
    // The catalog's value; a direct or referenced entry is resolved by Resolve.
    const Json& Catalog() const { return catalog_; }
    Json Resolve(const Json& value) const;

private:
    Json objects_;
    Json catalog_;
    std::vector<Json> pages_;
};

// qpdf's JSON of a file (an encrypted one read with the user password); a damaged file that qpdf repairs
// (with warnings) is read as repaired. A file qpdf cannot read fails the test and gives no pages and no
// objects.
Json QpdfJson(const std::filesystem::path& path, const std::optional<std::string>& password = std::nullopt);

// One page's text (pages from 1), white space collapsed to single spaces.
std::string PageText(const std::filesystem::path& path, int pageNumber);

// A word of pdftotext -bbox: displayed page, points, y downwards from the top.
struct BboxWord {
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};
// Measured in the media box, or in the crop box when cropBox is set.
std::vector<BboxWord> BboxWords(const std::filesystem::path& path, int pageNumber, bool cropBox = false);
// The first word with that text; fails the test when there is none.
BboxWord FindWord(const std::vector<BboxWord>& words, const std::string& text);

// pdfinfo -box of one page.
struct InfoBoxes {
    PdfRect Media;
    PdfRect Crop;
    int Rotate = 0;
};
InfoBoxes PdfinfoBoxes(const std::filesystem::path& path, int pageNumber);

// A page as poppler shows it with -cropbox (pdftotext, pdftoppm): the crop box turned by the page's rotation.
// Shown points are measured from the top-left corner of what is shown, y downwards.
struct ShownPage {
    PdfRect Box;     // the crop box, page space
    int Rotate = 0;  // 0, 90, 180 or 270
    double Width() const { return Rotate % 180 == 0 ? Box.Width() : Box.Height(); }
    double Height() const { return Rotate % 180 == 0 ? Box.Height() : Box.Width(); }
    std::pair<double, double> ToPage(double x, double y) const;
    PdfRect ToPage(double xMin, double yMin, double xMax, double yMax) const;
};
// What pdfinfo -box says of the page (an encrypted file read with the user password).
ShownPage ShownPageOf(const std::filesystem::path& path, int pageNumber,
                      const std::optional<std::string>& password = std::nullopt);

// How two renders of one page are compared pixel by pixel. A pixel counts when, in some channel, it lies more
// than the tolerance outside the range its neighbourhood spans in the other render, either way round: with
// reach 1 (3 x 3 pixels) an edge drawn a pixel off or a picture smoothed when drawn does not count, while at
// 2 pixels a point text moved by 1 point does; with reach 0 each pixel is compared with the same pixel.
struct RenderComparison {
    // What the renders show, for the page-space place of each pixel.
    ShownPage Page;
    int Reach = 1;
    int Tolerance = 48;
    // Points around every skipped rectangle.
    double Margin = 2;
};
// Pixels of two renders of the same size (channels bytes a pixel, red, green and blue first or BGRA's first
// three) that changed outside the page-space rectangles; -1 for renders of different sizes.
int ChangedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                  int channels, const RenderComparison& how, const std::vector<PdfRect>& skipped);
// The same for an unturned page whose media box starts at the origin, at perPoint pixels per point.
int ChangedOutside(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                   int channels, double perPoint, const std::vector<PdfRect>& skipped,
                   double pageHeight = 792);
// The same for one page (from 1) of two files as pdftoppm renders them at the resolution (dots per inch),
// in a scratch folder.
int RenderedChangesOutside(const std::filesystem::path& a, const std::filesystem::path& b, int pageNumber,
                           int dpi, const std::vector<PdfRect>& skipped, const std::filesystem::path& folder,
                           const std::optional<std::string>& password = std::nullopt);

// The lines of pdftotext -bbox-layout -cropbox, each with its words in order; boxes in shown points.
std::vector<std::vector<BboxWord>> BboxLines(const std::filesystem::path& path, int pageNumber,
                                             const std::optional<std::string>& password = std::nullopt);
// pdftotext of the pages first to last (all when last is 0).
std::string PopplerText(const std::filesystem::path& path, const std::optional<std::string>& password,
                        int first = 1, int last = 0);

// A word of page 1 chosen for a test of redaction, and what the test can expect of it.
struct RedactionWord {
    std::string Text;
    // Its pdftotext box in page space, grown by half a point.
    PdfRect Area;
    // Neither the first nor the last word of its line, so the area cuts through the text around it.
    bool MidLine = false;
    // Found once in the document's text, in any case (else elsewhere too, on this page or others).
    bool Unique = false;
    // The file's bytes hold it (RawPdfText), and only in content streams: none of an outline title,
    // metadata or an annotation's string, which redacting a page leaves alone.
    bool OnlyInContent = false;
    // A word of a text object far from the area that the file's content streams hold too: it stays, so a
    // file whose bytes RawPdfText cannot read shows when this is no longer found. Empty when there is none.
    std::string Kept;
};
// A word of page 1 of 4 letters or more (without the punctuation around it), preferring one in the middle of
// a line, then one found once in the document, then once on the page, then one found only in content; none
// when page 1 has no such word.
std::optional<RedactionWord> ChooseRedactionWord(const std::filesystem::path& path,
                                                 const std::optional<std::string>& password);

}  // namespace vantle::pdfengine::testing
