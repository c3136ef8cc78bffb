// WebP through libwebp: still pictures, lossy or lossless, with or without alpha; of an animation, the first
// frame as it shows on the canvas (through the demuxer's animation decoder).
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

#include "engine/pictures/picture_formats.h"

namespace vantle::pdfengine::pictures {

namespace {

struct AnimationDecoder {
    WebPAnimDecoder* Decoder = nullptr;
    ~AnimationDecoder() {
        if (Decoder != nullptr) WebPAnimDecoderDelete(Decoder);
    }
};

}  // namespace

std::optional<PictureSize> WebPSize(Bytes bytes) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
    if (!features.has_animation) return PictureSize{PictureFormat::WebP, features.width, features.height};
    // An animation's size is its canvas.
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (demuxer == nullptr) return std::nullopt;
    const std::int64_t width = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH);
    const std::int64_t height = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT);
    const std::uint32_t frames = WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT);
    WebPDemuxDelete(demuxer);
    if (frames == 0) return std::nullopt;
    return PictureSize{PictureFormat::WebP, width, height};
}

void WebPDecode(Bytes bytes, Picture& picture) {
    const std::size_t length = picture.Stride() * static_cast<std::size_t>(picture.Height);
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) Unreadable();
    if (!features.has_animation) {
        // BGRA output of libwebp is not premultiplied (the premultiplied modes are the "bgrA" ones).
        if (WebPDecodeBGRAInto(bytes.data(), bytes.size(), picture.Bgra.get(), length,
                               static_cast<int>(picture.Stride())) == nullptr)
            Unreadable();
        return;
    }
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) Unreadable();
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    AnimationDecoder decoder{WebPAnimDecoderNew(&data, &options)};
    if (decoder.Decoder == nullptr) Unreadable();
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.Decoder, &info) ||
        static_cast<std::int64_t>(info.canvas_width) != picture.Width ||
        static_cast<std::int64_t>(info.canvas_height) != picture.Height)
        Unreadable();
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.Decoder, &frame, &timestamp) || frame == nullptr) Unreadable();
    std::memcpy(picture.Bgra.get(), frame, length);
}

}  // namespace vantle::pdfengine::pictures
