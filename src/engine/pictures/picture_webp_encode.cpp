// WebP encoding through libwebp's simple lossy encoder.
#include <webp/encode.h>

#include <algorithm>

#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

std::vector<std::uint8_t> PictureCodec::EncodeWebP(std::span<const std::uint8_t> bgra, std::int32_t width,
                                                   std::int32_t height, std::size_t stride, int quality) {
    if (width <= 0 || height <= 0 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) return {};
    if (stride < static_cast<std::size_t>(width) * 4 || stride > static_cast<std::size_t>(INT32_MAX) ||
        bgra.size() < stride * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width) * 4) {
        return {};
    }
    // The BGR encoder reads three bytes a pixel; BGRA with alpha would add an alpha plane for pages that are
    // opaque anyway, so the picture is handed over without it.
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
    config.quality = static_cast<float>(std::clamp(quality, 1, 100));
    picture.width = width;
    picture.height = height;
    picture.use_argb = 0;
    struct Cleanup {
        WebPPicture* Picture;
        WebPMemoryWriter* Writer;
        ~Cleanup() {
            WebPPictureFree(Picture);
            if (Writer != nullptr) WebPMemoryWriterClear(Writer);
        }
    };
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    Cleanup cleanup{&picture, &writer};
    if (!WebPPictureImportBGRX(&picture, bgra.data(), static_cast<int>(stride))) return {};
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture)) return {};
    return std::vector<std::uint8_t>(writer.mem, writer.mem + writer.size);
}

}  // namespace vantle::pdfengine
