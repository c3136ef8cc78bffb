/*
 * Turns stored stream bytes back into plain data in two independent steps: zlib inflation, then
 * the undoing of a PNG or TIFF row predictor on the inflated bytes. No state is kept between
 * calls; only the budget passed to Inflate is shared, so one allowance can cover several calls.
 * Both predictors restore each row from left to right, because a sample needs its already restored
 * left neighbour. PNG rows also need the restored row above, so rows go from top to bottom.
 */
#include "engine/writing/pdf_filters.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "common/errors.h"

namespace vantle::pdfengine {

namespace {

// Picks whichever of left (a), above (b) and upper left (c) is closest to a + b - c. The order of
// the tests settles ties as PNG demands: a before b before c. With a=10, b=20, c=15 the estimate
// is 15, the distances are 5, 5 and 0, and c wins.
int Paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

}  // namespace

PdfBytes Inflate(const PdfBytes& input, std::size_t& budget, std::size_t limit) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw std::bad_alloc();
    PdfBytes out;
    zs.next_in = const_cast<Bytef*>(input.data());
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), std::numeric_limits<uInt>::max()));
    std::uint8_t chunk[16384];
    for (;;) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        int status = inflate(&zs, Z_NO_FLUSH);
        std::size_t produced = sizeof chunk - zs.avail_out;
        // Checked before the subtraction, as budget is unsigned and would wrap. A stream that uses
        // up the budget exactly still passes, and at most one chunk is inflated beyond it before
        // the refusal.
        if (produced > budget) {
            inflateEnd(&zs);
            throw InvalidDataException("A compressed stream inflates to more than " + std::to_string(limit) +
                                       " bytes, which is refused.");
        }
        budget -= produced;
        out.insert(out.end(), chunk, chunk + produced);
        if (status == Z_STREAM_END) break;
        if (status == Z_OK) continue;
        // Empty input also ends here and gives an empty result. Any other status, including a
        // stream that asks for a preset dictionary, is reported as damage.
        if (status == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated data: keep what inflated
        std::string message = zs.msg ? zs.msg : "invalid data";
        inflateEnd(&zs);
        throw InvalidDataException("A compressed stream is damaged (" + message + ").");
    }
    inflateEnd(&zs);
    return out;
}

PdfBytes UnpredictPng(const PdfBytes& data, std::int64_t columns) {
    if (columns < 1) throw InvalidDataException("The predictor of a stream has no valid Columns entry.");
    // A row takes columns + 1 bytes because of its type byte. The test also keeps columns + 1 from
    // overflowing below.
    if (columns >= static_cast<std::int64_t>(data.size())) return {};  // not even one whole row
    auto width = static_cast<std::size_t>(columns);
    // Rounds down, so a last incomplete row is dropped: 9 bytes with 3 columns give 2 rows, and
    // the ninth byte is ignored.
    std::size_t rows = data.size() / (width + 1);
    PdfBytes out(rows * width);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* in = data.data() + r * (width + 1);
        std::uint8_t type = in[0];
        std::uint8_t* row = out.data() + r * width;
        const std::uint8_t* above = r > 0 ? row - width : nullptr;
        for (std::size_t c = 0; c < width; ++c) {
            int left = c > 0 ? row[c - 1] : 0;
            int up = above ? above[c] : 0;
            int upperLeft = above && c > 0 ? above[c - 1] : 0;
            int add = 0;
            switch (type) {
                case 1:
                    add = left;
                    break;
                case 2:
                    add = up;
                    break;
                case 3:
                    add = (left + up) / 2;
                    break;
                case 4:
                    add = Paeth(left, up, upperLeft);
                    break;
                // Type 0 stores the bytes unchanged; unknown types are treated the same way
                // instead of being refused.
                default:
                    break;
            }
            row[c] = static_cast<std::uint8_t>(in[1 + c] + add);
        }
    }
    return out;
}

PdfBytes UnpredictTiff(PdfBytes data, std::int64_t colors, std::int64_t bitsPerComponent,
                       std::int64_t columns) {
    if (colors < 1 || colors > 32)
        throw InvalidDataException("The predictor of a stream has no valid Colors entry.");
    if (bitsPerComponent != 1 && bitsPerComponent != 2 && bitsPerComponent != 4 && bitsPerComponent != 8 &&
        bitsPerComponent != 16)
        throw InvalidDataException("The predictor of a stream has no valid BitsPerComponent entry.");
    if (columns < 1) throw InvalidDataException("The predictor of a stream has no valid Columns entry.");
    // A row longer than the data is one shorter row; the cap keeps the arithmetic far from overflowing.
    const std::uint64_t samplesPerRow =
        static_cast<std::uint64_t>(colors) *
        std::min<std::uint64_t>(static_cast<std::uint64_t>(columns), std::uint64_t{data.size()} * 8 + 1);
    const std::uint64_t bits = static_cast<std::uint64_t>(bitsPerComponent);
    // Rounds up to whole bytes: 5 columns of 3 colours at 4 bits are 60 bits, so 8 bytes. The
    // checks above keep this at 1 or more, without which the loop would never advance.
    const std::uint64_t rowBytes = (samplesPerRow * bits + 7) / 8;
    const auto stride = static_cast<std::size_t>(colors);
    for (std::size_t rowStart = 0; rowStart < data.size(); rowStart += static_cast<std::size_t>(rowBytes)) {
        std::uint8_t* row = data.data() + rowStart;
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(rowBytes, data.size() - rowStart));
        if (bits == 8) {
            // The first pixel is stored as it is, so the sums start one pixel in. With 3 colours,
            // 10 20 30 1 2 3 becomes 10 20 30 11 22 33.
            for (std::size_t i = stride; i < length; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - stride]);
        } else if (bits == 16) {
            // Samples are big-endian, and the carry out of 16 bits is dropped by the casts. An odd
            // byte at the end of a short row stays as it is.
            for (std::size_t i = 2 * stride; i + 1 < length; i += 2) {
                const unsigned value =
                    ((row[i] << 8) | row[i + 1]) + ((row[i - 2 * stride] << 8) | row[i - 2 * stride + 1]);
                row[i] = static_cast<std::uint8_t>(value >> 8);
                row[i + 1] = static_cast<std::uint8_t>(value);
            }
        } else {
            // Samples of 1, 2 or 4 bits, most significant first within each byte.
            const std::size_t samples = static_cast<std::size_t>(
                std::min<std::uint64_t>(samplesPerRow, std::uint64_t{length} * 8 / bits));
            const unsigned mask = (1u << bits) - 1;
            const auto get = [&](std::size_t sample) {
                const std::size_t bit = sample * static_cast<std::size_t>(bits);
                return (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
            };
            // Sample widths divide 8, so no sample crosses a byte boundary. One colour at 4 bits
            // turns 0x35 into 0x38: the first sample 3 stays, the second becomes 5 + 3.
            for (std::size_t sample = stride; sample < samples; ++sample) {
                const unsigned value = (get(sample) + get(sample - stride)) & mask;
                const std::size_t bit = sample * static_cast<std::size_t>(bits);
                const unsigned shift = static_cast<unsigned>(8 - bits - bit % 8);
                row[bit / 8] =
                    static_cast<std::uint8_t>((row[bit / 8] & ~(mask << shift)) | (value << shift));
            }
        }
    }
    return data;
}

}  // namespace vantle::pdfengine
