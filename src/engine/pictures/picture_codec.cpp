/*
 * Recognises a picture by its leading bytes and passes it to the reader for that format. Decode
 * goes through ReadSize first, allocates the pixel buffer from the size found, then gives the same
 * bytes to the reader to fill it. Readers report damage by throwing through Unreadable; ReadSize
 * turns that into an empty result, while Decode lets it reach the caller.
 */
#include "engine/pictures/picture_codec.h"

#include <cstring>
#include <new>

#include "engine/pdf_exception.h"
#include "engine/pictures/picture_formats.h"

namespace vantle::pdfengine {

namespace pictures {

void Unreadable() {
    throw PdfException(PdfError::InvalidFormat, "The picture could not be read.");
}

}  // namespace pictures

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
    // The length is tested first so that memcmp stays inside a short input: "WEBP" at 8 needs 12
    // bytes.
    return bytes.size() >= at + prefix.size() &&
           std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

std::optional<PictureFormat> Sniff(std::span<const std::uint8_t> bytes) {
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
    if (StartsWith(bytes, "\xFF\xD8\xFF")) return PictureFormat::Jpeg;
    // RIFF also wraps other kinds of file, so the type after the four-byte length must match too.
    if (StartsWith(bytes, "RIFF") && StartsWith(bytes, "WEBP", 8)) return PictureFormat::WebP;
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return PictureFormat::Gif;
    if (StartsWith(bytes, "BM")) return PictureFormat::Bmp;
    return std::nullopt;
}

}  // namespace

std::optional<PictureSize> PictureCodec::ReadSize(std::span<const std::uint8_t> bytes) {
    const auto format = Sniff(bytes);
    if (!format) return std::nullopt;
    try {
        std::optional<PictureSize> size;
        switch (*format) {
            case PictureFormat::Png:
                size = pictures::PngSize(bytes);
                break;
            case PictureFormat::Jpeg:
                size = pictures::JpegSize(bytes);
                break;
            case PictureFormat::WebP:
                size = pictures::WebPSize(bytes);
                break;
            case PictureFormat::Gif:
                size = pictures::GifSize(bytes);
                break;
            case PictureFormat::Bmp:
                size = pictures::BmpSize(bytes);
                break;
        }
        // A GIF with an empty screen and an empty frame can get here with a zero side.
        if (size && (size->Width <= 0 || size->Height <= 0)) return std::nullopt;
        return size;
    } catch (const PdfException&) {
        return std::nullopt;
    }
}

Picture PictureCodec::Decode(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
    const auto size = ReadSize(bytes);
    if (!size) pictures::Unreadable();
    // Exactly maxPixels still passes; the limit counts pixels, not bytes.
    if (size->Pixels() > maxPixels) throw PdfException(PdfError::TooLarge, "The picture is too large.");
    // Each reader limits its sides to 31 bits; the buffer is filled by the decoder, not cleared first.
    Picture picture;
    // Set before the reader runs: the BMP, GIF and JPEG readers refuse a header that differs from
    // these sides, and Stride() depends on Width.
    picture.Width = static_cast<std::int32_t>(size->Width);
    picture.Height = static_cast<std::int32_t>(size->Height);
    // A 3 by 2 picture has 6 pixels and takes 24 bytes.
    const auto length = static_cast<std::size_t>(size->Pixels()) * 4;
    picture.Bgra.reset(new (std::nothrow) std::uint8_t[length]);
    if (!picture.Bgra) throw PdfException(PdfError::TooLarge, "The picture is too large.");
    // If a reader throws, unwinding frees the buffer, so no half-filled picture gets out.
    switch (size->Format) {
        case PictureFormat::Png:
            pictures::PngDecode(bytes, picture);
            break;
        case PictureFormat::Jpeg:
            pictures::JpegDecode(bytes, picture);
            break;
        case PictureFormat::WebP:
            pictures::WebPDecode(bytes, picture);
            break;
        case PictureFormat::Gif:
            pictures::GifDecode(bytes, picture);
            break;
        case PictureFormat::Bmp:
            pictures::BmpDecode(bytes, picture);
            break;
    }
    return picture;
}

}  // namespace vantle::pdfengine
