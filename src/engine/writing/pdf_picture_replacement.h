// New pixel data for a picture the file stores as a stream, decided on the rendered page by downsampling and
// written into the file by a qpdf job, so that nothing else on the page is rewritten. The picture is found by
// what the file stores for it now; streams that store the same data under different dictionaries (another
// /Decode, for instance) are different pictures that the new data cannot stand for all at once, so they keep
// theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantle::pdfengine {

struct PdfPictureReplacement {
    // The picture as stored: SHA-256 (lower-case hex) of its stream data with its filters still applied
    // (decrypted), and its pixel size.
    std::string StoredSha256;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    // What it becomes. Data is stored under Filter ("/DCTDecode"); without a filter it holds the samples,
    // which the writer compresses.
    std::vector<std::uint8_t> Data;
    std::string Filter;
    std::int64_t NewWidth = 0;
    std::int64_t NewHeight = 0;
    std::int32_t BitsPerComponent = 8;
    // "/DeviceRGB" or "/DeviceGray"; empty for a stencil mask (/ImageMask), which only the same kind
    // replaces.
    std::string ColorSpace;
    // Downsampling: a picture whose new data is not smaller than its stored data keeps it.
    bool OnlyWhenSmaller = false;

    bool IsMask() const { return ColorSpace.empty(); }
    bool operator==(const PdfPictureReplacement&) const = default;
};

}  // namespace vantle::pdfengine
