// A page's size in points (1/72 inch).
#pragma once

#include <string>

namespace vantle::pdfengine {

struct PdfPageSize {
    double Width = 0;
    double Height = 0;

    bool operator==(const PdfPageSize&) const = default;
    std::string ToString() const;
};

}  // namespace vantle::pdfengine
