// Picture downsampling, checked with pdfimages: JPEGs embedded by img2pdf and pictures written by hand
// (deflate with and without masks, CMYK, indexed, two filters).
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "common/sha256.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "engine/pictures/picture_codec.h"
#include "engine/writing/qpdf_jobs.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::PdfBuilder;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Prefers the system interpreter at its fixed path and otherwise leaves the bare name to be looked
// up on PATH. The choice is made once, on the first call, and the reference stays valid for the
// rest of the run.
const std::string& Python() {
    static const std::string python =
        std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    return python;
}

// One line of pdfimages -list.
struct ListedImage {
    int Width = 0;
    int Height = 0;
    std::string Type;
    std::string Color;
    std::string Encoding;
};

// Skips the two heading lines, then reads each row by whitespace in column order: page, number,
// type, width, height, colour, components, bits, encoding. Later columns are ignored. A soft mask
// gets a row of its own, with type "smask", so rows can outnumber the pictures placed.
std::vector<ListedImage> ListImages(const std::filesystem::path& path) {
    std::istringstream lines(RunToolChecked({"pdfimages", "-list", path.string()}));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    std::vector<ListedImage> images;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string page, number, comp, bpc;
        ListedImage image;
        fields >> page >> number >> image.Type >> image.Width >> image.Height >> image.Color >> comp >> bpc >>
            image.Encoding;
        images.push_back(image);
    }
    return images;
}

// Makes the zlib stream that /FlateDecode expects. The buffer starts at the worst-case size;
// compress() then overwrites length with the size really used, and the resize cuts off the unused
// tail, which would otherwise end up in the PDF stream.
std::string Deflate(const std::string& data) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string out(length, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(length);
    return out;
}

// A picture placed on a page: its dictionary entries (without /Length) and stored data, drawn w x h points.
struct Placed {
    std::string Entries;
    std::string Data;
    double W = 0;
    double H = 0;
    // Entries of a soft mask, which the picture refers to; none when empty.
    std::string MaskEntries;
    std::string MaskData;
};

// Builds a one-page PDF with the pictures stacked upwards from y = 20, 10 points apart. The
// catalog and page tree numbers are reserved first because the page names its parent before the
// tree can list the page; both objects are filled in at the end.
std::string ImagesPdf(const std::vector<Placed>& images) {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    std::string names, content;
    double y = 20;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Placed& p = images[i];
        std::string entries = "/Type /XObject /Subtype /Image " + p.Entries;
        // The mask is added before its picture, since the picture's dictionary needs the mask's
        // object number.
        if (!p.MaskEntries.empty()) {
            const int mask = pdf.AddStream("/Type /XObject /Subtype /Image " + p.MaskEntries, p.MaskData);
            entries += " /SMask " + std::to_string(mask) + " 0 R";
        }
        const int image = pdf.AddStream(entries, p.Data);
        names += "/Im" + std::to_string(i) + " " + std::to_string(image) + " 0 R ";
        std::ostringstream draw;
        // The matrix stretches the unit square of an image to W x H points, so it alone sets the
        // resolution: 300 pixels across 72 points (one inch) are 300 dpi.
        draw << "q " << p.W << " 0 0 " << p.H << " 20 " << y << " cm /Im" << i << " Do Q\n";
        content += draw.str();
        y += p.H + 10;
    }
    const int stream = pdf.AddStream("", content);
    const int page = pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                             " 0 R /MediaBox [0 0 1000 2000] /Resources << /XObject << " + names +
                             ">> >> /Contents " + std::to_string(stream) + " 0 R >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    return pdf.Build(catalog);
}

// RGB pixels with some variation, as raw rows.
std::string Rgb(int width, int height) {
    std::string data;
    data.reserve(static_cast<std::size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red rises from left to right and stays below 255: at width 300 the last column gives
            // 299 * 255 / 300 = 254. Green does the same downwards, and blue wraps every 256 steps
            // along the diagonal.
            data += static_cast<char>(x * 255 / width);
            data += static_cast<char>(y * 255 / height);
            data += static_cast<char>((x + y) % 256);
        }
    return data;
}

// Reorders each RGB triple to blue, green, red and adds an alpha of 255 before encoding at quality
// 90. The result depends only on the size, so equal sizes give the same picture.
std::string JpegOf(int width, int height) {
    const std::string rgb = Rgb(width, height);
    std::vector<std::uint8_t> bgra;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        bgra.insert(bgra.end(), {static_cast<std::uint8_t>(rgb[i + 2]), static_cast<std::uint8_t>(rgb[i + 1]),
                                 static_cast<std::uint8_t>(rgb[i]), 255});
    const auto jpeg = PictureCodec::EncodeJpeg(bgra, width, height, 90);
    return {jpeg.begin(), jpeg.end()};
}

class DownsampleTest : public ::testing::Test {
protected:
    // Opens the bytes, downsamples, writes the new pictures into the file's streams; returns how many
    // streams changed.
    std::int32_t Run(const std::string& pdf, std::int32_t target, std::int32_t quality = 80) {
        WriteFile(dir_ / "in.pdf", pdf);
        std::vector<PdfPictureReplacement> pictures;
        {
            // The replacements are moved out before this block ends, and the document is closed
            // before the qpdf step reads the same in.pdf.
            auto document = PdfDocument::Open(dir_ / "in.pdf");
            document->DownsampleImages(target, quality);
            pictures = document->TakePictureReplacements();
        }
        std::int32_t replaced = 0;
        const QpdfResult result = QpdfJobs::ReplacePictures(dir_ / "in.pdf", Out(), pictures, replaced);
        // An EXPECT lets the test go on after a failed run, with the log in the report. Each run
        // writes the same out.pdf, so a test has to look at the result before it calls Run again.
        EXPECT_EQ(result.ExitCode, 0) << result.Log;
        return replaced;
    }
    std::filesystem::path Out() const { return dir_ / "out.pdf"; }

    TempDir dir_;
};

TEST_F(DownsampleTest, JpegFromImg2pdfShrinksToTheTargetOnlyWhenWellAbove) {
    // 3000 x 2000 pixels at 300 dpi: img2pdf shows it at 720 x 480 points.
    RunToolChecked({Python(), "-c",
                    "import sys\nfrom PIL import Image\n"
                    "im = Image.radial_gradient('L').resize((3000, 2000)).convert('RGB')\n"
                    "im.save(sys.argv[1], dpi=(300, 300), quality=90)",
                    (dir_ / "photo.jpg").string()});
    RunToolChecked({"img2pdf", (dir_ / "photo.jpg").string(), "-o", (dir_ / "photo.pdf").string()});
    const std::string pdf = ReadFile(dir_ / "photo.pdf");

    EXPECT_EQ(Run(pdf, 270), 0);  // 1.15 x 270 = 310.5 is above 300
    auto images = ListImages(Out());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Width, 3000);

    // 1.15 x 200 = 230 is below 300, so this time the picture shrinks by 200 / 300: 3000 becomes
    // 2000 and 2000 becomes 1333.
    EXPECT_EQ(Run(pdf, 200), 1);
    images = ListImages(Out());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Width, 2000);
    EXPECT_EQ(images[0].Height, 1333);
    EXPECT_EQ(images[0].Encoding, "jpeg");
    // Still shown at the same place and size.
    const std::string info = RunToolChecked({"pdfimages", "-list", Out().string()});
    // These are the horizontal and vertical ppi columns. 2000 pixels over 720 points (10 inches)
    // give 200, which holds only if the drawn size did not change along with the pixels.
    EXPECT_NE(info.find("200   200"), std::string::npos) << info;
    RunToolChecked({"qpdf", "--check", Out().string()});
}

TEST_F(DownsampleTest, LosslessPicturesOnlyWhenOpaquePhotos) {
    const std::string rgb = Deflate(Rgb(300, 200));
    // Pictures are found in the file by their stored bytes: the ones that stay must not store the same.
    const auto variant = [](int k) {
        // The first byte is 0 (red at x = 0), so the XOR turns it into k. One changed byte is
        // enough to give different deflated data, and k = 1 and k = 2 also differ from each other.
        std::string other = Rgb(300, 200);
        other[0] = static_cast<char>(other[0] ^ k);
        return Deflate(other);
    };
    const std::string masked = variant(1);
    const std::string common = "/Width 300 /Height 200 /BitsPerComponent 8 /Filter /FlateDecode ";
    std::string alpha(300 * 200, '\xFF');
    // A single transparent pixel is enough to make the picture not opaque.
    alpha[5] = 0;
    const std::string mask =
        "/Width 300 /Height 200 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode";
    std::string palette;
    for (int i = 0; i < 256; ++i) palette += std::string(3, static_cast<char>(i));
    std::string cmyk;
    for (int i = 0; i < 300 * 200; ++i) cmyk += std::string{static_cast<char>(i % 200), 10, 20, 30};
    // Each entry claims 300 pixels across 72 points, or 300 dpi, well above 1.15 x 100 = 115.
    // Resolution therefore rules none of them out by width, and what differs is the kind of
    // picture.
    const std::vector<Placed> images = {
        {common + "/ColorSpace /DeviceRGB", rgb, 72, 48},  // opaque photo: becomes JPEG
        {common + "/ColorSpace /DeviceRGB", masked, 72, 48, mask, Deflate(alpha)},  // alpha: stays
        {common + "/ColorSpace [/Indexed /DeviceRGB 255 <" +
             [&] {
                 std::string hex;
                 static const char digits[] = "0123456789abcdef";
                 // Masking with 15 after the shift drops the sign bits of a negative char: 0xFF
                 // shifts to -1, and -1 & 15 is 15, giving "ff". The 768 palette bytes become 1536
                 // digits.
                 for (const char c : palette) hex += {digits[(c >> 4) & 15], digits[c & 15]};
                 return hex;
             }() +
             ">]",
         Deflate(std::string(300 * 200, '\x40')), 72, 48},            // indexed: stays
        {common + "/ColorSpace /DeviceCMYK", Deflate(cmyk), 72, 48},  // CMYK deflate: stays
        {"/Width 300 /Height 200 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter [/FlateDecode "
         "/DCTDecode]",
         Deflate(JpegOf(300, 200)), 72, 48},                     // two filters: stays
        {common + "/ColorSpace /DeviceRGB", variant(2), 72, 0},  // no height: stays
    };
    const std::string pdf = ImagesPdf(images);
    // Qualities are clamped to 20..95: 100 encodes as 95, 5 as 20.
    const auto jpegAt = [&](int quality) {
        // Exactly one replacement is expected at every quality, the opaque photo. It is also the
        // first image on the page, so pdfimages writes it as number 000, and -j keeps the JPEG
        // data as stored for a byte comparison.
        EXPECT_EQ(Run(pdf, 100, quality), 1);
        RunToolChecked({"pdfimages", "-f", "1", "-j", Out().string(),
                        (dir_ / ("q" + std::to_string(quality))).string()});
        return ReadFile(dir_ / ("q" + std::to_string(quality) + "-000.jpg"));
    };
    EXPECT_EQ(jpegAt(100), jpegAt(95));
    EXPECT_EQ(jpegAt(5), jpegAt(20));
    // Shows that quality does reach the encoder; without this, the two equalities above would also
    // pass if it were ignored.
    EXPECT_NE(jpegAt(95), jpegAt(20));
    EXPECT_EQ(Run(pdf, 100), 1);
    const auto listed = ListImages(Out());
    ASSERT_GE(listed.size(), 6u);
    EXPECT_EQ(listed[0].Encoding, "jpeg");
    EXPECT_EQ(listed[0].Width, 100);
    // 200 x 100 / 300 = 66.7, rounded to 67.
    EXPECT_EQ(listed[0].Height, 67);
    for (std::size_t i = 1; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        // The mask's row belongs to the second picture and is not one of the pictures under test.
        if (listed[i].Type == "smask") continue;
        EXPECT_EQ(listed[i].Width, 300);
    }
}

TEST_F(DownsampleTest, JpegsWithMasksStayAndCmykJpegsAreCandidates) {
    RunToolChecked(
        {Python(), "-c",
         "import sys\nfrom PIL import Image\n"
         "Image.radial_gradient('L').resize((300, 200)).convert('CMYK').save(sys.argv[1], quality=90)",
         (dir_ / "cmyk.jpg").string()});
    std::string alpha(300 * 200, '\xFF');
    // One partly transparent pixel, with alpha 16 of 255, makes this mask matter.
    alpha[100] = '\x10';
    const std::string mask =
        "/Width 300 /Height 200 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode";
    const std::string jpeg = JpegOf(300, 200);
    const std::vector<Placed> images = {
        {"/Width 300 /Height 200 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode", jpeg, 72, 48,
         mask, Deflate(alpha)},
        {"/Width 300 /Height 200 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] "
         "/Filter /DCTDecode",
         ReadFile(dir_ / "cmyk.jpg"), 72, 48},
    };
    EXPECT_EQ(Run(ImagesPdf(images), 100), 1);
    const auto listed = ListImages(Out());
    // Two pictures give three rows, because the mask is listed right after the picture that uses
    // it.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].Width, 300);  // the masked JPEG keeps its mask and its pixels
    EXPECT_EQ(listed[1].Type, "smask");
    EXPECT_EQ(listed[2].Width, 100);
    // The CMYK picture comes back as RGB, so its new dictionary must not keep the old colour space
    // or the four-channel /Decode array.
    EXPECT_EQ(listed[2].Color, "rgb");
}

TEST_F(DownsampleTest, NothingToDoChangesNothingAndCancellationStopsBeforeAPage) {
    const std::vector<Placed> images = {
        {"/Width 300 /Height 200 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
         JpegOf(300, 200), 720, 480}};
    const std::string pdf = ImagesPdf(images);
    // A picture claiming more pixels than a page render may have is left before anything is decoded.
    const std::vector<Placed> huge = {
        {"/Width 20000 /Height 10000 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
         JpegOf(30, 20), 7, 3}};
    // 20000 pixels over 7 points are far above 30 dpi, so only the claimed 200 million pixels can
    // keep this picture out. The data behind the claim is a JPEG of 30 x 20.
    EXPECT_EQ(Run(ImagesPdf(huge), 30), 0);
    // Run has just left the huge picture in in.pdf, so the ordinary file has to be written again.
    WriteFile(dir_ / "in.pdf", pdf);
    {
        auto document = PdfDocument::Open(dir_ / "in.pdf");
        // 300 pixels over 720 points are exactly 30 dpi, not above 1.15 x 30 = 34.5, so nothing
        // qualifies.
        EXPECT_EQ(document->DownsampleImages(30, 80), 0);
        std::ostringstream saved;
        document->Save(saved, false, true);
        // An incremental save of an unchanged document appends nothing that changes a page.
        EXPECT_EQ(saved.str().substr(0, pdf.size()), pdf);
    }
    auto document = PdfDocument::Open(dir_ / "in.pdf");
    std::stop_source stop;
    stop.request_stop();
    // At a target of 10 the picture would qualify (30 is above 11.5), so the exception comes from
    // the stop request, made before the call, and not from a lack of work.
    EXPECT_THROW(document->DownsampleImages(10, 80, stop.get_token()), OperationCanceledException);
    EXPECT_THROW(document->DownsampleImages(0, 80), ArgumentOutOfRangeException);
}

TEST_F(DownsampleTest, APictureWhoseNewDataIsNotSmallerKeepsItsOwn) {
    const std::string jpeg = JpegOf(300, 200);
    WriteFile(
        dir_ / "in.pdf",
        ImagesPdf({{"/Width 300 /Height 200 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
                    jpeg, 720, 480}}));
    PdfPictureReplacement larger;
    // The replacement is built by hand, without downsampling. The hash is taken over the JPEG
    // exactly as stored in the stream, which is how the picture is found.
    larger.StoredSha256 = Sha256Hex(jpeg);
    larger.Width = 300, larger.Height = 200;
    // One byte longer than the stored data, the smallest size that counts as larger. The zeros are
    // no real JPEG; only their number matters, as they must not reach the output.
    larger.Data.assign(jpeg.size() + 1, 0);
    larger.Filter = "/DCTDecode";
    larger.NewWidth = 100, larger.NewHeight = 67;
    larger.ColorSpace = "/DeviceRGB";
    larger.OnlyWhenSmaller = true;
    // Starting at -1 shows that the 0 checked below was written by the call.
    std::int32_t replaced = -1;
    const std::vector<PdfPictureReplacement> pictures = {larger};
    ASSERT_EQ(QpdfJobs::ReplacePictures(dir_ / "in.pdf", Out(), pictures, replaced).ExitCode, 0);
    EXPECT_EQ(replaced, 0);
    const auto listed = ListImages(Out());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Width, 300);
}

}  // namespace
}  // namespace vantle::pdfengine
