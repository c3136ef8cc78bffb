// The named tools the worker offers through its tool request: a name, JSON arguments and a JSON result (the
// contracts of pdf_tool_json.h). "check" and "repair" work on files; every other tool works on the open
// document the request names.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/conversion/pdf_compare.h"
#include "engine/pdf_document.h"
#include "engine/worker/pdf_tool_json.h"

namespace vantle::pdfengine {

class PdfTools {
public:
    static constexpr std::string_view Inspect = "inspect";
    static constexpr std::string_view Export = "export";
    static constexpr std::string_view ExtractImages = "extract-images";
    static constexpr std::string_view ExtractAttachments = "extract-attachments";
    static constexpr std::string_view Check = "check";
    static constexpr std::string_view Repair = "repair";
    static constexpr std::string_view Layout = "layout";
    static constexpr std::string_view Compare = "compare";
    static constexpr std::string_view Objects = "content-objects";
    static constexpr std::string_view Links = "links";
    static constexpr std::string_view TextMode = "text-edit-mode";
    static constexpr std::string_view QualityPreview = "quality-preview";

    static constexpr std::array<std::string_view, 12> Names{
        Inspect, Export,  ExtractImages, ExtractAttachments, Check,         Repair, Layout,
        Compare, Objects, Links,         TextMode,           QualityPreview};

    // Runs one tool; document is null for handle 0. Failures go to the caller unchanged: InvalidDataException
    // for an unknown name ("Unknown tool X."), a tool that needs a document called without one and the
    // argument text null ("Invalid tool arguments."); JsonException for argument text that does not fit its
    // contract; the operations' own failures.
    static std::string Run(PdfDocument* document, std::string_view name, std::string_view arguments);

    static bool NeedsDocument(std::string_view name) { return name != Check && name != Repair; }

    // The crop of the compression preview, in pixels.
    static constexpr std::int32_t PreviewWidth = 300;
    static constexpr std::int32_t PreviewHeight = 210;

    // The tools that take more than one call.
    static std::string CheckFile(const PdfFileArgs& args);
    static std::string RepairFile(const PdfFileArgs& args);
    static std::string TextModeOf(PdfDocument& document, const PdfPageArgs& args);
    static std::string PreviewOf(PdfDocument& document, const PdfFileArgs& args);
    static std::string CompareWith(PdfDocument& document, const PdfCompareRequest& request);
};

}  // namespace vantle::pdfengine
