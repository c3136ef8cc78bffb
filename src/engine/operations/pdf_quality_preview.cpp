/*
 * Finds the largest picture among the first pages of a document and shows that spot twice, as a
 * PNG crop from the original and one from its compressed counterpart. Create picks the picture
 * from the original alone, Place turns its rectangle into a render size and a crop corner, and
 * Crop cuts and encodes each render. Size and corner are computed once and used for both
 * documents, so the two crops have equal dimensions and cover the same region.
 */
#include "engine/operations/pdf_quality_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/errors.h"
#include "engine/pdf_content.h"
#include "engine/pdf_document.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

namespace {

std::int32_t Saturate(double value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace

PdfQualityPreview::Region PdfQualityPreview::Place(const PdfPageGeometry& geometry, const PdfRect& picture,
                                                   std::int32_t width, std::int32_t height) {
    // An odd number of quarter turns shows the page on its side, so width and height change
    // places.
    const bool sideways = geometry.Turns % 2 != 0;
    const double w = sideways ? geometry.Height : geometry.Width;
    const double h = sideways ? geometry.Width : geometry.Height;
    // A turned page can swap which corner is left or lower; only the midpoint of the two is used
    // below, so their order does not matter.
    const auto [x1, y1] = geometry.ToDisplay(picture.Left, picture.Bottom);
    const auto [x2, y2] = geometry.ToDisplay(picture.Right, picture.Top);

    Region region;
    double scale = Zoom;
    region.PixelWidth = Saturate(std::ceil(Zoom * w));
    region.PixelHeight = Saturate(std::ceil(Zoom * h));
    // The product is taken in double because two int32 sizes could overflow. A page of 2000 by
    // 2000 points would need 6000 x 6000 = 36 million pixels, so the scale drops to sqrt(24000000
    // / 4000000) * 0.99, about 2.425, and the render becomes 4849 x 4849.
    if (static_cast<double>(region.PixelWidth) * region.PixelHeight > MaxPixels) {
        scale = std::sqrt(MaxPixels / (w * h)) * 0.99;
        region.PixelWidth = Saturate(w * scale);
        region.PixelHeight = Saturate(h * scale);
    }
    // With scale 3, a centre at x = 306 and a crop 400 wide, left is 918 - 200 = 718. The inner
    // max keeps the upper bound from falling below 0, which std::clamp requires; a render narrower
    // than the crop gives left 0.
    const double left = std::clamp((x1 + x2) / 2 * scale - width / 2.0, 0.0,
                                   static_cast<double>(std::max(0, region.PixelWidth - width)));
    // Display y grows upwards while pixel rows count from the top, hence the subtraction from h.
    const double top = std::clamp((h - (y1 + y2) / 2) * scale - height / 2.0, 0.0,
                                  static_cast<double>(std::max(0, region.PixelHeight - height)));
    region.Left = static_cast<std::int32_t>(left);
    region.Top = static_cast<std::int32_t>(top);
    return region;
}

PdfQualityPreview PdfQualityPreview::Create(PdfDocument* original, PdfDocument* compressed,
                                            std::int32_t width, std::int32_t height, std::stop_token token) {
    if (original == nullptr) throw ArgumentNullException("original");
    if (compressed == nullptr) throw ArgumentNullException("compressed");
    const std::int32_t pages = std::min(original->PageCount(), MaxPagesSearched);
    double largest = 0;
    std::int32_t page = -1;
    PdfRect picture;
    for (std::int32_t i = 0; i < pages; ++i) {
        // Cancellation is noticed between pages of the search; the two renders below do not look
        // at the token.
        if (token.stop_requested()) throw OperationCanceledException();
        for (const PdfContentObject& object : original->GetContentObjects(i)) {
            if (object.Kind != "image") continue;
            const double area = (object.Right - object.Left) * (object.Top - object.Bottom);
            // The strict comparison keeps the earliest of equal pictures and never accepts one
            // without area.
            if (area > largest) {
                largest = area;
                page = i;
                picture = {object.Left, object.Bottom, object.Right, object.Top};
            }
        }
    }
    if (page < 0 || largest < MinPictureArea || page >= compressed->PageCount()) return {};

    const Region region = Place(original->GetPageGeometry(page), picture, width, height);
    PdfQualityPreview preview;
    preview.HasPicture = true;
    preview.Page = page;
    preview.Before = Crop(original->RenderBgra(page, region.PixelWidth, region.PixelHeight, 0),
                          region.PixelWidth, region.PixelHeight, region.Left, region.Top, width, height);
    preview.After = Crop(compressed->RenderBgra(page, region.PixelWidth, region.PixelHeight, 0),
                         region.PixelWidth, region.PixelHeight, region.Left, region.Top, width, height);
    return preview;
}

std::vector<std::uint8_t> PdfQualityPreview::Crop(std::span<const std::uint8_t> bgra, std::int32_t pixelWidth,
                                                  std::int32_t pixelHeight, std::int32_t left,
                                                  std::int32_t top, std::int32_t width, std::int32_t height) {
    // A render smaller than the requested crop yields a smaller PNG: 300 pixels wide with left 0
    // and width 400 gives 300.
    const std::int32_t regionWidth = std::min(width, pixelWidth - left);
    const std::int32_t regionHeight = std::min(height, pixelHeight - top);
    if (regionWidth < 1 || regionHeight < 1) throw ArgumentException("The crop lies outside the render.");
    const std::size_t rowBytes = static_cast<std::size_t>(regionWidth) * 4;
    std::vector<std::uint8_t> region(rowBytes * static_cast<std::size_t>(regionHeight));
    for (std::int32_t y = 0; y < regionHeight; ++y) {
        // Rows are packed without padding, so with pixelWidth 1000, top 10 and left 20 the first
        // row starts at byte (10 * 1000 + 20) * 4 = 40080.
        const std::size_t from = (static_cast<std::size_t>(top + y) * pixelWidth + left) * 4;
        std::copy_n(bgra.begin() + static_cast<std::ptrdiff_t>(from), rowBytes,
                    region.begin() + static_cast<std::ptrdiff_t>(rowBytes * y));
    }
    // The render is on opaque white; the crop is stored opaque whatever the alpha bytes say.
    for (std::size_t i = 3; i < region.size(); i += 4) region[i] = 255;
    return PictureCodec::EncodePng(region, regionWidth, regionHeight, rowBytes);
}

}  // namespace vantle::pdfengine
