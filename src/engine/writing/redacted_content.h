// The content-stream side of redaction, run inside qpdf jobs: before PDFium reads a page, every drawing
// operation of its content is tagged with its number; once PDFium has decided what the areas take, the page's
// content is written anew from the tagged bytes with only those decisions carried out.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <stdexcept>

#include "engine/writing/pdf_page_redaction.h"

namespace vantle::pdfengine {

// A page whose decisions cannot be carried out faithfully; the message names the page and why.
class RedactionRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the page's content one stream in which each drawing operation (a path from its first segment through
// its painting, a text-showing operation, a drawn XObject, a shading, an inline picture) stands alone inside
// a marked-content sequence tagged PdfPageRedaction::OperationTag with its number, counted from 0.
void TagOperations(QPDFPageObjectHelper& page);

// Writes the page's content anew from its tagged content, with the decisions carried out and the tags taken
// out; a page without decisions only loses its tags. pageIndex (zero-based) names the page in a refusal.
void RewriteRedacted(QPDF& pdf, QPDFPageObjectHelper& page, const PdfPageRedaction& redaction,
                     std::int32_t pageIndex);

}  // namespace vantle::pdfengine
