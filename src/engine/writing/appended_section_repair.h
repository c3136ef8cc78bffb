// Mends the cross-reference stream PDFium appends on an incremental save, so that strict readers (qpdf)
// accept the file.
#pragma once

#include <cstdint>
#include <string>

namespace vantle::pdfengine {

// `section` is what the library appended after the original bytes, which end at sectionOffset. The pinned
// PDFium build ends it with a cross-reference stream object that lacks its closing "endobj", whose dictionary
// lacks "/Type /XRef", and which does not list itself although /Size counts it; all three are mended. Every
// change lies inside or after that last object, which only "startxref" follows, so no offset moves. A section
// of any other shape (a table, an already closed object, bytes that do not parse) is left as it is.
void RepairAppendedSection(std::string& section, std::uint64_t sectionOffset);

}  // namespace vantle::pdfengine
