// Making new PDFs: blank pages, one page per picture, a text or Markdown, an office file. The engine core
// uses the JPEG loader to store recompressed pictures.
//
// Threads: Create and its kinds run on the worker's request loop and take the engine lock for each step that
// reaches the library; for a picture page it is held from making the page to closing it, after the picture's
// header was checked and its pixels decoded. LoadJpeg, ReadMemory and SetPixels take no lock: the caller
// holds Pdfium::Sync().
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>

#include "common/byte_stream.h"
#include "engine/creation/pdf_create_request.h"
#include "engine/native/pdfium_types.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

class PdfCreator {
public:
    static constexpr std::int64_t MaxImagePixels = 200000000;
    static constexpr int MaxBlankPages = 10000;
    static constexpr double OfficeMargin = 56.7;
    static constexpr double OfficeFontSize = 11;

    // Writes the new PDF whole to output and returns its page count. Nothing is written when a step fails.
    // ArgumentException "Unknown request." (parameter "request") for a request of no kind; the failures of
    // each kind below; OperationCanceledException when stop is requested between pictures or text blocks.
    static int Create(const PdfCreateRequest& request, OutputStream& output, std::stop_token stop = {});

    // PdfException Unknown "Choose 1 to 10,000 pages between 13 mm and 5 m." unless 1..10000 pages of
    // 36..14400 points a side.
    static int Blank(const BlankPdfRequest& request, OutputStream& output);

    // One page per picture (JPEG, PNG, WebP, GIF, BMP), turned upright by its EXIF orientation. JPEGs that
    // need a plain turn are embedded unchanged; other pictures are decoded and drawn over white. Failures
    // name the picture's file: PdfException InvalidFormat for no picture or one that does not decode,
    // TooLarge for a zero side or more than MaxImagePixels; Unknown "Choose at least one image." for an empty
    // list. File system errors pass through.
    static int FromImages(const ImagesPdfRequest& request, OutputStream& output, std::stop_token stop = {});

    // Where a picture of dw x dh displayed pixels goes: the page size and the drawn box, in points.
    struct Placement {
        double PageWidth = 0;
        double PageHeight = 0;
        double X = 0;
        double Y = 0;
        double Width = 0;
        double Height = 0;
        bool operator==(const Placement&) const = default;
    };
    static Placement Place(std::int64_t displayedWidth, std::int64_t displayedHeight,
                           const ImagesPdfRequest& request);

    // Maps a stored pixel corner (x, y) to x' = Sx x + Kx y + Tx, y' = Ky x + Sy y + Ty (y downwards),
    // turning a picture of the stored size upright; the perspective row is (0, 0, 1).
    struct Matrix {
        double Sx = 1, Kx = 0, Tx = 0;
        double Ky = 0, Sy = 1, Ty = 0;
        bool operator==(const Matrix&) const = default;
    };
    static Matrix OriginMatrix(int orientation, std::int32_t width, std::int32_t height);

    // The picture drawn upright over opaque white through OriginMatrix: BGRA rows (alpha 255) of the
    // displayed size. Transparent areas become white.
    static Picture Upright(const Picture& stored, int orientation);

    // Sets upright pixels (from Upright) as the image object's bitmap; PdfException Unknown name + ": the
    // image could not be added." when the library refuses them.
    static void SetPixels(native::PageHandle page, native::PageObjectHandle image, Picture& upright,
                          const std::string& name);

    // Stores the JPEG bytes unchanged as the image object's data (inline, on the page given). Bytes that are
    // no JPEG the library can take fail with PdfException InvalidFormat, name + ": the JPEG could not be
    // read.".
    static void LoadJpeg(native::PageHandle page, native::PageObjectHandle image,
                         std::span<const std::uint8_t> jpeg, const std::string& name);

    // The library's block-read callback over bytes in memory; parameter points at a std::span<const
    // std::uint8_t>. 1 when the block lies within the bytes and was copied, else 0.
    static int ReadMemory(void* parameter, unsigned long position, unsigned char* buffer, unsigned long size);
};

}  // namespace vantle::pdfengine
