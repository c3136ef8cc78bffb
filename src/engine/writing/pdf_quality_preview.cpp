/*
 * Scales the displayed page to pixels, within a pixel budget, and places a window of the requested
 * size over the picture's centre, shifted where needed to stay on the page.
 */
#include "engine/writing/pdf_quality_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantle::pdfengine {

namespace {

std::int32_t Saturate(double value) {
    // Written as a negation so that NaN also gives 0.
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace

PdfQualityPreview::Region PdfQualityPreview::Place(const PdfPageGeometry& geometry, const PdfRect& picture,
                                                   std::int32_t width, std::int32_t height) {
    // An odd number of turns swaps the page's sides.
    const bool sideways = geometry.Turns % 2 != 0;
    const double w = sideways ? geometry.Height : geometry.Width;
    const double h = sideways ? geometry.Width : geometry.Height;
    const auto [x1, y1] = geometry.ToDisplay(picture.Left, picture.Bottom);
    const auto [x2, y2] = geometry.ToDisplay(picture.Right, picture.Top);

    Region region;
    double scale = Zoom;
    region.PixelWidth = Saturate(std::ceil(Zoom * w));
    region.PixelHeight = Saturate(std::ceil(Zoom * h));
    if (static_cast<double>(region.PixelWidth) * region.PixelHeight > MaxPixels) {
        // Unreduced, this scale would give exactly MaxPixels; 0.99 leaves about 98% of that.
        scale = std::sqrt(MaxPixels / (w * h)) * 0.99;
        region.PixelWidth = Saturate(w * scale);
        region.PixelHeight = Saturate(h * scale);
    }
    // The midpoint is the same whichever corner a turn puts first. With 1000 pixels across, a 400
    // window and centre 900, 700 becomes 600; a window wider than the page starts at 0.
    const double left = std::clamp((x1 + x2) / 2 * scale - width / 2.0, 0.0,
                                   static_cast<double>(std::max(0, region.PixelWidth - width)));
    // Display y grows upwards but rows count from the top, hence h minus the midpoint.
    const double top = std::clamp((h - (y1 + y2) / 2) * scale - height / 2.0, 0.0,
                                  static_cast<double>(std::max(0, region.PixelHeight - height)));
    region.Left = static_cast<std::int32_t>(left);
    region.Top = static_cast<std::int32_t>(top);
    return region;
}

}  // namespace vantle::pdfengine
