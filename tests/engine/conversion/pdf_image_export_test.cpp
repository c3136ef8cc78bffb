// Pages as picture files, checked with pngcheck, djpeg, webpinfo, tiffinfo and tiffdump.
#include "engine/conversion/pdf_image_export.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <string>
#include <vector>

#include "common/byte_stream.h"
#include "engine/creation/pdf_creator.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "engine/pdf_exception.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

namespace fs = std::filesystem;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

std::unique_ptr<PdfDocument> BlankDocument(const TempDir& dir, double width, double height, int pages) {
    StringOutputStream out;
    PdfCreator::Blank(BlankPdfRequest{width, height, pages}, out);
    const auto path = dir / ("blank-" + std::to_string(pages) + ".pdf");
    WriteFile(path, out.Bytes());
    return PdfDocument::Open(path);
}

std::unique_ptr<PdfDocument> TextDocument(const TempDir& dir, int pages) {
    std::vector<testing::TextPage> content;
    for (int i = 0; i < pages; ++i) content.push_back({{"Page " + std::to_string(i + 1) + " of the report"}});
    const auto path = dir / "text.pdf";
    WriteFile(path, testing::MakeTextPdf(content));
    return PdfDocument::Open(path);
}

std::string Name(const std::string& path) {
    return fs::path(path).filename().string();
}

TEST(PdfImageExportTest, NamesAreNumberedByThePageCount) {
    TempDir dir;
    for (const auto& [count, expected] :
         std::vector<std::pair<int, std::string>>{{9, "stem-page-7.png"}, {120, "stem-page-007.png"}}) {
        auto document = BlankDocument(dir, 72, 72, count);
        const auto paths =
            PdfImageExport::Export(*document, {{6}, PdfImageFormat::Png, 36, 0}, dir / "out", "stem");
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0], (dir / "out" / expected).string());
        EXPECT_TRUE(fs::exists(paths[0]));
    }
    // Repetitions stay; the folder is made with its parents.
    auto document = BlankDocument(dir, 72, 72, 5);
    const auto paths =
        PdfImageExport::Export(*document, {{3, 3}, PdfImageFormat::Png, 36, 0}, dir / "a" / "b", "s");
    EXPECT_EQ(paths, (std::vector<std::string>{(dir / "a" / "b" / "s-page-4.png").string(),
                                               (dir / "a" / "b" / "s-page-4.png").string()}));
}

TEST(PdfImageExportTest, PixelSizes) {
    struct Case {
        double Width, Height, Dpi;
        std::int32_t W, H;
    };
    const std::vector<Case> cases = {
        {595.28, 841.89, 150, 1240, 1754},  // A4
        {72, 72, 36, 36, 36},
        {0.1, 0.1, 36, 1, 1},               // at least one pixel
        {14400, 14400, 600, 10000, 10000},  // 120000 squared, scaled to the pixel cap
        {14400, 72, 600, 120000, 600},      // within the cap
        {14400, 7200, 600, 14142, 7071},    // truncated after scaling
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + " @ " +
                     std::to_string(c.Dpi));
        const auto size = PdfImageExport::PagePixels({c.Width, c.Height}, c.Dpi);
        EXPECT_EQ(size.Width, c.W);
        EXPECT_EQ(size.Height, c.H);
    }
}

TEST(PdfImageExportTest, EveryFormatIsReadableByItsOwnTools) {
    TempDir dir;
    auto a4 = BlankDocument(dir, 595.28, 841.89, 1);
    const auto png = PdfImageExport::Export(*a4, {{}, PdfImageFormat::Png, 150, 0}, dir / "png", "a4");
    ASSERT_EQ(png.size(), 1u);
    EXPECT_NE(RunToolChecked({"pngcheck", "-v", png[0]}).find("1240 x 1754"), std::string::npos);

    auto text = TextDocument(dir, 2);
    // Resolutions are held to 36..600: a letter page at "20" dpi is 306 x 396 pixels.
    const auto jpeg = PdfImageExport::Export(*text, {{}, PdfImageFormat::Jpeg, 20, 0}, dir / "jpg", "t");
    ASSERT_EQ(jpeg.size(), 2u);
    EXPECT_EQ(Name(jpeg[1]), "t-page-2.jpg");
    for (const auto& path : jpeg) RunToolChecked({"djpeg", "-outfile", (dir / "x.ppm").string(), path});
    const auto ppm = testing::ReadPpm(dir / "x.ppm");
    EXPECT_EQ(ppm.Width, 306);
    EXPECT_EQ(ppm.Height, 396);
    // Quality 0 counts as 1, and 1 differs from 100.
    const auto zero = PdfImageExport::Export(*text, {{0}, PdfImageFormat::Jpeg, 72, 0}, dir / "q0", "t");
    const auto one = PdfImageExport::Export(*text, {{0}, PdfImageFormat::Jpeg, 72, 1}, dir / "q1", "t");
    const auto best = PdfImageExport::Export(*text, {{0}, PdfImageFormat::Jpeg, 72, 100}, dir / "q100", "t");
    EXPECT_EQ(ReadFile(zero[0]), ReadFile(one[0]));
    EXPECT_NE(ReadFile(one[0]), ReadFile(best[0]));

    const auto webp = PdfImageExport::Export(*text, {{1}, PdfImageFormat::WebP, 1200, 80}, dir / "webp", "t");
    ASSERT_EQ(webp.size(), 1u);
    const std::string info = RunToolChecked({"webpinfo", webp[0]});
    EXPECT_NE(info.find("Width: 5100"), std::string::npos) << info;  // 600 dpi
    EXPECT_NE(info.find("Height: 6600"), std::string::npos);
}

TEST(PdfImageExportTest, ThreePagesMakeOneTiff) {
    TempDir dir;
    auto document = TextDocument(dir, 3);
    const auto paths =
        PdfImageExport::Export(*document, {{}, PdfImageFormat::Tiff, 50, 0}, dir.Path(), "scan");
    ASSERT_EQ(paths, (std::vector<std::string>{(dir / "scan.tif").string()}));
    const std::string info = RunToolChecked({"tiffinfo", paths[0]});
    const std::regex directory("TIFF Directory at offset");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(info.begin(), info.end(), directory), std::sregex_iterator()), 3);
    EXPECT_NE(info.find("Image Width: 425 Image Length: 550"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos);
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos);
    EXPECT_NE(info.find("Compression Scheme: AdobeDeflate"), std::string::npos);
    EXPECT_NE(info.find("Photometric Interpretation: RGB color"), std::string::npos);
    EXPECT_NE(info.find("Resolution: 50, 50 pixels/inch"), std::string::npos);
    EXPECT_NE(info.find("Planar Configuration: single image plane"), std::string::npos);

    const std::string dump = RunToolChecked({"tiffdump", paths[0]});
    std::vector<std::string> tags;
    const std::regex tag(R"(\n(\w+) \((\d+)\) )");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), tag); it != std::sregex_iterator(); ++it) {
        tags.push_back((*it)[2]);
        if (tags.size() == 13) break;
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"256", "257", "258", "259", "262", "273", "277", "278", "279",
                                              "282", "283", "284", "296"}))
        << dump;

    // The first strip inflates (zlib) to the page as the document renders it, in RGB.
    const std::string bytes = ReadFile(paths[0]);
    ASSERT_EQ(bytes.substr(0, 4), std::string("II*\0", 4));
    const auto u32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
        return value;
    };
    const std::size_t ifd = u32(4);
    const std::size_t stripOffset = u32(ifd + 2 + 5 * 12 + 8);  // the sixth entry, 273
    const std::size_t stripLength = u32(ifd + 2 + 8 * 12 + 8);  // the ninth entry, 279
    std::vector<std::uint8_t> rgb(425 * 550 * 3);
    uLongf rgbLength = rgb.size();
    ASSERT_EQ(uncompress(rgb.data(), &rgbLength, reinterpret_cast<const Bytef*>(bytes.data() + stripOffset),
                         stripLength),
              Z_OK);
    ASSERT_EQ(rgbLength, rgb.size());
    const auto bgra = document->RenderBgra(0, 425, 550, 0);
    std::size_t differences = 0, dark = 0;
    for (std::size_t i = 0; i < 425 * 550; ++i) {
        differences += rgb[i * 3] != bgra[i * 4 + 2] || rgb[i * 3 + 1] != bgra[i * 4 + 1] ||
                       rgb[i * 3 + 2] != bgra[i * 4];
        dark += rgb[i * 3] < 128;
    }
    EXPECT_EQ(differences, 0u);
    EXPECT_GT(dark, 50u);  // the text is there
}

TEST(PdfImageExportTest, TiffLayoutAndItsLimit) {
    // Header, strip, a pad byte when the strip ends odd, 6 + 8 bytes of values, a 162-byte directory.
    EXPECT_EQ(PdfImageExport::TiffLength(0, 100), 8u + 100 + 14 + 162);
    EXPECT_EQ(PdfImageExport::TiffLength(0, 101), 8u + 102 + 14 + 162);
    const std::uint64_t two =
        PdfImageExport::TiffLength(PdfImageExport::TiffLength(0, 2147484000), 2147484000);
    EXPECT_GT(two, 0xFFFFFFFFu);

    // A strip is the zlib stream of the RGB rows at the default level, as one call would make it.
    const int w = 50, h = 40;
    std::vector<std::uint8_t> bgra(w * h * 4), rgb(w * h * 3);
    for (int i = 0; i < w * h; ++i) {
        bgra[i * 4] = rgb[i * 3 + 2] = static_cast<std::uint8_t>(i * 7);
        bgra[i * 4 + 1] = rgb[i * 3 + 1] = static_cast<std::uint8_t>(i / 3);
        bgra[i * 4 + 2] = rgb[i * 3] = static_cast<std::uint8_t>(i % 11);
        bgra[i * 4 + 3] = 255;
    }
    std::vector<std::uint8_t> expected(compressBound(rgb.size()));
    uLongf expectedLength = expected.size();
    ASSERT_EQ(compress2(expected.data(), &expectedLength, rgb.data(), rgb.size(), Z_DEFAULT_COMPRESSION),
              Z_OK);
    expected.resize(expectedLength);
    EXPECT_EQ(PdfImageExport::CompressTiffPage(bgra, w, h).Strip, expected);

    // The bytes for a 1 x 1 page are exactly as laid out.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    const auto page = PdfImageExport::CompressTiffPage(white, 1, 1);
    StringOutputStream out;
    const PdfImageExport::TiffPage pages[] = {page};
    PdfImageExport::WriteTiff(out, pages, 72.004);
    const std::string& tiff = out.Bytes();
    EXPECT_EQ(tiff.size(), PdfImageExport::TiffLength(0, page.Strip.size()));
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(tiff[at])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(tiff[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(tiff[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(tiff[at + 3])) << 24;
    };
    const std::size_t directory = u32(4);
    EXPECT_EQ(directory, tiff.size() - 162);
    EXPECT_EQ(u32(directory - 8), 7200u);  // round(72.004 x 100) over 100
    EXPECT_EQ(u32(directory - 4), 100u);
}

TEST(PdfImageExportTest, FailuresLeaveTargetsAsTheyWere) {
    TempDir dir;
    auto wide = BlankDocument(dir, 14400, 72, 1);
    // An existing file is replaced by a good export...
    WriteFile(dir / "w-page-1.png", "old");
    PdfImageExport::Export(*wide, {{}, PdfImageFormat::Png, 36, 0}, dir.Path(), "w");
    EXPECT_NE(ReadFile(dir / "w-page-1.png"), "old");
    // ...but kept when the encoder fails (WebP allows at most 16383 pixels a side).
    WriteFile(dir / "w-page-1.webp", "old");
    try {
        PdfImageExport::Export(*wide, {{}, PdfImageFormat::WebP, 150, 80}, dir.Path(), "w");
        ADD_FAILURE() << "no failure";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::WriteFailed);
        EXPECT_STREQ(e.what(), "The image could not be encoded.");
    }
    EXPECT_EQ(ReadFile(dir / "w-page-1.webp"), "old");

    // A page the document lacks fails when it is reached; the pages before it stay written.
    auto three = BlankDocument(dir, 72, 72, 3);
    try {
        PdfImageExport::Export(*three, {{0, 5, 1}, PdfImageFormat::Png, 36, 0}, dir / "p", "x");
        ADD_FAILURE() << "no failure";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::PageNotFound);
        EXPECT_STREQ(e.what(), "Page 6 does not exist.");
    }
    EXPECT_TRUE(fs::exists(dir / "p" / "x-page-1.png"));
    EXPECT_FALSE(fs::exists(dir / "p" / "x-page-2.png"));
    // A TIFF with a missing page writes nothing at all.
    EXPECT_THROW(PdfImageExport::Export(*three, {{0, 7}, PdfImageFormat::Tiff, 36, 0}, dir / "t", "x"),
                 PdfException);
    EXPECT_FALSE(fs::exists(dir / "t" / "x.tif"));
    // Stopping between pages.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(
        PdfImageExport::Export(*three, {{}, PdfImageFormat::Png, 36, 0}, dir / "c", "x", stop.get_token()),
        OperationCanceledException);
}

}  // namespace
}  // namespace vantle::pdfengine
