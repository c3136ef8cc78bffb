/*
 * Turns a creation request into one line of readable text, the kind followed by its named fields.
 * ToString dispatches on the variant's current alternative through Printer, whose overloads share
 * two helpers, one for doubles and one for strings.
 */
#include "engine/creation/pdf_create_request.h"

#include <cmath>

#include "common/json.h"

namespace vantle::pdfengine {

namespace {

std::string Number(double value) {
    // JSON has no literal for NaN or the infinities, so they are spelled out before the JSON
    // formatter is reached.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return FormatJsonNumber(value);
}

std::string Text(const std::string& value) {
    std::string quoted;
    AppendJsonString(quoted, value, JsonEscaping::Relaxed);
    return quoted;
}

// std::visit needs an overload for each alternative, so a new request kind won't compile until it
// gets one here.
struct Printer {
    std::string operator()(const BlankPdfRequest& r) const {
        return "BlankPdfRequest { Width = " + Number(r.Width) + ", Height = " + Number(r.Height) +
               ", Pages = " + std::to_string(r.Pages) + " }";
    }
    std::string operator()(const ImagesPdfRequest& r) const {
        std::string images = "[";
        // The separator precedes every item but the first, so no pictures give "[]".
        for (std::size_t i = 0; i < r.Images.size(); ++i) images += (i > 0 ? ", " : "") + Text(r.Images[i]);
        images += "]";
        return "ImagesPdfRequest { Images = " + images + ", PaperWidth = " + Number(r.PaperWidth) +
               ", PaperHeight = " + Number(r.PaperHeight) + ", Margin = " + Number(r.Margin) + " }";
    }
    std::string operator()(const TextPdfRequest& r) const {
        // An unset title prints as bare null; a set one goes through Text.
        return "TextPdfRequest { Text = " + Text(r.Text) + ", Markdown = " + (r.Markdown ? "true" : "false") +
               ", PageWidth = " + Number(r.PageWidth) + ", PageHeight = " + Number(r.PageHeight) +
               ", Margin = " + Number(r.Margin) + ", FontSize = " + Number(r.FontSize) +
               ", Title = " + (r.Title ? Text(*r.Title) : "null") + " }";
    }
    std::string operator()(const OfficePdfRequest& r) const {
        return "OfficePdfRequest { Path = " + Text(r.Path) + ", PageWidth = " + Number(r.PageWidth) +
               ", PageHeight = " + Number(r.PageHeight) + " }";
    }
};

}  // namespace

std::string ToString(const PdfCreateRequest& request) {
    // Without this check std::visit would throw std::bad_variant_access on a variant left
    // valueless by a failed assignment.
    if (request.valueless_by_exception()) return "PdfCreateRequest { }";
    return std::visit(Printer{}, request);
}

}  // namespace vantle::pdfengine
