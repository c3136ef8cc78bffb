// The print path's choices, the sheet of a printer and where a page lands on it. The same placement drives
// the print dialog's preview and the printed output, so the preview shows what is printed. Nothing here
// depends on a platform: on Linux nothing prints, but a Windows back end places its pages with these.
#pragma once

#include <cstdint>
#include <string>

namespace vantle::pdfvantle {

enum class PrintOrientation : std::int32_t { Auto = 0, Portrait = 1, Landscape = 2 };

// Fit: the page fills the printable area, its proportions kept. ActualSize: 1 pt is 1/72 inch.
enum class PrintScale : std::int32_t { Fit = 0, ActualSize = 1 };

// LongEdge flips the sheet on its long edge, ShortEdge on its short one.
enum class PrintDuplex : std::int32_t { OneSided = 0, LongEdge = 1, ShortEdge = 2 };

// The sheet of a printer in its device pixels, as the driver reports it. The printable area starts OffsetX
// from the sheet's left edge and OffsetY from its top; Dpi is the larger of the two resolutions.
struct PaperGeometry {
    std::int32_t PhysicalWidth = 0;
    std::int32_t PhysicalHeight = 0;
    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
    std::int32_t PrintableWidth = 0;
    std::int32_t PrintableHeight = 0;
    std::int32_t Dpi = 0;

    // A square sheet is not landscape.
    bool IsLandscape() const { return PhysicalWidth > PhysicalHeight; }

    bool operator==(const PaperGeometry&) const = default;

    // "PaperGeometry { PhysicalWidth = 5100, ..., Dpi = 600, IsLandscape = False }" (for logs).
    std::string ToString() const;
};

// Where a page image lies relative to the printable area's top-left corner, in device pixels, and by how
// many quarter turns (0 or 1) the page is turned before it is drawn.
struct PrintPlacement {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t QuarterTurns = 0;

    bool operator==(const PrintPlacement&) const = default;
};

struct PixelSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    bool operator==(const PixelSize&) const = default;
};

class PrintLayout {
public:
    // The page (its displayed size in points) on a printable area of device pixels. It is turned a quarter
    // when it and the area differ in orientation (equal sides count as portrait). At actual size each side
    // is rounded to whole pixels (halves to even); fitted, it is the largest size that keeps its proportions.
    // The image is centred on the area, so an actual-size page larger than the area overhangs it equally on
    // both sides. Every side is at least 1 pixel and saturates at the 32-bit range; a size that is no number
    // gives 1.
    static PrintPlacement Place(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t dpi,
                                PrintScale scale, double pageWidth, double pageHeight);

    // The largest image that keeps the page's proportions inside the area, for the page turned a quarter or
    // not; each side floored, saturated and at least 1.
    static PixelSize Fit(std::int32_t areaWidth, std::int32_t areaHeight, bool turned, double pageWidth,
                         double pageHeight);

    // A pixel length as a 32-bit integer: cut toward zero, 0 for a value that is no number, and the nearest
    // end of the range for one outside it.
    static std::int32_t Saturate(double value);
};

}  // namespace vantle::pdfvantle
