// links: folvary_engine
// Pictures to PDF: JPEGs embedded as they are (plain turn) against pictures that are decoded and drawn
// (a mirrored JPEG, a PNG), one page each; and blank pages. Reports pages per second.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/byte_stream.h"
#include "engine/creation/pdf_creator.h"
#include "engine/pictures/picture_codec.h"

namespace {

using namespace vantle::pdfengine;
namespace fs = std::filesystem;

// A 2400 x 1600 photo-like gradient (about a 4-megapixel camera picture scaled down).
constexpr int Width = 2400;
constexpr int Height = 1600;

// Fills tightly packed four-byte pixels in blue, green, red, alpha order, 2400 * 1600 * 4 =
// 15,360,000 bytes in all. Blue rises to the right and green downwards, each ending at 254 (2399 *
// 255 / 2400 rounds down), while red follows x ^ y and so changes from pixel to pixel.
std::vector<std::uint8_t> Pixels() {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(Width) * Height * 4);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * Width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / Width);
            p[1] = static_cast<std::uint8_t>(y * 255 / Height);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            p[3] = 255;
        }
    }
    return bgra;
}

// Adds an Exif segment with the given orientation and leaves the compressed picture data as it is,
// so two files made from one encoding differ only in that value. The orientation must fit in one
// byte.
std::string WithOrientation(std::vector<std::uint8_t> jpeg, int orientation) {
    std::string bytes(jpeg.begin(), jpeg.end());
    // The length 24 is needed because the literal contains zero bytes, and without it the string
    // would end at the first one. The orientation byte and seven zeros bring the block to 32
    // bytes.
    const std::string tiff = std::string("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24) +
                             static_cast<char>(orientation) + std::string(7, '\0');
    // A JPEG segment's length counts its own two bytes but not the marker, so 32 bytes of data
    // give 34, stored high byte first as 0 and 34.
    const std::size_t length = tiff.size() + 2;
    // Offset 2 is just behind the start-of-image marker, which has to remain the first two bytes.
    bytes.insert(
        2, std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length) + tiff);
    return bytes;
}

std::string Png(const std::vector<std::uint8_t>& bgra) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = Width;
    image.height = Height;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // Without a buffer this call only reports the size needed, and the second call writes into a
    // string of that size. Row stride 0 means rows without padding, as Pixels() lays them out.
    png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr);
    std::string png(size, '\0');
    png_image_write_to_memory(&image, png.data(), &size, 0, bgra.data(), 0, nullptr);
    png.resize(size);
    return png;
}

// The static's initialiser runs once, on the first call. Pictures() makes that call before its
// timed loop, so encoding the fixtures is not measured.
const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path path =
            fs::temp_directory_path() / ("folvary-bench-creation-" + std::to_string(::getpid()));
        fs::create_directories(path);
        const auto bgra = Pixels();
        const auto jpeg = PictureCodec::EncodeJpeg(bgra, Width, Height, 85);
        std::ofstream(path / "turned.jpg", std::ios::binary) << WithOrientation(jpeg, 6);
        std::ofstream(path / "mirrored.jpg", std::ios::binary) << WithOrientation(jpeg, 2);
        std::ofstream(path / "picture.png", std::ios::binary) << Png(bgra);
        return path;
    }();
    return folder;
}

void Pictures(benchmark::State& state, const char* name) {
    const int pages = static_cast<int>(state.range(0));
    const ImagesPdfRequest request{
        std::vector<std::string>(static_cast<std::size_t>(pages), (Folder() / name).string()), 595.28, 841.89,
        28};
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new stream for each iteration keeps the output from piling up, so the byte count is
        // that of one document.
        vantle::StringOutputStream out;
        PdfCreator::FromImages(request, out);
        bytes = out.Bytes().size();
    }
    // kIsRate divides by the measured time, so the value must be the pages of all iterations: 10
    // pages in 20 iterations count as 200.
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_JpegPassThrough(benchmark::State& state) {
    Pictures(state, "turned.jpg");
}
void BM_JpegDecoded(benchmark::State& state) {
    Pictures(state, "mirrored.jpg");
}
void BM_PngDecoded(benchmark::State& state) {
    Pictures(state, "picture.png");
}
BENCHMARK(BM_JpegPassThrough)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecoded)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecoded)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_BlankPages(benchmark::State& state) {
    const BlankPdfRequest request{595.28, 841.89, static_cast<int>(state.range(0))};
    for (auto _ : state) {
        vantle::StringOutputStream out;
        PdfCreator::Blank(request, out);
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlankPages)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
