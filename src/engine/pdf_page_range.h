// Page-range text such as "1-3, 5, 8-" turned into zero-based page indexes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantle::pdfengine {

class PdfPageRange {
public:
    // Never throws: bad text gives false and an empty list. On success the pages are distinct and ascending.
    static bool TryParse(std::string_view text, std::int32_t pageCount, std::vector<std::int32_t>& pages);
};

}  // namespace vantle::pdfengine
