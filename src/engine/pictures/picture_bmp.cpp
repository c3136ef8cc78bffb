// BMP, our own reader: the OS/2 core header and the Windows headers of 40 bytes and more, 1, 4, 8, 16, 24 and
// 32 bits per pixel, uncompressed or with bit-field masks, bottom-up or top-down, and the run-length
// compressed forms of 4 and 8 bits per pixel. The pixel rows of an uncompressed file must all be present
// before anything is decoded; a compressed stream that ends before its end marker is refused.
#include <bit>
#include <cstring>

#include "engine/pictures/picture_formats.h"

namespace vantle::pdfengine::pictures {

namespace {

std::uint32_t U32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

struct Header {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    bool TopDown = false;
    int Bits = 0;
    std::uint32_t Compression = 0;
    std::size_t PixelOffset = 0;
    std::size_t PaletteAt = 0;
    std::size_t PaletteEntrySize = 4;
    std::size_t PaletteCount = 0;
    std::uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

std::optional<Header> ReadHeader(Bytes b) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    Header h;
    h.PixelOffset = U32(b, 10);
    const std::uint32_t infoSize = U32(b, 14);
    if (infoSize == 12) {
        h.Width = U16(b, 18);
        h.Height = U16(b, 20);
        h.Bits = U16(b, 24);
        h.PaletteEntrySize = 3;
    } else if (infoSize >= 40 && b.size() >= 14 + std::size_t{40}) {
        h.Width = static_cast<std::int32_t>(U32(b, 18));
        const auto height = static_cast<std::int32_t>(U32(b, 22));
        h.TopDown = height < 0;
        h.Height = height < 0 ? -static_cast<std::int64_t>(height) : height;
        h.Bits = U16(b, 28);
        h.Compression = U32(b, 30);
        h.PaletteCount = U32(b, 46);
        if (h.Compression == kBitFields || h.Compression == kAlphaBitFields) {
            // The masks follow a 40-byte header, or sit inside a longer one.
            const std::size_t count = h.Compression == kAlphaBitFields || infoSize >= 56 ? 4 : 3;
            if (b.size() < 54 + count * 4) return std::nullopt;
            for (std::size_t i = 0; i < count; ++i) h.Masks[i] = U32(b, 54 + i * 4);
        } else if (infoSize >= 56 && b.size() >= 70) {
            h.Masks[3] = U32(b, 66);  // an alpha mask in a V3 and later header
        }
    } else {
        return std::nullopt;
    }
    h.PaletteAt = 14 + infoSize;
    if (h.Compression == kBitFields && infoSize == 40) h.PaletteAt += 12;
    if (h.Compression == kAlphaBitFields && infoSize == 40) h.PaletteAt += 16;
    if (h.Bits <= 8 && h.PaletteCount == 0) h.PaletteCount = std::size_t{1} << h.Bits;
    if (h.Width <= 0 || h.Height <= 0) return std::nullopt;
    const bool known =
        h.Bits == 1 || h.Bits == 4 || h.Bits == 8 || h.Bits == 16 || h.Bits == 24 || h.Bits == 32;
    if (!known) return std::nullopt;
    const bool runLength = (h.Compression == kRle8 && h.Bits == 8) || (h.Compression == kRle4 && h.Bits == 4);
    if (runLength && h.TopDown) return std::nullopt;  // compressed rows always run bottom-up
    if (h.Compression != kRgb && !runLength &&
        !((h.Compression == kBitFields || h.Compression == kAlphaBitFields) &&
          (h.Bits == 16 || h.Bits == 32)))
        return std::nullopt;
    if (h.Compression == kRgb && h.Bits == 16) {
        h.Masks[0] = 0x7C00, h.Masks[1] = 0x03E0, h.Masks[2] = 0x001F;
    }
    return h;
}

// The value of one channel scaled to 0..255.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// The run-length forms: pairs of a count and a palette index (two indexes taking turns for 4 bits), or a zero
// and an escape: 0 ends the row, 1 ends the picture, 2 moves by the next two bytes, and more gives that many
// indexes as they are, padded to an even number of bytes. Pixels the stream skips keep the first palette
// colour; runs past the end of a row are cut there.
void DecodeRunLength(Bytes b, const Header& h, Picture& picture) {
    const auto colour = [&](std::size_t index, std::uint8_t* p) {
        if (index >= h.PaletteCount) {
            p[0] = p[1] = p[2] = 0;
        } else {
            const std::size_t at = h.PaletteAt + index * h.PaletteEntrySize;
            p[0] = b[at], p[1] = b[at + 1], p[2] = b[at + 2];
        }
        p[3] = 255;
    };
    std::uint8_t background[4];
    colour(0, background);
    const std::size_t count = static_cast<std::size_t>(h.Width) * static_cast<std::size_t>(h.Height);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(picture.Bgra.get() + i * 4, background, 4);

    std::int64_t x = 0, row = 0;  // row counts from the bottom
    const auto put = [&](std::size_t index) {
        if (x < h.Width && row < h.Height) {
            const auto y = static_cast<std::size_t>(h.Height - 1 - row);
            colour(index, picture.Bgra.get() + picture.Stride() * y + static_cast<std::size_t>(x) * 4);
        }
        ++x;
    };
    const bool four = h.Compression == kRle4;
    std::size_t at = h.PixelOffset;
    while (true) {
        if (at + 2 > b.size()) Unreadable();
        const std::uint8_t first = b[at], second = b[at + 1];
        at += 2;
        if (first > 0) {
            for (int i = 0; i < first && x < h.Width; ++i)
                put(four ? ((i % 2 == 0) ? second >> 4 : second & 0x0F) : second);
            continue;
        }
        if (second == 0) {  // end of row
            x = 0;
            ++row;
        } else if (second == 1) {  // end of picture
            return;
        } else if (second == 2) {  // move right and up
            if (at + 2 > b.size()) Unreadable();
            x += b[at];
            row += b[at + 1];
            at += 2;
        } else {  // that many indexes as they are
            const std::size_t bytes = four ? (second + 1u) / 2 : second;
            if (at + bytes > b.size()) Unreadable();
            for (int i = 0; i < second; ++i)
                put(four ? ((i % 2 == 0) ? b[at + static_cast<std::size_t>(i) / 2] >> 4
                                         : b[at + static_cast<std::size_t>(i) / 2] & 0x0F)
                         : b[at + static_cast<std::size_t>(i)]);
            at += bytes + (bytes & 1);
        }
        if (row >= h.Height) return;  // every row is done, whatever follows
    }
}

}  // namespace

std::optional<PictureSize> BmpSize(Bytes bytes) {
    const auto header = ReadHeader(bytes);
    if (!header) return std::nullopt;
    return PictureSize{PictureFormat::Bmp, header->Width, header->Height};
}

void BmpDecode(Bytes b, Picture& picture) {
    const auto header = ReadHeader(b);
    if (!header || header->Width != picture.Width || header->Height != picture.Height) Unreadable();
    const Header& h = *header;
    if (h.Compression == kRle8 || h.Compression == kRle4) {
        if (h.PaletteCount > 256 || h.PaletteAt + h.PaletteCount * h.PaletteEntrySize > b.size() ||
            h.PixelOffset > b.size())
            Unreadable();
        DecodeRunLength(b, h, picture);
        return;
    }
    const std::size_t rowBytes =
        (static_cast<std::size_t>(h.Width) * static_cast<std::size_t>(h.Bits) + 31) / 32 * 4;
    if (h.PixelOffset > b.size() ||
        (b.size() - h.PixelOffset) / rowBytes < static_cast<std::size_t>(h.Height))
        Unreadable();
    if (h.Bits <= 8 && (h.PaletteCount > 256 || h.PaletteAt + h.PaletteCount * h.PaletteEntrySize > b.size()))
        Unreadable();
    // The fourth byte of an uncompressed 32-bit pixel is alpha in practice, though the header never says so.
    const bool useAlpha = h.Bits == 32 && (h.Compression == kRgb || h.Masks[3] != 0);
    bool anyAlpha = false;
    for (std::int64_t row = 0; row < h.Height; ++row) {
        const std::size_t source = h.PixelOffset + rowBytes * static_cast<std::size_t>(row);
        const std::int64_t y = h.TopDown ? row : h.Height - 1 - row;
        std::uint8_t* out = picture.Bgra.get() + picture.Stride() * static_cast<std::size_t>(y);
        for (std::int64_t x = 0; x < h.Width; ++x) {
            std::uint8_t* p = out + x * 4;
            const auto ux = static_cast<std::size_t>(x);
            if (h.Bits <= 8) {
                const std::size_t bit = ux * static_cast<std::size_t>(h.Bits);
                const int shift = 8 - h.Bits - static_cast<int>(bit % 8);
                const std::size_t index = (b[source + bit / 8] >> shift) & ((1u << h.Bits) - 1);
                if (index >= h.PaletteCount) {
                    p[0] = p[1] = p[2] = 0;
                } else {
                    const std::size_t at = h.PaletteAt + index * h.PaletteEntrySize;
                    p[0] = b[at], p[1] = b[at + 1], p[2] = b[at + 2];
                }
                p[3] = 255;
            } else if (h.Bits == 24) {
                const std::size_t at = source + ux * 3;
                p[0] = b[at], p[1] = b[at + 1], p[2] = b[at + 2], p[3] = 255;
            } else if (h.Bits == 16 || h.Compression != kRgb) {
                const std::uint32_t v = h.Bits == 16 ? U16(b, source + ux * 2) : U32(b, source + ux * 4);
                p[0] = Channel(v, h.Masks[2]);
                p[1] = Channel(v, h.Masks[1]);
                p[2] = Channel(v, h.Masks[0]);
                p[3] = useAlpha ? Channel(v, h.Masks[3]) : 255;
            } else {
                const std::size_t at = source + ux * 4;
                p[0] = b[at], p[1] = b[at + 1], p[2] = b[at + 2];
                p[3] = useAlpha ? b[at + 3] : 255;
            }
            anyAlpha = anyAlpha || p[3] != 0;
        }
    }
    // Many writers leave the alpha byte at zero: a picture with no visible pixel at all is meant opaque.
    if (useAlpha && !anyAlpha) {
        const std::size_t count = static_cast<std::size_t>(h.Width) * static_cast<std::size_t>(h.Height);
        for (std::size_t i = 0; i < count; ++i) picture.Bgra[i * 4 + 3] = 255;
    }
}

}  // namespace vantle::pdfengine::pictures
