// Removing hidden information from a PDF: the document stops referring to what a reader does not see on the
// page but what can run, leak or travel with the file (automatic actions and scripts, embedded files, XMP
// metadata, application private data, the document information dictionary). One incremental update unlinks
// those entries; nothing is deleted here, so the removal of unreferenced objects that follows drops them.
#pragma once

#include <array>
#include <string_view>

#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

class PdfSanitizer {
public:
    // Removed from the document catalog.
    static constexpr std::array<std::string_view, 3> CatalogKeys{"Metadata", "AA", "PieceInfo"};
    // Removed from every page object that has one of them.
    static constexpr std::array<std::string_view, 3> PageKeys{"AA", "Metadata", "PieceInfo"};

    // The whole new file: the bytes given followed by one incremental update. The file is read without a
    // password: an encrypted file whose user password is empty opens as every reader opens it (the update is
    // encrypted like the file), any other encrypted file is refused with PdfException code 3 before anything
    // is written; a damaged file fails with the reader's InvalidDataException.
    static PdfBytes RemoveHidden(const PdfBytes& bytes);
};

}  // namespace vantle::pdfengine
