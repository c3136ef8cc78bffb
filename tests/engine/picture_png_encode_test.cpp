// PNG encoding, checked by decoding the file with Pillow (an independent decoder) and with our own codec.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/pictures/picture_codec.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;

// "mode width height" and then one "r,g,b,a" per pixel, as Pillow reads the file.
std::string DescribeWithPillow(const std::filesystem::path& file) {
    static const char* const script = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.mode, im.size[0], im.size[1])
for p in im.convert('RGBA').getdata():
    print('%d,%d,%d,%d' % p)
)";
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    return RunToolChecked({python, "-c", script, file.string()});
}

std::filesystem::path Save(const TempDir& dir, const std::string& name,
                           const std::vector<std::uint8_t>& png) {
    const auto path = dir / name;
    vantle::testing::WriteFile(path, std::string(png.begin(), png.end()));
    return path;
}

TEST(PicturePngEncode, WritesWhatAnIndependentDecoderReadsBack) {
    TempDir dir;
    // Two rows of two pixels with a padded stride of 12 bytes; BGRA.
    const std::vector<std::uint8_t> opaque = {0,   0, 255, 255, 0,  255, 0,  255, 9, 9, 9, 9,
                                              255, 0, 0,   255, 10, 20,  30, 255, 9, 9, 9, 9};
    const auto rgb = PictureCodec::EncodePng(opaque, 2, 2, 12);
    EXPECT_EQ(DescribeWithPillow(Save(dir, "rgb.png", rgb)),
              "RGB 2 2\n255,0,0,255\n0,255,0,255\n0,0,255,255\n30,20,10,255\n");

    // Straight alpha is stored as it is; premultiplied alpha is straightened first.
    const std::vector<std::uint8_t> straight = {30, 20, 10, 128, 0, 0, 0, 0};
    EXPECT_EQ(DescribeWithPillow(Save(dir, "a.png", PictureCodec::EncodePng(straight, 2, 1, 8))),
              "RGBA 2 1\n10,20,30,128\n0,0,0,0\n");
    const std::vector<std::uint8_t> premultiplied = {50, 100, 0, 128, 255, 255, 255, 255};
    EXPECT_EQ(DescribeWithPillow(Save(dir, "p.png", PictureCodec::EncodePng(premultiplied, 2, 1, 8, true))),
              "RGBA 2 1\n0,199,100,128\n255,255,255,255\n");

    // Our own decoder agrees.
    const Picture decoded = PictureCodec::Decode(rgb, 100);
    ASSERT_EQ(decoded.Width, 2);
    EXPECT_EQ(decoded.Bgra[8 + 4], 10);
    EXPECT_EQ(decoded.Bgra[8 + 6], 30);
}

TEST(PicturePngEncode, RefusesPixelsThatCannotBeHad) {
    try {
        PictureCodec::AllocatePixels(std::int64_t{1} << 40, std::int64_t{1} << 40);
        FAIL() << "an impossible buffer was allocated";
    } catch (const InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "Unable to allocate pixels for the bitmap.");
    }
    const std::vector<std::uint8_t> few(4);
    EXPECT_THROW(PictureCodec::EncodePng(few, 2, 2, 8), ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace vantle::pdfengine
