// The engine's one home for picture files: PNG (libpng, also encoded), JPEG (libjpeg-turbo), WebP (libwebp),
// GIF (giflib, first frame) and BMP (our own reader); JPEG encoding and cubic resizing for making pictures
// smaller. The size comes from the header alone, so callers can refuse a picture before any pixel is decoded;
// decoding gives BGRA with unpremultiplied alpha, rows top to bottom, stride width * 4.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vantle::pdfengine {

enum class PictureFormat { Png, Jpeg, WebP, Gif, Bmp };

struct PictureSize {
    PictureFormat Format = PictureFormat::Png;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    std::int64_t Pixels() const { return Width * Height; }
};

struct Picture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // Width * Height * 4 bytes: blue, green, red, alpha.
    std::unique_ptr<std::uint8_t[]> Bgra;
    std::size_t Stride() const { return static_cast<std::size_t>(Width) * 4; }
};

class PictureCodec {
public:
    // The format and size the header gives; none for bytes that are no picture of the five formats or whose
    // header cannot be read.
    static std::optional<PictureSize> ReadSize(std::span<const std::uint8_t> bytes);

    // Decodes the whole picture (a GIF's first frame). A picture of more than maxPixels pixels is refused
    // before decoding with PdfException TooLarge "The picture is too large."; bytes that do not decode give
    // PdfException InvalidFormat "The picture could not be read.".
    static Picture Decode(std::span<const std::uint8_t> bytes, std::int64_t maxPixels);

    // The EXIF orientation (1 to 8) a JPEG (APP1), PNG (eXIf) or WebP (EXIF chunk) records; 1 when there is
    // none, it is damaged or out of range, and for the other formats.
    static int Orientation(std::span<const std::uint8_t> bytes);

    // Resizes BGRA pixels (stride width * 4, straight alpha) with the Mitchell-Netravali cubic (B = C = 1/3),
    // widened by the scale factor when shrinking so that every source pixel counts. None when a size is not
    // positive, the buffer is too small for the size given, or memory runs out.
    static std::optional<Picture> Resize(std::span<const std::uint8_t> bgra, std::int32_t width,
                                         std::int32_t height, std::int32_t newWidth, std::int32_t newHeight);

    // Resizes opaque pixels as Resize does, straight from a decoder's rows (stride bytes apart) of grey
    // (bytesPerPixel 1), blue-green-red (3) or blue-green-red and an ignored fourth byte (4); gives BGRA with
    // alpha 255. None as for Resize, or for another bytesPerPixel or a stride too short for the width.
    static std::optional<Picture> ResizeOpaque(std::span<const std::uint8_t> pixels, std::int32_t width,
                                               std::int32_t height, std::size_t stride, int bytesPerPixel,
                                               std::int32_t newWidth, std::int32_t newHeight);

    // Encodes BGRA pixels (stride width * 4; alpha is ignored) as a baseline colour JPEG at the quality
    // (1 to 100, clamped). Empty when a size is not positive or the library fails.
    static std::vector<std::uint8_t> EncodeJpeg(std::span<const std::uint8_t> bgra, std::int32_t width,
                                                std::int32_t height, int quality);

    // Encodes BGRA pixels (rows top to bottom, stride bytes apart; straight alpha, or premultiplied alpha as
    // PDFium's renderer gives it) as a PNG file; a picture without transparency is stored as RGB. Pixels that
    // cannot be allocated give InvalidOperationException "Unable to allocate pixels for the bitmap."; an
    // encoder that gives nothing gives PdfException WriteFailed "The image could not be encoded.".
    static std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> bgra, std::int32_t width,
                                               std::int32_t height, std::size_t stride,
                                               bool premultiplied = false);

    // Encodes 8-bit grey pixels (rows top to bottom, width bytes each) as a grey PNG file; failures as
    // EncodePng.
    static std::vector<std::uint8_t> EncodeGrayPng(std::span<const std::uint8_t> gray, std::int32_t width,
                                                   std::int32_t height);

    // Encodes BGRA pixels (rows top to bottom, stride bytes apart; alpha is dropped, as for pages rendered
    // on white) as a lossy WebP file at the quality (1 to 100, clamped). Empty when a size is not positive or
    // beyond the format's 16383 pixels a side, or when the library fails.
    static std::vector<std::uint8_t> EncodeWebP(std::span<const std::uint8_t> bgra, std::int32_t width,
                                                std::int32_t height, std::size_t stride, int quality);

    // A pixel buffer of width * height * bytesPerPixel bytes, not cleared; InvalidOperationException
    // "Unable to allocate pixels for the bitmap." when the memory cannot be had.
    static std::unique_ptr<std::uint8_t[]> AllocatePixels(std::int64_t width, std::int64_t height,
                                                          int bytesPerPixel = 4);
};

}  // namespace vantle::pdfengine
