// PNG through libpng's simplified reader, which handles every colour type, bit depth, palette and gamma and
// gives 8-bit BGRA with straight (unpremultiplied) alpha.
#include <png.h>

#include <cstring>

#include "engine/pictures/picture_formats.h"

namespace vantle::pdfengine::pictures {

namespace {

// Owns the reader's state on every path.
struct PngReader {
    png_image image;
    PngReader() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngReader() { png_image_free(&image); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool Begin(Bytes bytes) {
        return png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0;
    }
};

}  // namespace

// The header chunk comes first in every PNG; reading it needs nothing after it (the library's reader would
// go on to the pixel data).
std::optional<PictureSize> PngSize(Bytes bytes) {
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    const auto u32 = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    const std::uint32_t width = u32(16), height = u32(20);
    // The format allows 31 bits per side.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
    return PictureSize{PictureFormat::Png, width, height};
}

void PngDecode(Bytes bytes, Picture& picture) {
    PngReader reader;
    if (!reader.Begin(bytes)) Unreadable();
    if (static_cast<std::int64_t>(reader.image.width) != picture.Width ||
        static_cast<std::int64_t>(reader.image.height) != picture.Height)
        Unreadable();
    reader.image.format = PNG_FORMAT_BGRA;
    if (png_image_finish_read(&reader.image, nullptr, picture.Bgra.get(),
                              static_cast<png_int_32>(picture.Stride()), nullptr) == 0)
        Unreadable();
}

}  // namespace vantle::pdfengine::pictures
