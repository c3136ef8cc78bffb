// How compression changes pictures: the same small region of one page, rendered from the original document
// and from the compressed one, centred on the largest picture among the first pages.
#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "engine/pdf_page_geometry.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

class PdfDocument;

class PdfQualityPreview {
public:
    static constexpr double Zoom = 3.0;  // pixels per point of the renders
    static constexpr std::int32_t MaxPagesSearched = 60;
    static constexpr double MaxPixels = 24000000.0;  // of one render
    static constexpr double MinPictureArea = 1296;   // square points (36 by 36)

    bool HasPicture = false;
    std::int32_t Page = 0;
    std::vector<std::uint8_t> Before;  // PNG
    std::vector<std::uint8_t> After;   // PNG

    // Compares the largest picture of the first pages of original (at least MinPictureArea square points,
    // the first of equal ones) with the same region of compressed, as crops of width x height pixels. No
    // such picture, or a compressed document without its page, gives the empty preview.
    static PdfQualityPreview Create(PdfDocument* original, PdfDocument* compressed, std::int32_t width,
                                    std::int32_t height, std::stop_token token = {});

    // The render size of a page and the crop's top-left corner in it.
    struct Region {
        std::int32_t PixelWidth = 0;
        std::int32_t PixelHeight = 0;
        std::int32_t Left = 0;
        std::int32_t Top = 0;
        bool operator==(const Region&) const = default;
    };
    // Centres a crop of width x height pixels on the picture (page space) as the page is shown, pushed inside
    // the render at its edges.
    static Region Place(const PdfPageGeometry& geometry, const PdfRect& picture, std::int32_t width,
                        std::int32_t height);

private:
    static std::vector<std::uint8_t> Crop(std::span<const std::uint8_t> bgra, std::int32_t pixelWidth,
                                          std::int32_t pixelHeight, std::int32_t left, std::int32_t top,
                                          std::int32_t width, std::int32_t height);
};

}  // namespace vantle::pdfengine
