// How a document is cut into part files, shared by the organizer and the reader's split panel.
#pragma once

#include <cmath>
#include <optional>

namespace vantle::pdfvantle {

enum class SplitMode {
    // Parts of a fixed number of pages; the last may be shorter.
    EveryN = 0,
    // One part per page.
    EachPage = 1,
    // A new part starts at each selected page (the first part always starts at the first page).
    BeforeSelected = 2,
};

// The pages of a part for EveryN: the size with its fraction cut off, none and anything below 1 counting as 1.
inline int SplitPartSize(std::optional<double> size) {
    if (!size || !std::isfinite(*size) || *size < 1) return 1;
    return *size >= 1e9 ? 1000000000 : static_cast<int>(std::trunc(*size));
}

}  // namespace vantle::pdfvantle
