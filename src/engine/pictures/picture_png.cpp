// PNG through libpng's simplified reader, which handles every colour type, bit depth, palette and gamma and
// gives 8-bit BGRA with straight (unpremultiplied) alpha. Interlaced files of 16 bits a sample go through the
// library's ordinary reader with the same steps set one by one: the simplified reader of libpng 1.6 gets the
// first row and some alternate rows of those wrong while it reports success.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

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

struct MemoryInput {
    Bytes bytes;
    std::size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, std::size_t length) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (length > input->bytes.size() - input->at) png_error(png, "cut short");
    std::memcpy(out, input->bytes.data() + input->at, length);
    input->at += length;
}

// The ordinary reader, set up as the simplified one reads a 16-bit file into 8-bit BGRA: samples without a
// gamma of their own count as linear light and are brought to sRGB, tRNS becomes alpha, grey becomes colour
// and 16 bits are scaled (not cut) to 8. The library's errors jump back here; its warnings are dropped.
bool DecodeInterlaced16(Bytes bytes, Picture& picture) {
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    MemoryInput input{bytes};
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.Height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = picture.Bgra.get() + picture.Stride() * y;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, ReadFromMemory);
    png_read_info(png, info);
    if (static_cast<std::int64_t>(png_get_image_width(png, info)) != picture.Width ||
        static_cast<std::int64_t>(png_get_image_height(png, info)) != picture.Height)
        png_error(png, "size");
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_GAMMA_LINEAR);  // the default for the file
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);  // the output
    png_set_scale_16(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != picture.Stride()) png_error(png, "row size");
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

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
    // PngSize has seen the header: bit depth at byte 24, interlace method at byte 28.
    if (bytes.size() > 28 && bytes[24] == 16 && bytes[28] == 1) {
        if (!DecodeInterlaced16(bytes, picture)) Unreadable();
        return;
    }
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
