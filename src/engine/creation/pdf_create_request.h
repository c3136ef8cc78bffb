// What the main process asks the worker to make a new PDF from: blank pages, pictures, a text or Markdown, or
// an office file. A request is one of the four kinds; two requests are equal when they are of the same kind
// with equal fields.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/creation/text_pdf_writer.h"

namespace vantle::pdfengine {

struct BlankPdfRequest {
    double Width = 0;  // points
    double Height = 0;
    int Pages = 0;

    bool operator==(const BlankPdfRequest&) const = default;
};

// One page per picture, in order. A paper side of 0 or less means no paper: each page takes its picture's
// size.
struct ImagesPdfRequest {
    std::vector<std::string> Images;
    double PaperWidth = 0;
    double PaperHeight = 0;
    double Margin = 0;

    bool operator==(const ImagesPdfRequest&) const = default;
};

struct OfficePdfRequest {
    std::string Path;
    double PageWidth = 0;
    double PageHeight = 0;

    bool operator==(const OfficePdfRequest&) const = default;
};

using PdfCreateRequest = std::variant<BlankPdfRequest, ImagesPdfRequest, TextPdfRequest, OfficePdfRequest>;

// "BlankPdfRequest { Width = 595, Height = 842, Pages = 2 }": the kind and its fields in order.
std::string ToString(const PdfCreateRequest& request);

}  // namespace vantle::pdfengine
