// PDFs of pictures for the qpdf operations' tests: picture objects are added first, then pages that each
// draw some of them, so a test can store one picture once, twice or with its own soft mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_fixtures.h"

namespace vantle::pdfengine::testing {

// Uncompressed 8-bit samples with a smooth pattern (a JPEG of it is far smaller), seed varies the pattern.
std::string PictureSamples(int width, int height, int components, int seed = 0);

class PicturePdf {
public:
    // A picture XObject; extra holds further dictionary entries (a /Decode array, an /SMask reference).
    int AddPicture(int width, int height, const std::string& colorSpace, const std::string& data,
                   const std::string& extra = {});
    // A page of 612 x 792 points drawing the pictures at the given boxes (x, y, width, height in points).
    struct Placement {
        int Picture = 0;
        double X = 72, Y = 72, Width = 200, Height = 200;
    };
    void AddPage(const std::vector<Placement>& placements, const std::string& pageEntries = {});
    // The whole file, with an information dictionary and XMP metadata in the catalog.
    std::string Build();

private:
    PdfBuilder builder_;
    std::vector<std::pair<std::vector<Placement>, std::string>> pages_;
};

// One line of `pdfimages -list`.
struct ListedImage {
    int Page = 0;
    std::string Type;  // "image", "smask", ...
    int Width = 0;
    int Height = 0;
    std::string Encoding;  // "image" (raw or Flate), "jpeg", ...
    int Object = 0;
    double XPpi = 0;
    double YPpi = 0;
};
std::vector<ListedImage> ListImages(const std::string& path, const std::string& password = {});

}  // namespace vantle::pdfengine::testing
