#include "engine/worker/pdf_tools.h"

#include <algorithm>
#include <optional>

#include "common/errors.h"
#include "engine/pdf_content.h"
#include "engine/writing/pdf_quality_preview.h"
#include "engine/writing/pdf_security.h"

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

std::optional<std::string> PasswordOrNone(const std::string& password) {
    if (password.empty()) return std::nullopt;
    return password;
}

}  // namespace

std::string PdfTools::CheckFile(const PdfFileArgs& args) {
    return PdfToolJson::Write(PdfSecurity::CheckStructure(args.Input, PasswordOrNone(args.Password)));
}

std::string PdfTools::RepairFile(const PdfFileArgs& args) {
    PdfSecurity::Repair(args.Input, PasswordOrNone(args.Password), args.Output);
    return "{}";
}

std::string PdfTools::TextModeOf(PdfDocument& document, const PdfPageArgs& args) {
    const PdfTextEditMode mode = document.TextEditMode(args.Page, args.Index, args.Text);
    return PdfToolJson::Write(PdfPageArgs{args.Page, args.Index, PdfTextEditModeName(mode)});
}

std::string PdfTools::PreviewOf(PdfDocument& document, const PdfFileArgs& args) {
    // The compressed file lives only for this call, and is closed on every path.
    std::unique_ptr<PdfDocument> after = PdfDocument::Open(args.Input, PasswordOrNone(args.Password));
    return PdfToolJson::Write(PdfQualityPreview::Create(&document, after.get(), PreviewWidth, PreviewHeight));
}

std::string PdfTools::Run(PdfDocument* document, std::string_view name, std::string_view arguments) {
    if (std::find(Names.begin(), Names.end(), name) == Names.end()) {
        throw InvalidDataException("Unknown tool " + std::string(name) + ".");
    }
    if (NeedsDocument(name) && document == nullptr) {
        throw InvalidDataException("The tool " + std::string(name) + " needs a document.");
    }
    if (name == Check) return CheckFile(Arguments(PdfToolJson::ReadFileArgs(arguments)));
    if (name == Repair) return RepairFile(Arguments(PdfToolJson::ReadFileArgs(arguments)));
    if (name == QualityPreview) return PreviewOf(*document, Arguments(PdfToolJson::ReadFileArgs(arguments)));
    if (name == Layout || name == Objects || name == Links || name == TextMode) {
        const PdfPageArgs args = Arguments(PdfToolJson::ReadPageArgs(arguments));
        if (name == Layout) return PdfToolJson::Write(document->GetPageLayout(args.Page));
        if (name == Objects) return PdfToolJson::Write(document->GetContentObjects(args.Page));
        if (name == Links) return PdfToolJson::Write(document->GetLinks(args.Page));
        return TextModeOf(*document, args);
    }
    if (name == Inspect) {
        Arguments(PdfToolJson::ReadFileArgs(arguments));
    } else if (name == ExtractImages || name == ExtractAttachments) {
        Arguments(PdfToolJson::ReadFolderArgs(arguments));
    } else {
        // "export" and "compare" read their requests with their own contracts once those records exist.
        if (PdfToolJson::Parse(arguments).is_null()) throw InvalidDataException("Invalid tool arguments.");
    }
    NotAvailable(name);
}

}  // namespace vantle::pdfengine
