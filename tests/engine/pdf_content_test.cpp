// Content objects, links and the content edit, checked from outside: word boxes and text with pdftotext,
// fonts with pdffonts, pictures with pdfimages, links with qpdf's JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/internal/content_edits.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::BboxWords;
using testing::FindWord;
using testing::MakePagesPdf;
using testing::MakeTextPdf;
using testing::PageText;
using testing::RawPage;
using testing::SaveTo;
using testing::TextPage;
using vantle::testing::ReadFile;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Fixture for the tests that need a real file. A document is opened from a file and saved to a
// file in the same directory, because the command-line tools that check the results read paths,
// not memory.
class ContentTest : public ::testing::Test {
protected:
    // The bytes stay on disk under the given name after the open, so a test can hand the untouched
    // input to poppler as well, as the listing test does with in.pdf. A test that needs two inputs
    // at once has to pass its own name for one of them.
    std::unique_ptr<PdfDocument> OpenBytes(const std::string& pdf, const std::string& name = "in.pdf") {
        WriteFile(dir_ / name, pdf);
        return PdfDocument::Open(dir_ / name);
    }
    // Returns the path so that a save can sit directly inside a tool call. A test that saves twice
    // names the second file, for example deleted.pdf, so the two results stay apart.
    std::filesystem::path Save(PdfDocument& document, const std::string& name = "out.pdf") {
        SaveTo(document, dir_ / name);
        return dir_ / name;
    }

    // GoogleTest builds a new fixture object for each test, so each has its own directory and the
    // fixed names in.pdf and out.pdf do not collide between tests. The documents are locals of the
    // test bodies and are gone before this member is destroyed.
    TempDir dir_;
};

// The page draws text, path, text on purpose: Index runs through the kinds together in drawing
// order, so the second text has index 2, not 1.
TEST_F(ContentTest, ListsObjectsWithBoundsTextAndFont) {
    const std::string pdf = MakePagesPdf({RawPage{"/MediaBox [0 0 612 792]",
                                                  "BT /F1 12 Tf 72 700 Td (Hello world) Tj ET\n"
                                                  "q 1 0 0 1 0 0 cm 100 100 50 20 re f Q\n"
                                                  "BT /F1 20 Tf 72 600 Td (Second) Tj ET\n"
                                                  // A path with no extent has no bounds and is not listed.
                                                  "q 0 0 m S Q\n"}});
    auto document = OpenBytes(pdf);
    const auto objects = document->GetContentObjects(0);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].Kind, "text");
    EXPECT_EQ(objects[0].Text, "Hello world");
    EXPECT_EQ(objects[0].FontName, "Helvetica");
    EXPECT_FALSE(objects[0].FontEmbedded);
    EXPECT_DOUBLE_EQ(objects[0].FontSize, 12);
    EXPECT_EQ(objects[1].Kind, "path");
    EXPECT_EQ(objects[1].Index, 1);
    EXPECT_NEAR(objects[1].Left, 100, 0.01);
    // Bounds are in PDF page space with y growing upwards: the rectangle starts at y 100 and is 20
    // high, so its Top is 120.
    EXPECT_NEAR(objects[1].Top, 120, 0.01);
    EXPECT_EQ(objects[1].Text, "");
    EXPECT_EQ(objects[2].Index, 2);

    // The text's horizontal extent and baseline area agree with poppler's word boxes (y from the top).
    const auto words = BboxWords(dir_ / "in.pdf", 1);
    const auto hello = FindWord(words, "Hello");
    const auto world = FindWord(words, "world");
    EXPECT_NEAR(objects[0].Left, hello.XMin, 1.5);
    EXPECT_NEAR(objects[0].Right, world.XMax, 1.5);
    // Poppler counts y down from the top of the 792 point page, so both edges are turned round
    // before comparing. The baseline at 700, for example, lies 92 points below the top.
    EXPECT_LT(std::fabs((792 - objects[0].Top) - hello.YMin), 3.5);
    EXPECT_LT(std::fabs((792 - objects[0].Bottom) - hello.YMax), 3.5);
    const auto second = FindWord(words, "Second");
    EXPECT_NEAR(objects[2].Left, second.XMin, 1.5);
    EXPECT_NEAR(objects[2].Right, second.XMax, 1.5);

    // Pages count from 0 here, so 1 is the first index past this one-page document. The poppler
    // helpers count the same page as 1.
    EXPECT_THROW(document->GetContentObjects(1), PdfException);
}

// One object more than the limit. The list is cut without an error and keeps the first 5000, which
// the last Index of 4999 shows. All the texts lie on the same spot, so this also shows that
// objects with equal text and place are listed separately.
TEST_F(ContentTest, ListsAtMostTheLimitOfObjects) {
    std::string content;
    for (int i = 0; i < 5001; ++i) content += "BT /F1 4 Tf 10 10 Td (x) Tj ET\n";
    auto document = OpenBytes(MakePagesPdf({RawPage{"/MediaBox [0 0 612 792]", content}}));
    const auto objects = document->GetContentObjects(0);
    ASSERT_EQ(objects.size(), 5000u);
    EXPECT_EQ(objects.back().Index, 4999);
}

// Fills in only what each edit needs and leaves the other properties at their defaults, among them
// an empty Box and a move of 0, 0. The result is not const, so a test can set Text, Box, Image or
// Uri before passing it on. Adding a link has no target object, so those calls pass -1 as the
// index.
std::shared_ptr<PdfContentEdit> Edit(std::int32_t page, PdfContentAction action, std::int32_t index) {
    auto edit = std::make_shared<PdfContentEdit>(page);
    edit->Action = action;
    edit->Index = index;
    return edit;
}

// The document takes a list of edits; this sends a list of one. Each call is therefore applied
// before the next begins, and an index used in a later call refers to the page as the earlier one
// left it.
void Apply(PdfDocument& document, std::shared_ptr<const PdfPageEdit> edit) {
    const std::shared_ptr<const PdfPageEdit> edits[] = {std::move(edit)};
    document.Apply(edits);
}

// Compares the whole message, since these texts tell the refusals apart. Only PdfException is
// caught: another exception type leaves the function and fails the test by itself.
void ExpectFailure(PdfDocument& document, std::shared_ptr<const PdfPageEdit> edit,
                   const std::string& message) {
    try {
        Apply(document, std::move(edit));
        ADD_FAILURE() << "no failure, expected " << message;
    } catch (const PdfException& e) {
        // One side is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(e.what(), message);
    }
}

// One page with two text objects: index 0 at y 700 and index 1 at y 600, both starting at x 72.
// The tests that use it write their own copy to disk, so an edit in one does not reach the other.
const std::string kTwoLines = MakePagesPdf({RawPage{"/MediaBox [0 0 612 792]",
                                                    "BT /F1 12 Tf 72 700 Td (Hello world) Tj ET\n"
                                                    "BT /F1 12 Tf 72 600 Td (Second line) Tj ET\n"}});

TEST_F(ContentTest, SetTextMoveAndDeleteShowInPoppler) {
    auto document = OpenBytes(kTwoLines);
    // Taken before any edit. It supplies the box that SetText must match, and later the starting
    // point from which the move is measured.
    const auto objects = document->GetContentObjects(0);
    // A font that is not embedded shows any Latin-1 text in place.
    EXPECT_EQ(document->TextEditMode(0, 0, "Grüße\tdir"), PdfTextEditMode::InPlace);
    auto set = Edit(0, PdfContentAction::SetText, 0);
    // The line break of two characters comes out as a single space, so the object stays one line
    // and reads "Goodbye world".
    set->Text = "Goodbye\r\nworld";
    // The order is left, bottom, right, top, the same as in a PDF rectangle.
    set->Box = {objects[0].Left, objects[0].Bottom, objects[0].Right, objects[0].Top};
    Apply(*document, set);
    auto move = Edit(0, PdfContentAction::Move, 1);
    // A negative Dy moves down the page. The second line goes from x 72, y 600 to x 172, y 550.
    move->Dx = 100, move->Dy = -50;
    Apply(*document, move);
    const auto moved = document->GetContentObjects(0);
    EXPECT_NEAR(moved[1].Left, objects[1].Left + 100, 0.01);
    EXPECT_NEAR(moved[1].Bottom, objects[1].Bottom - 50, 0.01);
    EXPECT_EQ(moved[0].Text, "Goodbye world");

    const auto out = Save(*document);
    EXPECT_EQ(PageText(out, 1), "Goodbye world Second line");
    const auto word = FindWord(BboxWords(out, 1), "Second");
    // The old start of 72 plus the move of 100.
    EXPECT_NEAR(word.XMin, 172, 1);

    // No Box is set, so the edit goes by the index alone. The replaced text kept index 0, which is
    // why this removes "Goodbye world" and leaves the other line.
    Apply(*document, Edit(0, PdfContentAction::Delete, 0));
    EXPECT_EQ(PageText(Save(*document, "deleted.pdf"), 1), "Second line");
}

// Dx and Dy follow the axes of the page before /Rotate is applied. Left grows by 30 and Top by 40
// here, although a viewer, which shows the page turned clockwise, moves the word 30 down and 40 to
// the right.
TEST_F(ContentTest, MoveOnATurnedPageIsInPageSpace) {
    auto document = OpenBytes(MakePagesPdf(
        {RawPage{"/MediaBox [0 0 612 792] /Rotate 90", "BT /F1 12 Tf 72 700 Td (Turned) Tj ET\n"}}));
    const auto before = document->GetContentObjects(0);
    auto move = Edit(0, PdfContentAction::Move, 0);
    move->Dx = 30, move->Dy = 40;
    Apply(*document, move);
    const auto after = document->GetContentObjects(0);
    EXPECT_NEAR(after[0].Left, before[0].Left + 30, 0.01);
    EXPECT_NEAR(after[0].Top, before[0].Top + 40, 0.01);
}

// The Box of an edit is what the caller last saw at that index. Comparing it with the object there
// now keeps an edit from hitting a different object after the page has changed.
TEST_F(ContentTest, StaleBoxesAndWrongTargetsAreRefused) {
    auto document = OpenBytes(kTwoLines);
    const auto o = document->GetContentObjects(0)[0];
    // The first row moves one edge up and another down by a full point, so the tolerance includes
    // 1 and holds in both directions. The last row matters because every ordered comparison with
    // NaN is false: a check that only asked whether the difference is greater than 1 would let it
    // through.
    const struct {
        std::vector<double> Box;
        bool Accepted;
    } cases[] = {
        {{o.Left + 1, o.Bottom - 1, o.Right, o.Top}, true},  // exactly one point off passes
        {{o.Left + 1.01, o.Bottom, o.Right, o.Top}, false},  // more does not
        {{999, 999, 999}, true},                             // three numbers skip the comparison
        {{std::nan(""), o.Bottom, o.Right, o.Top}, false},
    };
    for (const auto& c : cases) {
        // Dx and Dy stay 0, so a move that is accepted leaves the object in place and the bounds
        // in o still hold for the following rows.
        auto move = Edit(0, PdfContentAction::Move, 0);
        move->Box = c.Box;
        if (c.Accepted)
            EXPECT_NO_THROW(Apply(*document, move));
        else
            ExpectFailure(*document, move, "That object is no longer on the page.");
    }
    // The page has the indexes 0 and 1. An index past the end and a negative one give the same
    // message as a stale box.
    ExpectFailure(*document, Edit(0, PdfContentAction::Delete, 7), "That object is no longer on the page.");
    ExpectFailure(*document, Edit(0, PdfContentAction::Delete, -1), "That object is no longer on the page.");
    // The target is a text object and the three zero bytes are not a picture either. The message
    // shows that the kind of the object is checked before the bytes are read.
    auto picture = Edit(0, PdfContentAction::ReplaceImage, 0);
    picture->Image = std::make_shared<const std::vector<std::uint8_t>>(3, 0);
    ExpectFailure(*document, picture, "That is not a picture.");
    // Object 0 is still a text, yet the missing picture is what gets reported, so that check comes
    // before the one for the kind of object.
    ExpectFailure(*document, Edit(0, PdfContentAction::ReplaceImage, 0), "Choose a picture.");
    // Asking about an index that is not there throws as well, rather than answering Unsupported.
    EXPECT_THROW(document->TextEditMode(0, 9, "x"), PdfException);
}

TEST_F(ContentTest, EmbeddedSubsetFontsDecideHowATextCanChange) {
    WriteFile(dir_ / "manual.pdf", ReadFile(testing::TypesetManualPdfs().front()));
    auto document = PdfDocument::Open(dir_ / "manual.pdf");
    const auto objects = document->GetContentObjects(0);
    // Takes the first text with an embedded font that is long enough to lend three bytes of its
    // own text. Letters the object already shows are sure to be in its font, which the in-place
    // case below relies on.
    const auto target = std::find_if(objects.begin(), objects.end(), [](const PdfContentObject& o) {
        return o.Kind == "text" && o.FontEmbedded && o.Text.size() >= 4;
    });
    ASSERT_NE(target, objects.end());
    const std::string own = target->Text.substr(0, 3);
    EXPECT_EQ(document->TextEditMode(0, target->Index, own + own), PdfTextEditMode::InPlace);
    // U+00FE is the last but one character of Latin-1, so the standard font can stand in when the
    // subset lacks it. U+6F22 in the next check lies outside Latin-1, which leaves no font for it.
    EXPECT_EQ(document->TextEditMode(0, target->Index, own + "\u00fe"), PdfTextEditMode::StandardFont);
    EXPECT_EQ(document->TextEditMode(0, target->Index, own + "\u6f22"), PdfTextEditMode::Unsupported);
    // The typeset manual's subset fonts have no space: its words stand apart by position, and the page's text
    // shows spaces only because extraction puts them in. A space written in place would be a missing letter,
    // so a text with white space takes the standard font, and beyond Latin-1 it cannot change.
    EXPECT_EQ(document->TextEditMode(0, target->Index, own + " " + own), PdfTextEditMode::StandardFont);
    // U+2003 is a white space character beyond Latin-1, so the standard font cannot take it. One
    // such character decides for the whole text, as the next check shows by adding it to a letter
    // that would pass alone.
    EXPECT_EQ(document->TextEditMode(0, target->Index, own + "\u2003"), PdfTextEditMode::Unsupported);
    EXPECT_EQ(document->TextEditMode(0, target->Index, own + "\u00fe\u2003"), PdfTextEditMode::Unsupported);
    // Asking changed nothing on the page.
    EXPECT_EQ(document->GetContentObjects(0).size(), objects.size());

    // The edit refuses what TextEditMode calls Unsupported. The page stays as it was, so the same
    // index is used again for the next edit.
    auto unsupported = Edit(0, PdfContentAction::SetText, target->Index);
    unsupported->Text = "\u6f22";
    ExpectFailure(*document, unsupported,
                  "The document's font has no letters for this text: add a text box instead.");
    auto set = Edit(0, PdfContentAction::SetText, target->Index);
    // The U+00FE puts this text in the StandardFont case. It must come out of the page as one
    // unbroken string, not split between two fonts.
    set->Text = "Zq\u00fe\u00e6ndert";
    Apply(*document, set);
    const auto out = Save(*document);
    EXPECT_NE(
        RunToolChecked({"pdftotext", "-f", "1", "-l", "1", out.string(), "-"}).find("Zq\u00fe\u00e6ndert"),
        std::string::npos);
    EXPECT_NE(RunToolChecked({"pdffonts", "-l", "1", out.string()}).find("Helvetica"), std::string::npos);
    // The new object is drawn last.
    EXPECT_EQ(document->GetContentObjects(0).back().FontName, "Helvetica");

    // Words of the manual's own letters with a space between them come out with the space, not a missing
    // letter.
    const auto again = document->GetContentObjects(0);
    // Searches a new listing because the replaced text now stands at the end of the drawing order.
    // The indexes in the first listing may no longer match the page.
    const auto next = std::find_if(again.begin(), again.end(), [](const PdfContentObject& o) {
        return o.Kind == "text" && o.FontEmbedded && o.Text.size() >= 4;
    });
    ASSERT_NE(next, again.end());
    const std::string word = next->Text.substr(0, 3);
    auto spaced = Edit(0, PdfContentAction::SetText, next->Index);
    spaced->Text = word + " " + word;
    Apply(*document, spaced);
    const std::string text =
        RunToolChecked({"pdftotext", "-f", "1", "-l", "1", Save(*document, "spaced.pdf").string(), "-"});
    EXPECT_NE(text.find(word + " " + word), std::string::npos) << text;
    EXPECT_EQ(text.find("\u00ff"), std::string::npos) << text;
}

// A subset font that has a space (Ghostscript's subsets keep the letters the text uses, the space among them)
// takes a text with spaces in place: the file gains no other font.
TEST_F(ContentTest, ASubsetFontWithASpaceTakesSpacedTextInPlace) {
    {
        // The inner block closes the stream, and so flushes the script to disk, before ps2pdf
        // reads it.
        std::ofstream script(dir_ / "text.ps");
        script << "%!PS\n/NimbusSans-Regular findfont 12 scalefont setfont\n"
                  "72 700 moveto (Hello world and more) show\nshowpage\n";
    }
    RunToolChecked({"ps2pdf", "-dEmbedAllFonts=true", "-dSubsetFonts=true", (dir_ / "text.ps").string(),
                    (dir_ / "subset.pdf").string()});
    auto document = PdfDocument::Open(dir_ / "subset.pdf");
    const auto objects = document->GetContentObjects(0);
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_TRUE(objects[0].FontEmbedded);
    // Uses only letters and spaces that occur in "Hello world and more", so the subset holds
    // everything the new text needs.
    EXPECT_EQ(document->TextEditMode(0, 0, "more Hello world"), PdfTextEditMode::InPlace);
    auto set = Edit(0, PdfContentAction::SetText, 0);
    set->Text = "more Hello world";
    Apply(*document, set);
    const auto out = Save(*document);
    EXPECT_NE(RunToolChecked({"pdftotext", out.string(), "-"}).find("more Hello world"), std::string::npos);
    // The names are searched for as parts of the output because the name of a subset font carries
    // a tag and a plus sign in front.
    const std::string fonts = RunToolChecked({"pdffonts", out.string()});
    EXPECT_EQ(fonts.find("Helvetica"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("NimbusSans-Regular"), std::string::npos) << fonts;
}

// The fixture page is built by hand so that the old picture has a known size and place: 8 by 8
// pixels, drawn in a square of 100 points.
TEST_F(ContentTest, ReplacesPicturesCheckingTheHeaderFirst) {
    std::string pixels;
    // The braces build a string of exactly three bytes. A literal would end at the first zero
    // byte. The 64 pixels make 192 bytes, which is what the width, height and 8 bits for three
    // colours call for.
    for (int i = 0; i < 8 * 8; ++i) pixels += std::string{0, 0, static_cast<char>(200)};
    testing::PdfBuilder pdf;
    // Catalog and page tree get their object numbers first, because the page has to name its
    // parent before the parent can list the page. Set fills them in once the page's number is
    // known.
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int image = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        pixels);
    // The matrix stretches the unit square of the image to 100 by 100 points with its lower left
    // corner at 50, 50. The right edge is therefore at 150, and the 4 by 3 replacement has to keep
    // it.
    const int content = pdf.AddStream("", "q 100 0 0 100 50 50 cm /Im0 Do Q\n");
    const int page =
        pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                " 0 R /MediaBox [0 0 300 300] /Resources << /XObject << /Im0 " + std::to_string(image) +
                " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    auto document = OpenBytes(pdf.Build(catalog));

    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    RunToolChecked(
        {python, "-c",
         "import sys\nfrom PIL import Image\nImage.new('RGB', (4, 3), (9, 99, 199)).save(sys.argv[1])",
         (dir_ / "new.png").string()});
    const std::string png = ReadFile(dir_ / "new.png");
    auto replace = Edit(0, PdfContentAction::ReplaceImage, 0);
    replace->Image = std::make_shared<const std::vector<std::uint8_t>>(png.begin(), png.end());
    Apply(*document, replace);
    const auto objects = document->GetContentObjects(0);
    EXPECT_NEAR(objects[0].Right, 150, 0.01);  // the old picture's rectangle
    const std::string list = RunToolChecked({"pdfimages", "-list", Save(*document).string()});
    // The padded columns of pdfimages are part of the search text, so the width 4 and the height 3
    // are matched together and not as stray digits elsewhere in the table.
    EXPECT_NE(list.find("     4     3  rgb"), std::string::npos) << list;

    // A picture that is present but has no bytes counts as unreadable. A null Image is a different
    // case and gives "Choose a picture."
    auto empty = Edit(0, PdfContentAction::ReplaceImage, 0);
    empty->Image = std::make_shared<const std::vector<std::uint8_t>>();
    ExpectFailure(*document, empty, "The picture could not be read.");
    // A header claiming more than 200000000 pixels is refused before any pixel is decoded.
    std::string huge = png.substr(0, 33);
    huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;  // 20000 wide
    huge[20] = 0, huge[21] = 0, huge[22] = 0x27, huge[23] = 0x11;  // 10001 high
    auto large = Edit(0, PdfContentAction::ReplaceImage, 0);
    large->Image = std::make_shared<const std::vector<std::uint8_t>>(huge.begin(), huge.end());
    // Written out instead of using ExpectFailure because the error code is checked along with the
    // message.
    try {
        Apply(*document, large);
        ADD_FAILURE() << "accepted";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::TooLarge);
        EXPECT_STREQ(e.what(), "The picture is too large.");
    }
}

TEST_F(ContentTest, LinksAreAddedReadAndDeleted) {
    testing::PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int first = pdf.Reserve();
    const int second =
        pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 300 300] >>");
    // The first link leads to a page. The second has both a /Dest and a web address, and its
    // rectangle names the corners in the opposite order. The third annotation is a note, which
    // must not be listed as a link.
    const int goTo = pdf.Add("<< /Type /Annot /Subtype /Link /Rect [10 20 110 40] /Dest [" +
                             std::to_string(second) + " 0 R /Fit] >>");
    const int both =
        pdf.Add("<< /Type /Annot /Subtype /Link /Rect [120 60 20 50] /Dest [" + std::to_string(second) +
                " 0 R /Fit] /A << /S /URI /URI (https://example.org/both) >> >>");
    const int comment = pdf.Add("<< /Type /Annot /Subtype /Text /Rect [200 200 220 220] /Contents (note) >>");
    pdf.Set(first, "<< /Type /Page /Parent " + std::to_string(pages) +
                       " 0 R /MediaBox [0 0 300 300] /Annots [" + std::to_string(goTo) + " 0 R " +
                       std::to_string(both) + " 0 R " + std::to_string(comment) + " 0 R] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(first) + " 0 R " + std::to_string(second) +
                       " 0 R] /Count 2 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    auto document = OpenBytes(pdf.Build(catalog));

    auto links = document->GetLinks(0);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].TargetPage, 1);
    EXPECT_EQ(links[0].Uri, "");
    // With both targets present the address wins and TargetPage is -1, the value for no page.
    EXPECT_EQ(links[1].Uri, "https://example.org/both");
    EXPECT_EQ(links[1].TargetPage, -1);
    // The corners 120 and 20 are sorted, so Left is the smaller one whichever way the file gives
    // them.
    EXPECT_EQ(links[1].Left, 20);
    EXPECT_EQ(links[1].Right, 120);

    // Covers a scheme that is not allowed, addresses with no scheme, a scheme with no host, and
    // nothing at all. They share one message.
    for (const char* refused : {"ftp://example.org/", "/relative/path", "example.org", "https://", ""}) {
        auto add = Edit(0, PdfContentAction::AddLink, -1);
        add->Uri = refused;
        add->Box = {10, 10, 50, 50};
        ExpectFailure(*document, add, "Enter a web address starting with https:// (or a mailto: address).");
    }
    auto thin = Edit(0, PdfContentAction::AddLink, -1);
    thin->Uri = "https://example.org";
    // The area is 40 points high but only 1.9 wide: one side that is too small is enough to refuse
    // it.
    thin->Box = {10, 10, 11.9, 50};
    ExpectFailure(*document, thin, "Draw the area of the link first.");
    // Index 2 is the note's place in /Annots and also one past the two links, so no link is found
    // there and the note is left alone.
    ExpectFailure(*document, Edit(0, PdfContentAction::DeleteLink, 2), "That link is no longer on the page.");
    ExpectFailure(*document, Edit(0, PdfContentAction::DeleteLink, 9), "That link is no longer on the page.");

    auto add = Edit(0, PdfContentAction::AddLink, -1);
    // The spaces at both ends are dropped and the scheme and host become lower case. The path
    // keeps its capital P, since paths can depend on case.
    add->Uri = "  HTTPS://Example.ORG/Path?q=1  ";
    add->Box = {10, 100, 110, 130};
    Apply(*document, add);
    // Removes the go-to link. The link with both targets moves up to index 0 and the added one
    // follows it at index 1.
    Apply(*document, Edit(0, PdfContentAction::DeleteLink, 0));
    links = document->GetLinks(0);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1].Uri, "https://example.org/Path?q=1");

    const std::string json = RunToolChecked({"qpdf", "--json", Save(*document).string()});
    // qpdf's JSON puts "u:" in front of a text string, so the prefix belongs to the expected
    // value.
    EXPECT_NE(json.find("\"/URI\": \"u:https://example.org/Path?q=1\""), std::string::npos)
        << json.substr(0, 3000);
    EXPECT_NE(json.find("example.org/both"), std::string::npos);
    EXPECT_EQ(json.find("/Fit"),
              json.rfind("/Fit"));  // the go-to link is gone, the other keeps its destination
}

TEST(ContentRecords, LinkAddressesAreNormalised) {
    // A null Expected means the address is refused. An empty path becomes "/", and the user name
    // keeps its case while the host loses it. A space in the path is escaped, but one in the host
    // is refused. Letters outside ASCII are escaped byte by byte from UTF-8, so U+00E4 gives
    // %C3%A4. A line break at the end is refused, not trimmed.
    const struct {
        const char* Address;
        const char* Expected;
    } cases[] = {
        {"https://example.com", "https://example.com/"},
        {"HTTP://User@WWW.Example.com:8080/A b", "http://User@www.example.com:8080/A%20b"},
        {"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
        {"https://[::1]/x", "https://[::1]/x"},
        {"https://ex\u00e4mple.com/\u00fc", "https://ex%C3%A4mple.com/%C3%BC"},
        {"ftp://example.com", nullptr},
        {"https:example.com", nullptr},
        {"mailto:", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://exa mple.com", nullptr},
        {"https://example.com/\n", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = NormalizeLinkAddress(c.Address);
        if (c.Expected == nullptr)
            EXPECT_FALSE(got) << c.Address;
        else
            EXPECT_EQ(got.value_or("(none)"), c.Expected) << c.Address;
    }
}

// Fixes the exact text of the JSON, including the order of the properties, and then reads it back.
// A renamed or reordered property fails here.
TEST(ContentRecords, JsonCarriesEveryProperty) {
    PdfContentEdit edit(2);
    edit.Action = PdfContentAction::ReplaceImage;
    edit.Index = 4;
    edit.Box = {1.5, 2, 3, 4};
    edit.Text = "caf\u00e9";
    // The bytes 1, 2, 3 are written as base64, which gives "AQID".
    edit.Image = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    // A quarter has an exact binary form, so the value survives the round trip and can be compared
    // for equality.
    edit.Dx = -0.25;
    edit.Uri = "https://example.org";
    const std::string json = edit.ToJson();
    EXPECT_EQ(
        json,
        "{\"page\":2,\"action\":\"ReplaceImage\",\"index\":4,\"box\":[1.5,2,3,4],\"text\":\"caf\\u00E9\","
        "\"image\":\"AQID\",\"dx\":-0.25,\"dy\":0,\"uri\":\"https://example.org\",\"pages\":[2]}");
    const auto back = PdfContentEdit::FromJson(json);
    EXPECT_EQ(back->Page, 2);
    EXPECT_EQ(back->Action, PdfContentAction::ReplaceImage);
    EXPECT_EQ(back->Box, edit.Box);
    EXPECT_EQ(back->Text, edit.Text);
    EXPECT_EQ(*back->Image, *edit.Image);
    EXPECT_EQ(back->Dx, -0.25);
    EXPECT_EQ(*back->Pages(), std::vector<std::int32_t>{2});
    // The defaults of a new edit: Delete with index -1, which matches no object. The missing
    // picture is written as an empty string.
    EXPECT_EQ(
        PdfContentEdit(0).ToJson(),
        "{\"page\":0,\"action\":\"Delete\",\"index\":-1,\"box\":[],\"text\":\"\",\"image\":\"\",\"dx\":0,"
        "\"dy\":0,\"uri\":\"\",\"pages\":[0]}");

    // Numbers for the action, null texts and other pages are read as well.
    const auto read = PdfContentEdit::FromJson(
        R"({"page":1,"action":5,"index":0,"text":null,"uri":null,"image":null,"pages":[1,3]})");
    // The number 5 reads as DeleteLink, so the numeric values of the actions are part of the
    // format: reordering them would change what stored edits do.
    EXPECT_EQ(read->Action, PdfContentAction::DeleteLink);
    EXPECT_EQ(read->Text, "");
    EXPECT_FALSE(read->Image);
    // The listed pages are kept as given. They are not replaced by the single page that an edit
    // reports when none are listed.
    EXPECT_EQ(*read->Pages(), (std::vector<std::int32_t>{1, 3}));
    // An unknown action name and a top level that is not an object both raise JsonException, not
    // the PdfException of the page checks.
    EXPECT_THROW(PdfContentEdit::FromJson(R"({"page":1,"action":"Explode"})"), JsonException);
    EXPECT_THROW(PdfContentEdit::FromJson("[]"), JsonException);
    EXPECT_EQ(PdfTextEditModeName(PdfTextEditMode::StandardFont), "StandardFont");
}

TEST_F(ContentTest, ObjectsPastTheListLimitCanStillTakeText) {
    std::string content;
    for (int i = 0; i < 5001; ++i) content += "BT /F1 4 Tf 10 10 Td (x) Tj ET\n";
    auto document = OpenBytes(MakePagesPdf({RawPage{"/MediaBox [0 0 612 792]", content}}));
    // Index 5000 is the 5001st object, one past the last that GetContentObjects returns.
    // TextEditMode refuses it, while the edit below reaches it, so the list limit does not bound
    // what can be edited.
    EXPECT_THROW(document->TextEditMode(0, 5000, "x"), PdfException);
    auto set = Edit(0, PdfContentAction::SetText, 5000);
    set->Text = "xx";
    // The check is that this does not throw: an exception here would fail the test.
    Apply(*document, set);
}

}  // namespace
}  // namespace vantle::pdfengine
