// New PDFs from blank pages, pictures, texts and office files, checked with qpdf and poppler.
#include "engine/creation/pdf_creator.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "engine/creation/creation_fixtures.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_exception.h"
#include "engine/pictures/picture_codec.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::PdfText;
using testing::ReadPpm;
using testing::WriteZip;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Creates the PDF at path, checks it with qpdf and returns the page count.
int CreateFile(const std::filesystem::path& path, const PdfCreateRequest& request) {
    StringOutputStream out;
    const int pages = PdfCreator::Create(request, out);
    WriteFile(path, out.Bytes());
    // qpdf exits with 0 only when it finds neither errors nor warnings. A bad exit code is
    // recorded without stopping, so the caller still gets the page count to compare.
    const auto check = RunTool({"qpdf", "--check", path.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    return pages;
}

std::string Info(const std::filesystem::path& path) {
    return RunToolChecked({"pdfinfo", path.string()});
}

std::string PageSize(const std::filesystem::path& path) {
    std::smatch match;
    const std::string info = Info(path);
    // When the line is missing, the whole pdfinfo output is returned, so the caller's failed
    // comparison prints it. The text is kept in a named string because the match holds iterators
    // into it.
    if (!std::regex_search(info, match, std::regex("Page size: +([0-9.]+ x [0-9.]+) pts"))) return info;
    return match[1];
}

// Passes only if the call throws a PdfException with exactly this error and message. An exception
// of another type is not caught here and fails the test by itself.
template <typename Call>
void ExpectFailure(Call&& call, PdfError error, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no failure, expected " << message;
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), error);
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(PdfCreatorTest, BlankPages) {
    TempDir dir;
    // The two accepted requests sit on the limits: 36 points (12.7 mm) with 1 page, and 14400
    // points (5.08 m) with 10000 pages. The message below gives these sizes rounded.
    EXPECT_EQ(CreateFile(dir / "small.pdf", BlankPdfRequest{36, 36, 1}), 1);
    EXPECT_EQ(PageSize(dir / "small.pdf"), "36 x 36");
    EXPECT_EQ(CreateFile(dir / "big.pdf", BlankPdfRequest{14400, 14400, 10000}), 10000);
    EXPECT_TRUE(std::regex_search(Info(dir / "big.pdf"), std::regex("Pages: +10000\n")));
    EXPECT_EQ(PageSize(dir / "big.pdf"), "14400 x 14400");

    // Each request breaks one limit and keeps the others. NAN needs its own case because
    // comparisons such as width < 36 or width > 14400 are both false for it, so a check written
    // that way would let it through.
    for (const auto& request :
         {BlankPdfRequest{595, 842, 0}, BlankPdfRequest{595, 842, 10001}, BlankPdfRequest{35.9, 842, 1},
          BlankPdfRequest{595, 14400.1, 1}, BlankPdfRequest{NAN, 842, 1}}) {
        SCOPED_TRACE(ToString(request));
        StringOutputStream out;
        ExpectFailure([&] { PdfCreator::Create(request, out); }, PdfError::Unknown,
                      "Choose 1 to 10,000 pages between 13 mm and 5 m.");
        EXPECT_TRUE(out.Bytes().empty());
    }
}

TEST(PdfCreatorTest, PicturePlacement) {
    struct Case {
        std::int64_t Dw, Dh;
        ImagesPdfRequest Request;
        PdfCreator::Placement Expected;
    };
    // With paper, the picture is scaled by the smaller of the two ratios and centred. For 600 x
    // 800 on 595 x 842 the ratios are 0.992 and 1.0525, so it becomes 595 x 793.33, and (842 -
    // 793.33) / 2 leaves 24.33 above and below. For the margin of 1000, 300 / 3 holds it to 100,
    // the area is 100 x 400, and the 100 x 100 result starts at y = 100 + 150 = 250.
    const std::vector<Case> cases = {
        // No paper: 96 pixels per inch, the margin ignored.
        {800, 600, {{}, 0, 842, 30}, {600, 450, 0, 0, 600, 450}},
        // The paper turns with the picture; square paper and square pictures stay portrait.
        {600, 800, {{}, 595, 842, 0}, {595, 842, 0, 24.333333333333314, 595, 793.3333333333334}},
        {800, 600, {{}, 595, 842, 0}, {842, 595, 24.333333333333314, 0, 793.3333333333334, 595}},
        {800, 600, {{}, 842, 595, 0}, {842, 595, 24.333333333333314, 0, 793.3333333333334, 595}},
        {100, 100, {{}, 842, 595, 0}, {595, 842, 0, 123.5, 595, 595}},
        // The margin is held to 0 .. a third of the shorter side; small pictures grow to fill the area.
        {10, 10, {{}, 300, 600, 1000}, {300, 600, 100, 250, 100, 100}},
        {10, 10, {{}, 300, 600, -5}, {300, 600, 0, 150, 300, 300}},
        {10, 10, {{}, 300, 600, 20}, {300, 600, 20, 170, 260, 260}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.Request) + " " + std::to_string(c.Dw) + "x" + std::to_string(c.Dh));
        const auto place = PdfCreator::Place(c.Dw, c.Dh, c.Request);
        EXPECT_DOUBLE_EQ(place.PageWidth, c.Expected.PageWidth);
        EXPECT_DOUBLE_EQ(place.PageHeight, c.Expected.PageHeight);
        EXPECT_NEAR(place.X, c.Expected.X, 1e-9);
        EXPECT_NEAR(place.Y, c.Expected.Y, 1e-9);
        EXPECT_NEAR(place.Width, c.Expected.Width, 1e-9);
        EXPECT_NEAR(place.Height, c.Expected.Height, 1e-9);
    }
}

// ---- pictures made here

struct Rgba {
    // The fields run R, G, B, A while the pixel buffers here run B, G, R, A, so colours are copied
    // field by field and not as a block.
    std::uint8_t R, G, B, A;
};

// The four quadrants as they must look upright.
constexpr Rgba Quadrants[4] = {
    {220, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 220, 255}, {240, 220, 20, 255}};

Rgba UprightAt(int x, int y, int width, int height) {
    // The index is 2 for the lower half plus 1 for the right half. In a 96 x 64 picture, (50, 10)
    // gives 0 + 1, the green quadrant at the top right.
    return Quadrants[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
}

// Where a stored pixel shows once the orientation is applied, as the EXIF standard describes the orientations
// (which side row 0 and column 0 of the stored picture stand for); width and height are the displayed size.
std::pair<int, int> Displayed(int orientation, int x, int y, int width, int height) {
    // For 5 to 8 the axes swap: x then runs along the displayed height and y along the displayed
    // width. With orientation 6 and a displayed size of 96 x 64, the stored pixel (0, 0) lands at
    // (95, 0), the top right corner, and (63, 0) at (95, 63), the bottom right. The default serves
    // orientation 1.
    switch (orientation) {
        case 2:
            return {width - 1 - x, y};  // row 0 top, column 0 right
        case 3:
            return {width - 1 - x, height - 1 - y};  // row 0 bottom, column 0 right
        case 4:
            return {x, height - 1 - y};  // row 0 bottom, column 0 left
        case 5:
            return {y, x};  // row 0 left, column 0 top
        case 6:
            return {width - 1 - y, x};  // row 0 right, column 0 top
        case 7:
            return {width - 1 - y, height - 1 - x};  // row 0 right, column 0 bottom
        case 8:
            return {y, height - 1 - x};  // row 0 left, column 0 bottom
        default:
            return {x, y};
    }
}

// Stored BGRA pixels that show the quadrants upright under the orientation.
std::vector<std::uint8_t> StoredQuadrants(int orientation, int width, int height, int& storedWidth,
                                          int& storedHeight) {
    // Orientations 5 to 8 involve a quarter turn, so a picture displayed as 96 x 64 is stored as
    // 64 x 96. The callers must encode with the stored size handed back here, not with the
    // displayed one.
    const bool quarter = orientation >= 5;
    storedWidth = quarter ? height : width;
    storedHeight = quarter ? width : height;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(storedWidth * storedHeight * 4));
    for (int y = 0; y < storedHeight; ++y) {
        for (int x = 0; x < storedWidth; ++x) {
            // The loop walks the stored pixels and asks where each one will show, so no pixel is
            // left unset and no inverse mapping is needed.
            const auto [dx, dy] = Displayed(orientation, x, y, width, height);
            const Rgba c = UprightAt(dx, dy, width, height);
            std::uint8_t* p = &bgra[static_cast<std::size_t>((y * storedWidth + x) * 4)];
            p[0] = c.B, p[1] = c.G, p[2] = c.R, p[3] = c.A;
        }
    }
    return bgra;
}

// Builds the smallest directory that carries an orientation; the JPEG and PNG helpers below both
// embed it. The lengths are passed explicitly because the literals contain zero bytes, at which a
// plain C string would end.
std::string Tiff(int orientation) {
    std::string tiff("II*\0\x08\0\0\0", 8);
    tiff += std::string("\x01\0", 2);                    // one entry
    tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8);  // Orientation, SHORT, count 1
    // The value field is four bytes, low byte first. An orientation of 1 to 8 fits in the first
    // byte, and the zeros that follow fill the rest.
    tiff += static_cast<char>(orientation);
    tiff += std::string("\0\0\0", 3);
    tiff += std::string("\0\0\0\0", 4);  // no next directory
    return tiff;
}

std::string JpegWithOrientation(const std::vector<std::uint8_t>& bgra, int width, int height,
                                int orientation) {
    const auto encoded = PictureCodec::EncodeJpeg(bgra, width, height, 92);
    std::string jpeg(encoded.begin(), encoded.end());
    const std::string payload = std::string("Exif\0\0", 6) + Tiff(orientation);
    // The segment length counts its own two bytes but not the marker before it. Here that is 6 +
    // 26 + 2 = 34, stored high byte first as 0 and 34.
    const std::size_t length = payload.size() + 2;
    const std::string segment = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
                                static_cast<char>(length & 0xFF) + payload;
    // Offset 2 is directly behind the start marker of the JPEG, ahead of the segments the encoder
    // wrote.
    jpeg.insert(2, segment);
    return jpeg;
}

std::string Png(const std::vector<std::uint8_t>& bgra, int width, int height) {
    png_image image;
    // libpng expects the unused fields of the structure, its internal pointer among them, to be
    // zero before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With no output buffer this call just reports the size needed; the second call writes the
    // file and sets the size to the bytes written, to which the string is then cut. The row stride
    // of 0 means that the rows are tightly packed.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr));
    std::string png(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, bgra.data(), 0, nullptr));
    png.resize(size);
    return png;
}

// Assembles a PNG chunk: length, type, data and checksum, with both numbers written high byte
// first. The length covers the data alone, while the checksum covers type and data, so a wrong mix
// of the two makes the chunk invalid.
std::string Chunk(const std::string& type, const std::string& data) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((data.size() >> shift) & 0xFF);
    chunk += type + data;
    const std::string covered = type + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(covered.data()), static_cast<uInt>(covered.size()));
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

std::string PngWithOrientation(const std::vector<std::uint8_t>& bgra, int width, int height,
                               int orientation) {
    std::string png = Png(bgra, width, height);
    // The signature takes 8 bytes and the header chunk 4 + 4 + 13 + 4 = 25, so the new chunk goes
    // in at offset 33, before the pixel data.
    png.insert(8 + 25, Chunk("eXIf", Tiff(orientation)));  // after the signature and the header chunk
    return png;
}

// Checks that the page shows the four quadrants upright (sampled at their centres).
void ExpectUprightQuadrants(const std::filesystem::path& pdf, const TempDir& dir, int width, int height) {
    const auto prefix = dir / "render";
    RunToolChecked({"pdftoppm", "-r", "96", "-singlefile", pdf.string(), prefix.string()});
    const auto ppm = ReadPpm(prefix.string() + ".ppm");
    // The size is asserted before sampling because the offsets below are computed from the
    // expected width and height; in a smaller rendering they could lie outside the buffer.
    ASSERT_EQ(ppm.Width, width);
    ASSERT_EQ(ppm.Height, height);
    for (int q = 0; q < 4; ++q) {
        // For 96 x 64 the samples lie at x = 24 or 72 and y = 16 or 48, far from the colour
        // borders where JPEG compression blurs. The tolerance of 12 absorbs the remaining loss.
        const int x = (q % 2 == 0 ? width / 4 : 3 * width / 4);
        const int y = (q < 2 ? height / 4 : 3 * height / 4);
        const std::uint8_t* p = &ppm.Rgb[static_cast<std::size_t>((y * ppm.Width + x) * 3)];
        SCOPED_TRACE("quadrant " + std::to_string(q));
        EXPECT_NEAR(p[0], Quadrants[q].R, 12);
        EXPECT_NEAR(p[1], Quadrants[q].G, 12);
        EXPECT_NEAR(p[2], Quadrants[q].B, 12);
    }
}

TEST(PdfCreatorTest, EveryOrientationShowsUpright) {
    TempDir dir;
    const int width = 96, height = 64;  // displayed size
    for (int orientation = 1; orientation <= 8; ++orientation) {
        int sw = 0, sh = 0;
        const auto stored = StoredQuadrants(orientation, width, height, sw, sh);
        for (const bool jpeg : {true, false}) {
            SCOPED_TRACE((jpeg ? "JPEG " : "PNG ") + std::to_string(orientation));
            const std::string bytes = jpeg ? JpegWithOrientation(stored, sw, sh, orientation)
                                           : PngWithOrientation(stored, sw, sh, orientation);
            const auto source = dir / (jpeg ? "picture.jpg" : "picture.png");
            WriteFile(source, bytes);
            // Checks first that the codec reads the tag from these bytes, so a fault in reading it
            // is not mistaken for a fault in turning the picture.
            ASSERT_EQ(PictureCodec::Orientation(
                          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
                      orientation);
            const auto pdf = dir / "out.pdf";
            ASSERT_EQ(CreateFile(pdf, ImagesPdfRequest{{source.string()}, 0, 0, 0}), 1);
            // All eight orientations must give the same page, 72 x 48 points, since the page
            // follows the displayed size and not the stored one.
            EXPECT_EQ(PageSize(pdf), std::to_string(width * 3 / 4) + " x " + std::to_string(height * 3 / 4));
            ExpectUprightQuadrants(pdf, dir, width, height);
            // These four orientations are pure rotations without mirroring. For them the JPEG must
            // sit in the PDF byte for byte, its orientation segment included, so the turn has to
            // come from the placement. For the mirrored ones just the look is checked.
            if (jpeg && (orientation == 1 || orientation == 3 || orientation == 6 || orientation == 8)) {
                const auto images = dir / "images";
                RunToolChecked({"pdfimages", "-j", pdf.string(), images.string()});
                EXPECT_EQ(ReadFile(images.string() + "-000.jpg"), bytes);
                // The next rotation extracts to the same name; removing the file keeps a stale one
                // from being read if nothing is extracted then.
                std::filesystem::remove(images.string() + "-000.jpg");
            }
        }
    }
}

TEST(PdfCreatorTest, TransparentAreasBecomeWhite) {
    TempDir dir;
    const int width = 40, height = 20;
    std::vector<std::uint8_t> bgra(width * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bgra[static_cast<std::size_t>((y * width + x) * 4)];
            // Left half: red, fully transparent; right half: blue, opaque.
            if (x < width / 2) {
                // The hidden colour is red on purpose: if the alpha were dropped instead of
                // blended over white, the left half would show red and not pass as white.
                p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 0;
            } else {
                p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
            }
        }
    }
    WriteFile(dir / "clear.png", Png(bgra, width, height));
    CreateFile(dir / "clear.pdf", ImagesPdfRequest{{(dir / "clear.png").string()}, 0, 0, 0});
    RunToolChecked(
        {"pdftoppm", "-r", "96", "-singlefile", (dir / "clear.pdf").string(), (dir / "r").string()});
    const auto ppm = ReadPpm(dir / "r.ppm");
    // Both samples are taken in row 10, at columns 5 and 35, each 15 pixels from the border at
    // column 20.
    const std::uint8_t* left = &ppm.Rgb[static_cast<std::size_t>((10 * ppm.Width + 5) * 3)];
    const std::uint8_t* right = &ppm.Rgb[static_cast<std::size_t>((10 * ppm.Width + 35) * 3)];
    // Exact values are expected, without the tolerance used for the quadrants, so this picture
    // must not pass through lossy compression. The int vectors make a failure print numbers
    // instead of characters.
    EXPECT_EQ(std::vector<int>(left, left + 3), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(std::vector<int>(right, right + 3), (std::vector<int>{0, 0, 255}));
}

// A PNG that is only a header claiming the size.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    // Claims any size without needing its pixels: a size check that reads the header sees the
    // claimed numbers, while decoding fails because no pixel data follows.
    std::string data;
    for (const auto value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((value >> shift) & 0xFF);
    }
    data += std::string("\x08\x06\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", data) + Chunk("IEND", "");
}

TEST(PdfCreatorTest, RefusesWhatIsNoUsablePicture) {
    TempDir dir;
    int sw = 0, sh = 0;
    const auto good = dir / "good.jpg";
    const auto quadrants = StoredQuadrants(1, 32, 32, sw, sh);
    WriteFile(good, JpegWithOrientation(quadrants, sw, sh, 1));
    WriteFile(dir / "notes.txt", "just text");
    // 20000 x 10001 is 200,020,000 pixels and must be refused for its size; one row fewer makes
    // exactly 200,000,000 and must get past that check.
    WriteFile(dir / "huge.png", PngHeader(20000, 10001));
    WriteFile(dir / "limit.png", PngHeader(20000, 10000));  // accepted by size, then fails to decode
    const std::string png = Png(quadrants, sw, sh);
    // The cut takes away the 12-byte end chunk and 18 bytes before it, so the header still reads
    // well and the damage shows up on decoding.
    WriteFile(dir / "cut.png", png.substr(0, png.size() - 30));
    struct Case {
        std::vector<std::string> Images;
        PdfError Error;
        std::string Message;
    };
    // In the second case a good picture comes first, so the empty output checked below means that
    // the failure of a later picture leaves nothing behind from an earlier one. The messages name
    // the file without its directory.
    const std::vector<Case> cases = {
        {{}, PdfError::Unknown, "Choose at least one image."},
        {{good.string(), (dir / "notes.txt").string()},
         PdfError::InvalidFormat,
         "notes.txt: not a supported image (JPEG, PNG, BMP, GIF, WebP)."},
        {{(dir / "huge.png").string()}, PdfError::TooLarge, "huge.png: the image is too large."},
        {{(dir / "limit.png").string()},
         PdfError::InvalidFormat,
         "limit.png: the image could not be decoded."},
        {{(dir / "cut.png").string()}, PdfError::InvalidFormat, "cut.png: the image could not be decoded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        StringOutputStream out;
        ExpectFailure(
            [&] {
                PdfCreator::Create(ImagesPdfRequest{c.Images, 595, 842, 20}, out);
            },
            c.Error, c.Message);
        EXPECT_TRUE(out.Bytes().empty());
    }
    StringOutputStream out;
    EXPECT_THROW(PdfCreator::Create(ImagesPdfRequest{{(dir / "missing.png").string()}, 0, 0, 0}, out),
                 FileNotFoundException);
    std::stop_source stop;
    // The stop is requested before the call, so the usable picture must not be turned into a PDF.
    // The same output stream serves the missing file and the cancelled run, and the last check
    // covers both.
    stop.request_stop();
    EXPECT_THROW(PdfCreator::Create(ImagesPdfRequest{{good.string()}, 0, 0, 0}, out, stop.get_token()),
                 OperationCanceledException);
    EXPECT_TRUE(out.Bytes().empty());
}

TEST(PdfCreatorTest, TextAndOfficeRequests) {
    TempDir dir;
    const auto text = dir / "text.pdf";
    EXPECT_EQ(CreateFile(text, TextPdfRequest{"# Minutes\n\nThe **budget** passed.", true, 595, 842, 40, 12,
                                              "Board minutes"}),
              1);
    // The plain words are searched for, so the asterisks around "budget" must have been consumed
    // as Markdown and not printed.
    EXPECT_NE(PdfText(text).find("The budget passed."), std::string::npos);
    EXPECT_TRUE(std::regex_search(Info(text), std::regex("Title: +Board minutes\n")));

    const std::string document =
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Quarterly</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Revenue grew.</w:t></w:r></w:p></w:body></w:document>";
    // The archive holds the main document part alone, so the conversion has to manage without a
    // styles part even though the first paragraph names a style.
    WriteZip(dir / "Report 2026.docx", {{"word/document.xml", document}});
    const auto office = dir / "office.pdf";
    EXPECT_EQ(CreateFile(office, OfficePdfRequest{(dir / "Report 2026.docx").string(), 595, 842}), 1);
    EXPECT_NE(PdfText(office).find("Revenue grew."), std::string::npos);
    // The document itself carries no title; the expected one is the file name without its
    // extension.
    EXPECT_TRUE(std::regex_search(Info(office), std::regex("Title: +Report 2026\n")));
    // Every word starts at the 2 cm margin.
    const std::string boxes = RunToolChecked({"pdftotext", "-bbox", office.string(), "-"});
    std::smatch match;
    ASSERT_TRUE(std::regex_search(boxes, match, std::regex("<word xMin=\"([0-9.]+)\"[^>]*>Revenue</word>")));
    // 2 cm is 20 / 25.4 x 72 = 56.69 points. The word measured is the first of its paragraph, so
    // its left edge is the start of the line.
    EXPECT_NEAR(std::stod(match[1]), 56.7, 0.5);

    StringOutputStream out;
    ExpectFailure(
        [&] {
            // One side is too small and the other is in range, so a single bad side must be enough
            // for the refusal, before anything is written.
            PdfCreator::Create(OfficePdfRequest{(dir / "Report 2026.docx").string(), 71, 842}, out);
        },
        PdfError::Unknown, "The page size or font size is out of range.");
    EXPECT_TRUE(out.Bytes().empty());
}

TEST(PdfCreatorTest, RequestsCompareByKindAndFields) {
    const PdfCreateRequest a = ImagesPdfRequest{{"a.png", "b.jpg"}, 595, 842, 10};
    const PdfCreateRequest b = ImagesPdfRequest{{"a.png", "b.jpg"}, 595, 842, 10};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, PdfCreateRequest(ImagesPdfRequest{{"a.png"}, 595, 842, 10}));
    // Both requests hold 595 x 842, so they may differ by kind even where their page sizes agree.
    EXPECT_NE(PdfCreateRequest(BlankPdfRequest{595, 842, 1}),
              PdfCreateRequest(OfficePdfRequest{"", 595, 842}));
    EXPECT_EQ(ToString(a),
              "ImagesPdfRequest { Images = [\"a.png\", \"b.jpg\"], PaperWidth = 595, PaperHeight = "
              "842, Margin = 10 }");
    // Covers the output forms the picture request lacks: a quoted text, a flag, fractions such as
    // 56.7 beside whole numbers without a decimal point, and null for a missing title.
    EXPECT_EQ(ToString(PdfCreateRequest(TextPdfRequest{"hi", true, 595.5, 842, 56.7, 11, std::nullopt})),
              "TextPdfRequest { Text = \"hi\", Markdown = true, PageWidth = 595.5, PageHeight = 842, Margin "
              "= 56.7, "
              "FontSize = 11, Title = null }");
}

}  // namespace
}  // namespace vantle::pdfengine
