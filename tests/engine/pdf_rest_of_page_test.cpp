// Edits meant for a small part of a page leave the rest as it was: redacting one word and downsampling one
// picture on pages that hold colours in every colour space, pictures hidden by optional content, stencil
// masks and inline pictures. Checked from outside: pdftoppm and PDFium renders before and after (outside the
// edited area), the written file's own bytes, qpdf's JSON and pdfimages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "common/json.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "engine/pictures/picture_codec.h"
#include "engine/writing/qpdf_jobs.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::ChangedOutside;
using testing::PdfBuilder;
using testing::RawPdfText;
using testing::ReadPpm;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// The smallest RGB profile that colour management accepts: a white point, three primaries (those of sRGB
// under D50) and linear curves.
std::string RgbProfile() {
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const auto fixed = [&](double v) { return be32(static_cast<std::uint32_t>(std::lround(v * 65536))); };
    const auto xyz = [&](double x, double y, double z) {
        return std::string("XYZ ") + be32(0) + fixed(x) + fixed(y) + fixed(z);
    };
    const std::string curve = std::string("curv") + be32(0) + be32(0);  // no entries: identity
    const std::vector<std::pair<std::string, std::string>> tags = {{"wtpt", xyz(0.9642, 1.0, 0.8249)},
                                                                   {"rXYZ", xyz(0.4361, 0.2225, 0.0139)},
                                                                   {"gXYZ", xyz(0.3851, 0.7169, 0.0971)},
                                                                   {"bXYZ", xyz(0.1431, 0.0606, 0.7141)},
                                                                   {"rTRC", curve},
                                                                   {"gTRC", curve},
                                                                   {"bTRC", curve}};
    std::string table = be32(static_cast<std::uint32_t>(tags.size()));
    std::string data;
    const std::size_t start = 128 + 4 + tags.size() * 12;
    for (const auto& [signature, body] : tags) {
        table += signature + be32(static_cast<std::uint32_t>(start + data.size())) +
                 be32(static_cast<std::uint32_t>(body.size()));
        data += body;
    }
    std::string header(128, '\0');
    const std::string size = be32(static_cast<std::uint32_t>(start + data.size()));
    header.replace(0, 4, size);
    header.replace(8, 4, be32(0x02100000));  // version 2.1
    header.replace(12, 4, "mntr");
    header.replace(16, 4, "RGB ");
    header.replace(20, 4, "XYZ ");
    header.replace(36, 4, "acsp");
    header.replace(68, 12, fixed(0.9642) + fixed(1.0) + fixed(0.8249));
    return header + table + data;
}

// A one-bit picture of w x h pixels: set bits (1) in the rectangles, the rest 0.
std::string Bits(int w, int h, const std::vector<std::array<int, 4>>& rects) {
    const int row = (w + 7) / 8;
    std::string bits(static_cast<std::size_t>(row * h), '\0');
    for (const auto& r : rects)
        for (int y = r[1]; y < r[3]; ++y)
            for (int x = r[0]; x < r[2]; ++x)
                bits[static_cast<std::size_t>(y * row + x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    return bits;
}

// The word every redaction takes away, and its area.
constexpr const char* kSecret = "SECRETWORD";
const PdfRect kArea{295, 95, 420, 118};

// One page: the case's drawing, then the secret word in blue at (300, 100). Every case has the same
// resources: colour spaces of each family, a shading pattern, a picture hidden by optional content, a
// stencil mask as wide as the page and a photo of 600 x 600 pixels.
std::string CasePdf(const std::string& drawing, const std::string& trailerExtra = {}) {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int tint = pdf.Add("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.8 0.8 0] /N 1 >>");
    const int profile = pdf.AddStream("/N 3 /Alternate /DeviceRGB", RgbProfile());
    const int pattern = pdf.Add(
        "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 220 0] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>");
    const int layer = pdf.Add("<< /Type /OCG /Name (OCR fallback) >>");
    const int photos = pdf.Add("<< /Type /OCG /Name (Photos) >>");
    const int hidden = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /OC " +
            std::to_string(layer) + " 0 R",
        std::string(1, '\0'));
    // A scan as a stencil mask: a black band at the top and a block under the secret word.
    const int scan = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 612 /Height 792 /ImageMask true /BitsPerComponent 1 "
        "/Decode [1 0]",
        Bits(612, 792, {{20, 20, 590, 40}, {300, 680, 400, 690}}));
    const int stencil =
        pdf.AddStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1",
                      Bits(8, 8, {{0, 0, 4, 4}, {4, 4, 8, 8}}));
    std::string photo;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            photo += {static_cast<char>(x * 255 / 600), static_cast<char>(y * 255 / 600),
                      static_cast<char>((x + y) % 256)};
    const int picture = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 600 /Height 600 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Interpolate true /OC " +
            std::to_string(photos) + " 0 R",
        photo);
    const int content =
        pdf.AddStream("", drawing + "\nBT /F1 14 Tf 0 0 1 rg 300 100 Td (" + kSecret + ") Tj ET\n");
    const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    pdf.Set(page, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 612 792] /Contents " +
                      ref(content) + " /Resources << /Font << /F1 " + ref(font) +
                      " >> /ColorSpace << /Sep [/Separation /Spot /DeviceCMYK " + ref(tint) +
                      "] /Lab [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] /Cal "
                      "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>] /Idx [/Indexed /DeviceRGB 1 <ff8000"
                      "0080ff>] /ICC [/ICCBased " +
                      ref(profile) + "] >> /Pattern << /P0 " + ref(pattern) + " >> /XObject << /Hidden " +
                      ref(hidden) + " /Scan " + ref(scan) + " /Mask " + ref(stencil) + " /Photo " +
                      ref(picture) + " >> >> >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /OCProperties << /OCGs [" + ref(layer) +
                         " " + ref(photos) + "] /D << /OFF [" + ref(layer) + "] >> >> >>");
    return pdf.Build(catalog, trailerExtra);
}

// The dictionaries of the file's pictures, as qpdf's JSON gives them.
std::vector<Json> PictureDictionaries(const std::filesystem::path& path) {
    const Json json = Json::parse(RunToolChecked({"qpdf", "--json", path.string()}));
    std::vector<Json> pictures;
    for (const auto& [id, object] : json.at("qpdf").at(1).items()) {
        if (!object.contains("stream")) continue;
        const Json& dict = object.at("stream").at("dict");
        if (dict.value("/Subtype", "") == "/Image") pictures.push_back(dict);
    }
    return pictures;
}

class RestOfPageTest : public ::testing::Test {
protected:
    // Changed pixels outside the rectangles between in.pdf and out.pdf, as pdftoppm (72 dpi) and PDFium
    // (one pixel per point) render the first page.
    std::pair<int, int> Changes(const std::vector<PdfRect>& skipped) {
        RunToolChecked({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", In().string(), (dir_ / "a").string()});
        RunToolChecked({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", Out().string(), (dir_ / "b").string()});
        const auto ppm = [&](const char* stem) {
            for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
                if (entry.path().extension() == ".ppm" && entry.path().stem().string().starts_with(stem))
                    return ReadPpm(entry.path());
            throw std::runtime_error("no render");
        };
        const auto a = ppm("a-"), b = ppm("b-");
        const PdfPageSize size = PdfDocument::Open(In())->GetPageSize(0);
        const int poppler =
            ChangedOutside(a.Rgb, b.Rgb, a.Width, 3, a.Width / size.Width, skipped, size.Height);
        const int w = static_cast<int>(std::lround(size.Width)),
                  h = static_cast<int>(std::lround(size.Height));
        const auto before = PdfDocument::Open(In())->RenderBgra(0, w, h, 0);
        const auto after = PdfDocument::Open(Out())->RenderBgra(0, w, h, 0);
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            if (entry.path().extension() == ".ppm") std::filesystem::remove(entry.path());
        return {poppler, ChangedOutside(before, after, w, 4, w / size.Width, skipped, size.Height)};
    }
    std::filesystem::path In() const { return dir_ / "in.pdf"; }
    std::filesystem::path Out() const { return dir_ / "out.pdf"; }
    TempDir dir_;
};

struct PageCase {
    const char* Name;
    std::string Drawing;
    // Where the case's own drawing may change too (a picture painted under the area, one of its pixels
    // around it).
    std::vector<PdfRect> Changing = {};
};

const std::vector<PageCase>& PageCases() {
    static const std::vector<PageCase> cases = {
        {"DeviceCMYK fill and stroke", "0 0 1 0 k 20 700 100 50 re f 0 1 0 0 K 4 w 150 700 100 50 re S"},
        {"Separation fill and stroke",
         "/Sep cs 1 scn 20 700 100 50 re f /Sep CS 0.7 SCN 4 w 150 700 100 50 re S"},
        {"Lab fill", "/Lab cs 50 60 40 scn 20 700 100 50 re f"},
        {"CalRGB fill and stroke",
         "/Cal cs 0.2 0.7 0.3 scn 20 700 100 50 re f /Cal CS 0.9 0.1 0.1 SCN 4 w 150 700 100 50 re S"},
        {"Indexed fill", "/Idx cs 1 scn 20 700 100 50 re f"},
        {"ICCBased fill", "/ICC cs 0.9 0.3 0.1 scn 20 700 100 50 re f"},
        // PDFium cannot write a pattern colour: the fill comes back as a picture of itself, whose edges are
        // resampled.
        {"pattern fill",
         "/Pattern cs /P0 scn 20 700 200 50 re f",
         {{18, 698, 22, 752}, {218, 698, 222, 752}, {18, 698, 222, 702}, {18, 748, 222, 752}}},
        {"CMYK text", "BT /F1 24 Tf 0 0.2 1 0 k 20 600 Td (Colour text) Tj ET"},
        {"stencil mask in a CMYK colour", "q 0 1 1 0 k 100 0 0 50 20 600 cm /Mask Do Q"},
        {"picture hidden by optional content over the page", "q 612 0 0 792 0 0 cm /Hidden Do Q"},
        {"scan stored as a stencil mask", "q 0 0 0 rg 612 0 0 792 0 0 cm /Scan Do Q"},
        {"inline picture far from the area",
         "q 100 0 0 50 20 500 cm BI /W 2 /H 2 /CS /RGB /BPC 8 "
         "ID\n\xff\x01\x01\x01\xff\x01\x01\x01\xff\xff\xff"
         "\x01\nEI Q"},
        {"inline picture under the area",
         "q 200 0 0 60 250 80 cm BI /W 20 /H 6 /CS /G /BPC 8 ID\n" + std::string(120, '\x60') + "\nEI Q",
         {{280, 80, 440, 140}}},
    };
    return cases;
}

TEST_F(RestOfPageTest, RedactingOneWordKeepsEverythingOutsideItsArea) {
    for (const PageCase& c : PageCases()) {
        SCOPED_TRACE(c.Name);
        const std::string pdf = CasePdf(c.Drawing);
        WriteFile(In(), pdf);
        WriteFile(Out(), testing::ComposeEdits(
                             In(), std::nullopt,
                             {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{kArea}, 0xFF000000u)}));
        RunToolChecked({"qpdf", "--check", Out().string()});
        std::vector<PdfRect> skipped = c.Changing;
        skipped.push_back(kArea);
        const auto [poppler, pdfium] = Changes(skipped);
        EXPECT_EQ(poppler, 0);
        EXPECT_EQ(pdfium, 0);
        const RawPdfText raw(ReadFile(Out()));
        EXPECT_FALSE(raw.Holds(kSecret)) << ::testing::PrintToString(raw.Where(kSecret));
        EXPECT_EQ(testing::PageText(Out(), 1).find(kSecret), std::string::npos);
    }
}

TEST_F(RestOfPageTest, RedactedPicturesKeepTheirDictionaryAndMasksStayMasks) {
    WriteFile(In(), CasePdf("q 612 0 0 792 0 0 cm /Hidden Do Q q 0 0 0 rg 612 0 0 792 0 0 cm /Scan Do Q"));
    WriteFile(Out(), testing::ComposeEdits(
                         In(), std::nullopt,
                         {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{kArea}, 0xFF000000u)}));
    const std::string list = RunToolChecked({"pdfimages", "-list", Out().string()});
    // The scan is still a stencil mask of its own size; the hidden picture still hidden.
    EXPECT_NE(list.find("stencil"), std::string::npos) << list;
    EXPECT_NE(list.find("612   792"), std::string::npos) << list;
    int hidden = 0, masks = 0;
    for (const Json& dict : PictureDictionaries(Out())) {
        if (dict.contains("/OC") && dict.value("/Width", 0) == 1) ++hidden;
        if (dict.value("/ImageMask", false)) ++masks;
    }
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(masks, 1);
    // Under the area the scan no longer paints: pdftoppm shows the fill there, white where the fill stops.
    RunToolChecked({"pdftoppm", "-r", "72", Out().string(), (dir_ / "r").string()});
    const auto ppm = ReadPpm(dir_ / "r-1.ppm");
    const auto at = [&](int x, int y) { return ppm.Rgb[(static_cast<std::size_t>(y) * ppm.Width + x) * 3]; };
    EXPECT_EQ(at(350, 792 - 100), 0);    // the fill
    EXPECT_EQ(at(100, 30), 0);           // the scan's band, far from the area
    EXPECT_EQ(at(100, 792 - 300), 255);  // white paper
}

TEST_F(RestOfPageTest, OldContentLeavesTheFileWhateverStillRefersToIt) {
    // Object 14 is the page's content stream (CasePdf adds it last); a trailer key keeps referring to it.
    WriteFile(In(), CasePdf("BT /F1 12 Tf 20 600 Td (Keptwords) Tj ET", "/Extra 14 0 R"));
    ASSERT_NE(
        RunToolChecked({"qpdf", "--show-object=14", "--filtered-stream-data", In().string()}).find(kSecret),
        std::string::npos);
    WriteFile(Out(), testing::ComposeEdits(
                         In(), std::nullopt,
                         {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{kArea}, 0xFF000000u)}));
    const RawPdfText raw(ReadFile(Out()));
    EXPECT_FALSE(raw.Holds(kSecret)) << ::testing::PrintToString(raw.Where(kSecret));
    EXPECT_TRUE(raw.Holds("Keptwords"));
    EXPECT_NE(testing::PageText(Out(), 1).find("Keptwords"), std::string::npos);
}

TEST_F(RestOfPageTest, MovingOneWordKeepsEverythingElse) {
    const PdfRect moved{kArea.Left, kArea.Bottom - 60, kArea.Right, kArea.Top - 60};
    for (const PageCase& c : PageCases()) {
        SCOPED_TRACE(c.Name);
        WriteFile(In(), CasePdf(c.Drawing));
        const auto objects = PdfDocument::Open(In())->GetContentObjects(0);
        const auto word = std::find_if(objects.begin(), objects.end(),
                                       [](const PdfContentObject& o) { return o.Text == kSecret; });
        ASSERT_NE(word, objects.end());
        auto edit = std::make_shared<PdfContentEdit>(0);
        edit->Action = PdfContentAction::Move;
        edit->Index = word->Index;
        edit->Box = {word->Left, word->Bottom, word->Right, word->Top};
        edit->Dy = -60;
        WriteFile(Out(), testing::ComposeEdits(In(), std::nullopt, {edit}));
        std::vector<PdfRect> skipped = c.Changing;
        skipped.insert(skipped.end(), {kArea, moved});
        const auto [poppler, pdfium] = Changes(skipped);
        EXPECT_EQ(poppler, 0);
        EXPECT_EQ(pdfium, 0);
        const auto words = testing::BboxWords(Out(), 1);
        EXPECT_NEAR(testing::FindWord(words, kSecret).YMax, 792 - 100 + 60, 3);
    }
}

TEST_F(RestOfPageTest, DownsamplingChangesOnlyThePicture) {
    const PdfRect photo{300, 300, 400, 400};
    for (const PageCase& c : PageCases()) {
        SCOPED_TRACE(c.Name);
        WriteFile(In(), CasePdf(c.Drawing + "\nq 100 0 0 100 300 300 cm /Photo Do Q"));
        std::vector<PdfPictureReplacement> pictures;
        {
            auto document = PdfDocument::Open(In());
            EXPECT_EQ(document->DownsampleImages(150, 80), 1);
            pictures = document->TakePictureReplacements();
        }
        std::int32_t replaced = 0;
        const QpdfResult result = QpdfJobs::ReplacePictures(In(), Out(), pictures, replaced);
        ASSERT_EQ(result.ExitCode, 0) << result.Log;
        EXPECT_EQ(replaced, 1);
        std::vector<PdfRect> skipped = c.Changing;
        skipped.push_back(photo);
        const auto [poppler, pdfium] = Changes(skipped);
        EXPECT_EQ(poppler, 0);
        EXPECT_EQ(pdfium, 0);
        const std::string list = RunToolChecked({"pdfimages", "-list", Out().string()});
        EXPECT_NE(list.find("208   208"), std::string::npos) << list;  // 600 px over 100 pt, at 150 dpi
        // The page's content is the file's own, untouched.
        EXPECT_TRUE(RawPdfText(ReadFile(Out())).Holds("/Photo Do"));
        bool keptLayer = false;
        for (const Json& dict : PictureDictionaries(Out()))
            if (dict.value("/Width", 0) == 208)
                keptLayer = dict.contains("/OC") && dict.contains("/Interpolate");
        EXPECT_TRUE(keptLayer);
    }
}

// Files from other producers (the PDF Association's examples, pdfTeX manuals): redacting a word, downsampling
// their pictures and stamping a page number leave the rest of the first page as it was. A text object the
// area cuts through comes back as a picture of the page, whose glyphs a 72 dpi render resamples: a few pixels
// of a page of half a million may differ; a colour or an object lost would change thousands.
constexpr int kFewPixels = 64;

TEST_F(RestOfPageTest, FilesFromOtherProducersKeepTheRestOfThePage) {
    std::vector<std::filesystem::path> files = testing::TypesetManualPdfs();
    for (const char* name : {"PDF 2.0 image with BPC.pdf", "PDF 2.0 with page level output intent.pdf",
                             "PDF 2.0 UTF-8 string and annotation.pdf", "pdf20-utf8-test.pdf"})
        files.push_back(testing::ThirdPartyFixture(std::string("pdf20/") + name));
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::filesystem::copy_file(file, In(), std::filesystem::copy_options::overwrite_existing);
        const PdfPageSize size = PdfDocument::Open(In())->GetPageSize(0);

        // A word of four letters or more.
        const auto words = testing::BboxWords(In(), 1);
        const auto word = std::find_if(words.begin(), words.end(), [](const testing::BboxWord& w) {
            return w.Text.size() >= 4 && std::all_of(w.Text.begin(), w.Text.end(), ::isalpha);
        });
        if (word != words.end()) {
            const PdfRect area{word->XMin - 0.5, size.Height - word->YMax - 0.5, word->XMax + 0.5,
                               size.Height - word->YMin + 0.5};
            WriteFile(Out(), testing::ComposeEdits(In(), std::nullopt,
                                                   {std::make_shared<PdfRedactEdit>(
                                                       0, std::vector<PdfRect>{area}, 0xFF000000u)}));
            const auto [poppler, pdfium] = Changes({area});
            EXPECT_LE(poppler, kFewPixels) << "redacting " << word->Text;
            EXPECT_LE(pdfium, kFewPixels) << "redacting " << word->Text;
        }

        std::vector<PdfRect> pictures;
        std::vector<PdfPictureReplacement> replacements;
        {
            auto document = PdfDocument::Open(In());
            for (const PdfContentObject& object : document->GetContentObjects(0))
                if (object.Kind == "image")
                    pictures.push_back({object.Left, object.Bottom, object.Right, object.Top});
            document->DownsampleImages(20, 80);
            replacements = document->TakePictureReplacements();
        }
        std::int32_t replaced = 0;
        // One of the examples has a damaged stream, which qpdf reports as a warning (exit code 3).
        const QpdfResult result = QpdfJobs::ReplacePictures(In(), Out(), replacements, replaced);
        ASSERT_TRUE(result.ExitCode == Qpdf::Success || result.ExitCode == Qpdf::Warnings) << result.Log;
        const auto [poppler, pdfium] = Changes(pictures);
        EXPECT_LE(poppler, kFewPixels) << "downsampling";
        EXPECT_LE(pdfium, kFewPixels) << "downsampling";

        auto stamp = std::make_shared<PdfTextStampEdit>(std::vector<std::int32_t>{0});
        stamp->Template = "Page {n}";
        stamp->Margin = 20;
        WriteFile(Out(), testing::ComposeEdits(In(), std::nullopt, {stamp}));
        const auto [stampPoppler, stampPdfium] = Changes({{0, 0, size.Width, 50}});
        EXPECT_EQ(stampPoppler, 0) << "stamping";
        EXPECT_EQ(stampPdfium, 0) << "stamping";
    }
}

}  // namespace
}  // namespace vantle::pdfengine
