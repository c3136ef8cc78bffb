// JPEG through libjpeg-turbo. Grey and colour pictures decode straight to BGRA; CMYK (and YCCK) pictures,
// which Adobe writes inverted, are turned into RGB here.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/pictures/jpeg_errors.h"
#include "engine/pictures/picture_formats.h"

namespace vantle::pdfengine::pictures {

namespace {

// The library's state; destroyed on every path. Only plain data lives across the jumps.
struct JpegReader {
    jpeg_decompress_struct info;
    JpegErrors errors;
    bool created = false;

    JpegReader() {
        std::memset(&info, 0, sizeof info);
        info.err = errors.Install();
    }
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&info);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
};

// Both steps return false when the library reported an error; they keep no C++ objects across setjmp.
bool ReadHeader(JpegReader& reader, Bytes bytes) {
    if (setjmp(reader.errors.jump) != 0) return false;
    jpeg_create_decompress(&reader.info);
    reader.created = true;
    jpeg_mem_src(&reader.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    return jpeg_read_header(&reader.info, TRUE) == JPEG_HEADER_OK;
}

bool ReadPixels(JpegReader& reader, std::uint8_t* out, std::size_t stride, std::uint8_t* cmykRow) {
    if (setjmp(reader.errors.jump) != 0) return false;
    j_decompress_ptr info = &reader.info;
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(info);
    while (info->output_scanline < info->output_height) {
        std::uint8_t* row = out + stride * info->output_scanline;
        JSAMPROW target = cmyk ? cmykRow : row;
        if (jpeg_read_scanlines(info, &target, 1) != 1) return false;
        if (!cmyk) continue;
        for (JDIMENSION x = 0; x < info->output_width; ++x) {
            const std::uint8_t* p = cmykRow + x * 4;
            // Inverted CMYK as Adobe writes it: each value is already 255 minus the ink.
            std::uint8_t* q = row + x * 4;
            q[0] = static_cast<std::uint8_t>(p[2] * p[3] / 255);
            q[1] = static_cast<std::uint8_t>(p[1] * p[3] / 255);
            q[2] = static_cast<std::uint8_t>(p[0] * p[3] / 255);
            q[3] = 255;
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

std::optional<PictureSize> JpegSize(Bytes bytes) {
    JpegReader reader;
    if (!ReadHeader(reader, bytes)) return std::nullopt;
    return PictureSize{PictureFormat::Jpeg, reader.info.image_width, reader.info.image_height};
}

void JpegDecode(Bytes bytes, Picture& picture) {
    JpegReader reader;
    if (!ReadHeader(reader, bytes)) Unreadable();
    if (static_cast<std::int64_t>(reader.info.image_width) != picture.Width ||
        static_cast<std::int64_t>(reader.info.image_height) != picture.Height)
        Unreadable();
    std::vector<std::uint8_t> cmykRow(picture.Stride());
    if (!ReadPixels(reader, picture.Bgra.get(), picture.Stride(), cmykRow.data())) Unreadable();
}

}  // namespace vantle::pdfengine::pictures
