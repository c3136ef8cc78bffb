/*
 * Runs a tool by its name: the JSON arguments are parsed into a record, the work is handed to the
 * document or to one of the operation classes, and the result is written back as JSON. Run is the
 * entry point and checks the name and the document before it parses anything. Tools that need a
 * second file or a checked output go through the helpers above it. Nothing is kept between calls,
 * and failures are thrown to the caller.
 */
#include "engine/worker/pdf_tools.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/errors.h"
#include "engine/conversion/pdf_compare.h"
#include "engine/conversion/pdf_export.h"
#include "engine/operations/pdf_quality_preview.h"
#include "engine/operations/pdf_security.h"
#include "engine/pdf_content.h"
#include "engine/worker/pdf_output_check.h"

namespace vantle::pdfengine {

namespace {

template <typename Record>
Record Arguments(std::optional<Record> record) {
    // The readers give no record for the JSON text null, so that case is refused here once for all
    // the tools.
    if (!record) throw InvalidDataException("Invalid tool arguments.");
    return std::move(*record);
}

// An empty password in the arguments means none was given, so an empty string is never passed on
// as a password.
std::optional<std::string> PasswordOrNone(const std::string& password) {
    if (password.empty()) return std::nullopt;
    return password;
}

}  // namespace

std::string PdfTools::CheckFile(const PdfFileArgs& args) {
    return PdfToolJson::Write(PdfSecurity::CheckStructure(args.Input, PasswordOrNone(args.Password)));
}

std::string PdfTools::RepairFile(const PdfFileArgs& args) {
    const auto password = PasswordOrNone(args.Password);
    // Repair writes to the work path it is handed, not to args.Output. The same password is given
    // for the input and for the output.
    PdfOutputCheck::WriteChecked(
        args.Input, password, args.Output, password,
        [&](const std::filesystem::path& work) { PdfSecurity::Repair(args.Input, password, work); });
    return "{}";
}

std::string PdfTools::TextModeOf(PdfDocument& document, const PdfPageArgs& args) {
    const PdfTextEditMode mode = document.TextEditMode(args.Page, args.Index, args.Text);
    // The reply echoes the page and index of the request and carries the mode's name in Text.
    return PdfToolJson::Write(PdfPageArgs{args.Page, args.Index, PdfTextEditModeName(mode)});
}

std::string PdfTools::PreviewOf(PdfDocument& document, const PdfFileArgs& args) {
    // The compressed file lives only for this call, and is closed on every path.
    std::unique_ptr<PdfDocument> after = PdfDocument::Open(args.Input, PasswordOrNone(args.Password));
    // The open document is the "before" side and the file named by Input the "after" side;
    // swapping them would reverse the preview.
    return PdfToolJson::Write(PdfQualityPreview::Create(&document, after.get(), PreviewWidth, PreviewHeight));
}

std::string PdfTools::CompareWith(PdfDocument& document, const PdfCompareRequest& request) {
    // The second file lives only for this call, and is closed on every path.
    std::unique_ptr<PdfDocument> other = PdfDocument::Open(request.Other, PasswordOrNone(request.Password));
    return PdfCompare::Compare(&document, other.get()).ToJson();
}

std::string PdfTools::Run(PdfDocument* document, std::string_view name, std::string_view arguments) {
    if (std::find(Names.begin(), Names.end(), name) == Names.end()) {
        throw InvalidDataException("Unknown tool " + std::string(name) + ".");
    }
    // This check is what allows the branches below to dereference document without testing it
    // again.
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
        const PdfFileArgs args = Arguments(PdfToolJson::ReadFileArgs(arguments));
        // An empty Input reaches Inspect as no path at all, not as an empty path.
        std::optional<std::filesystem::path> path;
        if (!args.Input.empty()) path = args.Input;
        return PdfToolJson::Write(document->Inspect(path));
    }
    if (name == ExtractImages || name == ExtractAttachments) {
        const PdfFolderArgs args = Arguments(PdfToolJson::ReadFolderArgs(arguments));
        const std::vector<std::filesystem::path> written =
            name == ExtractImages
                ? document->ExtractImages(args.Folder, args.Stem.empty() ? "image" : args.Stem)
                : document->ExtractAttachments(args.Folder);
        std::vector<std::string> paths;
        paths.reserve(written.size());
        for (const auto& path : written) paths.push_back(path.string());
        return PdfToolJson::Write(paths);
    }
    if (name == Export) {
        const PdfExportRequest request = Arguments(PdfExportRequest::FromJson(arguments));
        return PdfExport::Export(document, &request).ToJson();
    }
    // Only "compare" is left here. A name added to Names without a branch above would land on this
    // line and have its arguments read as a compare request.
    return CompareWith(*document, Arguments(PdfCompareRequest::FromJson(arguments)));
}

}  // namespace vantle::pdfengine
