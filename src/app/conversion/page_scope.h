// The page choice the export and export-images dialogs share: every page (scope 0), the current page (1) or
// a range typed by the user (2), checked with PdfPageRange against the document's page count.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace vantle::pdfvantle {

// The range problem in the interface language: "pdf.edit.rangeInvalid" with the page count while the range
// scope is chosen and the text does not parse; "" otherwise.
QString PageScopeProblem(int scopeIndex, const QString& rangeText, std::int32_t pageCount);

// Zero-based pages of the choice (currentPage counts from 1): the current page, the parsed range, or an
// empty list for every page (also for a range that does not parse and any other scope).
std::vector<std::int32_t> PageScopePages(int scopeIndex, const QString& rangeText, std::int32_t pageCount,
                                         std::int32_t currentPage);

}  // namespace vantle::pdfvantle
