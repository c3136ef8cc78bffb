/*
 * Gives the small engine records their text form, holds the table of paper sizes and parses page
 * ranges. The two ToString methods write their numbers through the same JSON formatter. Find
 * searches the list that Standard builds on its first call and hands back a copy of the entry.
 * TryParse cuts the text into pieces, reads each as a number or a span, and gathers the zero-based
 * indexes in a set before it fills the caller's list.
 */
#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "common/json.h"
#include "common/text.h"
#include "engine/pdf_page_range.h"
#include "engine/pdf_page_size.h"
#include "engine/pdf_paper_size.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

std::string PdfPageSize::ToString() const {
    return "PdfPageSize { Width = " + FormatJsonNumber(Width) + ", Height = " + FormatJsonNumber(Height) +
           " }";
}

std::string PdfRect::ToString() const {
    return "PdfRect { Left = " + FormatJsonNumber(Left) + ", Bottom = " + FormatJsonNumber(Bottom) +
           ", Right = " + FormatJsonNumber(Right) + ", Top = " + FormatJsonNumber(Top) + " }";
}

const std::vector<PdfPaperSize>& PdfPaperSize::Standard() {
    static const std::vector<PdfPaperSize> standard{
        {"A4", 595.28, 841.89},  {"Letter", 612, 792},   {"Legal", 612, 1008},
        {"A3", 841.89, 1190.55}, {"A5", 419.53, 595.28},
    };
    return standard;
}

std::optional<PdfPaperSize> PdfPaperSize::Find(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (const PdfPaperSize& size : Standard())
        if (EqualsIgnoringAsciiCase(name, size.Name)) return size;
    return std::nullopt;
}

namespace {

// Only ASCII digits, no sign, no separators, within the 32-bit signed range.
bool ParseNumber(std::string_view text, std::int64_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
        if (value > std::numeric_limits<std::int32_t>::max()) return false;
    }
    return true;
}

}  // namespace

bool PdfPageRange::TryParse(std::string_view text, std::int32_t pageCount, std::vector<std::int32_t>& pages) {
    pages.clear();
    if (TrimWhiteSpace(text).empty()) return false;
    // The set sorts the pages and merges overlaps: with 10 pages, "8-, 2, 1-3" gives 0, 1, 2, 7,
    // 8, 9.
    std::set<std::int32_t> found;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further separator the piece runs to the end of the text, and start then passes
        // text.size(), which ends the loop.
        const std::size_t end = std::min(text.find_first_of(",;", start), text.size());
        const std::string piece = TrimWhiteSpace(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) continue;
        // The first dash: a hyphen-minus or an en dash (U+2013, three bytes in UTF-8).
        const std::size_t hyphen = piece.find('-');
        const std::size_t enDash = piece.find("\xE2\x80\x93");
        // A dash that is not found is npos, the largest value, so the minimum picks the earlier
        // one. Any later dash stays in the second half and fails as a number, as in "1-2-3".
        std::size_t dash = std::min(hyphen, enDash);
        std::int64_t first = 0;
        std::int64_t last = 0;
        if (dash == std::string_view::npos) {
            if (!ParseNumber(piece, first)) return false;
            last = first;
        } else {
            const std::size_t dashLength = dash == hyphen ? 1 : 3;
            const std::string before = TrimWhiteSpace(std::string_view(piece).substr(0, dash));
            const std::string after = TrimWhiteSpace(std::string_view(piece).substr(dash + dashLength));
            if (before.empty()) {
                // An open side reaches to the document's end on that side: "-3" starts at page 1,
                // "8-" runs to pageCount, and "-" alone takes every page.
                first = 1;
            } else if (!ParseNumber(before, first)) {
                return false;
            }
            if (after.empty()) {
                last = pageCount;
            } else if (!ParseNumber(after, last)) {
                return false;
            }
        }
        if (first < 1 || last > pageCount || first > last) return false;
        // The counter is 64 bits wide so that stepping past a last page of 2147483647 cannot
        // overflow.
        for (std::int64_t page = first; page <= last; ++page)
            found.insert(static_cast<std::int32_t>(page - 1));
    }
    // The caller's list is filled only here, so a bad piece after good ones still leaves it empty.
    // Text of separators alone, such as ",", arrives with no pages and returns false.
    pages.assign(found.begin(), found.end());
    return !pages.empty();
}

}  // namespace vantle::pdfengine
