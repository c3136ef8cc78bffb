// A rectangle in page space: points, the page's own coordinates, y up. Producers normalise before
// constructing (Left <= Right, Bottom <= Top); the record itself never reorders.
#pragma once

#include <string>

namespace vantle::pdfengine {

struct PdfRect {
    double Left = 0;
    double Bottom = 0;
    double Right = 0;
    double Top = 0;

    double Width() const { return Right - Left; }
    double Height() const { return Top - Bottom; }

    bool operator==(const PdfRect&) const = default;
    std::string ToString() const;
};

}  // namespace vantle::pdfengine
