// Crop, resize, text stamps and added text, read back with pdfinfo, pdftotext, pdffonts, pdftoppm and qpdf.
#include <gtest/gtest.h>

#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::BboxWords;
using testing::FindWord;
using testing::PageText;
using testing::PdfinfoBoxes;
using testing::RawPage;
using testing::SaveTo;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

using Edits = std::vector<std::shared_ptr<const PdfPageEdit>>;

// Opens pages written for one test; the edits then work on that document and are saved beside it.
struct Pages {
    // Declared before Document because members are destroyed in reverse order: the document goes
    // first, and the directory holding the file it was opened from outlives it.
    TempDir Dir;
    std::unique_ptr<PdfDocument> Document;

    explicit Pages(const std::vector<RawPage>& pages) {
        WriteFile(Dir / "in.pdf", testing::MakePagesPdf(pages));
        Document = PdfDocument::Open(Dir / "in.pdf");
    }
    // Writes the document as it stands now, with the edits applied so far. A second call would
    // write to the same out.pdf, while in.pdf keeps the pages as they were before the edits, so a
    // test can still measure it for comparison.
    std::filesystem::path Save() {
        SaveTo(*Document, Dir / "out.pdf");
        return Dir / "out.pdf";
    }
};

// Boxes are written left, bottom, right, top in page space, where y grows upwards. The checks are
// non-fatal, so one wrong edge still lets the other three report, each with the whole box printed.
void ExpectBox(const PdfRect& actual, const PdfRect& expected, double tolerance = 0.01) {
    EXPECT_NEAR(actual.Left, expected.Left, tolerance) << actual.ToString();
    EXPECT_NEAR(actual.Bottom, expected.Bottom, tolerance) << actual.ToString();
    EXPECT_NEAR(actual.Right, expected.Right, tolerance) << actual.ToString();
    EXPECT_NEAR(actual.Top, expected.Top, tolerance) << actual.ToString();
}

// The margins come in the order left, top, right, bottom as seen on the displayed page, which is
// not the left, bottom, right, top order of ExpectBox. The page is a zero-based index.
std::shared_ptr<PdfCropEdit> Margins(std::int32_t page, double left, double top, double right,
                                     double bottom) {
    auto crop = std::make_shared<PdfCropEdit>(std::vector<std::int32_t>{page});
    crop->Left = left, crop->Top = top, crop->Right = right, crop->Bottom = bottom;
    return crop;
}

// Leaves the four margins at their defaults and lets the edit find the box from what is drawn on
// the page; padding is in points and is added on each side of the content found.
std::shared_ptr<PdfCropEdit> AutoCrop(std::int32_t page, double padding) {
    auto crop = std::make_shared<PdfCropEdit>(std::vector<std::int32_t>{page});
    crop->Auto = true;
    crop->Padding = padding;
    return crop;
}

// Fills a black square from (300, 400) to (310, 410) in page space: small, far from the edges and
// alone on its page, so the box an automatic crop must find is known exactly.
const char* const kSquare = "0 g 300 400 10 10 re f";

TEST(PdfCrop, CutsDisplayedMarginsAndFindsContent) {
    Pages pages(std::vector<RawPage>{{"/MediaBox [0 0 612 792]", ""},
                                     {"/MediaBox [0 0 612 792] /Rotate 90", ""},
                                     {"/MediaBox [0 0 612 792]", kSquare},
                                     {"/MediaBox [0 0 612 792]", ""},
                                     {"/MediaBox [0 0 612 792] /CropBox [100 100 500 600]", ""}});
    // The edits count pages from 0 and pdfinfo from 1, so the crop of index 4 is read back as page
    // 5. On that page the all-zero margins come first and must leave the crop box at 100 100 500
    // 600; the second crop then moves only the left edge, 100 + 50 = 150.
    pages.Document->Apply(Edits{Margins(0, 10, 20, 30, 40), Margins(1, 10, 20, 30, 40), AutoCrop(2, 12),
                                AutoCrop(3, 12), Margins(4, 0, 0, 0, 0), Margins(4, 50, 0, 0, 0)});
    const auto path = pages.Save();
    // On the upright page the margins cut straight in from the 612 x 792 box: left 10, bottom 40,
    // right 612 - 30 = 582, top 792 - 20 = 772.
    ExpectBox(PdfinfoBoxes(path, 1).Crop, {10, 40, 582, 772});
    // Displayed 792 x 612: the displayed left edge is the page's bottom, the displayed top its left.
    ExpectBox(PdfinfoBoxes(path, 2).Crop, {20, 10, 572, 762});
    // Cropping rewrites the box and keeps the rotation. That is why the margins had to be turned
    // into page space above: bottom margin 40 gives the right edge 612 - 40 = 572, and right
    // margin 30 gives the top edge 792 - 30 = 762.
    EXPECT_EQ(PdfinfoBoxes(path, 2).Rotate, 90);
    // The lone 10-point square grown by 12 points on each side.
    ExpectBox(PdfinfoBoxes(path, 3).Crop, {288, 388, 322, 422});
    // A blank page has nothing to crop to.
    ExpectBox(PdfinfoBoxes(path, 4).Crop, {0, 0, 612, 792});
    // Crops add up: the second cuts from the box the first left.
    ExpectBox(PdfinfoBoxes(path, 5).Crop, {150, 100, 500, 600});
    // A crop hides the margins without discarding them: on all five pages the media box, and with
    // it the full page, stays as it was.
    for (int page = 1; page <= 5; ++page) ExpectBox(PdfinfoBoxes(path, page).Media, {0, 0, 612, 792});
}

TEST(PdfCrop, RefusesToLeaveLessThanEighteenPointsNamingThePage) {
    // The first two pages have the same size, so the refused crop is told apart only by its index.
    // Index 1 must be reported as page 2, counted from 1 as a reader would.
    Pages pages(std::vector<RawPage>{{"/MediaBox [0 0 100 100]", ""},
                                     {"/MediaBox [0 0 100 100]", ""},
                                     {"/MediaBox [0 0 600 600]", kSquare}});
    // The least size is checked across and up and down separately, so a page left 100 points wide
    // but 10 high is refused too. NaN needs its own case because every ordered comparison with it
    // is false: a plain "smaller than 18" test would let it through.
    const std::vector<std::shared_ptr<PdfCropEdit>> cases{
        Margins(1, 50, 0, 40, 0),   // 10 points left across
        Margins(1, 0, 45, 0, 45),   // 10 points left up and down
        Margins(1, 1000, 0, 0, 0),  // clamped to the page, not an inverted box
        Margins(1, std::nan(""), 0, 0, 0),
    };
    for (const auto& crop : cases) {
        // EXPECT_THROW could check only the type; catching here also checks the code and the
        // message. ADD_FAILURE is reached only if Apply returns, and being non-fatal it lets the
        // remaining cases run.
        try {
            pages.Document->Apply(Edits{crop});
            ADD_FAILURE() << "cropped";
        } catch (const PdfException& e) {
            EXPECT_EQ(e.Error(), PdfError::Unknown);
            EXPECT_STREQ(e.what(), "The crop would leave almost nothing of page 2.");
        }
    }
    try {
        // With no padding the box found is the square itself, 10 x 10 points, which is under the
        // limit of 18. The same square padded by 12 gives 34 x 34 and is accepted in the test
        // above.
        pages.Document->Apply(Edits{AutoCrop(2, 0)});
        ADD_FAILURE() << "cropped";
    } catch (const PdfException& e) {
        EXPECT_STREQ(e.what(), "The crop would leave almost nothing of page 3.");
    }
    // The four margin crops were all aimed at this page. Its box still being the full 100 x 100
    // shows that a refused edit leaves no partial change behind.
    const auto path = pages.Save();
    ExpectBox(PdfinfoBoxes(path, 2).Crop, {0, 0, 100, 100});
}

TEST(PdfCrop, FindsContentOnPagesTooLargeToRenderAtOnePixelPerPoint) {
    // 30000 x 30000 points would be 900 million pixels; the render is lowered to the engine's pixel limit.
    Pages pages(std::vector<RawPage>{{"/MediaBox [0 0 30000 30000]", "0 g 15000 20000 300 200 re f"}});
    pages.Document->Apply(Edits{AutoCrop(0, 0)});
    // Once the render is lowered, one pixel covers more than one point, so edges can be found only
    // to the nearest pixel. The tolerance of 3.01 points allows for that, where the boxes
    // elsewhere must match within 0.01.
    ExpectBox(PdfinfoBoxes(pages.Save(), 1).Crop, {15000, 20000, 15300, 20200}, 3.01);
}

TEST(PdfResize, ScalesAndCentresContentAndKeepsWhatLayAtTheTopEdge) {
    // Words, and a band along the old top edge, which must survive the resize.
    Pages pages(std::vector<RawPage>{
        {"/MediaBox [0 0 612 792]", "BT /F1 12 Tf 72 700 Td (Scaled words) Tj ET 0 0 1 rg 0 780 612 12 re f"},
        {"/MediaBox [0 0 612 792] /Rotate 90", "BT /F1 12 Tf 72 700 Td (Turned) Tj ET"}});
    // Measured on the input file, which the edits do not touch, so the old word positions come
    // from the same tool as the new ones and no font metrics need to be written into the test.
    const auto before = BboxWords(pages.Dir / "in.pdf", 1);
    // The size is given as the page is displayed. For the first page the smaller ratio sets the
    // scale: 595 / 612 = 0.972 against 842 / 792 = 1.063. The content then fills the width and is
    // 770 points high, which leaves 842 - 770 = 72 points, half of them above and half below.
    pages.Document->Apply(Edits{std::make_shared<PdfResizeEdit>(std::vector<std::int32_t>{0}, 595, 842),
                                std::make_shared<PdfResizeEdit>(std::vector<std::int32_t>{1}, 842, 595)});
    const auto path = pages.Save();
    ExpectBox(PdfinfoBoxes(path, 1).Media, {0, 0, 595, 842});
    // The crop box must follow the media box; left at the old 612 x 792 it would show a region
    // that no longer fits the page.
    ExpectBox(PdfinfoBoxes(path, 1).Crop, {0, 0, 595, 842});
    // Landscape as displayed on a page turned a quarter: the media box itself is upright.
    ExpectBox(PdfinfoBoxes(path, 2).Media, {0, 0, 595, 842});
    EXPECT_EQ(PdfinfoBoxes(path, 2).Rotate, 90);

    // Scaled by 595 / 612 and lifted 36 points: from the top, y' = 36 + y * s as well.
    const double s = 595.0 / 612.0;
    const auto after = BboxWords(path, 1);
    // The width set the scale, so there is no shift across and x is only multiplied by s. The word
    // boxes are measured downwards from the top; as the content is centred, the 36 points are the
    // same from either edge.
    for (const std::string word : {"Scaled", "words"}) {
        const auto old = FindWord(before, word);
        const auto now = FindWord(after, word);
        EXPECT_NEAR(now.XMin, old.XMin * s, 0.05) << word;
        EXPECT_NEAR(now.XMax, old.XMax * s, 0.05) << word;
        EXPECT_NEAR(now.YMin, 36 + old.YMin * s, 0.05) << word;
        EXPECT_NEAR(now.YMax, 36 + old.YMax * s, 0.05) << word;
    }
    // The band now lies from 36 + 780 s to 36 + 792 s points above the bottom: 36 to 47.7 points from the
    // top.
    RunToolChecked({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", path.string(),
                    (pages.Dir / "render").string()});
    const testing::Ppm ppm = testing::ReadPpm(pages.Dir / "render.ppm");
    // Fatal, because the pixel lookup below works out its offsets from this width and its rows
    // assume 72 dpi, at which one pixel is one point.
    ASSERT_EQ(ppm.Width, 595);
    // Gives the address of a pixel's red byte, with green and blue after it. Rows run from the top
    // of the page and each pixel takes three bytes.
    const auto pixel = [&](int x, int y) {
        return &ppm.Rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(ppm.Width) +
                         static_cast<std::size_t>(x)) *
                        3];
    };
    // Three rows well inside the band, clear of its blurred edges at 36 and 47.7. Low red with
    // high blue tells the band from white paper, which has both high.
    for (const int row : {39, 42, 45}) {
        const std::uint8_t* p = pixel(300, row);
        EXPECT_LT(p[0], 60) << "row " << row;
        EXPECT_GT(p[2], 200) << "row " << row;
    }
    // Row 30 lies in the strip of 36 points that the resize added above the old content, so it
    // must still be white.
    EXPECT_GT(pixel(300, 30)[0], 200);
}

TEST(PdfResize, MovesAnnotationRectanglesHighlightsAndInk) {
    testing::PdfBuilder pdf;
    // Objects refer to each other by number: the page names its parent tree before the tree can
    // list the page. Reserving both numbers first breaks that circle, and Set fills in the bodies
    // once the page's number is known.
    const int catalog = pdf.Reserve();
    const int tree = pdf.Reserve();
    const int highlight = pdf.Add(
        "<< /Type /Annot /Subtype /Highlight /Rect [100 600 200 620] "
        "/QuadPoints [100 620 200 620 100 600 200 600] /C [1 1 0] >>");
    const int ink = pdf.Add(
        "<< /Type /Annot /Subtype /Ink /Rect [300 300 400 400] /InkList [[300 300 350 380 400 400]] /C [1 0 "
        "0] >>");
    const int page =
        pdf.Add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 612 792] /Annots [" +
                std::to_string(highlight) + " 0 R " + std::to_string(ink) + " 0 R] >>");
    pdf.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    TempDir dir;
    WriteFile(dir / "in.pdf", pdf.Build(catalog));
    auto document = PdfDocument::Open(dir / "in.pdf");
    document->Apply(Edits{std::make_shared<PdfResizeEdit>(std::vector<std::int32_t>{0}, 595, 842)});
    SaveTo(*document, dir / "out.pdf");

    const double s = 595.0 / 612.0;
    // Checks a flat list of alternating x and y values: even places are only scaled, odd ones are
    // scaled and lifted by 36. For example, x 100 becomes 97.22 and y 600 becomes 619.33. The size
    // is asserted first so that the loop cannot read past the list; the assertion leaves only this
    // lambda.
    const auto expectMapped = [&](const Json& numbers, const std::vector<double>& old) {
        ASSERT_EQ(numbers.size(), old.size());
        for (std::size_t i = 0; i < old.size(); ++i) {
            const double expected = i % 2 == 0 ? old[i] * s : 36 + old[i] * s;
            EXPECT_NEAR(numbers[i].get<double>(), expected, 0.01) << i;
        }
    };
    const testing::QpdfView view(dir / "out.pdf");
    const Json annotations = view.Resolve(view.Page(0).at("/Annots"));
    ASSERT_EQ(annotations.size(), 2u);
    // The annotations are taken by place, highlight first and ink second, as the page's /Annots
    // array was written. Moving /Rect alone would not be enough, since the marks themselves are
    // described by /QuadPoints and /InkList.
    const Json moved = view.Resolve(annotations[0]);
    expectMapped(view.Resolve(moved.at("/QuadPoints")), {100, 620, 200, 620, 100, 600, 200, 600});
    expectMapped(view.Resolve(moved.at("/Rect")), {100, 600, 200, 620});
    const Json drawn = view.Resolve(annotations[1]);
    const Json inkList = view.Resolve(drawn.at("/InkList"));
    // /InkList is a list of strokes, each with its own list of points, so it is one level deeper
    // than /QuadPoints; the single stroke must exist before it is indexed.
    ASSERT_EQ(inkList.size(), 1u);
    expectMapped(view.Resolve(inkList[0]), {300, 300, 350, 380, 400, 400});
}

TEST(PdfResize, RefusesASizeWithNoScaleToKeepAndResizesAPageWithoutContent) {
    Pages pages(std::vector<RawPage>{{"/MediaBox [0 0 612 792]", "0 g 10 10 50 50 re f"}});
    // A zero width, a negative height and a NaN each leave no positive scale. In each pair only
    // one value is bad, so checking a single side would not be enough.
    for (const auto& [width, height] :
         std::vector<std::pair<double, double>>{{0, 842}, {595, -1}, {std::nan(""), 1}}) {
        try {
            pages.Document->Apply(
                Edits{std::make_shared<PdfResizeEdit>(std::vector<std::int32_t>{0}, width, height)});
            ADD_FAILURE() << width << " x " << height;
        } catch (const PdfException& e) {
            EXPECT_STREQ(e.what(), "The page could not be resized.");
        }
    }
    ExpectBox(PdfinfoBoxes(pages.Save(), 1).Media, {0, 0, 612, 792});

    // A page with no content stream at all still takes its new size.
    TempDir dir;
    // Composed from no source documents and one planned blank page, so there is no content stream
    // for the resize to scale; the page boxes must change all the same.
    auto blank = PdfDocument::Compose({}, std::vector<PdfPagePlan>{PdfPagePlan::BlankPage(612, 792)});
    blank->Apply(Edits{std::make_shared<PdfResizeEdit>(std::vector<std::int32_t>{0}, 100, 200)});
    SaveTo(*blank, dir / "blank.pdf");
    ExpectBox(PdfinfoBoxes(dir / "blank.pdf", 1).Media, {0, 0, 100, 200});
}

// Margin 20 and font size 12 are the numbers the position checks below rely on. The text is a
// template in which {n} becomes the page number.
std::shared_ptr<PdfTextStampEdit> StampAt(std::vector<std::int32_t> pages, StampPosition position,
                                          std::string text) {
    auto stamp = std::make_shared<PdfTextStampEdit>(std::move(pages));
    stamp->Template = std::move(text);
    stamp->Position = position;
    stamp->Margin = 20;
    stamp->FontSize = 12;
    return stamp;
}

TEST(PdfStamp, PlacesTextAtTheSevenPositionsOnUprightAndTurnedPages) {
    Pages pages(
        std::vector<RawPage>{{"/MediaBox [0 0 612 792]", ""}, {"/MediaBox [0 0 612 792] /Rotate 90", ""}});
    // Each position gets a word of its own without spaces, so it can be found by its text alone
    // and comes back as a single box.
    struct Case {
        StampPosition Position;
        std::string Word;
    };
    // The cast value 9 matches no case label below and takes both default branches, so it is
    // expected where BottomCenter lands: centred across and 20 points above the bottom edge.
    const std::vector<Case> cases{
        {StampPosition::TopLeft, "TopLeft"},         {StampPosition::TopCenter, "TopCenter"},
        {StampPosition::TopRight, "TopRight"},       {StampPosition::Center, "Middle"},
        {StampPosition::BottomLeft, "BottomLeft"},   {StampPosition::BottomCenter, "BottomCenter"},
        {StampPosition::BottomRight, "BottomRight"}, {static_cast<StampPosition>(9), "Elsewhere"},
    };
    Edits edits;
    // One edit stamps both pages, so the same settings have to be placed anew for each page's own
    // displayed size and rotation.
    for (const Case& c : cases) edits.push_back(StampAt({0, 1}, c.Position, c.Word));
    pages.Document->Apply(edits);
    const auto path = pages.Save();
    // Display sizes: 612 x 792 upright, 792 x 612 turned. Poppler's word boxes run from the pen's origin
    // and the font's descent to its advance and ascent, PDFium's stamp box is the glyphs' own ink: they agree
    // within a side bearing across and within a few points up and down.
    for (const auto& [pageNumber, width, height] :
         std::vector<std::tuple<int, double, double>>{{1, 612, 792}, {2, 792, 612}}) {
        SCOPED_TRACE("page " + std::to_string(pageNumber));
        const auto words = BboxWords(path, pageNumber);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Word);
            const auto word = FindWord(words, c.Word);
            const double centreX = (word.XMin + word.XMax) / 2, centreY = (word.YMin + word.YMax) / 2;
            // Two switches, because the axes are independent: this one checks left, right or
            // centred, the next top, middle or bottom. TopRight on the turned page, for instance,
            // must end near x = 792 - 20 = 772 and begin near y = 20.
            switch (c.Position) {
                case StampPosition::TopLeft:
                case StampPosition::BottomLeft:
                    EXPECT_NEAR(word.XMin, 20, 1.5);
                    break;
                case StampPosition::TopRight:
                case StampPosition::BottomRight:
                    EXPECT_NEAR(word.XMax, width - 20, 1.5);
                    break;
                default:
                    EXPECT_NEAR(centreX, width / 2, 1.5);
            }
            switch (c.Position) {
                case StampPosition::TopLeft:
                case StampPosition::TopCenter:
                case StampPosition::TopRight:
                    EXPECT_NEAR(word.YMin, 20, 3);
                    break;
                case StampPosition::Center:
                    EXPECT_NEAR(centreY, height / 2, 3);
                    break;
                default:
                    EXPECT_NEAR(word.YMax, height - 20, 3);
            }
        }
    }
}

TEST(PdfStamp, TurnsAboutItsCentreAndAppliesOpacity) {
    Pages pages(std::vector<RawPage>{{"/MediaBox [0 0 612 792]", ""}});
    auto stamp = StampAt({0}, StampPosition::Center, "DRAFT");
    stamp->Rotation = 45;
    stamp->Opacity = 0.5;
    stamp->FontSize = 40;
    stamp->Color = 0x00FF0000u;  // the alpha byte is not used
    pages.Document->Apply(Edits{stamp});
    const auto path = pages.Save();
    // Rendered: the turned word crosses the page centre, rising to the right (counter-clockwise).
    RunToolChecked({"pdftoppm", "-r", "72", "-singlefile", path.string(), (pages.Dir / "render").string()});
    const testing::Ppm ppm = testing::ReadPpm(pages.Dir / "render.ppm");
    // Looks for a single matching pixel in a 13 x 13 window, since a point on the word's axis may
    // fall in the gap between strokes. Half-transparent red on white comes out near (255, 127,
    // 127): the bounds on green shut out white, at 255, and opaque red, at 0.
    const auto redAt = [&](int x, int y) {
        int found = 0;
        for (int dy = -6; dy <= 6; ++dy) {
            for (int dx = -6; dx <= 6; ++dx) {
                const std::uint8_t* p =
                    &ppm.Rgb[(static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(ppm.Width) +
                              static_cast<std::size_t>(x + dx)) *
                             3];
                if (p[0] > 200 && p[1] < 200 && p[1] > 60) ++found;  // half-transparent red on white
            }
        }
        return found > 0;
    };
    // The page centre is at (306, 396) and rows grow downwards, so +45, -45 is up and to the
    // right. Both points lie about 64 points from the centre along the rising diagonal, one
    // towards each end of the word.
    EXPECT_TRUE(redAt(306 + 45, 396 - 45));
    EXPECT_TRUE(redAt(306 - 45, 396 + 45));
    // The other diagonal must be empty. A stamp turned clockwise would colour it instead, and one
    // not turned at all would miss all four points.
    EXPECT_FALSE(redAt(306 + 45, 396 + 45));
    EXPECT_FALSE(redAt(306 - 45, 396 - 45));
    // Opacity 0.5 is alpha 128 (127.5 rounds to the even neighbour): the graphics state says 128 / 255.
    const std::string objects =
        RunToolChecked({"qpdf", "--qdf", "--object-streams=disable", path.string(), "-"});
    // qpdf's QDF form without object streams writes the dictionaries as plain text, so the opacity
    // can be searched for: 128 / 255 = 0.50196.
    EXPECT_NE(objects.find("/ca .50196"), std::string::npos);
}

TEST(PdfStamp, DrawsTextOutsideTheStandardFontThroughTheTextBoxRenderer) {
    Pages pages(
        std::vector<RawPage>{{"/MediaBox [0 0 612 792]", ""}, {"/MediaBox [0 0 612 792] /Rotate 90", ""}});
    // The Greek letters force the other renderer, and {n} shows that the template is still filled
    // in there: index 0 is stamped as page 1.
    auto greek = StampAt({0}, StampPosition::TopLeft, "\u03a9\u03bc\u03ad\u03b3\u03b1 {n}");
    // Latin letters only, so it is the line break that is tested here, together with the rotation
    // of the second page.
    auto twoLines = StampAt({1}, StampPosition::BottomRight, "First line\nSecond line");
    pages.Document->Apply(Edits{greek, twoLines});
    const auto path = pages.Save();
    EXPECT_EQ(PageText(path, 1), "\u03a9\u03bc\u03ad\u03b3\u03b1 1");
    EXPECT_EQ(PageText(path, 2), "First line Second line");
    const auto words = BboxWords(path, 1);
    EXPECT_NEAR(FindWord(words, "\u03a9\u03bc\u03ad\u03b3\u03b1").XMin, 20, 1.5);
    const auto lines = BboxWords(path, 2);
    // Positions are measured downwards, so the first line must end above where the second begins;
    // half a point allows for line boxes that just touch.
    EXPECT_LT(FindWord(lines, "First").YMax, FindWord(lines, "Second").YMin + 0.5);
    // The word stands in both lines, which need not end at the same x, so the tolerance is wide
    // enough for either one.
    EXPECT_NEAR(FindWord(lines, "line").XMax, 792 - 20, 20);
    // The laid-out text brings its own font, embedded as a subset.
    const std::string fonts = RunToolChecked({"pdffonts", path.string()});
    bool embeddedSubset = false;
    std::istringstream in(fonts);
    for (std::string line; std::getline(in, line);) {
        // A subset font's name starts with a six-letter tag and a plus sign, hence the test at
        // index 6, guarded by the length. The two adjacent yes columns of pdffonts say that the
        // font is embedded and that it is a subset.
        if (line.size() > 7 && line[6] == '+' && line.find(" yes yes ") != std::string::npos)
            embeddedSubset = true;
    }
    EXPECT_TRUE(embeddedSubset) << fonts;
}

TEST(PdfAddText, PutsBaselinesBelowTheTopLeftCornerInTheStandardFonts) {
    // Reference words drawn at the baselines added text must reach: 792 - (100 + 0.93 * 20) and two lines of
    // 1.2 font sizes lower.
    Pages pages(std::vector<RawPage>{
        {"/MediaBox [0 0 612 792]", "BT /F1 20 Tf 400 673.4 Td (RefA) Tj 0 -48 Td (RefB) Tj ET"},
        {"/MediaBox [0 0 612 792] /Rotate 90", ""},
        {"/MediaBox [0 0 612 792]", ""}});
    auto text = std::make_shared<PdfAddTextEdit>(0);
    // The \r\n counts as one break and the next \n leaves an empty line, so Bb lies two lines
    // below Aa: 2 * 1.2 * 20 = 48 points, the distance from RefA to RefB. The trailing breaks draw
    // nothing.
    text->Text = "Aa\r\n\nBb\n\n";
    text->X = 100;
    text->Y = 100;
    text->FontSize = 20;
    auto turned = std::make_shared<PdfAddTextEdit>(1);
    turned->Text = "Sideways";
    turned->X = 50;
    turned->Y = 30;
    turned->Font = PdfFontFamily::Serif;
    // Both flags together must select the family's combined face, which the font list below shows
    // as Times-BoldItalic; italic alone on the Mono family gives Courier-Oblique.
    turned->Bold = turned->Italic = true;
    auto mono = std::make_shared<PdfAddTextEdit>(2);
    mono->Text = "Fixed";
    mono->Font = PdfFontFamily::Mono;
    mono->Italic = true;
    mono->FontSize = 100;
    auto nothing = std::make_shared<PdfAddTextEdit>(2);
    // Line breaks without any letters: the edit is accepted and adds nothing, so the third page
    // reads only "Fixed".
    nothing->Text = "\n\n";
    pages.Document->Apply(Edits{text, turned, mono, nothing});
    const auto path = pages.Save();

    const auto words = BboxWords(path, 1);
    // The reference words have the same size as the added ones, so equal box tops and bottoms mean
    // equal baselines, with no need to know the font's ascent or descent.
    const auto a = FindWord(words, "Aa"), refA = FindWord(words, "RefA");
    const auto b = FindWord(words, "Bb"), refB = FindWord(words, "RefB");
    EXPECT_NEAR(a.XMin, 100, 0.01);
    EXPECT_NEAR(a.YMin, refA.YMin, 0.01);
    EXPECT_NEAR(a.YMax, refA.YMax, 0.01);
    EXPECT_NEAR(b.YMin, refB.YMin, 0.01);
    EXPECT_NEAR(b.XMin, 100, 0.01);
    // On the turned page, measured on the displayed page (792 wide, 612 high).
    const auto sideways = FindWord(BboxWords(path, 2), "Sideways");
    EXPECT_NEAR(sideways.XMin, 50, 0.01);
    // There is no reference word on this page, so the top of the box is compared with the corner
    // itself. The box top follows the font's ascent, which need not equal the 0.93 font sizes down
    // to the baseline, hence the wider tolerance.
    EXPECT_NEAR(sideways.YMin, 30, 3);

    const std::string fonts = RunToolChecked({"pdffonts", path.string()});
    // The space after the name makes the match end there, so "Helvetica" is not satisfied by a
    // longer name such as Helvetica-Bold.
    for (const std::string name : {"Helvetica", "Times-BoldItalic", "Courier-Oblique"}) {
        EXPECT_NE(fonts.find(name + " "), std::string::npos) << name << "\n" << fonts;
    }
    EXPECT_EQ(PageText(path, 3), "Fixed");
}

TEST(PdfAddText, RefusesSizesOutOfRangeAndTextOutsideTheStandardFont) {
    Pages pages(std::vector<RawPage>{{"/MediaBox [0 0 612 792]", ""}});
    // Zero itself is refused, as is a value just over 500. NaN is listed because a check for "too
    // small or too large" is false for it on both sides.
    for (const double size : {0.0, -1.0, 500.5, std::nan("")}) {
        auto text = std::make_shared<PdfAddTextEdit>(0);
        text->Text = "Hello";
        text->FontSize = size;
        try {
            pages.Document->Apply(Edits{text});
            ADD_FAILURE() << size;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "The font size must be between 0 and 500 points.");
            EXPECT_EQ(e.ParamName(), "add");
        }
    }
    // Only \n and \r\n break lines: a \r on its own is refused like any unsupported character, and
    // so is a tab, although both are ASCII.
    for (const std::string bad : {"\u03a9", "one\rtwo", "tab\there"}) {
        auto text = std::make_shared<PdfAddTextEdit>(0);
        text->Text = bad;
        try {
            pages.Document->Apply(Edits{text});
            ADD_FAILURE() << bad;
        } catch (const PdfException& e) {
            EXPECT_STREQ(e.what(), "Added text supports Latin text only for now.");
        }
    }
    // Blank text draws nothing, whatever its size.
    auto blank = std::make_shared<PdfAddTextEdit>(0);
    // Size 0 was refused for "Hello" above, so this passes only if blank text is recognised before
    // the size is checked.
    blank->Text = " \n \r\n";
    blank->FontSize = 0;
    pages.Document->Apply(Edits{blank});
    // The refused additions were aimed at this page too; the empty result also shows that none of
    // them left text behind.
    EXPECT_EQ(PageText(pages.Save(), 1), "");
}

}  // namespace
}  // namespace vantle::pdfengine
