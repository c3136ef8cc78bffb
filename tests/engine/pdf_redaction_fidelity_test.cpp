// A redaction changes what lies under its areas and nothing else: text after a removed word keeps its
// spacing and place, a picture drawn several times is painted only where an area covers it, shadings and
// masks survive, and what reaches out from under an area comes back in its own place in the page's stack.
// Checked from outside: pdftotext word boxes, pdftoppm renders at 2 pixels a point (where text moved by one
// point shows), pdfimages, qpdf's JSON and decoded streams, and the file's own bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::BboxWord;
using testing::PdfBuilder;
using testing::RawPdfText;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

constexpr const char* kSecret = "SECRETWORD";
constexpr int kDpi = 144;

std::string Ref(int number) {
    return std::to_string(number) + " 0 R";
}

class RedactionFidelityTest : public ::testing::Test {
protected:
    std::filesystem::path In() const { return dir_ / "in.pdf"; }
    std::filesystem::path Out() const { return dir_ / "out.pdf"; }
    // Redacts the areas of page 1 of the input through the worker's own sequence.
    void Redact(const std::vector<PdfRect>& areas) {
        WriteFile(Out(), testing::ComposeEdits(In(), std::nullopt,
                                               {std::make_shared<PdfRedactEdit>(0, areas, 0xFF000000u)}));
        RunToolChecked({"qpdf", "--check", Out().string()});
    }
    int ChangesOutside(const std::vector<PdfRect>& skipped, int page = 1) {
        return testing::RenderedChangesOutside(In(), Out(), page, kDpi, skipped, dir_.Path());
    }
    // Page-space boxes of the word's occurrences on page 1 of the input, grown by half a point.
    std::vector<PdfRect> Areas(const std::string& word) {
        std::vector<PdfRect> areas;
        for (const BboxWord& w : testing::BboxWords(In(), 1))
            if (w.Text == word)
                areas.push_back({w.XMin - 0.5, 792 - w.YMax - 0.5, w.XMax + 0.5, 792 - w.YMin + 0.5});
        return areas;
    }
    TempDir dir_;
};

// One page of Helvetica text drawn by the content.
std::string TextPdf(const std::string& content) {
    return testing::MakePagesPdf({testing::RawPage{"/MediaBox [0 0 612 792]", content}});
}

TEST_F(RedactionFidelityTest, TextAfterARemovedWordKeepsItsSpacingScalingAndPlace) {
    // Character and word spacing, horizontal scaling, kerning, leading, rise, the quote operators and a
    // turned text matrix: the word goes and everything after it on its line stays where it was.
    WriteFile(
        In(),
        TextPdf("BT /F1 12 Tf 2.5 Tc 4 Tw 130 Tz 72 700 Td (SECRETWORD) Tj ( stays put) Tj "
                "[(Kern) -700 (ed) 120 (tail)] TJ ET\n"
                "BT /F1 12 Tf 16 TL 72 650 Td (First line) Tj T* -1 Tc [-300 (SECRETWORD)] TJ "
                "[-250] TJ (after numbers) Tj 3 1 (SECRETWORD) \" (after quote) Tj ET\n"
                "BT /F1 12 Tf 1 0 0 1 72 550 Tm 3 Ts (SECRETWORD) Tj 0 Ts ( risen back) Tj ET\n"
                "BT 0 1 -1 0 500 150 Tm /F1 12 Tf 110 Tz (SECRETWORD) Tj ( turned line) Tj ET\n"
                "q 0.8 0 0 0.8 20 20 cm BT /F1 12 Tf 72 300 Td (SECRETWORD) Tj ( scaled page) Tj ET Q\n"));
    // The areas are those pdftotext gives the word.
    const std::vector<PdfRect> areas = Areas(kSecret);
    ASSERT_EQ(areas.size(), 6u);
    Redact(areas);

    // Every other word is still there, in the same box.
    const auto before = testing::BboxWords(In(), 1);
    auto after = testing::BboxWords(Out(), 1);
    for (const BboxWord& word : before) {
        if (word.Text == kSecret) continue;
        const auto same = std::find_if(after.begin(), after.end(), [&](const BboxWord& w) {
            return w.Text == word.Text && std::fabs(w.XMin - word.XMin) < 0.05 &&
                   std::fabs(w.YMin - word.YMin) < 0.05 && std::fabs(w.XMax - word.XMax) < 0.05 &&
                   std::fabs(w.YMax - word.YMax) < 0.05;
        });
        EXPECT_TRUE(same != after.end()) << word.Text << " moved from " << word.XMin << ", " << word.YMin;
        if (same != after.end()) after.erase(same);
    }
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(ChangesOutside(areas), 0);
    const RawPdfText raw(ReadFile(Out()));
    EXPECT_FALSE(raw.Holds(kSecret)) << ::testing::PrintToString(raw.Where(kSecret));
    EXPECT_TRUE(raw.Holds("stays put"));
}

// A picture of 20 x 20 pixels (a colour ramp) drawn twice on page 1 and once on page 2, both pages sharing
// one resource dictionary.
std::string SharedPicturePdf() {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    std::string ramp;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ramp += {static_cast<char>(x * 12), static_cast<char>(y * 12), static_cast<char>(100)};
    const int picture = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 20 /Height 20 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        ramp);
    const int resources = pdf.Add("<< /XObject << /Im " + Ref(picture) + " >> >>");
    const auto page = [&](const std::string& content) {
        return pdf.Add("<< /Type /Page /Parent " + Ref(pages) + " /MediaBox [0 0 612 792] /Resources " +
                       Ref(resources) + " /Contents " + Ref(pdf.AddStream("", content)) + " >>");
    };
    const int first = page("q 200 0 0 200 50 500 cm /Im Do Q q 200 0 0 200 350 500 cm /Im Do Q");
    const int second = page("q 200 0 0 200 50 500 cm /Im Do Q");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + Ref(first) + " " + Ref(second) + "] /Count 2 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + Ref(pages) + " >>");
    return pdf.Build(catalog);
}

TEST_F(RedactionFidelityTest, APictureIsPaintedOnlyWhereAnAreaCoversIt) {
    const PdfRect area{100, 550, 200, 650};
    WriteFile(In(), SharedPicturePdf());
    Redact({area});
    // Painted under the area only (whole pixels of 10 points, with one more around it, and another where the
    // area's edge falls on a pixel's): the other drawing on the page and the drawing on page 2 are as they
    // were.
    EXPECT_EQ(ChangesOutside({{80, 530, 220, 670}}), 0);
    EXPECT_EQ(ChangesOutside({}, 2), 0);
    // The painted copy is a picture of its own; the original stays for the others.
    const std::string list = RunToolChecked({"pdfimages", "-list", Out().string()});
    int pictures = 0;
    std::istringstream lines(list);
    std::string line;
    std::set<std::string> objects;
    std::getline(lines, line), std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string page, number, type, width, height, colour, components, bits, encoding, interpolate,
            object;
        f >> page >> number >> type >> width >> height >> colour >> components >> bits >> encoding >>
            interpolate >> object;
        ++pictures;
        objects.insert(object);
    }
    EXPECT_EQ(pictures, 3) << list;
    EXPECT_EQ(objects.size(), 2u) << list;
}

// A page over a photo of 60 x 80 pixels: a shading drawn with sh, a rectangle filled with a shading pattern,
// a picture of one pixel hidden by optional content and filled with a pattern (as a scan's text layer may
// be), and the secret word over the photo.
std::string ShadedPagePdf() {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    std::string photo;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x)
            photo += {static_cast<char>(x * 4), static_cast<char>(y * 3), static_cast<char>(200)};
    const int picture = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 60 /Height 80 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        photo);
    const int layer = pdf.Add("<< /Type /OCG /Name (Layer) >>");
    const int hidden = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /OC " +
            Ref(layer),
        std::string(1, '\x80'));
    const std::string axial =
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << "
        "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
    const int shading = pdf.Add(axial);
    const int pattern = pdf.Add("<< /PatternType 2 /Shading " + axial + " >>");
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content =
        pdf.AddStream("",
                      "q 612 0 0 792 0 0 cm /Photo Do Q\n"
                      "q 50 50 100 100 re W n 1 0 0 1 50 50 cm /Sh0 sh Q\n"
                      "/Pattern cs /P0 scn 400 50 150 100 re f\n"
                      "q /Pattern cs /P0 scn 300 300 1 1 re f 1 0 0 1 300 300 cm /Hidden Do Q\n"
                      "BT /F1 14 Tf 0 g 300 600 Td (SECRETWORD) Tj ET\n");
    const int page = pdf.Add("<< /Type /Page /Parent " + Ref(pages) +
                             " /MediaBox [0 0 612 792] /Resources << /Font "
                             "<< /F1 " +
                             Ref(font) + " >> /XObject << /Photo " + Ref(picture) + " /Hidden " +
                             Ref(hidden) + " >> /Shading << /Sh0 " + Ref(shading) + " >> /Pattern << /P0 " +
                             Ref(pattern) + " >> >> /Contents " + Ref(content) + " >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + Ref(page) + "] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + Ref(pages) + " /OCProperties << /OCGs [" + Ref(layer) +
                         "] /D << /OFF [" + Ref(layer) + "] >> >> >>");
    return pdf.Build(catalog);
}

TEST_F(RedactionFidelityTest, ShadingsAndPatternsAroundAnAreaStayAsTheyWere) {
    WriteFile(In(), ShadedPagePdf());
    const std::vector<PdfRect> areas = Areas(kSecret);
    ASSERT_EQ(areas.size(), 1u);
    Redact(areas);
    // The photo is painted in pixels of about 10 points; nothing else changes.
    const PdfRect& a = areas[0];
    EXPECT_EQ(ChangesOutside({{a.Left - 21, a.Bottom - 21, a.Right + 21, a.Top + 21}}), 0);
    const RawPdfText raw(ReadFile(Out()));
    EXPECT_FALSE(raw.Holds(kSecret));
    EXPECT_TRUE(raw.Holds("/Sh0 sh"));
    EXPECT_TRUE(raw.Holds("/P0 scn"));
}

TEST_F(RedactionFidelityTest, APaintedPictureLosesTheShapeItsSoftMaskHeldUnderTheArea) {
    // A picture of 40 x 40 pixels whose soft mask holds a shape under the area (value 0x37) and a ramp
    // elsewhere, drawn over 200 x 200 points: 5 points a pixel.
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    std::string mask;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            mask += (x >= 10 && x < 30 && y >= 10 && y < 30) ? '\x37' : static_cast<char>(100 + x * 3);
    const int soft = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 40 /Height 40 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8",
        mask);
    const int picture = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 40 /Height 40 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /SMask " +
            Ref(soft),
        std::string(40 * 40 * 3, '\x20'));
    const int content = pdf.AddStream("", "q 200 0 0 200 100 400 cm /Im Do Q");
    const int page = pdf.Add("<< /Type /Page /Parent " + Ref(pages) +
                             " /MediaBox [0 0 612 792] /Resources << "
                             "/XObject << /Im " +
                             Ref(picture) + " >> >> /Contents " + Ref(content) + " >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + Ref(page) + "] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + Ref(pages) + " >>");
    WriteFile(In(), pdf.Build(catalog));
    // The shape's pixels 10 to 29 lie at 150 to 250 points across and 450 to 550 up.
    const PdfRect area{150, 450, 250, 550};
    Redact({area});
    EXPECT_EQ(ChangesOutside({{area.Left - 10, area.Bottom - 10, area.Right + 10, area.Top + 10}}), 0);

    // The file's one soft mask is the painted picture's: opaque where the shape was, the ramp elsewhere.
    const Json json = Json::parse(RunToolChecked({"qpdf", "--json", Out().string()}));
    std::vector<std::string> masks;
    for (const auto& [id, object] : json.at("qpdf").at(1).items())
        if (object.contains("stream") && object.at("stream").at("dict").contains("/SMask"))
            masks.push_back(object.at("stream").at("dict").at("/SMask").get<std::string>());
    ASSERT_EQ(masks.size(), 1u);
    const std::string number = masks[0].substr(0, masks[0].find(' '));
    const std::string samples =
        RunToolChecked({"qpdf", "--show-object=" + number, "--filtered-stream-data", Out().string()});
    ASSERT_EQ(samples.size(), 1600u);
    EXPECT_EQ(samples.find('\x37'), std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(samples[20 * 40 + 20]), 255);
    EXPECT_EQ(static_cast<unsigned char>(samples[20 * 40 + 2]), 106);
}

TEST_F(RedactionFidelityTest, WhatReachesOutFromUnderAnAreaStaysInItsPlace) {
    // A background filled over the page, a circle, and text drawn over the circle; the secret word lies over
    // the background and the circle's edge.
    const std::string circle =
        "380 500 m 380 544.18 344.18 580 300 580 c 255.82 580 220 544.18 220 500 c 220 455.82 255.82 420 300 "
        "420 c "
        "344.18 420 380 455.82 380 500 c f";
    WriteFile(In(), TextPdf("0.95 0.9 0.8 rg 0 0 612 792 re f\n0.2 0.4 0.8 rg " + circle +
                            "\nBT /F1 14 Tf 0 g 250 495 Td (Over the circle) Tj ET\n"
                            "BT /F1 14 Tf 0 g 150 560 Td (SECRETWORD) Tj ET\n"));
    const std::vector<PdfRect> areas = Areas(kSecret);
    ASSERT_EQ(areas.size(), 1u);
    Redact(areas);
    // The background stays a filled rectangle; the circle comes back as a picture of its own part outside
    // the area, drawn where the circle was: under the text.
    const std::string list = RunToolChecked({"pdfimages", "-list", Out().string()});
    EXPECT_NE(list.find("image"), std::string::npos) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 4)
        << list;  // two heading lines, the circle, its mask
    EXPECT_EQ(ChangesOutside({areas[0], {220, 420, 380, 580}}), 0);
    // The text over the circle is still drawn as text above it: at four pixels a point it is as sharp as
    // before.
    const auto crop = [&](const std::filesystem::path& file, const std::string& stem) {
        RunToolChecked({"pdftoppm", "-r", "288", "-x", "1000", "-y", "1140", "-W", "420", "-H", "60",
                        "-singlefile", file.string(), (dir_ / stem).string()});
        return testing::ReadPpm(dir_ / (stem + ".ppm"));
    };
    const testing::Ppm before = crop(In(), "text-before"), after = crop(Out(), "text-after");
    ASSERT_EQ(before.Rgb.size(), after.Rgb.size());
    int changed = 0;
    for (std::size_t i = 0; i < before.Rgb.size(); ++i)
        changed += std::abs(before.Rgb[i] - after.Rgb[i]) > 24;
    EXPECT_EQ(changed, 0);
    EXPECT_NE(testing::PageText(Out(), 1).find("Over the circle"), std::string::npos);
}

TEST_F(RedactionFidelityTest, ContentThatUsesTheProgramsOwnTagsIsReadAsAnyOtherMarkedContent) {
    // The file's own marked content under the name the redaction tags its operations with, numbered so that
    // the kept word's sequence carries the number the redaction gives the removed word's operation.
    WriteFile(In(),
              TextPdf("/PDFVantleOperation <</N 1>> BDC BT /F1 12 Tf 72 700 Td (Keptword) Tj ET EMC\n"
                      "/PDFVantleOperation <</N 0>> BDC BT /F1 12 Tf 72 600 Td (SECRETWORD) Tj ET EMC\n"));
    const std::vector<PdfRect> areas = Areas(kSecret);
    ASSERT_EQ(areas.size(), 1u);
    Redact(areas);
    const std::string text = testing::PageText(Out(), 1);
    EXPECT_NE(text.find("Keptword"), std::string::npos);
    EXPECT_EQ(text.find(kSecret), std::string::npos);
    EXPECT_FALSE(RawPdfText(ReadFile(Out())).Holds(kSecret));
    EXPECT_EQ(ChangesOutside(areas), 0);
}

}  // namespace
}  // namespace vantle::pdfengine
