#include "engine/worker/pdf_composer.h"

#include <sstream>
#include <vector>

#include "engine/pdf_redaction.h"
#include "engine/worker/pdf_output_check.h"
#include "engine/writing/pdf_form_editor.h"
#include "engine/writing/pdf_sanitizer.h"
#include "engine/writing/pdf_security.h"

namespace vantle::pdfengine {

PdfComposed PdfComposer::Compose(std::span<PdfDocument* const> sources, std::span<const PdfPagePlan> plan,
                                 std::span<const std::shared_ptr<const PdfPageEdit>> edits) {
    std::vector<std::shared_ptr<const PdfPageEdit>> pageEdits;
    std::vector<std::shared_ptr<const PdfPageEdit>> formEdits;
    bool redacting = false;
    bool removeHidden = false;
    for (const auto& edit : edits) {
        (PdfFormEditor::IsFormEdit(edit.get()) ? formEdits : pageEdits).push_back(edit);
        redacting = redacting || PdfDocument::IsRedaction(edit.get());
        removeHidden = removeHidden || dynamic_cast<const PdfRemoveHiddenEdit*>(edit.get()) != nullptr;
    }

    // A single source read from a file is changed in place when the plan allows it, so a signed document can
    // be saved incrementally and keep its signatures.
    std::unique_ptr<PdfDocument> document;
    bool inPlace = false;
    if (sources.size() == 1) {
        document = sources.front()->Reopen();
        if (document && document->TryApplyPlanInPlace(plan)) {
            inPlace = true;
        } else {
            document.reset();
        }
    }
    if (!document) document = PdfDocument::Compose(sources, plan);
    document->Apply(pageEdits);

    std::ostringstream saved(std::ios::binary);
    const bool incremental = !redacting && inPlace && document->SignatureCount() > 0;
    document->Save(saved, false, incremental);
    PdfComposed composed;
    composed.Bytes = std::move(saved).str();
    if (!formEdits.empty() || redacting) {
        PdfBytes file(composed.Bytes.begin(), composed.Bytes.end());
        composed.Bytes = {};
        if (!formEdits.empty()) file = PdfFormEditor::Apply(file, formEdits);
        if (redacting) {
            // What a redaction took off the pages, and what the sanitizer unlinked, must not stay in the file
            // as unreferenced objects.
            if (removeHidden) file = PdfSanitizer::RemoveHidden(file);
            // A protected document stays protected: qpdf reads it with the password it was opened with.
            file = PdfSecurity::RemoveUnused(file, document->Password());
            PdfOutputCheck::Expect(file, document->Password(), document->PageCount());
        }
        composed.Bytes.assign(file.begin(), file.end());
    }
    composed.Pages = document->PageCount();
    document->Dispose();
    return composed;
}

}  // namespace vantle::pdfengine
