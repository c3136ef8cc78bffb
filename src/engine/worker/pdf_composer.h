// The work of a compose request, in the order the worker serves it: the pages of the plan (changed in place
// when a single source allows it, so that a signed document can be saved incrementally), the page edits, the
// save, the form-field edits on the saved bytes, and for a redaction the removal of hidden information and of
// whatever nothing refers to any more. The worker host reads the request and writes the reply around it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/pdf_document.h"
#include "engine/pdf_page_edit.h"
#include "engine/pdf_page_plan.h"

namespace vantle::pdfengine {

struct PdfComposed {
    std::int32_t Pages = 0;
    std::string Bytes;
};

class PdfComposer {
public:
    // The sources stay open and unchanged. Any failure ends the whole request; nothing of it is kept.
    static PdfComposed Compose(std::span<PdfDocument* const> sources, std::span<const PdfPagePlan> plan,
                               std::span<const std::shared_ptr<const PdfPageEdit>> edits);
};

}  // namespace vantle::pdfengine
