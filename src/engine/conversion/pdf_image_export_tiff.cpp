// The multi-page TIFF writer. Each page's strip is compressed as soon as the page is rendered, so only the
// compressed strips wait for the file; the layout is known from their lengths, so the file is written in one
// pass to any stream.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/conversion/pdf_image_export.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

namespace {

// Two byte-order bytes, the 16-bit 42 and the 32-bit offset of the first directory: 2 + 2 + 4.
constexpr std::uint64_t HeaderBytes = 8;
// Three 16-bit depths, one per colour. They do not fit an entry's four-byte value field, so they
// are stored apart and the entry holds their offset.
constexpr std::uint64_t BitsPerSampleBytes = 6;
// A 32-bit numerator and a 32-bit denominator.
constexpr std::uint64_t ResolutionBytes = 8;
// Must equal the number of Entry calls in WriteTiff, since the directory sizes and so all later
// offsets are computed from it.
constexpr std::uint16_t EntryCount = 13;
// The entry count, the entries at 12 bytes each and the offset of the next directory: 2 + 13 * 12
// + 4 = 162.
constexpr std::uint64_t DirectoryBytes = 2 + EntryCount * 12 + 4;
// TIFF offsets are 32 bits wide, so no part may lie beyond this.
constexpr std::uint64_t MaxFileBytes = std::numeric_limits<std::uint32_t>::max();

// Where each page's parts go.
struct PageLayout {
    std::uint64_t Strip = 0;
    std::uint64_t BitsPerSample = 0;
    std::uint64_t Resolution = 0;
    std::uint64_t Directory = 0;
};

// Walks the pages in the order WriteTiff writes them and returns the total through length. A first
// strip of 5 bytes lies at 8 and ends at 13, is padded to 14, and is followed by the depths at 14,
// the resolution at 20 and the directory at 28; the next page starts at 190.
std::vector<PageLayout> Layout(std::span<const std::uint64_t> stripLengths, std::uint64_t& length) {
    std::vector<PageLayout> layout;
    layout.reserve(stripLengths.size());
    std::uint64_t at = HeaderBytes;
    for (const auto stripLength : stripLengths) {
        PageLayout place;
        place.Strip = at;
        at += stripLength;
        // TIFF wants offsets on even bytes. The parts after the strip add 6 + 8 + 162 bytes, an
        // even sum, so only the strip can need padding.
        at += at & 1;
        place.BitsPerSample = at;
        at += BitsPerSampleBytes;
        place.Resolution = at;
        at += ResolutionBytes;
        place.Directory = at;
        at += DirectoryBytes;
        layout.push_back(place);
    }
    length = at;
    return layout;
}

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(OutputStream& stream) : stream_(stream) {}
    void U16(std::uint16_t value) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                       static_cast<std::uint8_t>(value >> 8)};
        stream_.Write(bytes, 2);
    }
    // Keeps the low 32 bits. Offsets and strip lengths fit because WriteTiff checks the whole
    // file's length before it writes.
    void U32(std::uint64_t value) {
        const auto v = static_cast<std::uint32_t>(value);
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                       static_cast<std::uint8_t>(v >> 16),
                                       static_cast<std::uint8_t>(v >> 24)};
        stream_.Write(bytes, 4);
    }
    void Bytes(const void* data, std::size_t size) { stream_.Write(data, size); }
    // One directory entry; a SHORT value sits in the first two bytes of the value field.
    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint64_t value) {
        U16(tag);
        U16(type);
        U32(count);
        // Little-endian order puts a lone SHORT first in the field, and two zero bytes fill it up
        // to four. Three SHORTs take the other branch, where value is an offset.
        if (type == 3 && count == 1) {
            U16(static_cast<std::uint16_t>(value));
            U16(0);
        } else {
            U32(value);
        }
    }

private:
    OutputStream& stream_;
};

constexpr std::uint16_t Short = 3;
constexpr std::uint16_t Long = 4;
constexpr std::uint16_t Rational = 5;

}  // namespace

void PdfImageExport::ThrowTiffTooLarge() {
    throw PdfException(
        PdfError::WriteFailed,
        "The TIFF file would be larger than 4 GB: export fewer pages or use a lower resolution.");
}

PdfImageExport::TiffPage PdfImageExport::CompressTiffPage(std::span<const std::uint8_t> bgra,
                                                          std::int32_t width, std::int32_t height) {
    // Turns tightly packed rows of four bytes per pixel into one zlib stream, which becomes the
    // page's only strip. bgra must hold width * height * 4 bytes.
    TiffPage page;
    page.Width = width;
    page.Height = height;
    // Zeroed, so zlib uses its default allocation functions.
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
    // Releases zlib's state on every way out, also when drain or a vector throws.
    struct End {
        z_stream* Stream;
        ~End() { deflateEnd(Stream); }
    } end{&zs};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> row(rowBytes);
    std::vector<std::uint8_t> chunk(1 << 16);
    // Runs deflate until it leaves room in chunk, since a full chunk may mean that more output is
    // waiting. By then the whole input row has been taken, so row can be filled again. Z_BUF_ERROR
    // only means that there was nothing left to do, so it is not treated as a failure.
    auto drain = [&](int flush) {
        do {
            zs.next_out = chunk.data();
            zs.avail_out = static_cast<uInt>(chunk.size());
            const int result = deflate(&zs, flush);
            if (result == Z_STREAM_ERROR)
                throw PdfException(PdfError::WriteFailed, "The image could not be encoded.");
            page.Strip.insert(page.Strip.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in =
            bgra.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (std::int32_t x = 0; x < width; ++x, in += 4) {
            // The input order is blue, green, red, alpha; the file wants red, green, blue, and
            // alpha is dropped.
            row[static_cast<std::size_t>(x) * 3] = in[2];
            row[static_cast<std::size_t>(x) * 3 + 1] = in[1];
            row[static_cast<std::size_t>(x) * 3 + 2] = in[0];
        }
        zs.next_in = row.data();
        zs.avail_in = static_cast<uInt>(rowBytes);
        drain(Z_NO_FLUSH);
    }
    // Brings out what zlib still holds and ends the stream with its checksum; without it the strip
    // could not be decoded.
    drain(Z_FINISH);
    return page;
}

// The file length after one more page, by the same arithmetic as Layout, so the two must change
// together. From length 0 and a strip of 5 bytes the result is 190; a second such strip gives 372.
std::uint64_t PdfImageExport::TiffLength(std::uint64_t length, std::uint64_t stripLength) {
    std::uint64_t at = std::max(length, HeaderBytes) + stripLength;
    at += at & 1;
    return at + BitsPerSampleBytes + ResolutionBytes + DirectoryBytes;
}

void PdfImageExport::WriteTiff(OutputStream& stream, std::span<const TiffPage> pages, double dpi) {
    std::vector<std::uint64_t> lengths;
    for (const auto& page : pages) lengths.push_back(page.Strip.size());
    std::uint64_t length = 0;
    const auto layout = Layout(lengths, length);
    // Checked before the first byte goes out, so a file that is too large leaves the stream
    // untouched.
    if (length > MaxFileBytes) ThrowTiffTooLarge();
    // Pixels per inch as a fraction over 100, rounded to the nearest (ties to even).
    const double scaled = std::nearbyint(dpi * 100);
    // Converting NaN or a value out of range to an integer is undefined, so these cases are
    // settled first. 72.5 dpi becomes 7250 over 100.
    const std::uint64_t resolution = std::isnan(scaled) || scaled < 0
                                         ? 0
                                         : static_cast<std::uint64_t>(std::min(scaled, double{MaxFileBytes}));

    LittleEndianWriter out(stream);
    out.Bytes("II", 2);
    out.U16(42);
    // With no pages there is no directory to point to, and the offset is 0.
    out.U32(layout.empty() ? 0 : layout[0].Directory);
    std::uint64_t at = HeaderBytes;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto& page = pages[i];
        const auto& place = layout[i];
        out.Bytes(page.Strip.data(), page.Strip.size());
        at += page.Strip.size();
        // Repeats the padding step of Layout; without this byte the parts that follow would sit
        // one byte before their recorded offsets.
        if ((at & 1) != 0) {
            out.Bytes("", 1);
            ++at;
        }
        out.U16(8), out.U16(8), out.U16(8);
        out.U32(resolution), out.U32(100);
        // TIFF requires the entries in ascending order of tag, so a new one must go in its sorted
        // place.
        out.U16(EntryCount);
        out.Entry(256, Long, 1, static_cast<std::uint32_t>(page.Width));
        out.Entry(257, Long, 1, static_cast<std::uint32_t>(page.Height));
        out.Entry(258, Short, 3, place.BitsPerSample);
        out.Entry(259, Short, 1, 8);  // Deflate in the zlib format
        out.Entry(262, Short, 1, 2);  // RGB
        out.Entry(273, Long, 1, place.Strip);
        out.Entry(277, Short, 1, 3);
        // Rows per strip equals the height, which makes the page a single strip.
        out.Entry(278, Long, 1, static_cast<std::uint32_t>(page.Height));
        out.Entry(279, Long, 1, page.Strip.size());
        // Both directions point to the same stored fraction.
        out.Entry(282, Rational, 1, place.Resolution);
        out.Entry(283, Rational, 1, place.Resolution);
        out.Entry(284, Short, 1, 1);  // chunky
        out.Entry(296, Short, 1, 2);  // inch
        // Chains the directories; 0 marks the last page.
        out.U32(i + 1 < pages.size() ? layout[i + 1].Directory : 0);
        at = place.Directory + DirectoryBytes;
    }
}

}  // namespace vantle::pdfengine
