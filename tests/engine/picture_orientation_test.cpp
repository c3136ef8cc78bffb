// EXIF orientation read from JPEG, PNG and WebP files, and the first frame of an animated WebP. WebP files
// are made at test time by Pillow (Debian's python3-pil); the EXIF structures are written by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pictures/picture_codec.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;

std::span<const std::uint8_t> View(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// A TIFF structure with one directory holding the orientation tag (type and count as given).
std::string Tiff(bool little, int value, int type = 3, int count = 1) {
    auto u16 = [&](int v) {
        return little ? std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}
                      : std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    };
    auto u32 = [&](int v) {
        return little ? u16(v & 0xFFFF) + u16(v >> 16) : u16(v >> 16) + u16(v & 0xFFFF);
    };
    const std::string value2 = little ? u16(value) + std::string(2, '\0') : u16(value) + std::string(2, '\0');
    return (little ? std::string("II*\0", 4) : std::string("MM\0*", 4)) + u32(8) + u16(1) + u16(0x0112) +
           u16(type) + u32(count) + value2 + u32(0);
}

std::string JpegWith(const std::string& app1Payload) {
    std::vector<std::uint8_t> grey(8 * 8 * 4, 128);
    const auto encoded = PictureCodec::EncodeJpeg(grey, 8, 8, 90);
    std::string jpeg(encoded.begin(), encoded.end());
    const std::size_t length = app1Payload.size() + 2;
    jpeg.insert(2, std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
                       static_cast<char>(length & 0xFF) + app1Payload);
    return jpeg;
}

TEST(PictureOrientationTest, JpegExifVariants) {
    const std::string exif("Exif\0\0", 6);
    struct Case {
        const char* Name;
        std::string Jpeg;
        int Expected;
    };
    const std::vector<Case> cases = {
        {"little-endian", JpegWith(exif + Tiff(true, 6)), 6},
        {"big-endian", JpegWith(exif + Tiff(false, 8)), 8},
        {"no EXIF", JpegWith("XMP data"), 1},
        {"value 9", JpegWith(exif + Tiff(true, 9)), 1},
        {"value 0", JpegWith(exif + Tiff(true, 0)), 1},
        {"LONG type", JpegWith(exif + Tiff(true, 3, 4)), 1},
        {"directory past the end", JpegWith(exif + std::string("II*\0\xFF\xFF\0\0", 8)), 1},
        {"cut directory", JpegWith(exif + Tiff(true, 3).substr(0, 14)), 1},
        {"not a picture", exif + Tiff(true, 3), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PictureCodec::Orientation(View(c.Jpeg)), c.Expected);
    }
    // A segment length that runs past the file.
    std::string cut = JpegWith(exif + Tiff(true, 6));
    cut[4] = '\x7F';
    EXPECT_EQ(PictureCodec::Orientation(View(cut)), 1);
}

// An APP1 segment too short to hold the EXIF header, followed by bytes that complete it: nothing after the
// segment's own end counts, also when it would point far out of the file.
TEST(PictureOrientationTest, ShortApp1SegmentsReadNothingBeyondThemselves) {
    const std::string exif("Exif\0\0", 6);
    std::string farAway = Tiff(true, 6);
    farAway.replace(4, 4, std::string("\x00\x00\x00\x40", 4));  // the directory a gigabyte on
    for (const std::string& tiff : {Tiff(true, 6), farAway}) {
        for (std::size_t length = 2; length <= 7; ++length) {
            SCOPED_TRACE(length);
            std::string jpeg = JpegWith("");  // an empty APP1 segment, then the bytes below
            const std::string segment = (exif + tiff).substr(0, length - 2);
            jpeg.replace(2, 4,
                         std::string("\xFF\xE1", 2) + '\0' + static_cast<char>(length) + segment +
                             (exif + tiff).substr(length - 2));
            EXPECT_EQ(PictureCodec::Orientation(View(jpeg)), 1);
        }
    }
}

TEST(PictureOrientationTest, WebPExifChunkAndAnimation) {
    TempDir dir;
    const std::string tiff = Tiff(true, 5);
    vantle::testing::WriteFile(dir / "exif.bin", std::string("Exif\0\0", 6) + tiff);
    vantle::testing::WriteFile(dir / "raw.bin", tiff);
    static const char* const script = R"(
import sys
from PIL import Image
out = sys.argv[1] + '/'
picture = Image.new('RGB', (6, 4), (200, 0, 0))
picture.save(out + 'exif.webp', exif=open(out + 'exif.bin', 'rb').read())
picture.save(out + 'raw.webp', exif=open(out + 'raw.bin', 'rb').read())
picture.save(out + 'plain.webp')
first = Image.new('RGBA', (6, 4), (0, 0, 255, 255))
second = Image.new('RGBA', (6, 4), (0, 255, 0, 255))
first.save(out + 'animated.webp', save_all=True, append_images=[second], lossless=True, duration=100)
)";
    RunToolChecked({"/usr/bin/python3", "-c", script, dir.Path().string()});
    EXPECT_EQ(PictureCodec::Orientation(View(ReadFile(dir / "exif.webp"))), 5);
    EXPECT_EQ(PictureCodec::Orientation(View(ReadFile(dir / "raw.webp"))), 5);
    EXPECT_EQ(PictureCodec::Orientation(View(ReadFile(dir / "plain.webp"))), 1);

    const std::string animated = ReadFile(dir / "animated.webp");
    const auto size = PictureCodec::ReadSize(View(animated));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->Width, 6);
    EXPECT_EQ(size->Height, 4);
    const Picture picture = PictureCodec::Decode(View(animated), 1000);
    // The first frame: blue.
    EXPECT_EQ(picture.Bgra[0], 255);
    EXPECT_EQ(picture.Bgra[1], 0);
    EXPECT_EQ(picture.Bgra[2], 0);
    EXPECT_EQ(picture.Bgra[3], 255);
}

}  // namespace
}  // namespace vantle::pdfengine
