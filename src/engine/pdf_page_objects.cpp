// Reading page objects: bitmaps as BGRA, font names, the text of text objects and how the file stores a
// picture.
#include <unicode/uchar.h>

#include <cstring>

#include "common/sha256.h"
#include "common/utf.h"
#include "engine/internal/page_objects.h"
#include "engine/native/pdfium.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

constexpr std::size_t MaxFontNameBytes = 1024;
constexpr unsigned long MaxObjectTextBytes = 1000000;

int BytesPerPixel(int format) {
    switch (format) {
        case BitmapGray:
            return 1;
        case BitmapBgr:
            return 3;
        case BitmapBgrx:
        case BitmapBgra:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

// Turns a PDFium bitmap into tightly packed BGRA, four bytes a pixel and top row first in buffer
// order. The result is empty for a null handle, a size that is not positive, an unhandled pixel
// format, a missing buffer or a bitmap smaller than the size asked for. A larger bitmap is
// accepted, and only its first width pixels and height rows are copied.
std::vector<std::uint8_t> ToBgra(BitmapHandle bitmap, std::int32_t width, std::int32_t height) {
    if (bitmap == nullptr || width <= 0 || height <= 0) return {};
    const int format = Pdfium::FPDFBitmap_GetFormat(bitmap);
    const int bytes = BytesPerPixel(format);
    const auto* data = static_cast<const std::uint8_t*>(Pdfium::FPDFBitmap_GetBuffer(bitmap));
    const int stride = Pdfium::FPDFBitmap_GetStride(bitmap);
    if (bytes == 0 || data == nullptr) return {};
    // Reading past the library's buffer would be the price of a caller's wrong size: the bitmap must hold
    // what is asked of it.
    if (Pdfium::FPDFBitmap_GetWidth(bitmap) < width || Pdfium::FPDFBitmap_GetHeight(bitmap) < height ||
        static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * bytes)
        return {};
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> out(w * static_cast<std::size_t>(height) * 4);
    for (std::int32_t row = 0; row < height; ++row) {
        // Source rows are stride bytes apart and may end in padding, while target rows have none.
        // For a BGR bitmap 5 pixels wide with a stride of 16, row 2 is read from byte 32, although
        // each row holds 15 bytes of pixels, and written at byte 40.
        const std::uint8_t* source = data + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
        std::uint8_t* target = out.data() + static_cast<std::size_t>(row) * w * 4;
        switch (format) {
            case BitmapGray:
                for (std::size_t x = 0; x < w; ++x, target += 4) {
                    target[0] = target[1] = target[2] = source[x];
                    target[3] = 255;
                }
                break;
            case BitmapBgr:
                for (std::size_t x = 0; x < w; ++x, target += 4, source += 3) {
                    std::memcpy(target, source, 3);
                    target[3] = 255;
                }
                break;
            case BitmapBgrx:
                for (std::size_t x = 0; x < w; ++x, target += 4, source += 4) {
                    std::memcpy(target, source, 3);
                    // The fourth byte of BGRx carries no alpha, so it is replaced with 255 instead
                    // of being copied.
                    target[3] = 255;
                }
                break;
            default:
                std::memcpy(target, source, w * 4);
                break;
        }
    }
    return out;
}

// Drops the six-capital prefix that PDF puts before the name of an embedded font subset:
// "ABCDEF+Arial" becomes "Arial". Any other name comes back whole, "ABCDEF+" included. The offset
// advances by code points, because u_isupper also accepts capitals outside ASCII that take several
// bytes.
std::string WithoutSubsetTag(std::string_view name) {
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        if (at >= name.size() || !u_isupper(static_cast<UChar32>(NextCodePoint(name, at))))
            return std::string(name);
    }
    if (at >= name.size() || name[at] != '+') return std::string(name);
    // "Longer than seven characters": something must follow the tag.
    if (at + 1 >= name.size()) return std::string(name);
    return std::string(name.substr(at + 1));
}

std::string FontName(FontHandle font) {
    if (font == nullptr) return {};
    const std::size_t length = Pdfium::FPDFFont_GetBaseFontName(font, nullptr, 0);
    // The length counts the terminating zero, so anything below 2 means there is no name.
    if (length < 2 || length > MaxFontNameBytes) return {};
    std::string buffer(length, '\0');
    // The second call must report the same length as the first; otherwise the buffer may not hold
    // a complete name.
    if (Pdfium::FPDFFont_GetBaseFontName(font, buffer.data(), length) != length) return {};
    buffer.resize(length - 1);
    // The repair comes before the tag check, which reads the name as UTF-8 code points.
    if (!IsValidUtf8(buffer)) buffer = Utf16ToUtf8(Utf8ToUtf16(buffer));
    return WithoutSubsetTag(buffer);
}

std::string ObjectText(PageObjectHandle object, TextPageHandle textPage) {
    if (object == nullptr || textPage == nullptr) return {};
    const unsigned long length = Pdfium::FPDFTextObj_GetText(object, textPage, nullptr, 0);
    // PDFium counts bytes of UTF-16 including the two-byte terminator, so a length of 2 is an
    // empty text. "Hi" gives 6 bytes: three units, of which the last is dropped below.
    if (length < 3 || length > MaxObjectTextBytes) return {};
    std::u16string units(length / 2, u'\0');
    const unsigned long written =
        Pdfium::FPDFTextObj_GetText(object, textPage, units.data(), units.size() * 2);
    if (written != length) return {};
    units.pop_back();
    return Utf16ToUtf8(units);
}

// Identifies a picture by the SHA-256 of its stream as stored, without decoding it, together with
// its pixel size. A picture with no stored bytes still gets a key, made from the hash of empty
// data; only a failed size query or a short read gives none.
std::optional<PictureKey> StoredPictureKey(PageObjectHandle image) {
    unsigned int width = 0, height = 0;
    if (!Pdfium::FPDFImageObj_GetImagePixelSize(image, &width, &height)) return std::nullopt;
    const unsigned long length = Pdfium::FPDFImageObj_GetImageDataRaw(image, nullptr, 0);
    std::string raw(length, '\0');
    if (length > 0 && Pdfium::FPDFImageObj_GetImageDataRaw(image, raw.data(), length) != length)
        return std::nullopt;
    return PictureKey{Sha256Hex(raw), width, height};
}

}  // namespace vantle::pdfengine
