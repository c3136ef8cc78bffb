// Removing hidden information from a PDF: the document stops referring to what a reader does not see on the
// page but what can run, leak or travel with the file (automatic actions and scripts, embedded files, XMP
// metadata, application private data, the document information dictionary), or to what a redaction took off
// its pages but the file still holds elsewhere. One incremental update unlinks those entries; nothing is
// deleted here, so the removal of unreferenced objects that follows drops them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

// The pages a redaction changed (zero-based, in page order), each with the marked-content identifiers of the
// page objects it removed or painted over.
using PdfRedactedPages = std::map<std::int32_t, std::set<std::int32_t>>;

class PdfSanitizer {
public:
    // The private key a redaction sets on every annotation it takes off a page, so that what still refers to
    // the annotation can be found in the saved file.
    static constexpr std::string_view RedactedKey = "PDFVantleRedacted";

    // Removed from the document catalog.
    static constexpr std::array<std::string_view, 3> CatalogKeys{"Metadata", "AA", "PieceInfo"};
    // Removed from every page object that has one of them.
    static constexpr std::array<std::string_view, 3> PageKeys{"AA", "Metadata", "PieceInfo"};

    // The whole new file: the bytes given followed by one incremental update. Nothing the new file leads to
    // reaches an attached file any more: file attachments leave the pages with their pop-ups, associated
    // files go wherever they are listed, and every file specification left keeps only its name. The file is
    // read without a password: an encrypted file whose user password is empty opens as every reader opens it
    // (the update is encrypted like the file), any other encrypted file is refused with PdfException code 3
    // before anything is written; a damaged file fails with the reader's InvalidDataException.
    static PdfBytes RemoveHidden(const PdfBytes& bytes);

    // The whole new file after a redaction: the bytes given followed by one update (none when nothing is left
    // to remove) that takes out what still shows the removed content elsewhere in the file. A form field
    // whose widget was removed loses its values (V, DV, RV, and Opt of a choice field) on the widget and
    // every field above it, the widget leaves the field tree (and a field left without widgets with it),
    // other widgets of the field lose their drawn value, and the form's XFA copy of the values goes. Redacted
    // pages lose their thumbnail; structure elements whose marked content was removed, or that point at a
    // removed annotation, lose ActualText, Alt and E, also on the elements above them; replies to a removed
    // annotation no longer point at it. An encrypted file is read with the password.
    static PdfBytes RemoveTraces(const PdfBytes& bytes, const std::optional<std::string>& password,
                                 const PdfRedactedPages& pages);
};

}  // namespace vantle::pdfengine
