/*
 * Works out where a page image lies on a printable area, in whole device pixels. Place decides
 * whether the page is turned, takes its size from the resolution or from Fit, and centres the
 * result. Both ways of sizing end in Side, and through it in Saturate, so even an odd page size
 * gives a usable length. Nothing is kept between calls.
 */
#include "app/printing/print_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantle::pdfvantle {

namespace {

constexpr double PointsPerInch = 72.0;

// A side of at least one pixel.
std::int32_t Side(double pixels) {
    return std::max<std::int32_t>(1, PrintLayout::Saturate(pixels));
}

// Half the difference, cut toward zero: computed wide, since the two ends of the 32-bit range would overflow.
std::int32_t Centred(std::int32_t area, std::int32_t image) {
    // The difference is negative when the image is larger: an area of 100 and an image of 105 give
    // -2.
    return static_cast<std::int32_t>((std::int64_t{area} - std::int64_t{image}) / 2);
}

}  // namespace

std::string PaperGeometry::ToString() const {
    return "PaperGeometry { PhysicalWidth = " + std::to_string(PhysicalWidth) +
           ", PhysicalHeight = " + std::to_string(PhysicalHeight) + ", OffsetX = " + std::to_string(OffsetX) +
           ", OffsetY = " + std::to_string(OffsetY) + ", PrintableWidth = " + std::to_string(PrintableWidth) +
           ", PrintableHeight = " + std::to_string(PrintableHeight) + ", Dpi = " + std::to_string(Dpi) +
           ", IsLandscape = " + (IsLandscape() ? "True" : "False") + " }";
}

std::int32_t PrintLayout::Saturate(double value) {
    constexpr double Limit = 2147483648.0;  // 2^31
    // Tested first because NaN fails both comparisons below and would reach the cast, which is
    // undefined for it and for values out of range.
    if (std::isnan(value)) return 0;
    if (value >= Limit) return std::numeric_limits<std::int32_t>::max();
    if (value <= -Limit) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

PrintPlacement PrintLayout::Place(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t dpi,
                                  PrintScale scale, double pageWidth, double pageHeight) {
    const bool pageLandscape = pageWidth > pageHeight;
    const bool areaLandscape = areaWidth > areaHeight;
    // A square counts as portrait on either side, so a square page on a landscape area is turned.
    const bool turned = pageLandscape != areaLandscape;
    const double w = turned ? pageHeight : pageWidth;
    const double h = turned ? pageWidth : pageHeight;

    PixelSize size;
    if (scale == PrintScale::ActualSize) {
        // Divide first, then multiply, and round halves to even (the default rounding mode).
        size.Width = Side(std::nearbyint(w / PointsPerInch * dpi));
        size.Height = Side(std::nearbyint(h / PointsPerInch * dpi));
    } else {
        size = Fit(areaWidth, areaHeight, turned, pageWidth, pageHeight);
    }
    return {Centred(areaWidth, size.Width), Centred(areaHeight, size.Height), size.Width, size.Height,
            turned ? 1 : 0};
}

PixelSize PrintLayout::Fit(std::int32_t areaWidth, std::int32_t areaHeight, bool turned, double pageWidth,
                           double pageHeight) {
    const double w = turned ? pageHeight : pageWidth;
    const double h = turned ? pageWidth : pageHeight;
    // The smaller ratio keeps both sides inside the area: a 600 by 800 page on 3000 by 3600 has
    // ratios 5 and 4.5, so it becomes 2700 by 3600.
    const double s = std::min(areaWidth / w, areaHeight / h);
    return {Side(std::floor(w * s)), Side(std::floor(h * s))};
}

}  // namespace vantle::pdfvantle
