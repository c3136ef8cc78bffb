// The picture codec: files made at test time by Pillow (Debian's python3-pil) and a few headers written by
// hand; sizes come from headers, pixels come out as straight BGRA.
#include "engine/pictures/picture_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "engine/engine_fixtures.h"
#include "engine/pdf_exception.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;

// Bytes above 0x7F may be negative as char. The conversion to uint8_t brings back the stored
// value: -119 becomes 137, which is 0x89.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Writes the pictures of the script into the folder.
void MakePictures(const std::filesystem::path& folder) {
    // The script takes the folder as its argument. The small pictures share one pattern: red,
    // green, blue above white, black and, where alpha is kept, a half-transparent (10, 20, 30). In
    // the row pictures, row n has red n * 10, so each row shows where it belongs. The second frame
    // of the animated GIF is plain blue, so showing the wrong frame can't be mistaken for the
    // first. The tests below repeat these values and must change along with them.
    static const char* const script = R"(
import sys
from PIL import Image
out = sys.argv[1] + '/'
rgba = Image.new('RGBA', (3, 2))
rgba.putdata([(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255),
              (255, 255, 255, 255), (0, 0, 0, 255), (10, 20, 30, 128)])
rgba.save(out + 'p.png')
rgba.save(out + 'p.webp', lossless=True)
rgba.save(out + 'p32.bmp')
rgba.convert('RGB').save(out + 'p.bmp')
rgba.convert('P', palette=Image.ADAPTIVE, colors=8).save(out + 'p8.bmp')
# A palette picture whose colour 5 is transparent; rows of an interlaced one carry their row number.
gif = Image.new('P', (3, 2))
gif.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 9, 9, 9])
gif.putdata([0, 1, 2, 3, 4, 5])
gif.save(out + 'p.gif', transparency=5)
rows = Image.new('P', (4, 20))
rows.putpalette([v for row in range(20) for v in (row * 10, 0, 0)])
rows.putdata([row for row in range(20) for _ in range(4)])
rows.save(out + 'interlaced.gif', interlace=True)
second = Image.new('P', (4, 20))
second.putpalette([0, 0, 255] * 20)
rows.save(out + 'animated.gif', save_all=True, append_images=[second], interlace=False)
Image.new('RGB', (16, 8), (200, 30, 40)).save(out + 'p.jpg', quality=95)
Image.new('RGB', (16, 8), (200, 30, 40)).convert('CMYK').save(out + 'cmyk.jpg', quality=95)
Image.new('L', (16, 8), 77).save(out + 'grey.jpg', quality=95)
)";
    // The system interpreter comes first because Debian's python3-pil installs for it. Another
    // python3 found earlier on the search path might have no Pillow.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    RunToolChecked({python, "-c", script, folder.string()});
}

// The fields follow the byte order of the decoded picture, not the RGBA order of the Python
// script: {0, 0, 255, 255} is opaque red. They are int so that differences can be negative instead
// of wrapping round.
struct Pixel {
    int B, G, R, A;
};

Pixel At(const Picture& picture, int x, int y) {
    // Rows are found through the picture's own stride, columns by four bytes a pixel. Neither
    // coordinate is checked, so callers must stay inside the picture.
    const std::uint8_t* p = picture.Bgra.get() + picture.Stride() * static_cast<std::size_t>(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Each channel is compared by itself, so a failure tells which one is off. The default tolerance
// of 0 asks for exact equality, which suits lossless formats; JPEG and resized pictures pass a
// small allowance.
void ExpectPixel(const Picture& picture, int x, int y, Pixel expected, int tolerance = 0) {
    const Pixel got = At(picture, x, y);
    EXPECT_NEAR(got.B, expected.B, tolerance) << x << "," << y;
    EXPECT_NEAR(got.G, expected.G, tolerance) << x << "," << y;
    EXPECT_NEAR(got.R, expected.R, tolerance) << x << "," << y;
    EXPECT_NEAR(got.A, expected.A, tolerance) << x << "," << y;
}

// The Python script runs once for the whole suite, not once for each test. The tests only read the
// files, so they can share the folder and run in any order.
class PictureCodecTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        MakePictures(dir_->Path());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::vector<std::uint8_t> File(const std::string& name) { return Bytes(ReadFile(*dir_ / name)); }
    // The limit of 1000000 pixels is far above the largest picture of the script, 16 x 8 = 128
    // pixels, so it plays no part in these tests.
    static Picture Decode(const std::string& name) { return PictureCodec::Decode(File(name), 1000000); }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite, so File and Decode can be used
    // only between the two. Deleting it there ends the folder's life with the suite instead of at
    // program exit.
    static TempDir* dir_;
};
TempDir* PictureCodecTest::dir_ = nullptr;

TEST_F(PictureCodecTest, DecodesEveryFormatToStraightBgra) {
    const struct {
        const char* Name;
        PictureFormat Format;
        // True where the file keeps the alpha channel. There the last pixel must read B 30, G 20,
        // R 10 with alpha 128; premultiplied it would be about 15, 10, 5. The other two files were
        // converted to RGB or to a palette, so that pixel isn't compared for them.
        bool Alpha;
    } cases[] = {{"p.png", PictureFormat::Png, true},
                 {"p.webp", PictureFormat::WebP, true},
                 {"p32.bmp", PictureFormat::Bmp, true},
                 {"p.bmp", PictureFormat::Bmp, false},
                 {"p8.bmp", PictureFormat::Bmp, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto size = PictureCodec::ReadSize(File(c.Name));
        // The optional is read through right after this, so the test must stop here if the header
        // gave no size.
        ASSERT_TRUE(size);
        EXPECT_EQ(size->Format, c.Format);
        EXPECT_EQ(size->Width, 3);
        EXPECT_EQ(size->Height, 2);
        const Picture picture = Decode(c.Name);
        ASSERT_EQ(picture.Width, 3);
        ExpectPixel(picture, 0, 0, {0, 0, 255, 255});
        ExpectPixel(picture, 1, 0, {0, 255, 0, 255});
        ExpectPixel(picture, 2, 0, {255, 0, 0, 255});
        ExpectPixel(picture, 0, 1, {255, 255, 255, 255});
        // Not premultiplied: the half-transparent pixel keeps its colour.
        if (c.Alpha) ExpectPixel(picture, 2, 1, {30, 20, 10, 128});
    }
}

TEST_F(PictureCodecTest, GifGivesItsFirstFrameWithTransparency) {
    const Picture gif = Decode("p.gif");
    ExpectPixel(gif, 0, 0, {0, 0, 255, 255});
    ExpectPixel(gif, 1, 1, {0, 0, 0, 255});
    // Index 5 is the transparent one. It comes out as zero in all four channels, not as its
    // palette colour (9, 9, 9), while index 4, which is black, stays opaque in the pixel before.
    ExpectPixel(gif, 2, 1, {0, 0, 0, 0});
    for (const char* name : {"interlaced.gif", "animated.gif"}) {
        SCOPED_TRACE(name);
        const Picture rows = Decode(name);
        ASSERT_EQ(rows.Height, 20);
        // An interlaced GIF stores rows 0, 8, 16 first, then 4, 12, then every second row between
        // and the odd ones last. With 20 rows each pass has some, and row 12 must show red 120
        // wherever it was stored. The animated file checks the same rows in its first frame.
        for (int y = 0; y < 20; ++y) ExpectPixel(rows, 3, y, {0, 0, y * 10, 255});
    }
}

TEST_F(PictureCodecTest, DecodesJpegInColourGreyAndCmyk) {
    // The expected colour is the script's (200, 30, 40) in BGRA order. The CMYK file holds the
    // same colour converted to inks, so the decoder has to turn it back to match the plain JPEG.
    for (const auto& [name, expected] :
         {std::pair{"p.jpg", Pixel{40, 30, 200, 255}}, std::pair{"cmyk.jpg", Pixel{40, 30, 200, 255}},
          std::pair{"grey.jpg", Pixel{77, 77, 77, 255}}}) {
        SCOPED_TRACE(name);
        const Picture picture = Decode(name);
        EXPECT_EQ(picture.Width, 16);
        EXPECT_EQ(picture.Height, 8);
        // JPEG is lossy, so each channel may be off by 4. The picture is one flat colour, and a
        // pixel in its middle stands for the rest.
        ExpectPixel(picture, 8, 4, expected, 4);
    }
}

// A PNG signature and header chunk claiming a size, with nothing after it.
std::vector<std::uint8_t> PngHeader(std::uint32_t width, std::uint32_t height) {
    // The type name is put in front of the data because the PNG checksum covers both, but not the
    // length field that precedes them.
    std::string chunk = "IHDR";
    // PNG numbers have the highest byte first: 20000 is 0x4E20 and is written as 00 00 4E 20.
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((v >> shift) & 0xFF);
    // The length is given because the literal contains zero bytes, and a string built without it
    // would end at the first of them.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    std::string file = "\x89PNG\r\n\x1a\n";
    // The length field says 13: four bytes of width, four of height and the five after them. The
    // four letters of the type aren't counted.
    file += std::string("\x00\x00\x00\x0d", 4) + chunk;
    for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>((crc >> shift) & 0xFF);
    return Bytes(file);
}

TEST(PictureCodec, RefusesTooLargeFromTheHeaderAlone) {
    const auto huge = PngHeader(20000, 10001);
    ASSERT_TRUE(PictureCodec::ReadSize(huge));
    // 20000 * 10001 = 200020000, one row more than the limit of 200000000 used below allows.
    // ReadSize takes no limit, so it still reports the size that Decode refuses.
    EXPECT_EQ(PictureCodec::ReadSize(huge)->Pixels(), 200020000);
    try {
        PictureCodec::Decode(huge, 200000000);
        FAIL() << "decoded";
    } catch (const PdfException& e) {
        // A damaged picture raises the same exception type, so the error value and the message are
        // what show that the size was the reason.
        EXPECT_EQ(e.Error(), PdfError::TooLarge);
        EXPECT_STREQ(e.what(), "The picture is too large.");
    }
    // Exactly at the limit the size passes; the missing pixel data is what fails.
    try {
        PictureCodec::Decode(PngHeader(20000, 10000), 200000000);
        FAIL() << "decoded";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::InvalidFormat);
        EXPECT_STREQ(e.what(), "The picture could not be read.");
    }
}

TEST(PictureCodec, ReadsOwnBmpAndRefusesDamagedFiles) {
    // A 1-bit top-down BMP of 2 x 2 pixels: black, white / white, black.
    std::string bmp = "BM";
    // BMP numbers have the lowest byte first, the reverse of the PNG header above: 70 is written
    // as 46 00 00 00.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&](std::uint16_t v) {
        bmp += static_cast<char>(v & 0xFF), bmp += static_cast<char>(v >> 8);
    };
    // The file header: 70 bytes in total, with pixels from byte 62. That is 14 for this header, 40
    // for the next, and 2 * 4 for the palette; the 8 pixel bytes make up the rest.
    u32(70), u32(0), u32(62);
    // The negative height is what marks the rows as running from the top down. With a height of 2
    // the same bytes would give the picture upside down.
    u32(40), u32(2), u32(static_cast<std::uint32_t>(-2)), u16(1), u16(1), u32(0), u32(8), u32(0), u32(0),
        u32(2), u32(0);
    u32(0x00000000), u32(0x00FFFFFF);  // palette
    // The leftmost pixel is the highest bit, and each row is padded to four bytes. 0x40 is 01
    // followed by zeros, so black then white; 0x80 is 10, so white then black.
    bmp += std::string("\x40\x00\x00\x00\x80\x00\x00\x00", 8);
    const Picture picture = PictureCodec::Decode(Bytes(bmp), 100);
    ExpectPixel(picture, 0, 0, {0, 0, 0, 255});
    ExpectPixel(picture, 1, 0, {255, 255, 255, 255});
    ExpectPixel(picture, 0, 1, {255, 255, 255, 255});
    ExpectPixel(picture, 1, 1, {0, 0, 0, 255});

    // Rows missing: refused before any pixel is read.
    const std::string truncated = bmp.substr(0, bmp.size() - 4);
    EXPECT_THROW(PictureCodec::Decode(Bytes(truncated), 100), PdfException);
    // Empty input, bare signatures and plain text: none has enough of a header to give a size. The
    // strings with a length contain zero bytes or give the count to make the cut plain.
    for (const std::string& bad :
         {std::string(), std::string("BM"), std::string("GIF89a"), std::string("not a picture"),
          std::string("\xFF\xD8\xFF\xE0", 4), std::string("RIFF\0\0\0\0WEBP", 12)}) {
        EXPECT_FALSE(PictureCodec::ReadSize(Bytes(bad)));
        EXPECT_THROW(PictureCodec::Decode(Bytes(bad), 100), PdfException);
    }
}

// A BMP with a four-colour palette whose pixel data is the run-length stream given (8 or 4 bits a pixel).
std::string RunLengthBmp(int bits, int width, int height, const std::string& stream) {
    std::string bmp = "BM";
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&](std::uint16_t v) {
        bmp += static_cast<char>(v & 0xFF), bmp += static_cast<char>(v >> 8);
    };
    // Where the pixel data starts: 14 + 40 bytes of headers and four palette entries of four
    // bytes, 70 in all.
    const std::uint32_t offset = 14 + 40 + 4 * 4;
    u32(offset + static_cast<std::uint32_t>(stream.size())), u32(0), u32(offset);
    // The compression field has to agree with the depth: 1 is run-length coding with 8 bits a
    // pixel, 2 the one with 4. The height is positive here, so the stream begins with the bottom
    // row.
    u32(40), u32(static_cast<std::uint32_t>(width)), u32(static_cast<std::uint32_t>(height)), u16(1),
        u16(static_cast<std::uint16_t>(bits)), u32(bits == 8 ? 1 : 2),
        u32(static_cast<std::uint32_t>(stream.size())), u32(2835), u32(2835), u32(4), u32(0);
    // Written lowest byte first, an entry lies in the file as blue, green, red, zero. 0x00FF0000
    // becomes 00 00 FF 00 and is red.
    u32(0x00000000), u32(0x00FF0000), u32(0x0000FF00), u32(0x000000FF);  // black, red, green, blue
    return bmp + stream;
}

TEST(PictureCodec, ReadsRunLengthBmpToItsKnownPixels) {
    // Rows from the top; the stream runs from the bottom row up. 0 black, 1 red, 2 green, 3 blue. Pillow
    // reads runs, row ends and even literal runs as we do (its reader of this Debian release trips over moves
    // and odd literal runs of 4 bits), so it checks the first picture from outside.
    struct Case {
        const char* Name;
        std::string File;
        // Palette indexes as the picture looks, top row first, which is the reverse of the order
        // in the stream.
        std::vector<std::vector<int>> Rows;
        bool Pillow;
    };
    // A pair is a count and a colour: 04 03 gives four blue. After a zero, 00 ends the row, 01
    // ends the picture, 02 moves by the two bytes that follow, and a count of three or more copies
    // that many pixels as they are, padded to an even number of bytes. With 4 bits a pixel, a run
    // alternates the two halves of its byte, so 05 12 gives 1 2 1 2 1, and the literal 00 03 33 20
    // gives 3 3 2 with the last half byte unused.
    const std::vector<Case> cases = {
        {"RLE8",
         RunLengthBmp(8, 4, 3,
                      std::string("\x00\x04\x01\x02\x02\x01"  // the bottom row as it is
                                  "\x00\x00"
                                  "\x04\x03"  // four blue
                                  "\x00\x00"
                                  "\x00\x03\x00\x01\x02\x00"  // three as they are, padded
                                  "\x01\x03"
                                  "\x00\x01",
                                  22)),
         {{0, 1, 2, 3}, {3, 3, 3, 3}, {1, 2, 2, 1}},
         true},
        {"RLE8 with a move",
         RunLengthBmp(8, 4, 2,
                      std::string("\x04\x01"
                                  "\x00\x00"
                                  "\x02\x03"          // two blue, then a move two to the right
                                  "\x00\x02\x02\x00"  // (the skipped pixels keep colour 0)
                                  "\x00\x01",
                                  12)),
         {{3, 3, 0, 0}, {1, 1, 1, 1}},
         false},
        {"RLE4",
         RunLengthBmp(4, 5, 2,
                      std::string("\x05\x12"  // 1 2 1 2 1
                                  "\x00\x00"
                                  "\x00\x03\x33\x20"  // 3 3 2 as they are
                                  "\x02\x01"          // 0 1
                                  "\x00\x01",
                                  12)),
         {{3, 3, 2, 0, 1}, {1, 2, 1, 2, 1}},
         false},
    };
    // The same four colours in the same order as the palette of RunLengthBmp, so that an index
    // from Rows can be used directly.
    const Pixel palette[] = {{0, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto size = PictureCodec::ReadSize(Bytes(c.File));
        ASSERT_TRUE(size);
        EXPECT_EQ(size->Format, PictureFormat::Bmp);
        const Picture picture = PictureCodec::Decode(Bytes(c.File), 100);
        for (std::size_t y = 0; y < c.Rows.size(); ++y)
            for (std::size_t x = 0; x < c.Rows[y].size(); ++x)
                ExpectPixel(picture, static_cast<int>(x), static_cast<int>(y), palette[c.Rows[y][x]]);
        // A stream cut before its end marker is refused.
        EXPECT_THROW(PictureCodec::Decode(Bytes(c.File.substr(0, c.File.size() - 4)), 100), PdfException);
        // The two pictures with a move or an odd literal run stop here and are checked against
        // Rows alone.
        if (!c.Pillow) continue;
        vantle::testing::WriteFile(dir / "rle.bmp", c.File);
        const std::string python =
            std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        const std::string pillow = RunToolChecked(
            {python, "-c",
             "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
             "print(' '.join('%d,%d,%d' % im.getpixel((x, y)) for y in range(im.height) for x in "
             "range(im.width)))",
             (dir / "rle.bmp").string()});
        // Built in the form the Python script prints, red first and row by row: the first two
        // pixels give "0,0,0 255,0,0". The line break added in the comparison is the one print
        // puts at the end.
        std::string ours;
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x) {
                const Pixel p = At(picture, x, y);
                ours += (ours.empty() ? "" : " ") + std::to_string(p.R) + "," + std::to_string(p.G) + "," +
                        std::to_string(p.B);
            }
        EXPECT_EQ(ours + "\n", pillow);
    }
}

// A PNG of 16 bits a sample written by libpng, interlaced or not; the samples are given per pixel and
// channel, rows from the top.
std::string Png16(int width, int height, int channels,
                  const std::function<std::uint16_t(int, int, int)>& sample, bool interlaced,
                  std::optional<double> gamma) {
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands its output to this callback piece by piece. The string's address travels as the
    // io pointer, so the string must outlive the writing.
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, std::size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
                 channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The gamma has to be set before png_write_info, which writes the chunks that come ahead of
    // the pixels. Without a value the file has no gamma chunk.
    if (gamma) png_set_gAMA(png, info, *gamma);
    png_write_info(png, info);
    // The outer vector gets its full size at once, so the rows themselves stay where they are
    // while being filled.
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const std::uint16_t v = sample(x, y, c);
                // PNG stores 16-bit samples with the high byte first, so the two bytes are split
                // by hand and don't depend on the machine's byte order.
                rows[static_cast<std::size_t>(y)].push_back(static_cast<png_byte>(v >> 8));
                rows[static_cast<std::size_t>(y)].push_back(static_cast<png_byte>(v & 0xFF));
            }
        // The address is taken only after the row is complete, because push_back may move the
        // bytes while the row grows.
        pointers.push_back(rows[static_cast<std::size_t>(y)].data());
    }
    // Takes the whole picture at once because an interlaced file needs several passes over the
    // rows. png_write_image makes those passes itself, so the same call serves both layouts.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// Interlaced 16-bit files decode to the pixels their samples give, as the same picture stored without
// interlacing does; every row and column carries other values, so a row or pass out of place shows.
TEST(PictureCodec, InterlacedSixteenBitPngGivesItsKnownPixels) {
    // Neither side is a multiple of 8, the block size of PNG interlacing, so the passes also have
    // to deal with incomplete blocks at the right and bottom edges.
    const int width = 13, height = 11;
    const auto sample = [](int x, int y, int c) {
        // The remainder keeps the sum within 16 bits. At x = 12, y = 10, channel 2 the sum is
        // 59988 + 59030 + 42022 + 257 = 161297, which leaves 30225.
        return static_cast<std::uint16_t>((x * 4999 + y * 5903 + c * 21011 + 257) % 65536);
    };
    struct Case {
        const char* Name;
        int Channels;
        std::optional<double> Gamma;
    };
    // The grey case is compared only with its twin that isn't interlaced. The colour case carries
    // a gamma of 1 / 2.2 and is also checked against values worked out from the samples.
    for (const Case& c : {Case{"grey, no gamma", 1, std::nullopt}, Case{"colour, sRGB gamma", 3, 1 / 2.2}}) {
        SCOPED_TRACE(c.Name);
        const std::string interlaced = Png16(width, height, c.Channels, sample, true, c.Gamma);
        const std::string plain = Png16(width, height, c.Channels, sample, false, c.Gamma);
        const Picture got = PictureCodec::Decode(Bytes(interlaced), 1000);
        const Picture twin = PictureCodec::Decode(Bytes(plain), 1000);
        ASSERT_EQ(got.Width, width);
        ASSERT_EQ(got.Height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Pixel p = At(twin, x, y);
                // No tolerance here: interlacing changes the order of storage, not the samples, so
                // both files must decode to identical pixels.
                ExpectPixel(got, x, y, p);
                if (c.Gamma) {  // stored as sRGB already: the samples scaled to 8 bits
                    const auto scaled = [&](int channel) {
                        // Full scale 65535 becomes 255, so a sample is in effect divided by 257:
                        // 257 gives 1, and 30225 gives 117.6, rounded to 118.
                        return static_cast<int>(std::lround(sample(x, y, channel) * 255.0 / 65535.0));
                    };
                    // Samples are given as red, green, blue and pixels as blue, green, red, hence
                    // the reversed channels. One step is allowed for a different way of rounding.
                    ExpectPixel(got, x, y, {scaled(2), scaled(1), scaled(0), 255}, 1);
                }
            }
    }
}

}  // namespace
}  // namespace vantle::pdfengine

namespace vantle::pdfengine {
namespace {

// A picture given pixel by pixel.
std::vector<std::uint8_t> Fill(int width, int height, const std::function<Pixel(int, int)>& at) {
    // Rows follow each other without padding, the layout that Resize and EncodeJpeg are given
    // below. The function must return channels from 0 to 255, since the casts would wrap anything
    // else.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = at(x, y);
            std::uint8_t* q = bgra.data() + (y * width + x) * 4;
            q[0] = static_cast<std::uint8_t>(p.B), q[1] = static_cast<std::uint8_t>(p.G);
            q[2] = static_cast<std::uint8_t>(p.R), q[3] = static_cast<std::uint8_t>(p.A);
        }
    return bgra;
}

TEST(PictureResize, KeepsFlatColourAndAveragesFineDetailWhenShrinking) {
    // Whatever the filter, its weights must add up to one, or a flat colour would get lighter or
    // darker. 30 to 7 isn't a whole ratio, so the weights differ from column to column.
    const auto flat = Fill(30, 20, [](int, int) { return Pixel{40, 30, 200, 255}; });
    const auto small = PictureCodec::Resize(flat, 30, 20, 7, 5);
    ASSERT_TRUE(small);
    ASSERT_EQ(small->Width, 7);
    ASSERT_EQ(small->Height, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ExpectPixel(*small, x, y, {40, 30, 200, 255}, 1);

    // One-pixel stripes shrunk to a quarter average out, as a filter widened by the scale does (sampling
    // only four taps around each point would alias them into stripes again).
    const auto stripes = Fill(64, 64, [](int x, int) {
        return x % 2 == 0 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255};
    });
    const auto grey = PictureCodec::Resize(stripes, 64, 64, 16, 16);
    ASSERT_TRUE(grey);
    // Each new column stands for four old ones, two black and two white, so the mean is 127.5. Two
    // columns at either side are left out, where a widened filter can reach past the edge of the
    // picture.
    for (int x = 2; x < 14; ++x) ExpectPixel(*grey, x, 8, {128, 128, 128, 255}, 6);

    // Enlarging keeps a hard edge's two sides apart from the edge.
    const auto halves = Fill(4, 4, [](int x, int) {
        return x < 2 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255};
    });
    // The edge between columns 1 and 2 ends up at column 20. The outermost columns, 0 and 39, are
    // far enough from it to keep pure black and white.
    const auto big = PictureCodec::Resize(halves, 4, 4, 40, 40);
    ASSERT_TRUE(big);
    ExpectPixel(*big, 0, 20, {0, 0, 0, 255}, 2);
    ExpectPixel(*big, 39, 20, {255, 255, 255, 255}, 2);
}

TEST(PictureResize, TransparentPixelsLendNoColourAndBadSizesAreRefused) {
    // Left half transparent red, right half opaque blue: the blue keeps its colour up to the edge.
    const auto half = Fill(16, 4, [](int x, int) {
        return x < 8 ? Pixel{0, 0, 255, 0} : Pixel{255, 0, 0, 255};
    });
    const auto out = PictureCodec::Resize(half, 16, 4, 8, 2);
    ASSERT_TRUE(out);
    const std::uint8_t* edge = out->Bgra.get() + 4 * 4;  // column 4, the first right of the middle
    // Averaging colours without regard to alpha would let the hidden red into this column. Red
    // stays near 0 and blue near 255 only if each pixel's colour counts by its alpha.
    EXPECT_LT(edge[2], 3);
    EXPECT_GT(edge[0], 250);
    EXPECT_EQ(out->Bgra[3], 0);  // column 0 stays transparent

    EXPECT_FALSE(PictureCodec::Resize(half, 16, 4, 0, 2));
    // 16 x 5 pixels need 320 bytes, and the picture has 16 * 4 * 4 = 256. A refusal is an empty
    // result, not an exception.
    EXPECT_FALSE(PictureCodec::Resize(half, 16, 5, 8, 2));  // fewer bytes than the size says
    EXPECT_FALSE(PictureCodec::Resize(half, -1, 4, 8, 2));
}

TEST(PictureResize, OpaqueRowsOfEveryLayoutMatchTheBgraResize) {
    // A photo-like gradient with detail, read from grey, BGR and BGRx rows padded past their width (as a
    // decoder's stride is), must come out as the BGRA resize of the same picture does.
    const int w = 37, h = 23;
    // The remainder of a negative number would be negative in C++. The third sum stays positive,
    // as x reaches 36 at most and 255 - 36 * 5 is still 75.
    const auto at = [](int x, int y) {
        return Pixel{(x * 7 + y * 3) % 256, (x * x + y) % 256, (255 - x * 5 + y * 11) % 256, 255};
    };
    for (const int bytes : {1, 3, 4}) {
        SCOPED_TRACE(bytes);
        const auto grey = [&](int x, int y) { return at(x, y).G; };
        // The reference for grey rows repeats the one value in blue, green and red, which is what
        // a grey sample has to become.
        const auto bgra = Fill(w, h, [&](int x, int y) {
            return bytes == 1 ? Pixel{grey(x, y), grey(x, y), grey(x, y), 255} : at(x, y);
        });
        // Five extra bytes make the stride differ from the row length: 37 * 3 + 5 = 116. The
        // filler 0x5a would show up in the result if padding were taken for pixels.
        const std::size_t stride = static_cast<std::size_t>(w * bytes + 5);
        std::vector<std::uint8_t> rows(stride * h, 0x5a);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* q = rows.data() + y * stride + static_cast<std::size_t>(x * bytes);
                if (bytes == 1) {
                    q[0] = static_cast<std::uint8_t>(grey(x, y));
                } else {
                    const Pixel p = at(x, y);
                    q[0] = static_cast<std::uint8_t>(p.B), q[1] = static_cast<std::uint8_t>(p.G);
                    q[2] = static_cast<std::uint8_t>(p.R);
                    // If this byte were used as alpha, the picture would come out transparent, and
                    // the comparison below expects 255.
                    if (bytes == 4) q[3] = 0;  // a fourth byte that is no alpha
                }
            }
        // One size smaller, one unchanged and one larger, so each layout is tried in all three
        // situations.
        for (const auto& [nw, nh] : {std::pair{11, 7}, std::pair{37, 23}, std::pair{50, 30}}) {
            const auto expected = PictureCodec::Resize(bgra, w, h, nw, nh);
            const auto got = PictureCodec::ResizeOpaque(rows, w, h, stride, bytes, nw, nh);
            ASSERT_TRUE(expected);
            ASSERT_TRUE(got);
            ASSERT_EQ(got->Width, nw);
            ASSERT_EQ(got->Height, nh);
            for (int y = 0; y < nh; ++y)
                for (int x = 0; x < nw; ++x) {
                    const std::uint8_t* e = expected->Bgra.get() + (y * nw + x) * 4;
                    ExpectPixel(*got, x, y, {e[0], e[1], e[2], 255}, 1);
                }
        }
    }
    // 120 bytes are exactly four rows of ten 3-byte pixels. Each call below departs from that in
    // one respect, so the refusal can be put down to it.
    const std::vector<std::uint8_t> rows(30 * 4);
    EXPECT_FALSE(PictureCodec::ResizeOpaque(rows, 10, 4, 30, 2, 5, 2));  // no such layout
    EXPECT_FALSE(PictureCodec::ResizeOpaque(rows, 10, 4, 20, 3, 5, 2));  // stride shorter than a row
    EXPECT_FALSE(PictureCodec::ResizeOpaque(rows, 10, 5, 30, 3, 5, 2));  // fewer rows than the height
    EXPECT_FALSE(PictureCodec::ResizeOpaque(rows, 10, 4, 30, 3, 0, 2));
}

TEST(PictureJpegEncoding, WritesJpegThatOtherReadersOpenAtTheQualityAsked) {
    TempDir dir;
    // The factors keep the channels in range for 64 x 48: blue reaches 63 * 4 = 252 and green 47 *
    // 5 = 235.
    const auto gradient = Fill(64, 48, [](int x, int y) { return Pixel{x * 4, y * 5, 200, 255}; });
    const auto good = PictureCodec::EncodeJpeg(gradient, 64, 48, 95);
    const auto poor = PictureCodec::EncodeJpeg(gradient, 64, 48, 20);
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(poor.empty());
    EXPECT_GT(good.size(), poor.size());
    // Qualities outside 1..100 are clamped, not refused.
    EXPECT_EQ(PictureCodec::EncodeJpeg(gradient, 64, 48, 500),
              PictureCodec::EncodeJpeg(gradient, 64, 48, 100));
    EXPECT_FALSE(PictureCodec::EncodeJpeg(gradient, 64, 48, -3).empty());

    vantle::testing::WriteFile(dir / "out.jpg", std::string(good.begin(), good.end()));
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string seen =
        RunToolChecked({python, "-c",
                        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                        "print(im.format, im.mode, im.size[0], im.size[1], *im.getpixel((32, 24)))",
                        (dir / "out.jpg").string()});
    // Pillow prints seven fields separated by spaces: format, mode, width, height, and the red,
    // green and blue of pixel (32, 24).
    std::istringstream fields(seen);
    std::string format, mode;
    int width = 0, height = 0, r = 0, g = 0, b = 0;
    fields >> format >> mode >> width >> height >> r >> g >> b;
    EXPECT_EQ(format, "JPEG");
    EXPECT_EQ(mode, "RGB");
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_NEAR(r, 200, 6);
    // Green was y * 5 and blue x * 4, so the pixel should read 120 and 128. Had the encoder mixed
    // up red and blue, red would be near 128 instead of 200.
    EXPECT_NEAR(g, 24 * 5, 6);
    EXPECT_NEAR(b, 32 * 4, 6);

    EXPECT_TRUE(PictureCodec::EncodeJpeg(gradient, 0, 48, 80).empty());
    // 49 rows need 12544 bytes and the gradient has 12288. As with a width of zero, the answer is
    // an empty result.
    EXPECT_TRUE(PictureCodec::EncodeJpeg(gradient, 64, 49, 80).empty());
}

}  // namespace
}  // namespace vantle::pdfengine
