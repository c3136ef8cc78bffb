// The per-format readers behind PictureCodec. Each reads its header for the size, and decodes into a buffer
// the codec allocated from that size. Failures throw the codec's InvalidFormat failure (Unreadable).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine::pictures {

using Bytes = std::span<const std::uint8_t>;

std::optional<PictureSize> PngSize(Bytes bytes);
void PngDecode(Bytes bytes, Picture& picture);
std::optional<PictureSize> JpegSize(Bytes bytes);
void JpegDecode(Bytes bytes, Picture& picture);
std::optional<PictureSize> WebPSize(Bytes bytes);
void WebPDecode(Bytes bytes, Picture& picture);
std::optional<PictureSize> GifSize(Bytes bytes);
void GifDecode(Bytes bytes, Picture& picture);
std::optional<PictureSize> BmpSize(Bytes bytes);
void BmpDecode(Bytes bytes, Picture& picture);

[[noreturn]] void Unreadable();

}  // namespace vantle::pdfengine::pictures
