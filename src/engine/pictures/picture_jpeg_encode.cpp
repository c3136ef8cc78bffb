// JPEG encoding through libjpeg-turbo, straight from BGRA rows (the library skips the alpha byte).
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/pictures/jpeg_errors.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

namespace {

// The library's state and its output buffer; released on every path. Only plain data lives across the jumps.
struct JpegWriter {
    jpeg_compress_struct info;
    pictures::JpegErrors errors;
    bool created = false;
    unsigned char* output = nullptr;
    unsigned long length = 0;

    JpegWriter() {
        std::memset(&info, 0, sizeof info);
        info.err = errors.Install();
    }
    ~JpegWriter() {
        if (created) jpeg_destroy_compress(&info);
        std::free(output);
    }
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;
};

bool Compress(JpegWriter& writer, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
              int quality) {
    if (setjmp(writer.errors.jump) != 0) return false;
    j_compress_ptr info = &writer.info;
    jpeg_create_compress(info);
    writer.created = true;
    jpeg_mem_dest(info, &writer.output, &writer.length);
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = 4;
    info->in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    while (info->next_scanline < info->image_height) {
        // The library only reads the row; its interface wants it writable.
        JSAMPROW row = const_cast<std::uint8_t*>(pixels + stride * info->next_scanline);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> PictureCodec::EncodeJpeg(std::span<const std::uint8_t> bgra, std::int32_t width,
                                                   std::int32_t height, int quality) {
    // JPEG sides are at most 65500 pixels.
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500) return {};
    if (bgra.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) return {};
    JpegWriter writer;
    if (!Compress(writer, bgra.data(), width, height, std::clamp(quality, 1, 100))) return {};
    if (writer.output == nullptr || writer.length == 0) return {};
    return {writer.output, writer.output + writer.length};
}

}  // namespace vantle::pdfengine
