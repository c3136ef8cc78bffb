// Cubic resizing with the Mitchell-Netravali filter (B = C = 1/3). Separable: each output row is made from
// horizontally resized source rows, which are kept in a small ring as the filter window slides down, so
// memory stays at a few rows whatever the picture's height. Colours are weighted by alpha while filtering so
// that transparent pixels do not bleed their colour into their neighbours.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

namespace {

// The filter's weight at distance x, measured in filter units. It is 8/9 at 0 and 1/18 at 1, so a
// pixel and its two direct neighbours add up to 1. Between 1 and 2 it dips below zero (about
// -0.035 at 1.5), which is why filtered values can leave 0..255 and are clamped later.
double Mitchell(double x) {
    constexpr double B = 1.0 / 3.0;
    constexpr double C = 1.0 / 3.0;
    x = std::fabs(x);
    if (x < 1) {
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    }
    if (x < 2) {
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                (8 * B + 24 * C)) /
               6;
    }
    return 0;
}

// The source pixels and weights that make one output pixel along one axis.
struct Taps {
    std::int32_t First = 0;
    std::vector<float> Weights;
};

// Builds one Taps per output pixel, for columns and rows alike; source and target must be
// positive. Halving 8 pixels to 4 gives stretch 2 and support 4, so output pixel 1 has its centre
// at 3 and covers source pixels 0 to 7 before trimming.
std::vector<Taps> MakeTaps(std::int32_t source, std::int32_t target) {
    const double scale = static_cast<double>(target) / source;
    // Shrinking widens the filter so that it averages over every source pixel it covers.
    const double stretch = scale < 1 ? 1 / scale : 1;
    const double support = 2 * stretch;
    std::vector<Taps> taps(static_cast<std::size_t>(target));
    for (std::int32_t i = 0; i < target; ++i) {
        // Pixel centres lie at a half, so output centre i + 0.5 is mapped into source coordinates
        // and compared with j + 0.5 below. Leaving out the halves would shift the picture.
        const double center = (i + 0.5) / scale;
        // The window is cut at the picture's edges, so the pixels named by First and the weights
        // after it exist in the source.
        const auto first = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(center - support)));
        const auto last =
            std::min<std::int32_t>(source - 1, static_cast<std::int32_t>(std::ceil(center + support)));
        Taps& t = taps[static_cast<std::size_t>(i)];
        t.First = first;
        double sum = 0;
        for (std::int32_t j = first; j <= last; ++j) {
            const double w = Mitchell((j + 0.5 - center) / stretch);
            t.Weights.push_back(static_cast<float>(w));
            sum += w;
        }
        // Weights cut off at an edge, or sampled off the filter's centre, need not add up to 1.
        // Dividing by their sum keeps a flat area at its own brightness right up to the border.
        if (sum != 0) {
            for (float& w : t.Weights) w = static_cast<float>(w / sum);
        }
        // Trailing zero weights would only widen the window of rows kept in the ring.
        while (t.Weights.size() > 1 && t.Weights.back() == 0) t.Weights.pop_back();
    }
    return taps;
}

// Turns 254.7 into 255 and 254.4 into 254; the top value becomes 255.5 and still truncates to 255.
std::uint8_t ToByte(float value) {
    // Clamped first, so adding a half and truncating rounds to nearest without a library call.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

}  // namespace

// Expects straight-alpha BGRA rows without padding and returns the same layout. Sizes that are not
// positive, too few bytes and a failed allocation give nullopt.
std::optional<Picture> PictureCodec::Resize(std::span<const std::uint8_t> bgra, std::int32_t width,
                                            std::int32_t height, std::int32_t newWidth,
                                            std::int32_t newHeight) {
    if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0) return std::nullopt;
    const auto sw = static_cast<std::size_t>(width);
    const auto tw = static_cast<std::size_t>(newWidth);
    // Dividing the byte count avoids a product of width and height that could overflow.
    if (bgra.size() / 4 / sw < static_cast<std::size_t>(height)) return std::nullopt;
    try {
        const std::vector<Taps> columns = MakeTaps(width, newWidth);
        const std::vector<Taps> rows = MakeTaps(height, newHeight);
        // The ring must hold the longest vertical window, since the rows of one window are needed
        // together.
        std::size_t window = 1;
        for (const Taps& t : rows) window = std::max(window, t.Weights.size());

        Picture out;
        out.Width = newWidth;
        out.Height = newHeight;
        // The memory starts uninitialised; the output loop writes all four bytes of a pixel,
        // transparent ones included.
        out.Bgra.reset(new std::uint8_t[tw * static_cast<std::size_t>(newHeight) * 4]);

        // Horizontally resized source rows, premultiplied: slot (row % window) holds row ringRow[slot].
        std::vector<float> ring(window * tw * 4);
        // -1 matches no source row, so an empty slot is not mistaken for a finished row 0.
        std::vector<std::int32_t> ringRow(window, -1);
        // Returns the resized row from the ring, computing it only if its slot holds another row.
        // Rows of one window are consecutive and no more than window in number, so they fall into
        // different slots: with window 4, rows 3 to 6 use slots 3, 0, 1 and 2. The pointer is good
        // until the slot is reused.
        auto horizontal = [&](std::int32_t row) -> const float* {
            const std::size_t slot = static_cast<std::size_t>(row) % window;
            float* line = ring.data() + slot * tw * 4;
            if (ringRow[slot] == row) return line;
            const std::uint8_t* source = bgra.data() + static_cast<std::size_t>(row) * sw * 4;
            for (std::size_t x = 0; x < tw; ++x) {
                const Taps& t = columns[x];
                float b = 0, g = 0, r = 0, a = 0;
                const std::uint8_t* p = source + static_cast<std::size_t>(t.First) * 4;
                for (const float w : t.Weights) {
                    // An opaque pixel of blue 200 and a transparent one of blue 0, at half weight
                    // each, give b = 25500 and a = 127.5, and the later division returns 200.
                    // Plain averaging would give 100.
                    const float wa = w * p[3];
                    b += wa * p[0];
                    g += wa * p[1];
                    r += wa * p[2];
                    a += wa;
                    p += 4;
                }
                float* q = line + x * 4;
                q[0] = b;
                q[1] = g;
                q[2] = r;
                q[3] = a;
            }
            ringRow[slot] = row;
            return line;
        };

        std::vector<float> sum(tw * 4);
        for (std::int32_t y = 0; y < newHeight; ++y) {
            const Taps& t = rows[static_cast<std::size_t>(y)];
            // The row buffer is shared by all output rows, so the previous row's totals must be
            // cleared.
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (std::size_t k = 0; k < t.Weights.size(); ++k) {
                const float w = t.Weights[k];
                const float* line = horizontal(t.First + static_cast<std::int32_t>(k));
                for (std::size_t i = 0; i < tw * 4; ++i) sum[i] += w * line[i];
            }
            std::uint8_t* target = out.Bgra.get() + static_cast<std::size_t>(y) * tw * 4;
            for (std::size_t x = 0; x < tw; ++x) {
                const float* s = sum.data() + x * 4;
                // Negative weights can push alpha below 0 or above 255, so it is limited before it
                // serves as the divisor.
                const float alpha = std::clamp(s[3], 0.0f, 255.0f);
                // Nothing visible is left here, and dividing by zero must be avoided; the pixel
                // becomes four zero bytes.
                if (alpha <= 0) {
                    std::fill(target + x * 4, target + x * 4 + 4, std::uint8_t{0});
                    continue;
                }
                // The sums carry colour times alpha with alpha in 0..255, so dividing by alpha
                // alone gives straight colour in 0..255.
                target[x * 4 + 0] = ToByte(s[0] / alpha);
                target[x * 4 + 1] = ToByte(s[1] / alpha);
                target[x * 4 + 2] = ToByte(s[2] / alpha);
                target[x * 4 + 3] = ToByte(alpha);
            }
        }
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Follows the same two passes as Resize but accepts padded rows of 1, 3 or 4 bytes a pixel. A
// fourth byte is ignored, and the result is BGRA in all cases.
std::optional<Picture> PictureCodec::ResizeOpaque(std::span<const std::uint8_t> pixels, std::int32_t width,
                                                  std::int32_t height, std::size_t stride, int bytesPerPixel,
                                                  std::int32_t newWidth, std::int32_t newHeight) {
    if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0) return std::nullopt;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return std::nullopt;
    const auto sw = static_cast<std::size_t>(width);
    const auto tw = static_cast<std::size_t>(newWidth);
    const auto bpp = static_cast<std::size_t>(bytesPerPixel);
    if (stride < sw * bpp) return std::nullopt;
    // The last row may end right after its pixels, without the padding that stride implies.
    if (pixels.size() < stride * static_cast<std::size_t>(height - 1) + sw * bpp) return std::nullopt;
    try {
        const std::vector<Taps> columns = MakeTaps(width, newWidth);
        const std::vector<Taps> rows = MakeTaps(height, newHeight);
        std::size_t window = 1;
        for (const Taps& t : rows) window = std::max(window, t.Weights.size());

        Picture out;
        out.Width = newWidth;
        out.Height = newHeight;
        out.Bgra.reset(new std::uint8_t[tw * static_cast<std::size_t>(newHeight) * 4]);

        // Every pixel is opaque, so colours need no weighting by alpha: three channels are filtered (one for
        // grey, spread over the three when written) and alpha is written as 255.
        const std::size_t channels = bpp == 1 ? 1 : 3;
        // Counted in floats, so a grey picture's ring and sums take a third of the space of a
        // colour one's.
        const std::size_t lineLength = tw * channels;
        std::vector<float> ring(window * lineLength);
        std::vector<std::int32_t> ringRow(window, -1);
        // Same ring rule as in Resize: a slot is valid only while ringRow names the requested row.
        // Source rows are found by stride here.
        auto horizontal = [&](std::int32_t row) -> const float* {
            const std::size_t slot = static_cast<std::size_t>(row) % window;
            float* line = ring.data() + slot * lineLength;
            if (ringRow[slot] == row) return line;
            const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(row) * stride;
            if (channels == 1) {
                for (std::size_t x = 0; x < tw; ++x) {
                    const Taps& t = columns[x];
                    const std::uint8_t* p = source + static_cast<std::size_t>(t.First);
                    float v = 0;
                    for (const float w : t.Weights) v += w * *p++;
                    line[x] = v;
                }
            } else {
                for (std::size_t x = 0; x < tw; ++x) {
                    const Taps& t = columns[x];
                    float b = 0, g = 0, r = 0;
                    const std::uint8_t* p = source + static_cast<std::size_t>(t.First) * bpp;
                    for (const float w : t.Weights) {
                        b += w * p[0];
                        g += w * p[1];
                        r += w * p[2];
                        // Stepping by bpp lets one loop serve both 3 and 4 byte pixels.
                        p += bpp;
                    }
                    float* q = line + x * 3;
                    q[0] = b;
                    q[1] = g;
                    q[2] = r;
                }
            }
            // Marked only after the whole line is written, so a matching number means a finished
            // row.
            ringRow[slot] = row;
            return line;
        };

        std::vector<float> sum(lineLength);
        for (std::int32_t y = 0; y < newHeight; ++y) {
            const Taps& t = rows[static_cast<std::size_t>(y)];
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (std::size_t k = 0; k < t.Weights.size(); ++k) {
                const float w = t.Weights[k];
                const float* line = horizontal(t.First + static_cast<std::int32_t>(k));
                for (std::size_t i = 0; i < lineLength; ++i) sum[i] += w * line[i];
            }
            std::uint8_t* target = out.Bgra.get() + static_cast<std::size_t>(y) * tw * 4;
            for (std::size_t x = 0; x < tw; ++x, target += 4) {
                if (channels == 1) {
                    target[0] = target[1] = target[2] = ToByte(sum[x]);
                } else {
                    const float* s = sum.data() + x * 3;
                    // The weights add up to 1 and no alpha was multiplied in, so the sums are
                    // already colours and need only clamping and rounding.
                    target[0] = ToByte(s[0]);
                    target[1] = ToByte(s[1]);
                    target[2] = ToByte(s[2]);
                }
                target[3] = 255;
            }
        }
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace vantle::pdfengine
