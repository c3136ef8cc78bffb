// How a page is shown: its rotation and visible box, and the exact mappings between display space (points,
// origin at the bottom-left of the visible box as shown after rotation, y up) and page space.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vantle::pdfengine {

struct PdfPageGeometry {
    std::int32_t Turns = 0;  // clockwise quarter turns, 0 to 3
    double Left = 0;
    double Bottom = 0;
    double Width = 0;   // of the visible box, unrotated
    double Height = 0;  // of the visible box, unrotated

    bool operator==(const PdfPageGeometry&) const = default;
    std::string ToString() const;

    // The geometry to use while a page's own is not at hand.
    static PdfPageGeometry Plain(double width, double height) { return {0, 0, 0, width, height}; }

    // Display to page.
    std::pair<double, double> ToPage(double x, double y) const;
    // Page to display; the exact inverse of ToPage.
    std::pair<double, double> ToDisplay(double x, double y) const;
};

}  // namespace vantle::pdfengine
