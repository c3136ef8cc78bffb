// Redaction checked from outside: pdftotext of each area, the saved file's own bytes searched for the words
// (every object, referenced or not, every stream decoded), pdfimages for pictures, pdftoppm for the fill,
// qpdf's JSON for annotations and form fields. Files go through the worker's whole compose sequence, whose
// last step drops what nothing refers to any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "common/json.h"
#include "engine/engine_fixtures.h"
#include "engine/internal/redaction.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "engine/writing/pdf_sanitizer.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using native::Matrix;
using testing::BboxWords;
using testing::kQpdfProtections;
using testing::PdfBuilder;
using testing::ProtectWithQpdf;
using testing::QpdfProtection;
using testing::RawPdfText;
using testing::ReadPpm;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// The text pdftotext finds inside a page-space rectangle of a page 792 points high.
std::string TextIn(const std::filesystem::path& path, int page, const PdfRect& r, double pageHeight = 792) {
    // The tool takes whole numbers, so each side is rounded to the nearest point. A PdfRect is
    // left, bottom, right, top with y going up, while the tool counts y from the top of the page:
    // {60, 690, 300, 720} on a page 792 high becomes x 60, y 792 - 720 = 72, width 240, height 30.
    const auto n = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
    std::string text = RunToolChecked({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page),
                                       "-x", n(r.Left), "-y", n(pageHeight - r.Top), "-W", n(r.Width()), "-H",
                                       n(r.Height()), path.string(), "-"});
    // White space goes, so that an area with no words compares equal to the empty string:
    // pdftotext ends a page with a form feed even when it found nothing. The cast matters because
    // isspace is undefined for negative values, which bytes of UTF-8 text would be where char is
    // signed.
    text.erase(
        std::remove_if(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\f'; }),
        text.end());
    return text;
}

// A page with text (in plain strings), a picture, a shading, a link, a comment and a filled text field.
std::string SecretsPdf() {
    PdfBuilder pdf;
    // Objects that refer to each other need their numbers before their bodies exist: the page
    // names its parent and the field names its page. Reserve hands out the number and Set fills in
    // the body later; a body that needs a number can be built once that number is reserved or
    // added.
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page = pdf.Reserve();
    const int font =
        pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string green;
    // One pixel is three bytes, 0, 200 and 0, and the braces build a string of exactly those
    // bytes, zeros included. The 600 pixels make 1800 bytes, as the 30 x 20 RGB picture needs. The
    // green of 200 is what the test looks for in the rendered page and in the extracted picture.
    for (int i = 0; i < 30 * 20; ++i) green += std::string{0, static_cast<char>(200), 0};
    const int image = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 30 /Height 20 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        green);
    const int shading = pdf.Add(
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [400 0 500 0] /Function << /FunctionType 2 /Domain "
        "[0 1] "
        "/C0 [0 0 1] /C1 [1 1 0] /N 1 >> >>");
    // In 12 point Helvetica "Halfway " is about 46 points wide, so "Hidden" starts near x = 118,
    // which is where the test's second area begins. The picture covers x 200 to 500 and y 300 to
    // 500, so each of its 30 x 20 pixels is 10 points square on the page. The shading is clipped
    // to x 400 to 500 and y 100 to 200.
    const int content = pdf.AddStream("",
                                      "BT /F1 12 Tf 72 700 Td (Secret alpha) Tj ET\n"
                                      "BT /F1 12 Tf 72 650 Td (Public words here) Tj ET\n"
                                      "BT /F1 12 Tf 72 600 Td (Halfway Hidden) Tj ET\n"
                                      "q 300 0 0 200 200 300 cm /Im0 Do Q\n"
                                      "q 400 100 100 100 re W n /Sh0 sh Q\n");
    // The widget's appearance draws the field's value a second time, in a stream of its own.
    // Taking /V out of the field would still leave the word here.
    const int fieldAppearance =
        pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F1 " +
                          std::to_string(font) + " 0 R >> >>",
                      "/Tx BMC BT /F1 10 Tf 2 5 Td (Classified) Tj ET EMC");
    const int link = pdf.Add(
        "<< /Type /Annot /Subtype /Link /Rect [70 695 150 715] /Border [0 0 0] /A << /S /URI "
        "/URI (https://example.com/secret) >> >>");
    const int keptLink = pdf.Add(
        "<< /Type /Annot /Subtype /Link /Rect [72 640 200 660] /A << /S /URI /URI "
        "(https://example.com/public) >> >>");
    const int comment =
        pdf.Add("<< /Type /Annot /Subtype /Text /Rect [200 600 220 620] /Contents (Hidden note) >>");
    // Field and widget are one object, reached from the page's /Annots and also from the form's
    // /Fields. Dropping it from the annotations alone would leave it, value and appearance
    // included, referenced by the form.
    const int field = pdf.Add(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Classified) /Rect [260 360 360 380] "
        "/DA (/Helv 10 Tf 0 g) /P " +
        std::to_string(page) + " 0 R /AP << /N " + std::to_string(fieldAppearance) + " 0 R >> >>");
    pdf.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                      " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                      " 0 R >> /XObject << /Im0 " + std::to_string(image) + " 0 R >> /Shading << /Sh0 " +
                      std::to_string(shading) + " 0 R >> >> /Contents " + std::to_string(content) +
                      " 0 R /Annots [" + std::to_string(link) + " 0 R " + std::to_string(keptLink) + " 0 R " +
                      std::to_string(comment) + " 0 R " + std::to_string(field) + " 0 R] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const int helv = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R /AcroForm << /Fields [" +
                         std::to_string(field) + " 0 R] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv " +
                         std::to_string(helv) + " 0 R >> >> >> >>");
    return pdf.Build(catalog);
}

// Each test gets its own temporary directory, in which the input is in.pdf and the result out.pdf.
// Tests either go through Compose, which ends in a new file to examine with outside tools, or
// through OpenBytes and Apply, which change an open document and ask that same document what it
// now holds.
class RedactionTest : public ::testing::Test {
protected:
    // Writes over the in.pdf of an earlier call, and Compose uses the same name.
    std::unique_ptr<PdfDocument> OpenBytes(const std::string& pdf) {
        WriteFile(dir_ / "in.pdf", pdf);
        return PdfDocument::Open(dir_ / "in.pdf");
    }
    // Wraps the one edit in an array, since the document takes a run of edits. Exceptions of the
    // edit pass through to the test, which the refusal cases depend on.
    void Apply(PdfDocument& document, std::shared_ptr<const PdfPageEdit> edit) {
        const std::shared_ptr<const PdfPageEdit> edits[] = {std::move(edit)};
        document.Apply(edits);
    }
    // The worker's answer to a compose request of the file's pages with the edits, written to out.pdf.
    std::filesystem::path Compose(const std::string& pdf,
                                  const std::vector<std::shared_ptr<const PdfPageEdit>>& edits,
                                  const std::optional<std::string>& password = std::nullopt) {
        // Both names are the same on each call, so a test that composes in a loop has to finish
        // examining out.pdf before the next round replaces it. When ComposeEdits throws, out.pdf
        // is not written, because its argument is worked out before WriteFile is called.
        WriteFile(dir_ / "in.pdf", pdf);
        WriteFile(dir_ / "out.pdf", testing::ComposeEdits(dir_ / "in.pdf", password, edits));
        return dir_ / "out.pdf";
    }
    TempDir dir_;
};

TEST_F(RedactionTest, AreasTakeOutTextAnnotationsAndFieldsAndPaintTheRest) {
    const std::string pdf = SecretsPdf();
    // The words must be readable in the input as plain bytes. Without this check a fixture that no
    // longer held them would let the later searches for their absence succeed for nothing.
    for (const char* word : {"Secret", "Hidden", "Classified"}) ASSERT_NE(pdf.find(word), std::string::npos);
    // The first area covers "Secret alpha" and its link, the second "Hidden" and the comment at
    // (200, 600), and the third a part of the picture and the left 40 points of the field, whose
    // rectangle runs from x 260 to 360. A partial overlap is therefore enough for the annotation
    // to have to go.
    const PdfRect a{60, 690, 300, 720}, b{118, 590, 300, 620}, c{250, 350, 300, 400};
    // Alpha 0 in the fill still paints opaque.
    const auto out =
        Compose(pdf, {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{a, b, c}, 0x00CC0000u)});
    RunToolChecked({"qpdf", "--check", out.string()});

    for (const PdfRect& area : {a, b, c}) EXPECT_EQ(TextIn(out, 1, area), "") << area.ToString();
    // Text extraction sees just what a page shows, so this second search goes through the bytes of
    // the file, where a word could survive in an annotation, a field or an object that nothing
    // draws.
    const RawPdfText raw(ReadFile(out));
    for (const char* word : {"Secret", "alpha", "Hidden", "Classified", "example.com/secret"})
        EXPECT_FALSE(raw.Holds(word)) << word << " in " << ::testing::PrintToString(raw.Where(word));
    // The second link, at y 640 to 660, lies between the first two areas. It has to survive, which
    // shows that links are chosen by their rectangle and not removed from the whole page.
    EXPECT_TRUE(raw.Holds("example.com/public"));
    EXPECT_TRUE(raw.Holds("/Sh0 sh"));  // the shading far from every area is still a shading
    const std::string text = RunToolChecked({"pdftotext", out.string(), "-"});
    EXPECT_NE(text.find("Public words here"), std::string::npos);
    EXPECT_EQ(text.find("Halfway"), std::string::npos);  // half covered: it came back as a picture

    // The picture kept its size; a picture was added for the part of "Halfway" outside the area.
    std::istringstream list(RunToolChecked({"pdfimages", "-list", out.string()}));
    std::string line;
    int pictures = 0;
    bool original = false;
    // The first two lines of the listing are the column titles and a row of dashes; they are read
    // and thrown away.
    std::getline(list, line), std::getline(list, line);
    while (std::getline(list, line)) {
        std::istringstream f(line);
        std::string p, n, type;
        int w = 0, h = 0;
        // The columns are page, number, type, width and height, in this order. A soft mask has a
        // row of its own with the type "smask", so counting the type "image" leaves the masks out.
        f >> p >> n >> type >> w >> h;
        if (type == "image") ++pictures;
        if (w == 30 && h == 20) original = true;
    }
    EXPECT_TRUE(original);
    // One is the 30 x 20 picture, the other the picture that stands in for the uncovered part of
    // the "Halfway Hidden" line.
    EXPECT_EQ(pictures, 2);

    // The fill is drawn over the areas (72 dpi: one pixel a point, y from the top).
    RunToolChecked({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", out.string(), (dir_ / "page").string()});
    const auto ppm = ReadPpm(dir_ / "page-1.ppm");
    // Three bytes a pixel, rows from the top. On the 612 wide page, page point (180, 705) is pixel
    // (180, 87) and starts at byte (87 * 612 + 180) * 3 = 160272.
    const auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * ppm.Width + x) * 3;
        return std::array<int, 3>{ppm.Rgb[i], ppm.Rgb[i + 1], ppm.Rgb[i + 2]};
    };
    // The three points lie inside the first, second and third area in turn, away from their edges.
    // 0x00CC0000 has 0xCC = 204 in the red byte and nothing in green and blue.
    EXPECT_EQ(at(180, 792 - 705), (std::array<int, 3>{204, 0, 0}));
    EXPECT_EQ(at(200, 792 - 605), (std::array<int, 3>{204, 0, 0}));
    EXPECT_EQ(at(275, 792 - 375), (std::array<int, 3>{204, 0, 0}));
    EXPECT_EQ(at(350, 792 - 450)[1], 200);  // the picture outside the area keeps its green

    // The painted pixels are in the picture itself, one pixel wider than the area.
    RunToolChecked({"pdfimages", "-png", out.string(), (dir_ / "img").string()});
    // Looking at the rendered page alone would not do: the fill drawn on top hides the picture,
    // whether or not its own pixels were changed. The pictures are therefore taken out of the file
    // and looked at one by one, and one match is enough.
    bool painted = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        if (entry.path().filename().string().rfind("img-", 0) != 0) continue;
        // Prefers the system's interpreter when it is there and otherwise takes the python3 found
        // on the search path. The script needs the PIL module in whichever one runs.
        const std::string python =
            std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        // Prints the size and two pixels. Pixel (7, 12) covers x 270 to 280 and y 370 to 380 on
        // the page, inside the third area, and must have the fill's colour. Pixel (20, 3) covers x
        // 400 to 410 and y 460 to 470, outside it, and must still be the original green.
        const std::string seen =
            RunToolChecked({python, "-c",
                            "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
                            "print(im.size[0], im.size[1], *im.getpixel((7, 12)), *im.getpixel((20, 3)))",
                            entry.path().string()});
        // The picture's soft mask has the same size; only the picture itself counts.
        if (seen == "30 20 204 0 0 0 200 0\n") painted = true;
    }
    EXPECT_TRUE(painted);

    // Annotations over the areas are gone; the form's field kept in the field list holds no value.
    const testing::QpdfView view(out);
    // /Annots may be a direct array or a reference to one, and so may its entries be references.
    // Resolve is applied at both levels, so the test does not depend on how the writer stored
    // them.
    const Json annotations = view.Resolve(view.Page(0).at("/Annots"));
    // Of the four annotations just the link to the public address is left. An ASSERT is used
    // because the next line takes the first element.
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(view.Resolve(annotations.at(0)).at("/Subtype"), "/Link");
    // This dump covers the objects of the whole file, so it also reaches the field through the
    // form, where the page's annotation list no longer leads.
    const Json json = ParseJson(RunToolChecked({"qpdf", "--json", out.string()}));
    EXPECT_EQ(json.dump().find("Classified"), std::string::npos);
}

// The same areas and words as in the unprotected case, once for each kind of protection. It shows
// that the removal works on decrypted content and that the result is encrypted again in the same
// way.
TEST_F(RedactionTest, ProtectedDocumentsLoseTheContentAndKeepTheirProtection) {
    const PdfRect a{60, 690, 300, 720}, b{118, 590, 300, 620}, c{250, 350, 300, 400};
    for (const QpdfProtection& protection : kQpdfProtections) {
        SCOPED_TRACE(protection.Name);
        const std::string locked = ProtectWithQpdf(dir_.Path(), SecretsPdf(), protection);
        const auto out = Compose(
            locked, {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{a, b, c}, 0xFF000000u)}, "user");
        // The password is needed here: without it the strings and streams would stay encrypted,
        // and the searches for absent words would succeed whatever the file held.
        const RawPdfText raw(ReadFile(out), "user");
        for (const char* word : {"Secret", "alpha", "Hidden", "Classified", "example.com/secret"})
            EXPECT_FALSE(raw.Holds(word)) << word << " in " << ::testing::PrintToString(raw.Where(word));
        EXPECT_TRUE(raw.Holds("example.com/public"));
        // The output names the security handler's revision. Finding the one the input was made
        // with shows that saving neither dropped the protection nor exchanged it for another kind.
        const std::string shown =
            RunToolChecked({"qpdf", "--password=user", "--show-encryption", out.string()});
        EXPECT_NE(shown.find(protection.Revision), std::string::npos) << shown;
        // RunTool is used instead of RunToolChecked because a failing exit code is the result
        // wanted here.
        EXPECT_NE(RunTool({"qpdf", "--check", out.string()}).exitCode, 0);  // no password, no reading
        const std::string text = RunToolChecked({"pdftotext", "-upw", "user", out.string(), "-"});
        EXPECT_NE(text.find("Public words here"), std::string::npos);
        EXPECT_EQ(text.find("Secret"), std::string::npos);
    }
}

// What a page's content points at from elsewhere in the file. Page 1, inside the area (60, 560) to (400,
// 730): a widget of the read-only text field "name", whose parent holds its values (V, DV, RV); a widget of
// the combo box "choice", whose parent holds V, DV and Opt; a link and a comment; tagged text (marked content
// 0 and 2, the second reached through a marked-content reference) whose structure elements carry ActualText,
// Alt and E, and the link's element pointing at it. Outside the area: the other widget of "name" (drawn with
// the value), a field "kept", a reply to the comment, and tagged text that stays. The form has an XFA copy of
// the values; both pages have thumbnails.
std::string TracesPdf() {
    PdfBuilder pdf;
    const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int first = pdf.Reserve();
    const int second = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The word itself serves as pixel data, so a raw search can tell whether the thumbnail is
    // still in the file. For "Thumbsecret" the added 0 makes 12 bytes, which is 4 x 3 pixels of
    // one byte.
    const auto thumb = [&](const std::string& word) {
        return pdf.AddStream("/Width 4 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8", word + "0");
    };
    // The baselines at 700 and 660 lie inside the area from y 560 to 730, the one at 300 outside
    // it. The MCID numbers tie each run of text to a structure element, which can repeat the words
    // in its own entries.
    const int content =
        pdf.AddStream("",
                      "/P << /MCID 0 >> BDC BT /F1 12 Tf 72 700 Td (Secretword here) Tj ET EMC\n"
                      "/P << /MCID 1 >> BDC BT /F1 12 Tf 72 300 Td (Keptword there) Tj ET EMC\n"
                      "/Span << /MCID 2 >> BDC BT /F1 12 Tf 72 660 Td (Mcrword) Tj ET EMC\n");
    // The fields.
    const int name = pdf.Reserve();
    // The appearance of the widget that lies outside the area. It draws the same value as the
    // covered one, so the word must leave this stream too, although no area touches the place
    // where it is shown.
    const int drawn = pdf.AddStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 128 20] /Resources << /Font << /F1 " + ref(font) + " >> >>",
        "/Tx BMC BT /F1 10 Tf 2 5 Td (Parentvalue) Tj ET EMC");
    // This widget holds no value of its own. Whoever removes it has to follow /Parent to find what
    // the area really covered.
    const int covered = pdf.Add("<< /Type /Annot /Subtype /Widget /Parent " + ref(name) +
                                " /Rect [72 600 200 620] /P " + ref(first) + " >>");
    const int other =
        pdf.Add("<< /Type /Annot /Subtype /Widget /Parent " + ref(name) + " /Rect [72 400 200 420] /P " +
                ref(first) + " /AP << /N " + ref(drawn) + " >> >>");
    // The value is kept three times, as the current value, the default and the rich text. All
    // three belong to the parent, which remains in the form because its second widget is not
    // covered.
    pdf.Set(name,
            "<< /FT /Tx /T (name) /Ff 1 /V (Parentvalue) /DV (Defaultvalue) /RV (<p>Richvalue</p>) /Kids [" +
                ref(covered) + " " + ref(other) + "] >>");
    const int choice = pdf.Reserve();
    const int combo = pdf.Add("<< /Type /Annot /Subtype /Widget /Parent " + ref(choice) +
                              " /Rect [220 600 350 620] /P " + ref(first) + " >>");
    // The combo box has this one widget, and the area covers it. With no widget left the whole
    // field is expected to leave the form, and its list of options with it, since that repeats the
    // value.
    pdf.Set(choice,
            "<< /FT /Ch /Ff 131072 /T (choice) /V (Choicevalue) /DV (Choicedefault) "
            "/Opt [(Choicevalue) (Choiceother)] /Kids [" +
                ref(combo) + "] >>");
    // A field with a rectangle at y 400 to 420, below the area. Its value must come through
    // unchanged, so emptying the whole form would fail the test.
    const int kept = pdf.Add(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (kept) /V (Keptvalue) /Rect [220 400 350 420] /P " +
        ref(first) + " >>");
    // Annotations and the structure tree.
    const int link = pdf.Add(
        "<< /Type /Annot /Subtype /Link /Rect [72 640 200 655] /StructParent 1 /A << /S /URI "
        "/URI (https://example.com/linksecret) >> >>");
    const int comment =
        pdf.Add("<< /Type /Annot /Subtype /Text /Rect [300 680 320 700] /Contents (Commentsecret) >>");
    // The reply lies outside the area and stays, but its /IRT points at the comment that goes. If
    // that reference were left as it is, the comment would still be reachable and would be saved
    // with the file.
    const int reply =
        pdf.Add("<< /Type /Annot /Subtype /Text /Rect [300 200 320 220] /Contents (Replykept) /IRT " +
                ref(comment) + " >>");
    const int tree = pdf.Reserve();
    const int document = pdf.Reserve();
    const auto element = [&](const std::string& entries) {
        return pdf.Add("<< /Type /StructElem /P " + ref(document) + " /Pg " + ref(first) + " " + entries +
                       " >>");
    };
    // The three entries hold words for the same covered text: its replacement text, its
    // description and the expansion of an abbreviation. Each has a different word so that a
    // failure tells which entry was left.
    const int secret = element("/S /P /K 0 /ActualText (Secretactual) /Alt (Secretalt) /E (Secretexp)");
    const int stays = element("/S /P /K 1 /ActualText (Keptactual)");
    // Reaches marked content 2 through a reference dictionary instead of a plain number, so code
    // that looks just for integers in /K would overlook it.
    const int reached =
        element("/S /Span /K << /Type /MCR /Pg " + ref(first) + " /MCID 2 >> /ActualText (Mcrsecret)");
    // This element has no marked content at all. It points at the link annotation as an object, so
    // its description can be found only by way of the annotation that was removed.
    const int linked = element("/S /Link /Alt (Linksecret) /K << /Type /OBJR /Obj " + ref(link) + " >>");
    // The parent of the covered elements carries a description as well. The test expects this text
    // to go too, since a description of the whole includes the parts that were covered.
    pdf.Set(document, "<< /Type /StructElem /S /Document /P " + ref(tree) + " /Alt (Documentalt) /K [" +
                          ref(secret) + " " + ref(stays) + " " + ref(reached) + " " + ref(linked) + "] >>");
    // The parent tree is a second way to the same elements. Key 0 is the page's /StructParents,
    // and its array is indexed by MCID: 0 gives the secret element, 1 the one that stays, 2 the
    // one behind the reference dictionary. Key 1 belongs to the link.
    pdf.Set(tree, "<< /Type /StructTreeRoot /K [" + ref(document) + "] /ParentTree << /Nums [0 [" +
                      ref(secret) + " " + ref(stays) + " " + ref(reached) + "] 1 " + ref(linked) +
                      "] >> /ParentTreeNextKey 2 >>");
    // The form's XML copy repeats the value of "name" in a stream that no page and no field refers
    // to; just the form dictionary does.
    const int xfa =
        pdf.AddStream("", "<xdp:xdp><xfa:datasets><name>Parentvalue</name></xfa:datasets></xdp:xdp>");

    pdf.Set(first, "<< /Type /Page /Parent " + ref(pages) +
                       " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(font) +
                       " >> >> /Contents " + ref(content) + " /StructParents 0 /Thumb " +
                       ref(thumb("Thumbsecret")) + " /Annots [" + ref(covered) + " " + ref(other) + " " +
                       ref(combo) + " " + ref(kept) + " " + ref(link) + " " + ref(comment) + " " +
                       ref(reply) + "] >>");
    pdf.Set(second, "<< /Type /Page /Parent " + ref(pages) +
                        " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(font) +
                        " >> >> /Contents " +
                        ref(pdf.AddStream("", "BT /F1 12 Tf 72 700 Td (Secondpage) Tj ET")) + " /Thumb " +
                        ref(thumb("Thumbkept")) + " >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + ref(first) + " " + ref(second) + "] /Count 2 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(pages) +
                         " /MarkInfo << /Marked true >> /StructTreeRoot " + ref(tree) +
                         " /AcroForm << /Fields [" + ref(name) + " " + ref(choice) + " " + ref(kept) +
                         "] /DA (/Helv 0 Tf 0 g) /XFA " + ref(xfa) + " >> >>");
    return pdf.Build(catalog);
}

TEST_F(RedactionTest, NothingElsewhereInTheFileKeepsWhatTheAreaCovered) {
    const std::string plain = TracesPdf();
    for (const char* word :
         {"Parentvalue", "Choiceother", "Thumbsecret", "Secretalt", "Mcrsecret", "Linksecret"})
        ASSERT_NE(plain.find(word), std::string::npos) << word;
    // One edit object serves all the files of the loop. It is shared as const, so each round works
    // with the same area.
    const auto redact =
        std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{{60, 560, 400, 730}}, 0xFF000000u);
    std::vector<std::pair<const char*, std::string>> files{{"unprotected", plain}};
    // The encrypted variants are made from the same bytes, so the list of words holds for all
    // three files.
    for (const QpdfProtection& protection : {kQpdfProtections[0], kQpdfProtections[2]})
        files.emplace_back(protection.Name, ProtectWithQpdf(dir_.Path(), plain, protection));
    for (const auto& [kind, pdf] : files) {
        SCOPED_TRACE(kind);
        const bool locked = std::string(kind) != "unprotected";
        const std::optional<std::string> password =
            locked ? std::optional<std::string>("user") : std::nullopt;
        const auto out = Compose(pdf, {redact}, password);
        const RawPdfText raw(ReadFile(out), password);
        // The last word of the list does not occur in the input at all. It could come only from
        // the compose sequence itself, and the saved file must not hold it.
        for (const char* word :
             {"Parentvalue", "Defaultvalue", "Richvalue", "Choicevalue", "Choicedefault", "Choiceother",
              "Thumbsecret", "Secretword", "Secretactual", "Secretalt", "Secretexp", "Mcrword", "Mcrsecret",
              "Linksecret", "Documentalt", "Commentsecret", "PDFVantleRedacted"})
            EXPECT_FALSE(raw.Holds(word)) << word << " in " << ::testing::PrintToString(raw.Where(word));
        // The counterpart to the list above: without it a result that had lost everything, the
        // second page's thumbnail included, would satisfy the searches.
        for (const char* word :
             {"Keptvalue", "Keptword", "Keptactual", "Thumbkept", "Replykept", "Secondpage"})
            EXPECT_TRUE(raw.Holds(word)) << word;

        // As qpdf reads the form: "name" keeps its other widget, without a value; "choice" is gone.
        std::vector<std::string> arguments{"qpdf", "--json", "--json-key=acroform", out.string()};
        // The option goes right after the program's name, ahead of the file.
        if (locked) arguments.insert(arguments.begin() + 1, "--password=user");
        const Json form = ParseJson(RunToolChecked(arguments)).at("acroform");
        std::map<std::string, Json> fields;
        // Keyed by the full field name, so two widgets of one field count once.
        for (const Json& field : form.at("fields")) fields[field.at("fullname")] = field.at("value");
        ASSERT_EQ(fields.size(), 2u) << form.dump();
        EXPECT_TRUE(fields.at("name").is_null()) << fields.at("name").dump();
        // In this JSON format a text string has "u:" in front of it, which is not part of the
        // value.
        EXPECT_EQ(fields.at("kept"), "u:Keptvalue");
        RunToolChecked(locked ? std::vector<std::string>{"qpdf", "--password=user", "--check", out.string()}
                              : std::vector<std::string>{"qpdf", "--check", out.string()});
    }
}

// Scripts and files anywhere but the catalog and the page dictionaries: actions of links, of a button and of
// outline items, automatic actions of a widget and of its field, a file attachment and the form's XFA. Jumps,
// web links and named actions are kept.
std::string ScriptsPdf() {
    PdfBuilder pdf;
    const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = pdf.AddStream("", "BT /F1 12 Tf 72 700 Td (Visible text) Tj ET");
    // Each link is 15 points high and the callers step down by 20, so the rectangles do not
    // overlap.
    const auto link = [&](int y, const std::string& action) {
        return pdf.Add("<< /Type /Annot /Subtype /Link /Rect [72 " + std::to_string(y) + " 200 " +
                       std::to_string(y + 15) + "] /A " + action + " >>");
    };
    // In the C++ source two backslashes make one, and the PDF string then holds \( and \), which
    // its reader takes as plain parentheses.
    const int script = link(600, "<< /S /JavaScript /JS (app.alert\\('Linkscript'\\)) >>");
    // The web address is to be kept while the script chained to it through /Next goes. Dropping
    // the whole action would lose the address, and looking just at the first action's type would
    // leave the script.
    const int web = link(
        580, "<< /S /URI /URI (https://example.com/kepturi) /Next << /S /JavaScript /JS (Nextscript) >> >>");
    const int named = link(560, "<< /S /Named /N /NextPage >>");
    const int launch = link(540, "<< /S /Launch /F (Launchsecret.exe) >>");
    const int field = pdf.Reserve();
    const int widget =
        pdf.Add("<< /Type /Annot /Subtype /Widget /Parent " + ref(field) +
                " /Rect [72 400 200 420] /AA << /K << /S /JavaScript /JS (Keystrokescript) >> >> >>");
    // The field has an automatic action of its own, separate from the widget's. Cleaning just the
    // annotations on the page would not reach this dictionary.
    pdf.Set(field,
            "<< /FT /Tx /T (amount) /V (Fieldvalue) /AA << /C << /S /JavaScript /JS (Calculatescript) >> >> "
            "/Kids [" +
                ref(widget) + "] >>");
    const int button = pdf.Add(
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (press) /Rect [72 350 200 370] "
        "/A << /S /JavaScript /JS (Buttonscript) >> >>");
    const int attached = pdf.AddStream("/Type /EmbeddedFile", "Attachedsecret");
    const int attachment = pdf.Add(
        "<< /Type /Annot /Subtype /FileAttachment /Rect [300 300 320 320] /FS << /Type "
        "/Filespec /F (attached.txt) /EF << /F " +
        ref(attached) + " >> >> >>");
    pdf.Set(page, "<< /Type /Page /Parent " + ref(pages) +
                      " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(font) +
                      " >> >> /Contents " + ref(content) + " /Annots [" + ref(script) + " " + ref(web) + " " +
                      ref(named) + " " + ref(launch) + " " + ref(widget) + " " + ref(button) + " " +
                      ref(attachment) + "] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    // Outline items point at each other through /Next and /Prev and at their parent, so all four
    // numbers are reserved before the first body is written.
    const int outlines = pdf.Reserve();
    const int chapter = pdf.Reserve();
    const int second = pdf.Reserve();
    const int third = pdf.Reserve();
    pdf.Set(chapter, "<< /Title (Chapter) /Parent " + ref(outlines) + " /Next " + ref(second) +
                         " /A << /S /JavaScript /JS (Outlinescript) >> >>");
    pdf.Set(second, "<< /Title (Second) /Parent " + ref(outlines) + " /Prev " + ref(chapter) + " /Next " +
                        ref(third) + " /Dest [" + ref(page) + " /Fit] >>");
    // The jump has to stay and the script behind it has to go, as with the web link, but here in
    // an outline item, which no page's annotations lead to.
    pdf.Set(third, "<< /Title (Third) /Parent " + ref(outlines) + " /Prev " + ref(second) +
                       " /A << /S /GoTo /D [" + ref(page) +
                       " /Fit] /Next << /S /JavaScript /JS (Chainedscript) >> >> >>");
    pdf.Set(outlines, "<< /Type /Outlines /First " + ref(chapter) + " /Last " + ref(third) + " /Count 3 >>");
    const int xfa = pdf.AddStream("", "<xdp:xdp>Xfasecret</xdp:xdp>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /Outlines " + ref(outlines) +
                         " /AcroForm << /Fields [" + ref(field) + " " + ref(button) + "] /XFA " + ref(xfa) +
                         " >> >>");
    return pdf.Build(catalog);
}

TEST_F(RedactionTest, HiddenInformationLeavesAnnotationsFieldsOutlinesAndTheForm) {
    const std::string plain = ScriptsPdf();
    const std::vector<std::shared_ptr<const PdfPageEdit>> removeHidden{
        std::make_shared<PdfRemoveHiddenEdit>()};
    // Also with only a permissions password, which every reader opens without one.
    for (const std::string& pdf : {plain, ProtectWithQpdf(dir_.Path(), plain, kQpdfProtections[0], "")}) {
        SCOPED_TRACE(pdf == plain ? "unprotected" : "protected");
        const auto out = Compose(pdf, removeHidden);
        RunToolChecked({"qpdf", "--check", out.string()});
        const RawPdfText raw(ReadFile(out));
        for (const char* word : {"Linkscript", "Nextscript", "Launchsecret", "Keystrokescript",
                                 "Calculatescript", "Buttonscript", "attached.txt", "Attachedsecret",
                                 "Outlinescript", "Chainedscript", "Xfasecret"})
            EXPECT_FALSE(raw.Holds(word)) << word << " in " << ::testing::PrintToString(raw.Where(word));
        // "Chapter" had nothing but a script as its action. Its title must remain in the outline,
        // and so must the value of the field that lost its calculation.
        for (const char* word : {"Visible text", "example.com/kepturi", "NextPage", "Fieldvalue", "Chapter"})
            EXPECT_TRUE(raw.Holds(word)) << word;

        auto document = PdfDocument::Open(out);
        // The four are the script, web, named and launch links. An annotation is not removed
        // because its action was.
        EXPECT_EQ(document->GetLinks(0).size(), 4u);  // the links stay, without their scripts
        const auto outline = document->GetOutline();
        // Checked with ASSERT, since the next lines index into the list. The second item reaches
        // page 0 by /Dest and the third by a jump action, so both ways of giving a target have to
        // survive the cleaning.
        ASSERT_EQ(outline.size(), 3u);
        EXPECT_EQ(outline[1].PageIndex, 0);
        EXPECT_EQ(outline[2].PageIndex, 0);
        EXPECT_EQ(document->GetFormFields().size(), 2u);
    }
}

TEST_F(RedactionTest, HiddenInformationLeavesFilesAnyReaderOpensAndIsRefusedForOthers) {
    const std::string info = "<< /Title (Secret title) /Author (Someone) >>";
    const std::string pdf = testing::MakeTextPdf({testing::TextPage{{"Visible text"}}}, info);
    const std::vector<std::shared_ptr<const PdfPageEdit>> removeHidden{
        std::make_shared<PdfRemoveHiddenEdit>()};
    // Only a permissions password: every reader opens it without asking, and so does this.
    const auto out = Compose(ProtectWithQpdf(dir_.Path(), pdf, kQpdfProtections[0], ""), removeHidden);
    const RawPdfText raw(ReadFile(out));
    EXPECT_FALSE(raw.Holds("Secret title"));
    EXPECT_TRUE(raw.Holds("Visible text"));
    // The cleaned file is still encrypted with the same revision as before; removing information
    // must not take off the protection.
    EXPECT_NE(RunToolChecked({"qpdf", "--show-encryption", out.string()}).find("R = 6"), std::string::npos);

    // An open password: the sanitizer refuses before anything is written.
    try {
        // The right password is given here and the request is refused all the same, with the error
        // for a password that is needed. The document would otherwise be saved without its title
        // and author, so the failure line after it is reached when no exception came.
        Compose(ProtectWithQpdf(dir_.Path(), pdf, kQpdfProtections[0]), removeHidden, "user");
        ADD_FAILURE() << "cleaned";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::PasswordRequired);
        EXPECT_STREQ(e.what(), "This document is protected: its password is needed to change it.");
    }
}

TEST_F(RedactionTest, MarksAreCarriedOutEvenWhenTheirRectangleCannotBeRead) {
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int font =
        pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // The baseline at 550 lies in the box from 540 to 570 stored in the file's own mark, the one
    // at 450 in the box from 440 to 470 of the mark added below, and the one at 350 in neither.
    const int content = pdf.AddStream("",
                                      "BT /F1 12 Tf 72 550 Td (Markedword) Tj ET\n"
                                      "BT /F1 12 Tf 72 450 Td (Othermarked) Tj ET\n"
                                      "BT /F1 12 Tf 72 350 Td (Unmarked) Tj ET\n");
    // A mark of the program's own whose annotation lost its rectangle: its JSON still holds the box.
    const int lost = pdf.Add(
        "<< /Type /Annot /Subtype /Square /PDFVantleMark (" +
        std::string(R"({"id":"m1","kind":"Redact","left":60,"bottom":540,"right":300,"top":570})") + ") >>");
    const int page = pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                             " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                             std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) +
                             " 0 R /Annots [" + std::to_string(lost) + " 0 R] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    auto mark = std::make_shared<PdfMark>();
    mark->Id = "m2";
    mark->Kind = PdfMarkKind::Redact;
    mark->Left = 60, mark->Bottom = 440, mark->Right = 300, mark->Top = 470;
    // The edit takes page indexes and a fill but no areas: what it removes comes from the
    // redaction marks it finds on those pages.
    const auto apply = std::make_shared<PdfApplyRedactionsEdit>(std::vector<std::int32_t>{0}, 0xFF000000u);
    EXPECT_TRUE(PdfDocument::IsRedaction(apply.get()));
    // The order counts: the new mark has to be on the page before the edit that carries the marks
    // out. That edit then finds two, the one added here and the one already in the file.
    const auto out = Compose(pdf.Build(catalog), {std::make_shared<PdfMarkEdit>(mark), apply});
    const RawPdfText raw(ReadFile(out));
    EXPECT_FALSE(raw.Holds("Markedword"));
    EXPECT_FALSE(raw.Holds("Othermarked"));
    EXPECT_FALSE(raw.Holds("Redact"));  // the marks themselves
    EXPECT_TRUE(raw.Holds("Unmarked"));
    EXPECT_TRUE(PdfDocument::Open(out)->GetMarks(0).empty());

    // A page without redaction marks is left as it was.
    auto document = OpenBytes(testing::MakeTextPdf({testing::TextPage{{"Unmarked"}}}));
    const auto before = document->GetContentObjects(0).size();
    // Page 0 has no marks here, which is not an error: the call returns and the number of objects
    // stays the same, so no empty fill is added either.
    Apply(*document, std::make_shared<PdfApplyRedactionsEdit>(std::vector<std::int32_t>{0}, 0xFF000000u));
    EXPECT_EQ(document->GetContentObjects(0).size(), before);
}

TEST_F(RedactionTest, FileFromAnotherProducerLosesTheWordsUnderTheArea) {
    // A real typeset file, whose fonts and content streams are not built by PdfBuilder like those
    // of the other tests.
    const auto source = testing::TypesetManualPdfs().front();
    const auto words = BboxWords(source, 1);
    // Two long words that occur once on the page: one redacted, one kept.
    std::map<std::string, int> counts;
    // Words are counted first, because a word that occurs twice would still be found after one of
    // its places was redacted.
    for (const auto& w : words) ++counts[w.Text];
    std::vector<testing::BboxWord> unique;
    for (const auto& w : words)
        if (counts[w.Text] == 1 && w.Text.size() >= 7 && std::all_of(w.Text.begin(), w.Text.end(), ::isalpha))
            unique.push_back(w);
    ASSERT_GE(unique.size(), 2u);
    ASSERT_GE(unique.size(), 3u);
    const auto& target = unique.front();
    // First, middle and last of the list are three different words once there are at least three:
    // with 3 the indexes are 0, 1 and 2. With 2 the middle one would be the last, and the same
    // word would have to be both removed and kept.
    const auto& marked = unique[unique.size() / 2];
    const auto& kept = unique.back();

    const double height = PdfDocument::Open(source)->GetPageSize(0).Height;
    // The word boxes count y from the top and a PdfRect from the bottom, so YMax gives the bottom
    // edge. On a page 792 high, a word from 100 to 112 gives 679.5 to 692.5, half a point of
    // margin included on each side.
    const PdfRect area{target.XMin - 0.5, height - target.YMax - 0.5, target.XMax + 0.5,
                       height - target.YMin + 0.5};
    auto mark = std::make_shared<PdfMark>();
    mark->Id = "r1";
    mark->Kind = PdfMarkKind::Redact;
    mark->Left = marked.XMin - 0.5, mark->Right = marked.XMax + 0.5;
    mark->Bottom = height - marked.YMax - 0.5, mark->Top = height - marked.YMin + 0.5;
    // One request holds both ways of redacting: an area given directly, and a mark that is added
    // and then carried out. The words under both must go, although the second redaction works on a
    // page the first has already changed.
    const auto out =
        Compose(ReadFile(source),
                {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{area}, 0xFF000000u),
                 std::make_shared<PdfMarkEdit>(mark),
                 std::make_shared<PdfApplyRedactionsEdit>(std::vector<std::int32_t>{0}, 0xFF000000u)});
    EXPECT_EQ(TextIn(out, 1, area, height), "");
    EXPECT_EQ(TextIn(out, 1, {mark->Left, mark->Bottom, mark->Right, mark->Top}, height), "");
    // Limited to page 1, because the words were checked for being unique on that page alone and
    // may occur on others.
    const std::string page = RunToolChecked({"pdftotext", "-f", "1", "-l", "1", out.string(), "-"});
    EXPECT_EQ(page.find(target.Text), std::string::npos) << target.Text;
    EXPECT_EQ(page.find(marked.Text), std::string::npos) << marked.Text;
    EXPECT_NE(page.find(kept.Text), std::string::npos) << kept.Text;
    RunToolChecked({"qpdf", "--check", out.string()});
}

TEST_F(RedactionTest, ResourcesNoContentUsesLeaveTheFile) {
    // Page 1: a form drawing a word and a font used only by another word, both wholly under the area, so that
    // the page's resources still name them after the content is gone. Page 2, not redacted: a form its
    // content never draws.
    PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The extra key /Fontsecret means nothing to a reader. It gives the font dictionary a word of
    // its own, by which the search can tell whether that object is still in the file.
    const int secretFont = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Fontsecret (yes) >>");
    const auto form = [&](const std::string& word) {
        return pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 " +
                                 std::to_string(font) + " 0 R >> >>",
                             "BT /F1 12 Tf 0 5 Td (" + word + ") Tj ET");
    };
    const int drawn = form("Formsecret");
    const int unused = form("Unusedsecret");
    // The content stream is added while the arguments of the outer Add are put together, so it
    // exists before the page that refers to it. The lambda returns the page's number for the /Kids
    // array.
    const auto page = [&](const std::string& resources, const std::string& content) {
        return pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                       " 0 R /MediaBox [0 0 612 792] /Resources << " + resources + " >> /Contents " +
                       std::to_string(pdf.AddStream("", content)) + " 0 R >>");
    };
    // The form's word sits at y 705 and the Courier word at 650, both inside the area from 640 to
    // 730. "Keptline" at 500 still uses /F1, so that font has to stay while /F2 and /Fm0 lose
    // their last use.
    const int first = page("/Font << /F1 " + std::to_string(font) + " 0 R /F2 " + std::to_string(secretFont) +
                               " 0 R >> /XObject << /Fm0 " + std::to_string(drawn) + " 0 R >>",
                           "q 1 0 0 1 72 700 cm /Fm0 Do Q\n"
                           "BT /F2 12 Tf 72 650 Td (Courierword) Tj ET\n"
                           "BT /F1 12 Tf 72 500 Td (Keptline) Tj ET\n");
    // The edit names page 0 alone, yet the form that this page lists without drawing must leave
    // the file as well: the clean-up covers the whole document.
    const int second = page("/Font << /F1 " + std::to_string(font) + " 0 R >> /XObject << /Fm1 " +
                                std::to_string(unused) + " 0 R >>",
                            "BT /F1 12 Tf 72 500 Td (Secondpage) Tj ET\n");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(first) + " 0 R " + std::to_string(second) +
                       " 0 R] /Count 2 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");

    const auto out =
        Compose(pdf.Build(catalog),
                {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{{60, 640, 400, 730}}, 0u)});
    RunToolChecked({"qpdf", "--check", out.string()});
    const RawPdfText raw(ReadFile(out));
    for (const char* word : {"Formsecret", "Fontsecret", "Unusedsecret"})
        EXPECT_FALSE(raw.Holds(word)) << word << " in " << ::testing::PrintToString(raw.Where(word));
    EXPECT_TRUE(raw.Holds("Keptline"));
    EXPECT_TRUE(raw.Holds("Secondpage"));
}

TEST_F(RedactionTest, IgnoredAreasLeaveThePageUnchanged) {
    auto document = OpenBytes(SecretsPdf());
    // The state before the edits is kept here, because all the calls below work on the same open
    // document and are compared with it.
    const auto before = document->GetContentObjects(0);
    const auto links = document->GetLinks(0);
    // Reversed, and thinner than a hundredth of a point.
    Apply(*document, std::make_shared<PdfRedactEdit>(
                         0, std::vector<PdfRect>{{300, 720, 60, 690}, {60, 700, 300, 700.005}}, 0xFF000000u));
    // The first rectangle has its left edge at 300 and its right at 60; the second is 0.005 points
    // high. Both are passed over without an error, and no fill is painted for them.
    EXPECT_EQ(document->GetContentObjects(0).size(), before.size());
    EXPECT_EQ(document->GetLinks(0).size(), links.size());
    // Outside the page with nothing under it: no success for content that is not there to remove.
    try {
        // The page is 612 points wide, so an area from x 700 to 800 lies beside it. Unlike the two
        // above it is well formed, and ignoring it quietly would let the caller believe something
        // had been removed.
        Apply(*document,
              std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{{700, 0, 800, 100}}, 0xFF000000u));
        ADD_FAILURE() << "redacted";
    } catch (const PdfException& e) {
        // The message counts pages from 1, so page index 0 appears as page 1.
        EXPECT_STREQ(e.what(),
                     "An area to redact on page 1 lies outside the visible page and covers nothing there.");
    }
    EXPECT_EQ(document->GetContentObjects(0).size(), before.size());
    // Index 3 is past the end of the one-page document. Only the type of the exception is checked.
    EXPECT_THROW(
        Apply(*document, std::make_shared<PdfRedactEdit>(3, std::vector<PdfRect>{{0, 0, 10, 10}}, 0u)),
        PdfException);
}

TEST_F(RedactionTest, TextOutsideTheCropBoxIsRedactedInPageSpace) {
    // The crop box shows the upper half; the secret sits below it, where search still finds it.
    const auto out = Compose(
        testing::MakePagesPdf({testing::RawPage{
            "/MediaBox [0 0 612 792] /CropBox [0 396 612 792]",
            "BT /F1 12 Tf 72 100 Td (Croppedsecret) Tj ET\nBT /F1 12 Tf 72 700 Td (Shownkept) Tj ET\n"}}),
        {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{{60, 90, 300, 120}}, 0xFF000000u)});
    const RawPdfText raw(ReadFile(out));
    // The area from y 90 to 120 lies below the crop box, which starts at 396, but there is text
    // under it. That is the difference from the refused area in the test before: being out of
    // sight is no reason to refuse when something is there.
    EXPECT_FALSE(raw.Holds("Croppedsecret"));
    EXPECT_TRUE(raw.Holds("Shownkept"));
    const std::string text = RunToolChecked({"pdftotext", "-nopgbrk", "-cropbox", out.string(), "-"});
    EXPECT_NE(text.find("Shownkept"), std::string::npos);
    // The crop box must come out as it went in: neither widened to show the area nor reset to the
    // media box.
    EXPECT_EQ(testing::PdfinfoBoxes(out, 1).Crop.Bottom, 396);
}

TEST_F(RedactionTest, TurnedPagesAndHostileObjects) {
    // On a page turned a quarter, the area is still in page space and the fill lands on it.
    const auto out = Compose(
        testing::MakePagesPdf({testing::RawPage{
            "/MediaBox [0 0 612 792] /Rotate 90",
            "BT /F1 12 Tf 72 700 Td (Turnedsecret) Tj ET\nBT /F1 12 Tf 72 600 Td (Turnedkept) Tj ET\n"}}),
        {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{{60, 690, 300, 720}}, 0xFF0000FFu)});
    const RawPdfText raw(ReadFile(out));
    EXPECT_FALSE(raw.Holds("Turnedsecret"));
    EXPECT_TRUE(raw.Holds("Turnedkept"));
    const std::string text = RunToolChecked({"pdftotext", out.string(), "-"});
    EXPECT_EQ(text.find("Turnedsecret"), std::string::npos);
    EXPECT_NE(text.find("Turnedkept"), std::string::npos);
    RunToolChecked({"pdftoppm", "-r", "72", out.string(), (dir_ / "turned").string()});
    const auto ppm = ReadPpm(dir_ / "turned-1.ppm");
    // The 612 x 792 page comes out 792 pixels wide at 72 dpi, which shows that the rotation was
    // applied and still stands in the saved file. The pixel position below relies on it.
    ASSERT_EQ(ppm.Width, 792);
    // Page point (180, 705) shows at (705, 180) on a page turned clockwise.
    const std::size_t i = (static_cast<std::size_t>(180) * ppm.Width + 705) * 3;
    // The fill 0xFF0000FF has its colour in the lowest byte, which is blue.
    EXPECT_EQ((std::array<int, 3>{ppm.Rgb[i], ppm.Rgb[i + 1], ppm.Rgb[i + 2]}),
              (std::array<int, 3>{0, 0, 255}));

    // A picture drawn through a matrix that cannot be inverted cannot be measured: the request fails with
    // that.
    testing::PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int image = pdf.AddStream(
        "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
        "abcd");
    // The matrix has the determinant 100 * 0 - 0 * 100 = 0: it flattens the picture onto a line,
    // so no inverse leads from the page back to the picture's pixels.
    const int content = pdf.AddStream("", "q 100 0 100 0 100 100 cm /Im0 Do Q\n");
    const int page =
        pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                " 0 R /MediaBox [0 0 300 300] /Resources << /XObject << /Im0 " + std::to_string(image) +
                " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    // The picture has to be read as a page object in the first place. Otherwise the failure
    // expected at the end of the test could come from something other than measuring it.
    ASSERT_EQ(OpenBytes(pdf.Build(catalog))->GetContentObjects(0).size(), 1u);
    {
        // A picture claiming more pixels than the cap is never decoded for painting: wholly covered, it goes.
        testing::PdfBuilder big;
        const int root = big.Reserve();
        const int tree = big.Reserve();
        // 20000 x 10000 is 200 million pixels, while the data is a single byte that is no valid
        // Flate stream. Code that tried to decode it would have nothing to paint on.
        const int picture = big.AddStream(
            "/Type /XObject /Subtype /Image /Width 20000 /Height 10000 /ColorSpace "
            "/DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
            "x");
        const int draw = big.AddStream("", "q 100 0 0 50 100 100 cm /Im0 Do Q\n");
        const int leaf =
            big.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                    " 0 R /MediaBox [0 0 300 300] /Resources << /XObject << /Im0 " + std::to_string(picture) +
                    " 0 R >> >> /Contents " + std::to_string(draw) + " 0 R >>");
        big.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(leaf) + " 0 R] /Count 1 >>");
        big.Set(root, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
        // The picture is drawn from (100, 100) to (200, 150), and the area reaches 10 points
        // beyond it on each side, so it is wholly covered and can be dropped without looking at
        // its pixels.
        const auto huge =
            Compose(big.Build(root),
                    {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{{90, 90, 210, 160}}, 0u)});
        const auto left = PdfDocument::Open(huge)->GetContentObjects(0);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].Kind, "path");  // only the fill
    }
    try {
        // The area is the whole page, yet the picture is not simply taken as covered: its matrix
        // must be inverted first, and that failure ends the request before a file is written.
        Compose(pdf.Build(catalog),
                {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{{0, 0, 300, 300}}, 0u)});
        ADD_FAILURE() << "redacted";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::InvalidFormat);
        EXPECT_STREQ(e.what(), "A page object cannot be measured.");
    }
}

TEST(RedactionGeometry, RectanglesMatricesAndPixels) {
    const PdfRect a{0, 0, 10, 10};
    EXPECT_TRUE(Intersects(a, {5, 5, 15, 15}));
    EXPECT_FALSE(Intersects(a, {10, 0, 20, 10}));  // a shared edge is no overlap
    // Containing includes the edges, so a rectangle contains itself, while overlapping leaves them
    // out. An object exactly as large as the area therefore counts as wholly covered.
    EXPECT_TRUE(Contains(a, a));
    EXPECT_FALSE(Contains(a, {0, 0, 10, 10.5}));

    // Scaling by 2 and 4 after moving by 10 and 20 is undone by 0.5 and 0.25 with offsets -10 / 2
    // = -5 and -20 / 4 = -5. These values are exact in binary floating point, so the comparison
    // needs no tolerance.
    const Matrix inverse = Invert({2, 0, 0, 4, 10, 20});
    EXPECT_EQ(inverse, (Matrix{0.5f, 0, 0, 0.25f, -5, -5}));
    try {
        // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
        Invert({1, 2, 2, 4, 0, 0});
        FAIL() << "inverted";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::InvalidFormat);
        EXPECT_STREQ(e.what(), "A page object cannot be measured.");
    }

    // Display 100 x 50 points at 2 pixels a point, identity mapping: y counts from the top.
    const Matrix identity{1, 0, 0, 1, 0, 0};
    // x 10 to 20 becomes 20 to 40, and y becomes (50 - 20) * 2 = 60 to (50 - 10) * 2 = 80. The box
    // is one pixel larger on each side, 19 to 41 and 59 to 81, so that pixels the edge merely
    // touches are painted too.
    EXPECT_EQ(PixelRect(200, 100, 1, 2, 50, identity, {10, 10, 20, 20}), (PixelBox{19, 59, 41, 81}));
    // An area larger than the picture is cut to the picture's 200 x 100 pixels. Paint could
    // otherwise be handed a box that runs past the buffer.
    EXPECT_EQ(PixelRect(200, 100, 1, 2, 50, identity, {-50, -50, 500, 500}), (PixelBox{0, 0, 200, 100}));

    // Four bytes a pixel, 3 pixels wide and 2 high. The box {1, 0, 3, 1} leaves out its right and
    // bottom edges, so it takes in pixels 1 and 2 of the top row, bytes 4 to 11.
    std::vector<std::uint8_t> buffer(4 * 3 * 2, 0);
    Paint(buffer, 3, {1, 0, 3, 1}, 0x00112233u);
    // The bytes are stored as blue, green, red, alpha, and 0x00112233 comes out with alpha 255
    // although its own alpha is 0.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 4, buffer.begin() + 12),
              (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 255, 0x33, 0x22, 0x11, 255}));
    // Byte 0 is the pixel left of the box and byte 12 the first of the second row; both must be
    // untouched, which would show a box off by one on either side.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[12], 0);

    // A null edit is answered with false. Removing hidden information counts as a redaction, as
    // applying the marks does in the test further up, while an ordinary content edit does not.
    EXPECT_FALSE(PdfDocument::IsRedaction(nullptr));
    EXPECT_TRUE(PdfDocument::IsRedaction(std::make_shared<PdfRemoveHiddenEdit>().get()));
    EXPECT_FALSE(PdfDocument::IsRedaction(std::make_shared<PdfContentEdit>(0).get()));
}

}  // namespace
}  // namespace vantle::pdfengine
