// Marks in annotations: every kind written, saved, reopened and read back, checked from outside with qpdf's
// JSON, pdftoppm and pdftotext; foreign annotations of other producers and of hostile files.
#include <gtest/gtest.h>
#include <png.h>

#include <regex>

#include "common/guid.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::BboxWords;
using testing::FindWord;
using testing::PageText;
using testing::QpdfView;
using testing::RawPage;
using testing::SaveTo;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

using Edits = std::vector<std::shared_ptr<const PdfPageEdit>>;

// A w x h PNG of one opaque colour, written by libpng.
std::vector<std::uint8_t> SolidPng(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                                   std::uint8_t b) {
    // Four bytes per pixel in the order red, green, blue, opaque alpha, with no padding between
    // rows. This matches PNG_FORMAT_RGBA and the row stride of 0 passed below, which lets libpng
    // take the stride from the width.
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width, image.height = height, image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no memory given, libpng only works out how many bytes the PNG takes. The second call
    // writes into a buffer of that size and sets size to the bytes really written, which the final
    // resize follows.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// The corners are taken over as given, without sorting, so a test can pass swapped or zero-sized
// rectangles. Page stays at its default, which the tests rely on for marks of the first page.
std::shared_ptr<PdfMark> Mark(PdfMarkKind kind, const std::string& id, double left, double bottom,
                              double right, double top) {
    auto mark = std::make_shared<PdfMark>();
    mark->Kind = kind, mark->Id = id;
    mark->Left = left, mark->Bottom = bottom, mark->Right = right, mark->Top = top;
    return mark;
}

// One group of eight numbers: the corners run top-left, top-right, bottom-left, bottom-right.
// Quad(60, 600, 200, 620) gives 60 620, 200 620, 60 600, 200 600.
std::vector<double> Quad(double left, double bottom, double right, double top) {
    return {left, top, right, top, left, bottom, right, bottom};
}

// In qpdf's JSON a text string starts with "u:", which is cut off here. A value without that
// prefix comes back as it stands.
std::string Text(const Json& value) {
    std::string text = value.get<std::string>();
    return text.starts_with("u:") ? text.substr(2) : text;
}

// Gives the annotations in the order of the page's list. Both the list and its entries may be
// references, so each is resolved; a page without /Annots gives an empty result instead of a
// failure.
std::vector<Json> Annotations(const QpdfView& view, int page) {
    std::vector<Json> out;
    if (!view.Page(page).contains("/Annots")) return out;
    for (const Json& ref : view.Resolve(view.Page(page).at("/Annots"))) out.push_back(view.Resolve(ref));
    return out;
}

// The result refers into the given vector, which must therefore outlive it. Annotations without
// /NM are passed over, and a missing id throws, which ends the calling test as failed.
const Json& ById(const std::vector<Json>& annotations, const std::string& id) {
    for (const Json& a : annotations)
        if (a.contains("/NM") && Text(a.at("/NM")) == id) return a;
    throw std::runtime_error("no annotation " + id);
}

struct Rgb {
    int R, G, B;
};
// Takes a point in page coordinates, counted in points from the bottom-left corner, so the image
// must be rendered at 72 dpi, one pixel per point. Rows run from the top: y = 610 on a 792 point
// page is row 182. The point must lie inside the page, since the index is not checked.
Rgb PixelAt(const testing::Ppm& ppm, double x, double y, double pageHeight) {
    const auto column = static_cast<std::size_t>(x);
    const auto row = static_cast<std::size_t>(pageHeight - y);
    const std::uint8_t* p = ppm.Rgb.data() + (row * static_cast<std::size_t>(ppm.Width) + column) * 3;
    return {p[0], p[1], p[2]};
}
// The margin of ten levels below 255 lets near-white pixels still count as paper.
bool IsWhite(Rgb c) {
    return c.R > 245 && c.G > 245 && c.B > 245;
}

// Compares the error kind and the exact message, which the user may get to see. Exceptions of
// another type are not caught here, so they fail the test on their own.
void ExpectError(const std::function<void()>& action, PdfError code, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no failure, expected: " << message;
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), code) << message;
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// Puts marks on an upright and a turned page, then reads the saved file three ways: with the
// engine itself, as raw PDF objects, and as rendered pixels and text. Many marks are given odd
// geometry on purpose, and the checks after reopening state what the engine makes of it.
TEST(PdfMarks, EveryKindIsWrittenSavedAndReadBack) {
    TempDir dir;
    WriteFile(dir / "in.pdf", testing::MakePagesPdf({{"/MediaBox [0 0 612 792]", ""},
                                                     {"/MediaBox [0 0 612 792] /Rotate 90", ""}}));
    auto document = PdfDocument::Open(dir / "in.pdf");

    // No width or height: the point (60, 760) is the top-left anchor and the size must come from
    // the text, so Right is expected to grow past 100 while Left and Top stay.
    auto box = Mark(PdfMarkKind::TextBox, "box", 60, 760, 60, 760);
    box->Text = "Boxed words";
    // Colours are written as alpha, red, green, blue, so this is an opaque yellow.
    box->Fill = 0xFFFFFF00u;
    // The 100 by 100 rectangle is not kept: the note reads back as a square of 20 points at the
    // given top-left corner, hence Right 320 and Bottom 680 below.
    auto note = Mark(PdfMarkKind::Note, "note", 300, 600, 400, 700);
    note->Text = "A note";
    note->Replies = {PdfReply{"Bo", "2024-01-02 03:04", "Agreed"}};
    note->Author = "Ann";
    auto highlight = Mark(PdfMarkKind::Highlight, "hl", 0, 0, 0, 0);
    highlight->Quads = Quad(60, 600, 200, 620);
    highlight->Quads.push_back(1);  // an incomplete group is ignored
    auto underline = Mark(PdfMarkKind::Underline, "ul", 0, 0, 0, 0);
    underline->Quads = Quad(60, 560, 200, 580);
    auto strike = Mark(PdfMarkKind::StrikeOut, "so", 0, 0, 0, 0);
    strike->Quads = Quad(60, 520, 200, 540);
    auto ink = Mark(PdfMarkKind::Ink, "ink", 0, 0, 0, 0);
    // The middle stroke has one point and a loose number, too little for a line, and is dropped.
    // The last one loses its unpaired 450. Two strokes are therefore expected back.
    ink->Strokes = {{300, 500, 400, 500}, {1, 2, 3}, {300, 480, 400, 480, 450}};
    // Left and right as well as bottom and top are swapped here; reading back must give Left 300.
    auto rectangle = Mark(PdfMarkKind::Rectangle, "rect", 460, 400, 300, 300);
    // Beyond what is written as a border: the annotation's /Border is expected to hold 72, while
    // the stored mark keeps 100.
    rectangle->Width = 100;
    rectangle->Fill = 0xFF0000FFu;
    auto ellipse = Mark(PdfMarkKind::Ellipse, "ell", 60, 300, 160, 400);
    ellipse->Fill = 0xFF00FF00u;
    // Thinner than the narrowest border written, so /Border is expected to hold 0.25.
    ellipse->Width = 0.1;
    auto line = Mark(PdfMarkKind::Line, "line", 0, 0, 0, 0);
    // A line keeps just its two ends: the middle point (100, 260) must be gone after reopening.
    line->Strokes = {{60, 250, 100, 260, 200, 250}};
    auto arrow = Mark(PdfMarkKind::Arrow, "arrow", 0, 0, 0, 0);
    arrow->Strokes = {{300, 250, 400, 250}};
    auto image = Mark(PdfMarkKind::Image, "img", 60, 100, 140, 200);
    image->ImageData = std::make_shared<std::vector<std::uint8_t>>(SolidPng(8, 8, 200, 0, 0));
    // Only 0.2 points wide; it must come back widened to 1 point, so that it can still be seen.
    auto redact = Mark(PdfMarkKind::Redact, "red", 300, 100, 300.2, 200);
    // Without an id the engine has to make one up. It is looked up further down as the one
    // rectangle not called "rect".
    auto unnamed = Mark(PdfMarkKind::Rectangle, "", 500, 700, 520, 720);
    // Zero-sized again, this time on the page with /Rotate 90, to check the anchor and the
    // direction of the text there.
    auto turned = Mark(PdfMarkKind::TextBox, "turned", 100, 100, 100, 100);
    turned->Text = "Sideways";
    turned->Page = 1;

    Edits edits;
    // The order matters: marks are appended in it, and the unnamed rectangle is the last one of
    // the first page, which the check on marks.back() needs.
    for (const auto& mark : {box, note, highlight, underline, strike, ink, rectangle, ellipse, line, arrow,
                             image, redact, unnamed, turned})
        edits.push_back(std::make_shared<PdfMarkEdit>(mark));
    document->Apply(edits);
    // The box was sized from its text on a copy; the caller's object still has the zero width it
    // was given.
    EXPECT_EQ(box->Right, 60) << "the caller's mark is never changed";
    SaveTo(*document, dir / "out.pdf");
    // Closes the first document, so the checks below depend on the file alone and not on anything
    // kept in memory.
    document.reset();

    auto reopened = PdfDocument::Open(dir / "out.pdf");
    const std::vector<PdfMark> marks = reopened->GetMarks(0);
    // Fourteen marks were applied and one of them went to the second page.
    ASSERT_EQ(marks.size(), 13u);
    const auto find = [&](const std::string& id) -> const PdfMark& {
        for (const PdfMark& m : marks)
            if (m.Id == id) return m;
        throw std::runtime_error("no mark " + id);
    };
    for (const PdfMark& m : marks) EXPECT_FALSE(m.Foreign) << m.Id;
    EXPECT_EQ(find("box").Text, "Boxed words");
    EXPECT_NEAR(find("box").Left, 60, 0.01);
    EXPECT_NEAR(find("box").Top, 760, 0.01);
    EXPECT_GT(find("box").Right, 100);
    EXPECT_EQ(find("note").Right, 320);
    EXPECT_EQ(find("note").Bottom, 680);
    EXPECT_EQ(find("note").Replies.size(), 1u);
    EXPECT_EQ(find("hl").Quads, Quad(60, 600, 200, 620));
    EXPECT_NEAR(find("hl").Left, 60, 0.01);
    EXPECT_EQ(find("ink").Strokes.size(), 2u);
    EXPECT_EQ(find("rect").Left, 300);
    EXPECT_EQ(find("rect").Width, 100) << "the stored JSON keeps the given width";
    EXPECT_EQ(find("arrow").Strokes, (std::vector<std::vector<double>>{{300, 250, 400, 250}}));
    EXPECT_EQ(find("line").Strokes, (std::vector<std::vector<double>>{{60, 250, 200, 250}}));
    EXPECT_NEAR(find("red").Right - find("red").Left, 1, 1e-9);
    ASSERT_TRUE(find("img").ImageData);
    std::string newId;
    for (const PdfMark& m : marks)
        if (m.Kind == PdfMarkKind::Rectangle && m.Id != "rect") newId = m.Id;
    EXPECT_TRUE(std::regex_match(newId, std::regex("[0-9a-f]{32}"))) << newId;
    EXPECT_NE(marks.back().ToJson().find(newId), std::string::npos);

    // The page turned a quarter: the box is upright as shown, anchored at its top-left corner on screen.
    const std::vector<PdfMark> sideways = reopened->GetMarks(1);
    ASSERT_EQ(sideways.size(), 1u);
    // In page coordinates the text runs along the height, so the box is taller than wide. A
    // clockwise quarter turn brings the page's bottom-left corner to the top left of the screen,
    // which is why Left and Bottom are the values that keep their 100.
    EXPECT_GT(sideways[0].BoxHeight(), sideways[0].BoxWidth());
    EXPECT_NEAR(sideways[0].Left, 100, 0.01);
    EXPECT_NEAR(sideways[0].Bottom, 100, 0.01);

    // From outside: subtypes, names, flags, dates, geometry and the stored mark.
    const QpdfView view(dir / "out.pdf");
    const std::vector<Json> annotations = Annotations(view, 0);
    ASSERT_EQ(annotations.size(), 13u);
    // Several kinds share a subtype: line, arrow and ink are /Ink, text box and image are /Stamp,
    // rectangle and redaction are /Square. The subtype alone can't tell them apart on reading; the
    // mark stored in /PDFVantleMark can.
    const std::map<std::string, std::string> subtypes = {
        {"box", "/Stamp"},    {"note", "/Text"}, {"hl", "/Highlight"}, {"ul", "/Underline"},
        {"so", "/StrikeOut"}, {"ink", "/Ink"},   {"rect", "/Square"},  {"ell", "/Circle"},
        {"line", "/Ink"},     {"arrow", "/Ink"}, {"img", "/Stamp"},    {"red", "/Square"}};
    for (const auto& [id, subtype] : subtypes) {
        SCOPED_TRACE(id);
        const Json& a = ById(annotations, id);
        EXPECT_EQ(a.at("/Subtype"), subtype);
        // Flag value 4 is the PDF print flag. The redaction goes without it, so it is a mark for
        // the screen that is left out when printing.
        EXPECT_EQ(a.at("/F"), id == "red" ? 0 : 4);
        EXPECT_TRUE(std::regex_match(Text(a.at("/M")), std::regex("D:[0-9]{14}"))) << a.at("/M");
        const auto stored = PdfMark::FromJson(Text(a.at("/PDFVantleMark")));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Id, id);
    }
    // The loose ninth number given to the highlight must not reach the file, since readers expect
    // groups of eight.
    EXPECT_EQ(ById(annotations, "hl").at("/QuadPoints").size(), 8u);
    // The arrow is written with a second path that is not part of its Strokes; the mark read back
    // above has one stroke.
    EXPECT_EQ(ById(annotations, "arrow").at("/InkList").size(), 2u);
    EXPECT_EQ(ById(annotations, "line").at("/InkList").size(), 1u);
    EXPECT_EQ(Text(ById(annotations, "note").at("/T")), "Ann");
    // Replies are appended to the note's text after a blank line, each led by an em dash (the
    // three bytes E2 80 94), so other programs show them too.
    EXPECT_EQ(Text(ById(annotations, "note").at("/Contents")),
              "A note\n\n\xE2\x80\x94 Bo, 2024-01-02 03:04: Agreed");
    // The third number of /Border is the line width: 100 is cut to 72, and 0.1 is raised to 0.25.
    EXPECT_EQ(ById(annotations, "rect").at("/Border").at(2), 72);
    EXPECT_EQ(ById(annotations, "ell").at("/Border").at(2), 0.25);
    EXPECT_EQ(ById(annotations, "red").at("/Border").at(2), 1.5);
    for (const auto& [id, subtype] : subtypes) EXPECT_TRUE(ById(annotations, id).contains("/AP")) << id;

    // Each appearance is drawn.
    RunToolChecked(
        {"pdftoppm", "-r", "72", "-f", "1", "-l", "1", (dir / "out.pdf").string(), (dir / "page").string()});
    const testing::Ppm ppm = testing::ReadPpm(dir / "page-1.ppm");
    // Each point is chosen to hit ink: just above the lower edge of the underline, halfway up the
    // strike-out, within the filled shapes, and at 300.5 in the middle of the redaction's one
    // point strip.
    const struct {
        const char* Id;
        double X, Y;
    } spots[] = {{"hl", 130, 610},   {"ul", 130, 561},    {"so", 130, 530},   {"ink", 350, 500},
                 {"rect", 380, 350}, {"ell", 110, 350},   {"line", 150, 250}, {"arrow", 350, 250},
                 {"img", 100, 150},  {"red", 300.5, 150}, {"note", 310, 690}, {"box", 62, 750}};
    for (const auto& spot : spots) EXPECT_FALSE(IsWhite(PixelAt(ppm, spot.X, spot.Y, 792))) << spot.Id;
    const Rgb picture = PixelAt(ppm, 100, 150, 792);
    // The picture is (200, 0, 0). The wide limits leave room for scaling and still rule out a
    // wrong channel order.
    EXPECT_GT(picture.R, 150);
    EXPECT_LT(picture.G, 60);

    // The text boxes carry real text, upright also on the turned page.
    EXPECT_NE(PageText(dir / "out.pdf", 1).find("Boxed words"), std::string::npos);
    // Page numbers count from 1 here. A word that reads horizontally has a box wider than high; if
    // the text were lying on its side, the box would be the other way round.
    const auto word = FindWord(BboxWords(dir / "out.pdf", 2), "Sideways");
    EXPECT_GT(word.XMax - word.XMin, word.YMax - word.YMin);
}

// Covers how marks are addressed, by id or by "@" with a position in the page's annotation list,
// and the exact message for each refused edit. The steps build on each other's state.
TEST(PdfMarks, ReplacesDeletesAndMovesByIdAndRefusesBadMarks) {
    TempDir dir;
    WriteFile(dir / "in.pdf", testing::MakePagesPdf({{"/MediaBox [0 0 612 792]", ""}}));
    auto document = PdfDocument::Open(dir / "in.pdf");
    auto first = Mark(PdfMarkKind::Rectangle, "a", 10, 10, 50, 50);
    auto second = Mark(PdfMarkKind::Rectangle, "b", 100, 100, 150, 150);
    auto again = Mark(PdfMarkKind::Ellipse, "a", 200, 200, 250, 250);
    // The edits of one call run in order. The third reuses the id "a", so the first rectangle is
    // removed and the ellipse appended, which leaves the order b, a.
    document->Apply(Edits{std::make_shared<PdfMarkEdit>(first), std::make_shared<PdfMarkEdit>(second),
                          std::make_shared<PdfMarkEdit>(again)});
    std::vector<PdfMark> marks = document->GetMarks(0);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1].Id, "a");
    EXPECT_EQ(marks[1].Kind, PdfMarkKind::Ellipse);

    // A move by another program (here: the place edit) carries an own rectangle along, keeping its size.
    document->Apply(Edits{std::make_shared<PdfMarkPlaceEdit>(0, "b", 110, 100, 160, 150),
                          std::make_shared<PdfMarkPlaceEdit>(0, "@1", 200.4, 200, 250.4, 250)});
    marks = document->GetMarks(0);
    EXPECT_EQ(marks[0].Left, 110);
    EXPECT_EQ(marks[0].Right, 160);
    EXPECT_EQ(marks[1].Left, 200) << "a difference of 0.4 point is ignored";

    // Position 0 is the rectangle "b", so the ellipse remains.
    document->Apply(Edits{std::make_shared<PdfMarkDeleteEdit>(0, "@0")});
    marks = document->GetMarks(0);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].Id, "a");

    // The returned action runs later, inside ExpectError. It has to hold the mark by value,
    // because the parameter is gone by then; the document is captured by reference and outlives
    // the calls.
    const auto apply = [&](std::shared_ptr<PdfMark> mark) {
        return [&document, mark] { document->Apply(Edits{std::make_shared<PdfMarkEdit>(mark)}); };
    };
    auto foreign = Mark(PdfMarkKind::Rectangle, "f", 0, 0, 9, 9);
    foreign->Foreign = true;
    ExpectError(apply(foreign), PdfError::Unknown,
                "Items made by other programs can only be moved or deleted.");
    ExpectError(apply(Mark(PdfMarkKind::Other, "o", 0, 0, 9, 9)), PdfError::Unknown,
                "Other items cannot be added.");
    // A value outside the enumeration has no name, so the message shows its number.
    ExpectError(apply(Mark(static_cast<PdfMarkKind>(42), "o", 0, 0, 9, 9)), PdfError::Unknown,
                "42 items cannot be added.");
    auto blank = Mark(PdfMarkKind::TextBox, "t", 0, 0, 9, 9);
    blank->Text = " \n\t";
    ExpectError(apply(blank), PdfError::Unknown, "Type some text first.");
    auto markup = Mark(PdfMarkKind::Underline, "u", 0, 0, 9, 9);
    // Seven numbers are one short of a group, so nothing is selected.
    markup->Quads = {1, 2, 3, 4, 5, 6, 7};
    ExpectError(apply(markup), PdfError::Unknown, "Select some text first.");
    auto dot = Mark(PdfMarkKind::Ink, "i", 0, 0, 9, 9);
    // A single point and a loose number make no line.
    dot->Strokes = {{1, 2, 3}};
    ExpectError(apply(dot), PdfError::Unknown, "There is nothing to draw.");
    auto picture = Mark(PdfMarkKind::Image, "p", 0, 0, 9, 9);
    ExpectError(apply(picture), PdfError::Unknown, "Choose a picture first.");
    // Two bytes that are no picture must give another error than a missing picture.
    picture->ImageData = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'n', 'o'});
    ExpectError(apply(picture), PdfError::InvalidFormat, "The picture could not be read.");
    // A PNG header claiming 30000 x 10000 pixels: refused before anything is decoded.
    std::vector<std::uint8_t> huge = SolidPng(1, 1, 0, 0, 0);
    const std::uint8_t size[] = {0, 0, 0x75, 0x30, 0, 0, 0x27, 0x10};
    // Width and height start at byte 16 of a PNG, after the 8 byte signature and the length and
    // type of the header chunk. Both are big-endian: 0x7530 is 30000 and 0x2710 is 10000.
    std::copy(std::begin(size), std::end(size), huge.begin() + 16);
    picture->ImageData = std::make_shared<std::vector<std::uint8_t>>(huge);
    ExpectError(apply(picture), PdfError::TooLarge, "The picture is too large.");
    ExpectError([&] { document->Apply(Edits{std::make_shared<PdfMarkDeleteEdit>(0, "zz")}); },
                PdfError::Unknown, "The item to delete was not found on the page.");
    // A position that is no number, one past the end of the list, and one without digits.
    for (const char* id : {"@x", "@9", "@"}) {
        ExpectError([&] { document->Apply(Edits{std::make_shared<PdfMarkPlaceEdit>(0, id, 0, 0, 1, 1)}); },
                    PdfError::Unknown, "The item to move was not found on the page.");
    }
    // The index counts from 0, the page in the message from 1.
    ExpectError([&] { document->GetMarks(1); }, PdfError::PageNotFound, "Page 2 does not exist.");
}

// First a real file of another producer, whose highlight may be moved and deleted but not edited,
// then a handmade page that mixes annotations that are no marks, damaged stored marks and one
// valid mark that was moved.
TEST(PdfMarks, ForeignAndHostileAnnotations) {
    // The highlight of another producer, with a UTF-8 text and no /NM.
    TempDir dir;
    std::filesystem::copy_file(testing::ThirdPartyFixture("pdf20/PDF 2.0 UTF-8 string and annotation.pdf"),
                               dir / "pdf20.pdf");
    auto document = PdfDocument::Open(dir / "pdf20.pdf");
    std::vector<PdfMark> marks = document->GetMarks(0);
    ASSERT_FALSE(marks.empty());
    // A copy, because marks is filled anew further down. Without /NM the mark gets its position as
    // id.
    const PdfMark highlight = marks[0];
    EXPECT_EQ(highlight.Id, "@0");
    EXPECT_EQ(highlight.Kind, PdfMarkKind::Highlight);
    EXPECT_TRUE(highlight.Foreign);
    // Thai letters (U+0E00..U+0E7F, UTF-8 E0 B8/B9 ..) are in its text.
    EXPECT_NE(highlight.Text.find("\xE0\xB8"), std::string::npos) << highlight.Text;
    ExpectError(
        [&] { document->Apply(Edits{std::make_shared<PdfMarkEdit>(std::make_shared<PdfMark>(highlight))}); },
        PdfError::Unknown, "Items made by other programs can only be moved or deleted.");
    document->Apply(Edits{std::make_shared<PdfMarkPlaceEdit>(0, "@0", 10, 10, 60, 30)});
    EXPECT_EQ(document->GetMarks(0)[0].Left, 10);
    document->Apply(Edits{std::make_shared<PdfMarkDeleteEdit>(0, "@0")});
    EXPECT_EQ(document->GetMarks(0).size(), marks.size() - 1);

    // Hand-made annotations: a link, a popup and a widget are no marks; damaged, deeply nested and huge
    // stored JSON reads as foreign; absurd rectangles never break the list or its JSON.
    PdfMark own;
    // This mark is embedded below with a /Rect lying 10 points further right than its own Left,
    // which plays a move by a program that knows nothing of the stored mark.
    own.Kind = PdfMarkKind::TextBox;
    own.Id = "own";
    own.Text = "T";
    own.Left = 100, own.Bottom = 100, own.Right = 150, own.Top = 120;
    std::string ownJson = own.ToJson();
    std::string escaped;
    // Brackets and backslashes are escaped because the JSON goes into a PDF literal string, where
    // an unbalanced bracket or a bare backslash would change the text.
    for (const char c : ownJson)
        escaped += (c == '(' || c == ')' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    // Five thousand arrays inside each other, properly closed, so it is the depth that is tested
    // and not a syntax error.
    const std::string nested = std::string(5000, '[') + std::string(5000, ']');
    // Positions count all annotations, also those that are no marks: link, popup and widget take 0
    // to 2, the stamp with damaged JSON is "@3" and the polygon "@7".
    const std::string annots =
        "/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"
        " << /Type /Annot /Subtype /Popup /Rect [0 0 10 10] >>"
        " << /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [0 0 10 10] >>"
        " << /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /PDFVantleMark ({\"kind\":) /C [0 0 1] >>"
        " << /Type /Annot /Subtype /Square /NM (sq) /Rect [0 0 10 10] /PDFVantleMark ({\"x\":" +
        nested +
        "}) >>"
        " << /Type /Annot /Subtype /Squiggly /Rect [0 0 1e39 99999999999999999999999999999999999999999] >>"
        " << /Type /Annot /Subtype /Stamp /Rect [110 100 160 120] /PDFVantleMark (" +
        escaped +
        ") >>"
        " << /Type /Annot /Subtype /Polygon /Rect [5 5 1 1] /Contents (plain) /T (Zed) >>]";
    WriteFile(dir / "hostile.pdf", testing::MakePagesPdf({{"/MediaBox [0 0 612 792] " + annots, ""}}));
    auto hostile = PdfDocument::Open(dir / "hostile.pdf");
    marks = hostile->GetMarks(0);
    std::map<std::string, PdfMark> byId;
    for (const PdfMark& m : marks) {
        byId[m.Id] = m;
        EXPECT_NO_THROW(m.ToJson()) << m.Id;
    }
    EXPECT_FALSE(byId.contains("@0"));
    EXPECT_FALSE(byId.contains("@1"));
    EXPECT_FALSE(byId.contains("@2"));
    ASSERT_TRUE(byId.contains("@3"));
    EXPECT_EQ(byId["@3"].Kind, PdfMarkKind::Other);
    EXPECT_TRUE(byId["@3"].Foreign);
    // The mark's own data can't be read, so the colour comes from /C [0 0 1], an opaque blue.
    EXPECT_EQ(byId["@3"].Color, 0xFF0000FFu);
    ASSERT_TRUE(byId.contains("sq"));
    // The kind is taken from /Subtype here, as the stored JSON is refused.
    EXPECT_EQ(byId["sq"].Kind, PdfMarkKind::Rectangle);
    EXPECT_TRUE(byId["sq"].Foreign);
    ASSERT_TRUE(byId.contains("own"));
    EXPECT_FALSE(byId["own"].Foreign);
    EXPECT_EQ(byId["own"].Left, 110) << "moved by another program";
    EXPECT_EQ(byId["own"].Right, 160);
    ASSERT_TRUE(byId.contains("@7"));
    EXPECT_EQ(byId["@7"].Kind, PdfMarkKind::Other);
    // Without /C the library reports the default colour it draws with (black), so that is the mark's.
    EXPECT_EQ(byId["@7"].Color, 0xFF000000u);
    EXPECT_EQ(byId["@7"].Text, "plain");
    EXPECT_EQ(byId["@7"].Author, "Zed");
    // The rectangle [5 5 1 1] has its corners swapped and must be put in order.
    EXPECT_EQ(byId["@7"].Left, 1);
    EXPECT_EQ(byId["@7"].Top, 5);
    hostile->Apply(Edits{std::make_shared<PdfMarkDeleteEdit>(0, "@3")});
    EXPECT_FALSE(hostile->GetMarks(0).empty());
}

}  // namespace
}  // namespace vantle::pdfengine
