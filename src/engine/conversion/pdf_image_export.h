// Writes pictures of pages and other engine outputs to files: one PNG, JPEG or WebP file per page, or all
// pages in one multi-page TIFF of our own minimal writer (8-bit RGB, one Deflate strip per page).
//
// Threads: runs on the worker's request loop; the document takes the engine lock for each page it renders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "common/byte_stream.h"

namespace vantle::pdfengine {

class PdfDocument;
struct PdfPageSize;

enum class PdfImageFormat { Png = 0, Jpeg = 1, WebP = 2, Tiff = 3 };

struct PdfImageExportRequest {
    std::vector<int> Pages;  // zero-based, in the order wanted; empty: every page
    PdfImageFormat Format = PdfImageFormat::Png;
    double Dpi = 0;   // clamped to 36 .. 600
    int Quality = 0;  // JPEG and WebP, clamped to 1 .. 100

    bool operator==(const PdfImageExportRequest&) const = default;
};

class PdfImageExport {
public:
    using Writer = std::function<void(OutputStream& stream)>;

    static constexpr std::int64_t MaxPixels = 100000000;

    // Renders the pages (white background, annotations and form fields drawn) and writes stem + "-page-" +
    // the one-based page number zero-padded to the digits of the page count + "." + extension into folder
    // (made when missing), or stem + ".tif" with every page; returns the full paths written, in order.
    // PdfException PageNotFound when a page is reached that the document lacks (earlier files stay);
    // WriteFailed "The image could not be encoded." when an encoder gives nothing, and for a TIFF that would
    // pass 4 GB; OperationCanceledException between pages.
    static std::vector<std::string> Export(PdfDocument& document, const PdfImageExportRequest& request,
                                           const std::filesystem::path& folder, const std::string& stem,
                                           std::stop_token stop = {});

    // "png", "jpg", "webp", "tif".
    static const char* Extension(PdfImageFormat format);
    // The picture size of a page at a resolution: rounded to whole pixels (ties to even), at least 1, and
    // scaled down together to at most MaxPixels.
    struct PixelSize {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
    };
    static PixelSize PagePixels(const PdfPageSize& size, double dpi);

    // One TIFF page: its RGB rows compressed in the zlib format at the default level.
    struct TiffPage {
        std::vector<std::uint8_t> Strip;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
    };
    // From BGRA rows (stride width * 4; alpha dropped).
    static TiffPage CompressTiffPage(std::span<const std::uint8_t> bgra, std::int32_t width,
                                     std::int32_t height);
    // The length of a TIFF file of length bytes (0: none yet) once a page with a compressed strip of
    // stripLength bytes is added; every offset in the file lies below it.
    static std::uint64_t TiffLength(std::uint64_t length, std::uint64_t stripLength);
    // Little-endian TIFF 6.0, one chained image directory of 13 entries per page, at the resolution (pixels
    // per inch). PdfException WriteFailed when the file would be larger than 4 GB; nothing is written then.
    static void WriteTiff(OutputStream& stream, std::span<const TiffPage> pages, double dpi);
    [[noreturn]] static void ThrowTiffTooLarge();

    // Runs the writer on a fresh hidden work file in the path's folder and moves the result over the path,
    // replacing a file that is there. On any failure the work file is deleted, the path is untouched and the
    // failure propagates. The folder must exist.
    static void WriteAtomic(const std::filesystem::path& path, const Writer& writer);
};

}  // namespace vantle::pdfengine
