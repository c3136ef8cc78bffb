// Redaction on the py-pdf sample collection (31 files of many producers), through the worker's whole compose
// sequence: one word in the middle of a line of page 1, and a central area of page 1. Checked from outside:
// pdftotext, the written file's own bytes, qpdf --check, and pdftoppm renders of every page compared with
// what they were, page 1 outside what the redaction may change. Every file is tried and every failing file
// reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "common/json.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

namespace fs = std::filesystem;
using testing::Ppm;
using testing::RawPdfText;
using testing::SampleFile;
using testing::ShownPage;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// A pixel counts as changed when one of its channels differs by more than the tolerance; a page may have a
// few such pixels outside what is skipped.
constexpr int kChannelTolerance = 40;
constexpr int kAllowedPixels = 4;
// Page 1, whose content the redaction writes anew, at two pixels a point, each pixel compared with the range
// of its 3 x 3 neighbourhood in the other render: poppler draws a glyph on whole pixels, so a coordinate
// written in single precision (56.8 as 56.799999) can move a line by one pixel, which does not count, while a
// line moved by one point moves by two, which does (ComparisonCatchesOneLineMovedByOnePoint).
constexpr int kPageOneDpi = 144;
// The other pages, whose content stays as it was, at 50 dpi pixel by pixel (a line moved by one point moves
// by 0.7 pixel, which changes the edges of its glyphs by far more than the tolerance), against the same file
// composed without the redaction: the compose alone writes page boxes in single precision too (841.89 as
// 841.89001), which moves some lines of the original by one pixel.
constexpr int kOtherPagesDpi = 50;
// Around a skipped rectangle: two pixels of page 1's render (its edge and the neighbourhood) and the half
// point by which a picture that re-creates a partly covered object is larger than the object.
constexpr double kSkipMargin = 2 * 72.0 / kPageOneDpi + 0.5;

bool Intersects(const PdfRect& a, const PdfRect& b) {
    return a.Left < b.Right && a.Right > b.Left && a.Bottom < b.Top && a.Top > b.Bottom;
}

bool Contains(const PdfRect& outer, const PdfRect& inner) {
    return outer.Left <= inner.Left && outer.Right >= inner.Right && outer.Bottom <= inner.Bottom &&
           outer.Top >= inner.Top;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Pixels changed between two renders of the same page outside the skipped page-space rectangles; -1 when the
// renders differ in size.
int ChangedPixels(const Ppm& a, const Ppm& b, const ShownPage& page, const std::vector<PdfRect>& skipped,
                  int reach) {
    if (a.Width != b.Width || a.Height != b.Height) return -1;
    return testing::ChangedPixels(a.Rgb, b.Rgb, a.Width, 3, {page, reach, kChannelTolerance, kSkipMargin},
                                  skipped);
}

// Pages first to last (to the end when last is 0) of a file as pdftoppm renders their crop boxes, into a
// folder of its own; the paths in page order.
std::vector<fs::path> RenderPages(const fs::path& pdf, const std::optional<std::string>& password,
                                  const fs::path& folder, int dpi, int first = 1, int last = 0) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> arguments{"pdftoppm", "-r", std::to_string(dpi),
                                       "-cropbox", "-f", std::to_string(first)};
    if (last > 0) arguments.insert(arguments.end(), {"-l", std::to_string(last)});
    if (password) arguments.insert(arguments.end(), {"-upw", *password});
    arguments.insert(arguments.end(), {pdf.string(), (folder / "p").string()});
    RunToolChecked(arguments);
    // Named p-1.ppm, or p-001.ppm when there are a hundred pages or more.
    std::vector<std::pair<int, fs::path>> pages;
    for (const auto& entry : fs::directory_iterator(folder))
        pages.emplace_back(std::stoi(entry.path().stem().string().substr(2)), entry.path());
    std::sort(pages.begin(), pages.end());
    std::vector<fs::path> paths;
    for (auto& page : pages) paths.push_back(std::move(page.second));
    return paths;
}

// The page-space rectangles of the annotations of page 1, normalised.
std::vector<PdfRect> AnnotationRects(const fs::path& pdf, const std::optional<std::string>& password) {
    const Json json = testing::QpdfJson(pdf, password);
    const Json& objects = json.at("qpdf").at(1);
    const auto resolve = [&](const Json& value) -> Json {
        if (value.is_string() && value.get<std::string>().ends_with(" R") &&
            objects.contains("obj:" + value.get<std::string>()))
            return objects.at("obj:" + value.get<std::string>()).value("value", Json());
        return value;
    };
    std::vector<PdfRect> rects;
    if (json.at("pages").empty()) return rects;
    const Json page = resolve(json.at("pages").at(0).at("object"));
    if (!page.is_object() || !page.contains("/Annots")) return rects;
    for (const Json& reference : resolve(page.at("/Annots"))) {
        const Json annotation = resolve(reference);
        if (!annotation.is_object() || !annotation.contains("/Rect")) continue;
        std::vector<double> n;
        for (const Json& number : resolve(annotation.at("/Rect")))
            if (resolve(number).is_number()) n.push_back(resolve(number).get<double>());
        if (n.size() == 4)
            rects.push_back(
                {std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3])});
    }
    return rects;
}

class RedactionRealFilesTest : public ::testing::Test {
protected:
    fs::path Out() const { return dir_ / "out.pdf"; }

    // Writes the file composed with one redaction of page 1 to Out(); false (and a failure) when the compose
    // fails.
    bool Redact(const SampleFile& file, const PdfRect& area) {
        fs::remove(Out());
        try {
            WriteFile(Out(), testing::ComposeEdits(file.Path, file.Password,
                                                   {std::make_shared<PdfRedactEdit>(
                                                       0, std::vector<PdfRect>{area}, 0xFF000000u)}));
            return true;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "compose failed: " << e.what();
            return false;
        }
    }

    void ExpectQpdfCheckPasses(const SampleFile& file) {
        std::vector<std::string> arguments{"qpdf", "--check"};
        if (file.Password) arguments.push_back("--password=" + *file.Password);
        arguments.push_back(Out().string());
        const auto result = RunTool(arguments);
        EXPECT_EQ(result.exitCode, 0) << "qpdf --check: " << result.output.substr(0, 2000);
    }

    // The output renders as the file did: page 1 outside the area, the objects only partly under it (which
    // come back as pictures of their visible part), shading objects (which come back as pictures of
    // themselves) and the annotations over it (which go); the other pages whole.
    void ExpectRestOfThePageKept(const SampleFile& file, const PdfRect& area) {
        std::vector<PdfRect> skipped{area};
        for (const PdfContentObject& object :
             PdfDocument::Open(file.Path, file.Password)->GetContentObjects(0)) {
            const PdfRect bounds{object.Left, object.Bottom, object.Right, object.Top};
            if (object.Kind == "shading" || (Intersects(bounds, area) && !Contains(area, bounds)))
                skipped.push_back(bounds);
        }
        for (const PdfRect& rect : AnnotationRects(file.Path, file.Password))
            if (Intersects(rect, area)) skipped.push_back(rect);

        std::ostringstream changes;
        const auto compare = [&](const fs::path& before, const fs::path& after, int pageNumber,
                                 const ShownPage& shown, const std::vector<PdfRect>& skip, int reach) {
            const int changed =
                ChangedPixels(testing::ReadPpm(before), testing::ReadPpm(after), shown, skip, reach);
            if (changed == -1) changes << " page " << pageNumber << ": render size differs;";
            if (changed > kAllowedPixels) changes << " page " << pageNumber << ": " << changed << " pixels;";
        };
        const auto first = RenderPages(file.Path, file.Password, dir_ / "before", kPageOneDpi, 1, 1);
        const auto firstAfter = RenderPages(Out(), file.Password, dir_ / "after", kPageOneDpi, 1, 1);
        ASSERT_EQ(firstAfter.size(), 1u);
        compare(first.at(0), firstAfter.at(0), 1, testing::ShownPageOf(file.Path, 1, file.Password), skipped,
                1);

        const int pages = PdfDocument::Open(file.Path, file.Password)->PageCount();
        if (pages > 1) {
            WriteFile(dir_ / "plain.pdf", testing::ComposeEdits(file.Path, file.Password, {}));
            const auto before =
                RenderPages(dir_ / "plain.pdf", file.Password, dir_ / "before", kOtherPagesDpi, 2);
            const auto after = RenderPages(Out(), file.Password, dir_ / "after", kOtherPagesDpi, 2);
            ASSERT_EQ(after.size(), before.size());
            for (std::size_t i = 0; i < before.size(); ++i)
                compare(before[i], after[i], static_cast<int>(i) + 2, {}, {}, 0);
        }
        EXPECT_EQ(changes.str(), "") << "renders changed outside what was skipped (" << skipped.size()
                                     << " rectangles on page 1)";
    }

    TempDir dir_;
};

TEST_F(RedactionRealFilesTest, ComparisonCatchesOneLineMovedByOnePoint) {
    // Lines of 10 pt text; the third, one short word, is moved by (dx, dy).
    const auto page = [](const std::string& entries, double dx, double dy) {
        std::ostringstream content;
        content << "BT /F1 10 Tf 72 700 Td (Redaction keeps the rest of the page as it was.) Tj ET\n"
                << "BT /F1 10 Tf 72 686 Td (Only what lies under an area goes.) Tj ET\n"
                << "BT /F1 10 Tf " << 72 + dx << " " << 672 + dy << " Td (Word) Tj ET\n"
                << "BT /F1 10 Tf 72 658 Td (The fourth line stays too.) Tj ET\n";
        return testing::MakePagesPdf({{entries, content.str()}});
    };
    for (const std::string entries : {"/MediaBox [0 0 612 792]", "/MediaBox [0 0 612 792] /Rotate 90",
                                      "/MediaBox [10 20 622 812] /CropBox [30 40 600 800] /Rotate 270"}) {
        SCOPED_TRACE(entries);
        WriteFile(dir_ / "a.pdf", page(entries, 0, 0));
        const ShownPage shown = testing::ShownPageOf(dir_ / "a.pdf", 1);
        // The word's box, where a moved copy differs.
        PdfRect word;
        for (const auto& line : testing::BboxLines(dir_ / "a.pdf", 1))
            for (const auto& w : line)
                if (w.Text == "Word") word = shown.ToPage(w.XMin, w.YMin, w.XMax, w.YMax);
        ASSERT_GT(word.Width(), 0);
        word.Top += 1, word.Right += 1;

        for (const auto& [dpi, reach] : {std::pair{kPageOneDpi, 1}, std::pair{kOtherPagesDpi, 0}}) {
            SCOPED_TRACE(::testing::Message() << dpi << " dpi");
            const Ppm before =
                testing::ReadPpm(RenderPages(dir_ / "a.pdf", std::nullopt, dir_ / "a", dpi).at(0));
            const auto render = [&](double dx, double dy) {
                WriteFile(dir_ / "b.pdf", page(entries, dx, dy));
                return testing::ReadPpm(RenderPages(dir_ / "b.pdf", std::nullopt, dir_ / "b", dpi).at(0));
            };
            EXPECT_EQ(ChangedPixels(before, render(0, 0), shown, {}, reach), 0);
            for (const auto& [dx, dy] : {std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{-1.0, -1.0}}) {
                SCOPED_TRACE(::testing::Message() << "moved by " << dx << ", " << dy);
                const Ppm after = render(dx, dy);
                const int changed = ChangedPixels(before, after, shown, {}, reach);
                EXPECT_GT(changed, 2 * kAllowedPixels);
                // Skipping the word's box (in page space, through the page's turn) skips every change.
                EXPECT_EQ(ChangedPixels(before, after, shown, {word}, reach), 0) << changed << " in all";
            }
            // Compared with the neighbourhood, a move by less than a pixel does not count.
            if (reach == 1) {
                for (const auto& [dx, dy] :
                     {std::pair{0.3, 0.0}, std::pair{0.0, 0.3}, std::pair{0.01, -0.01}})
                    EXPECT_EQ(ChangedPixels(before, render(dx, dy), shown, {}, reach), 0)
                        << "moved by " << dx << ", " << dy;
            }
        }
    }
}

TEST_F(RedactionRealFilesTest, OneWordOnPageOneGoesAndTheRestStays) {
    std::vector<std::string> leftOut;
    for (const SampleFile& file : testing::SampleFiles()) {
        const auto word = testing::ChooseRedactionWord(file.Path, file.Password);
        if (!word) {
            leftOut.push_back(file.Name());
            continue;
        }
        SCOPED_TRACE(::testing::Message() << file.Name() << ", word \"" << word->Text << "\""
                                          << (word->MidLine ? "" : " (first or last of its line)")
                                          << (word->Unique ? "" : " (found elsewhere too)")
                                          << (word->OnlyInContent ? "" : " (not read from the bytes)"));
        if (!Redact(file, word->Area)) continue;
        ExpectQpdfCheckPasses(file);

        // Nothing of the word's text is left where it stood; and nowhere at all when it stood there alone.
        const ShownPage shown = testing::ShownPageOf(Out(), 1, file.Password);
        for (const auto& line : testing::BboxLines(Out(), 1, file.Password)) {
            for (const auto& w : line) {
                if (Lower(w.Text).find(Lower(word->Text)) == std::string::npos) continue;
                EXPECT_FALSE(Intersects(shown.ToPage(w.XMin, w.YMin, w.XMax, w.YMax), word->Area))
                    << "still in pdftotext of page 1";
            }
        }
        if (word->Unique) {
            EXPECT_EQ(Lower(testing::PopplerText(Out(), file.Password)).find(Lower(word->Text)),
                      std::string::npos)
                << "still in pdftotext";
        }
        const int pages = PdfDocument::Open(file.Path, file.Password)->PageCount();
        if (pages > 1) {
            EXPECT_EQ(testing::PopplerText(Out(), file.Password, 2),
                      testing::PopplerText(file.Path, file.Password, 2))
                << "pdftotext of pages 2 to " << pages;
        }
        if (word->Unique && word->OnlyInContent) {
            const RawPdfText raw(ReadFile(Out()), file.Password);
            EXPECT_FALSE(raw.Holds(word->Text))
                << "still in the bytes: " << ::testing::PrintToString(raw.Where(word->Text));
            if (!word->Kept.empty()) {
                EXPECT_TRUE(raw.Holds(word->Kept))
                    << "the kept word \"" << word->Kept << "\" is no longer found";
            }
        }
        ExpectRestOfThePageKept(file, word->Area);
    }
    // Pictures only: ImageMagick's pages of 3.84 points, a grayscale and a CMYK picture. Damaged beyond what
    // PDFium or poppler read. Arabic: pdftotext gives the line one word, whose box is that of "habibi" alone.
    EXPECT_EQ(leftOut, (std::vector<std::string>{
                           "007-imagemagick-images__imagemagick-ASCII85Decode.pdf",
                           "007-imagemagick-images__imagemagick-CCITTFaxDecode.pdf",
                           "007-imagemagick-images__imagemagick-images.pdf",
                           "007-imagemagick-images__imagemagick-lzw.pdf",
                           "015-arabic__habibi-oneline-cmap.pdf", "015-arabic__habibi-rotated.pdf",
                           "015-arabic__habibi.pdf", "017-unreadable-meta-data__unreadablemetadata.pdf",
                           "019-grayscale-image__grayscale-image.pdf", "023-cmyk-image__cmyk-image.pdf"}))
        << "files without a word to redact";
}

TEST_F(RedactionRealFilesTest, AnAreaInTheMiddleOfPageOneGoesAndTheRestStays) {
    std::vector<std::string> leftOut;
    for (const SampleFile& file : testing::SampleFiles()) {
        SCOPED_TRACE(file.Name());
        try {
            PdfDocument::Open(file.Path, file.Password);
        } catch (const PdfException&) {
            leftOut.push_back(file.Name());
            continue;
        }
        const ShownPage shown = testing::ShownPageOf(file.Path, 1, file.Password);
        const PdfRect& box = shown.Box;
        const PdfRect area{box.Left + 0.35 * box.Width(), box.Bottom + 0.45 * box.Height(),
                           box.Left + 0.65 * box.Width(), box.Bottom + 0.55 * box.Height()};
        const auto wordsInside = [&](const fs::path& pdf) {
            std::vector<std::string> inside;
            for (const auto& line : testing::BboxLines(pdf, 1, file.Password))
                for (const auto& w : line)
                    if (Contains(area, shown.ToPage(w.XMin, w.YMin, w.XMax, w.YMax)))
                        inside.push_back(w.Text);
            return inside;
        };
        const auto before = wordsInside(file.Path);
        if (!Redact(file, area)) continue;
        ExpectQpdfCheckPasses(file);
        EXPECT_EQ(wordsInside(Out()), std::vector<std::string>{})
            << "still in pdftotext; before: " << before.size() << " words inside";
        ExpectRestOfThePageKept(file, area);
    }
    // Damaged beyond what PDFium reads ("The file is not a valid PDF or is damaged.").
    EXPECT_EQ(leftOut, std::vector<std::string>{"017-unreadable-meta-data__unreadablemetadata.pdf"});
}

}  // namespace
}  // namespace vantle::pdfengine
