// Metadata and state of an open document.
#pragma once

#include <cstdint>
#include <string>

namespace vantle::pdfengine {

struct PdfDocumentInfo {
    std::string Title;
    std::string Author;
    std::string Subject;
    std::string Keywords;
    std::string Creator;
    std::string Producer;
    std::string CreationDate;      // readable, see PdfDocument::FormatDate
    std::string ModificationDate;  // readable, see PdfDocument::FormatDate
    std::string Version;           // "1.7", "2.0"; empty when unknown
    bool IsEncrypted = false;
    bool CanPrint = false;
    bool CanCopy = false;
    bool CanModify = false;
    std::int32_t SignatureCount = 0;  // signatures that carry contents
    bool HasForm = false;

    bool operator==(const PdfDocumentInfo&) const = default;
};

}  // namespace vantle::pdfengine
