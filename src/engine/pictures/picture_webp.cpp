// WebP through libwebp: still pictures, lossy or lossless, with or without alpha. An animation is refused.
#include <webp/decode.h>

#include "engine/pictures/picture_formats.h"

namespace vantle::pdfengine::pictures {

std::optional<PictureSize> WebPSize(Bytes bytes) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
    if (features.has_animation) return std::nullopt;
    return PictureSize{PictureFormat::WebP, features.width, features.height};
}

void WebPDecode(Bytes bytes, Picture& picture) {
    const std::size_t length = picture.Stride() * static_cast<std::size_t>(picture.Height);
    // BGRA output of libwebp is not premultiplied (the premultiplied modes are the "bgrA" ones).
    if (WebPDecodeBGRAInto(bytes.data(), bytes.size(), picture.Bgra.get(), length,
                           static_cast<int>(picture.Stride())) == nullptr)
        Unreadable();
}

}  // namespace vantle::pdfengine::pictures
