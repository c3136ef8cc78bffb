// Reading page objects, shared by redaction, content editing, downsampling and inspection. The caller holds
// the engine lock.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/native/pdfium_types.h"

namespace vantle::pdfengine {

// The bitmap's pixels as tightly packed BGRA (stride width * 4), from a grey, BGR, BGRx or BGRA bitmap; grey
// and the formats without alpha come out opaque. Empty when the bitmap has another format or no buffer, or
// when width and height do not fit the bitmap.
std::vector<std::uint8_t> ToBgra(native::BitmapHandle bitmap, std::int32_t width, std::int32_t height);

// The font's base name without a subset tag ("ABCDEF+"); empty when the library gives no name or one longer
// than 1024 bytes.
std::string FontName(native::FontHandle font);
// A base font name without its subset tag: six upper-case letters and "+" at its start.
std::string WithoutSubsetTag(std::string_view name);

// A stored picture as the file layer finds it (PdfPictureReplacement): SHA-256 of its stored data, filters
// still applied, and its pixel size.
struct PictureKey {
    std::string StoredSha256;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    auto operator<=>(const PictureKey&) const = default;
};
// None when the library cannot read the picture's stored data.
std::optional<PictureKey> StoredPictureKey(native::PageObjectHandle image);

// The text of a text object; empty without a text page or for a text of more than 1000000 bytes.
std::string ObjectText(native::PageObjectHandle object, native::TextPageHandle textPage);

}  // namespace vantle::pdfengine
