/*
 * Turns the page choice into a notice or a page list, parsing the range text afresh in each
 * function, so only a check with PageScopeProblem tells a rejected range from the choice of every
 * page.
 */
#include "app/conversion/page_scope.h"

#include "engine/pdf_page_range.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

QString PageScopeProblem(int scopeIndex, const QString& rangeText, std::int32_t pageCount) {
    if (scopeIndex != 2) return QStringLiteral("");
    std::vector<std::int32_t> pages;
    if (pdfengine::PdfPageRange::TryParse(rangeText.toStdString(), pageCount, pages))
        return QStringLiteral("");
    return Format("pdf.edit.rangeInvalid", pageCount);
}

std::vector<std::int32_t> PageScopePages(int scopeIndex, const QString& rangeText, std::int32_t pageCount,
                                         std::int32_t currentPage) {
    // Page 1 becomes index 0; pageCount plays no part here.
    if (scopeIndex == 1) return {currentPage - 1};
    std::vector<std::int32_t> pages;
    if (scopeIndex == 2 && pdfengine::PdfPageRange::TryParse(rangeText.toStdString(), pageCount, pages))
        return pages;
    return {};
}

}  // namespace vantle::pdfvantle
