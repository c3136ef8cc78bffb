// What a redaction decided for one page, carried out on the saved file by writing the page's content stream
// anew from its own bytes: the operations taken out, the pictures painted under the areas, the pictures that
// bring back the visible parts of what was taken, and the fills laid on top. Everything else in the content
// is written back as it was, byte for byte, so text keeps its spacing, colours their colour spaces and
// shadings their shading. The decision is made on PDFium's reading of the page, whose objects know the
// operation that drew them by the number it was tagged with before the page was read (OperationTag).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

// A part of a picture as fractions of its width (X, from the left) and height (Y, from the top).
struct PdfPictureRegion {
    double X0 = 0;
    double Y0 = 0;
    double X1 = 0;
    double Y1 = 0;
    bool operator==(const PdfPictureRegion&) const = default;
};

// The picture one operation draws, painted under the areas. It becomes a stream of its own used by this
// drawing alone: other drawings of the same stored picture, on this page or elsewhere, keep theirs.
struct PdfPaintedPicture {
    // 8-bit RGB samples, or for a stencil mask rows of 1-bit samples in which 0 paints.
    std::vector<std::uint8_t> Samples;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    bool Stencil = false;
    // 8-bit opacity of each pixel when the decoded picture carries transparency that no mask of its
    // dictionary holds (a colour key, or transparency stored with the samples); empty otherwise.
    std::vector<std::uint8_t> Opacity;
    // What was painted, for the picture's own masks, whose size may differ from the picture's.
    std::vector<PdfPictureRegion> Painted;
    bool operator==(const PdfPaintedPicture&) const = default;
};

// A picture placed on the page: 8-bit RGB samples, with 8-bit opacity unless it is opaque, drawn into the
// unit square mapped by the matrix (page space, a b c d e f as in a content stream's cm).
struct PdfPlacedPicture {
    std::vector<std::uint8_t> Rgb;
    std::vector<std::uint8_t> Opacity;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    double Matrix[6] = {1, 0, 0, 1, 0, 0};
    bool operator==(const PdfPlacedPicture&) const = default;
};

// An area's visible part and the opaque colour (0xRRGGBB) laid over it.
struct PdfRedactionFill {
    PdfRect Area;
    std::uint32_t Colour = 0;
    bool operator==(const PdfRedactionFill&) const = default;
};

struct PdfPageRedaction {
    // The marked-content tag around each drawing operation of a page about to be redacted; its property
    // list holds the operation's number under "N". It never stays in a written file.
    static constexpr std::string_view OperationTag = "PDFVantleOperation";

    std::set<std::int32_t> Removed;
    std::map<std::int32_t, PdfPaintedPicture> Painted;
    // What takes the place of a removed operation that reached outside the areas: the parts of a filled
    // rectangle the areas left (page space), filled as it was, or a picture of what it showed outside them
    // over a transparent ground. Either is drawn where the operation stood, so that what lay above it still
    // does; a picture of text, which cannot be drawn inside a text object, is drawn above the page instead.
    std::map<std::int32_t, std::vector<PdfRect>> Trimmed;
    std::map<std::int32_t, PdfPlacedPicture> Replaced;
    // Where the first glyph of each text operation stands, page space. What replaces a removed text
    // operation must leave the next text of its line where it was, whatever spacing, scaling or kerning put
    // it there.
    std::map<std::int32_t, std::pair<double, double>> TextOrigins;
    // Laid above everything else.
    std::vector<PdfRedactionFill> Fills;
    bool operator==(const PdfPageRedaction&) const = default;
};

// What the file still needs once the pages are redacted: each tagged page's decisions (an empty one only
// takes the tags out again), and the objects that held the pages' content before, which something else may
// still refer to.
struct PdfRedactionCleanup {
    std::map<std::int32_t, PdfPageRedaction> Pages;
    std::vector<std::int32_t> OldContents;
    // Set by the job: why a page could not be written as decided (nothing is written then).
    std::string Refused;
};

}  // namespace vantle::pdfengine
