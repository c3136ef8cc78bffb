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
        if (produced > budget) {
            inflateEnd(&zs);
            throw InvalidDataException("A compressed stream inflates to more than " + std::to_string(limit) +
                                       " bytes, which is refused.");
        }
        budget -= produced;
        out.insert(out.end(), chunk, chunk + produced);
        if (status == Z_STREAM_END) break;
        if (status == Z_OK) continue;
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
    if (columns >= static_cast<std::int64_t>(data.size())) return {};  // not even one whole row
    auto width = static_cast<std::size_t>(columns);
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
                default:
                    break;
            }
            row[c] = static_cast<std::uint8_t>(in[1 + c] + add);
        }
    }
    return out;
}

}  // namespace vantle::pdfengine
