// The EXIF orientation tag, found without a decoder: the TIFF structure inside a JPEG's APP1 segment, a PNG's
// eXIf chunk or a WebP's EXIF chunk. Every offset is checked against the bytes; anything odd gives 1.
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool Has(Bytes bytes, std::size_t at, std::string_view text) {
    return at <= bytes.size() && bytes.size() - at >= text.size() &&
           std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

std::uint32_t BigEndian(Bytes bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

std::uint32_t LittleEndian(Bytes bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Tag 0x0112 of the first image directory of a TIFF structure.
std::optional<int> FromTiff(Bytes tiff) {
    if (tiff.size() < 8) return std::nullopt;
    bool little;
    if (Has(tiff, 0, std::string_view("II*\0", 4))) {
        little = true;
    } else if (Has(tiff, 0, std::string_view("MM\0*", 4))) {
        little = false;
    } else {
        return std::nullopt;
    }
    auto read = [&](std::size_t at, int length) {
        return little ? LittleEndian(tiff, at, length) : BigEndian(tiff, at, length);
    };
    const std::uint64_t directory = read(4, 4);
    if (directory + 2 > tiff.size()) return std::nullopt;
    const std::uint32_t count = read(directory, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = directory + 2 + std::uint64_t{i} * 12;
        if (entry + 12 > tiff.size()) return std::nullopt;
        if (read(entry, 2) != 0x0112) continue;
        // A SHORT with count 1 sits in the first two bytes of the value field.
        if (read(entry + 2, 2) != 3 || read(entry + 4, 4) != 1) return std::nullopt;
        const std::uint32_t value = read(entry + 8, 2);
        if (value < 1 || value > 8) return std::nullopt;
        return static_cast<int>(value);
    }
    return std::nullopt;
}

std::optional<int> FromJpeg(Bytes bytes) {
    std::size_t at = 2;  // after the start-of-image marker
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // Start of scan or end of image: the metadata segments come before.
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        const std::size_t length = BigEndian(bytes, at + 2, 2);
        if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
        // The segment's own bytes after its length field: the header test and every read stay inside them,
        // whatever a short segment is followed by.
        const Bytes segment = bytes.subspan(at + 4, length - 2);
        if (marker == 0xE1 && Has(segment, 0, std::string_view("Exif\0\0", 6)))
            return FromTiff(segment.subspan(6));
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<int> FromPng(Bytes bytes) {
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint64_t length = BigEndian(bytes, at, 4);
        if (at + 12 + length > bytes.size()) return std::nullopt;
        if (Has(bytes, at + 4, "eXIf")) return FromTiff(bytes.subspan(at + 8, length));
        if (Has(bytes, at + 4, "IEND")) return std::nullopt;
        at += 12 + length;
    }
    return std::nullopt;
}

std::optional<int> FromWebP(Bytes bytes) {
    std::size_t at = 12;  // after "RIFF", the length and "WEBP"
    while (at + 8 <= bytes.size()) {
        const std::uint64_t length = LittleEndian(bytes, at + 4, 4);
        if (at + 8 + length > bytes.size()) return std::nullopt;
        if (Has(bytes, at, "EXIF")) {
            auto exif = bytes.subspan(at + 8, length);
            // Some writers keep the JPEG segment's "Exif" header in front of the TIFF structure.
            if (Has(exif, 0, std::string_view("Exif\0\0", 6))) exif = exif.subspan(6);
            return FromTiff(exif);
        }
        at += 8 + length + (length & 1);
    }
    return std::nullopt;
}

}  // namespace

int PictureCodec::Orientation(std::span<const std::uint8_t> bytes) {
    const auto size = ReadSize(bytes);
    if (!size) return 1;
    std::optional<int> orientation;
    switch (size->Format) {
        case PictureFormat::Jpeg:
            orientation = FromJpeg(bytes);
            break;
        case PictureFormat::Png:
            orientation = FromPng(bytes);
            break;
        case PictureFormat::WebP:
            orientation = FromWebP(bytes);
            break;
        case PictureFormat::Gif:
        case PictureFormat::Bmp:
            break;
    }
    return orientation.value_or(1);
}

}  // namespace vantle::pdfengine
