// PNG encoding through libpng's simplified writer. The buffer handed to it must hold exactly what the file
// stores, so opaque pictures are packed to three bytes a pixel and premultiplied ones are straightened first.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "engine/pictures/picture_codec.h"

namespace vantle::pdfengine {

namespace {

// Both libpng write passes fail through here with a write error; a failed allocation is reported
// as an InvalidOperationException instead.
[[noreturn]] void NotEncoded() {
    throw PdfException(PdfError::WriteFailed, "The image could not be encoded.");
}

// Holds the libpng image for one encode, so its state is released on a normal return and also when
// an exception leaves the function.
struct PngWriter {
    png_image image;
    PngWriter() {
        // libpng expects the structure zeroed apart from the version, which it checks before doing
        // any work.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngWriter() { png_image_free(&image); }
    // A copy would share the library's internal pointer, and both destructors would free it.
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
};

// Looks at the alpha of the width pixels in a row and steps by stride, so padding at a row's end
// cannot affect the answer. The first alpha other than 255 ends the scan.
bool Opaque(const std::uint8_t* bgra, std::int32_t width, std::int32_t height, std::size_t stride) {
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bgra + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < width; ++x)
            if (row[x * 4 + 3] != 255) return false;
    }
    return true;
}

// Runs the writer twice: without a buffer to learn the file's size, then into a buffer of that
// size. The image's width, height and format must already be set to match the pixels.
std::vector<std::uint8_t> WriteToMemory(PngWriter& writer, const void* pixels, png_int_32 rowComponents) {
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&writer.image, nullptr, &size, 0, pixels, rowComponents, nullptr) == 0 ||
        size == 0)
        NotEncoded();
    std::vector<std::uint8_t> file;
    try {
        file.resize(size);
    } catch (const std::bad_alloc&) {
        throw InvalidOperationException("Unable to allocate pixels for the bitmap.");
    }
    if (png_image_write_to_memory(&writer.image, file.data(), &size, 0, pixels, rowComponents, nullptr) == 0)
        NotEncoded();
    // The second pass leaves in size the number of bytes it wrote, so the vector ends where the
    // file does.
    file.resize(size);
    return file;
}

}  // namespace

// The memory comes back uninitialised, so the caller must fill it before reading.
std::unique_ptr<std::uint8_t[]> PictureCodec::AllocatePixels(std::int64_t width, std::int64_t height,
                                                             int bytesPerPixel) {
    // The limit is divided step by step, so the test itself cannot overflow; once it passes, width
    // * height * bytesPerPixel fits in PTRDIFF_MAX.
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0 ||
        static_cast<std::uint64_t>(width) > std::uint64_t{PTRDIFF_MAX} /
                                                static_cast<std::uint64_t>(bytesPerPixel) /
                                                static_cast<std::uint64_t>(height))
        throw InvalidOperationException("Unable to allocate pixels for the bitmap.");
    std::unique_ptr<std::uint8_t[]> pixels(
        new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width * height * bytesPerPixel)]);
    if (!pixels) throw InvalidOperationException("Unable to allocate pixels for the bitmap.");
    return pixels;
}

std::vector<std::uint8_t> PictureCodec::EncodePng(std::span<const std::uint8_t> bgra, std::int32_t width,
                                                  std::int32_t height, std::size_t stride,
                                                  bool premultiplied) {
    // The last row needs no padding after it: width 2, height 3 and stride 12 require 12 * 2 + 8 =
    // 32 bytes, not 36.
    if (width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width) * 4 ||
        bgra.size() < stride * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width) * 4)
        throw ArgumentOutOfRangeException("bgra", "The pixels do not match the picture size.");

    PngWriter writer;
    writer.image.width = static_cast<png_uint_32>(width);
    writer.image.height = static_cast<png_uint_32>(height);
    const std::uint8_t* pixels = bgra.data();
    std::size_t rowBytes = stride;
    // Declared outside the branches because pixels may point into it until the writer has
    // finished.
    std::unique_ptr<std::uint8_t[]> converted;

    // At alpha 255 premultiplied and straight colours are equal, so this branch needs no look at
    // the premultiplied flag.
    if (Opaque(bgra.data(), width, height, stride)) {
        converted = AllocatePixels(width, height, 3);
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* from = bgra.data() + static_cast<std::size_t>(y) * stride;
            std::uint8_t* to = converted.get() + static_cast<std::size_t>(y) * width * 3;
            for (std::int32_t x = 0; x < width; ++x, from += 4, to += 3) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
        }
        writer.image.format = PNG_FORMAT_BGR;
        pixels = converted.get();
        rowBytes = static_cast<std::size_t>(width) * 3;
    } else {
        writer.image.format = PNG_FORMAT_BGRA;
        // Straight pixels go to the writer from the caller's buffer with the caller's stride; only
        // premultiplied ones need a copy.
        if (premultiplied) {
            converted = AllocatePixels(width, height, 4);
            for (std::int32_t y = 0; y < height; ++y) {
                const std::uint8_t* from = bgra.data() + static_cast<std::size_t>(y) * stride;
                std::uint8_t* to = converted.get() + static_cast<std::size_t>(y) * width * 4;
                for (std::int32_t x = 0; x < width; ++x, from += 4, to += 4) {
                    const unsigned alpha = from[3];
                    // Divides by alpha, rounded to nearest: 64 at alpha 128 gives (16320 + 64) /
                    // 128 = 128. A colour above its alpha would pass 255, such as 200 at alpha 100
                    // giving 510, hence the cap. Alpha 0 has no colour to recover and would divide
                    // by zero.
                    for (int c = 0; c < 3; ++c)
                        to[c] = alpha == 0 ? 0
                                           : static_cast<std::uint8_t>(
                                                 std::min(255u, (from[c] * 255u + alpha / 2) / alpha));
                    to[3] = from[3];
                }
            }
            pixels = converted.get();
            rowBytes = static_cast<std::size_t>(width) * 4;
        }
    }
    // The simplified writer counts the row stride in components, one byte each here.
    return WriteToMemory(writer, pixels, static_cast<png_int_32>(rowBytes));
}

// Takes rows without padding, one byte a pixel, and passes them to the writer without a copy.
std::vector<std::uint8_t> PictureCodec::EncodeGrayPng(std::span<const std::uint8_t> gray, std::int32_t width,
                                                      std::int32_t height) {
    if (width <= 0 || height <= 0 ||
        gray.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw ArgumentOutOfRangeException("gray", "The pixels do not match the picture size.");
    PngWriter writer;
    writer.image.width = static_cast<png_uint_32>(width);
    writer.image.height = static_cast<png_uint_32>(height);
    writer.image.format = PNG_FORMAT_GRAY;
    // A grey pixel is one component, so the row stride in components is the width.
    return WriteToMemory(writer, gray.data(), width);
}

}  // namespace vantle::pdfengine
