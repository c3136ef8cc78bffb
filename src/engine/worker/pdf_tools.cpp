#include "engine/worker/pdf_tools.h"

#include <algorithm>
#include <optional>

#include "common/errors.h"

namespace vantle::pdfengine {

namespace {

template <typename Record>
Record Arguments(std::optional<Record> record) {
    if (!record) throw InvalidDataException("Invalid tool arguments.");
    return std::move(*record);
}

// The tools whose engine operations this build does not have yet: their arguments are read (so the caller
// learns of bad arguments the same way as later), then the request is refused.
[[noreturn]] void NotAvailable(std::string_view name) {
    throw InvalidOperationException("The tool " + std::string(name) +
                                    " is not available in this version of the PDF worker.");
}

}  // namespace

std::string PdfTools::Run(PdfDocument* document, std::string_view name, std::string_view arguments) {
    if (std::find(Names.begin(), Names.end(), name) == Names.end()) {
        throw InvalidDataException("Unknown tool " + std::string(name) + ".");
    }
    if (NeedsDocument(name) && document == nullptr) {
        throw InvalidDataException("The tool " + std::string(name) + " needs a document.");
    }
    if (name == Check || name == Repair || name == Inspect || name == QualityPreview) {
        Arguments(PdfToolJson::ReadFileArgs(arguments));
    } else if (name == Layout || name == Objects || name == Links || name == TextMode) {
        Arguments(PdfToolJson::ReadPageArgs(arguments));
    } else if (name == ExtractImages || name == ExtractAttachments) {
        Arguments(PdfToolJson::ReadFolderArgs(arguments));
    } else {
        // "export" and "compare" read their requests with their own contracts once those records exist.
        if (PdfToolJson::Parse(arguments).is_null()) throw InvalidDataException("Invalid tool arguments.");
    }
    NotAvailable(name);
}

}  // namespace vantle::pdfengine
