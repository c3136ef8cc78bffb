/*
 * Tests an editor that creates, changes and deletes form fields by appending to the bytes of a
 * PDF. Small helpers turn specifications into edits, Apply runs a list of them, and Output parses
 * the result again so that objects can be compared as text. Each edit appends a section of its
 * own, so later edits see the objects, names and annotation positions that earlier ones left. Many
 * expectations are exact object numbers counted up from the first free one, so a change in the
 * order in which the editor allocates objects shows up in several tests.
 */
#include "engine/writing/pdf_form_editor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_exception.h"
#include "engine/writing/file_layer_checks.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_update.h"
#include "engine/writing/writing_test_support.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using EditPtr = std::shared_ptr<const PdfPageEdit>;

// Two 300 × 300 pages without a form; the first has a link (annotation 0). New objects start at 9.
std::string FormlessDocument() {
    // The stream lengths are taken from these strings, so the texts can change freely. Objects are
    // numbered in list order: 3 and 4 are the pages, 5 the link, 6 and 8 the contents, 7 the font
    // both pages share.
    const std::string content1 = "BT /F1 12 Tf 20 280 Td (Form page) Tj ET";
    const std::string content2 = "BT /F1 12 Tf 20 280 Td (Second page) Tj ET";
    HandMadePdf pdf;
    pdf.objects = {
        "<</Type /Catalog/Pages 2 0 R>>",
        "<</Type /Pages/Kids [3 0 R 4 0 R]/Count 2>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 300 300]/Contents 6 0 R/Resources <</Font <</F1 7 0 R>>>>"
        "/Annots [5 0 R]>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 300 300]/Contents 8 0 R/Resources <</Font <</F1 7 0 "
        "R>>>>>>",
        "<</Type /Annot/Subtype /Link/Rect [250 250 290 290]/Border [0 0 0]/A <</S /URI/URI "
        "(https://example.org/)>>>>",
        "<</Length " + std::to_string(content1.size()) + ">>\nstream\n" + content1 + "\nendstream",
        "<</Type /Font/Subtype /Type1/BaseFont /Helvetica>>",
        "<</Length " + std::to_string(content2.size()) + ">>\nstream\n" + content2 + "\nendstream",
    };
    // The ID is constant, so two calls give the same bytes, which the comparison of two separate
    // builds below relies on.
    pdf.trailerExtra = "/ID [<0102030405060708090A0B0C0D0E0F10><0102030405060708090A0B0C0D0E0F10>]";
    return pdf.Build();
}

// The default rectangle is 20 x 20, given as left, bottom, right, top, and pages count from 0.
// What is not set here keeps the defaults of PdfFieldSpec, so a test shows just the properties it
// is about.
PdfFieldSpec Field(const std::string& name, PdfFieldType type, PdfRect rect = {50, 200, 70, 220},
                   std::int32_t page = 0) {
    PdfFieldSpec spec;
    spec.Name = name;
    spec.Type = type;
    spec.Page = page;
    spec.Rect = rect;
    return spec;
}

EditPtr Create(PdfFieldSpec spec) {
    return std::make_shared<PdfFieldCreateEdit>(std::move(spec));
}
// The widget argument is the position in the page's Annots array, counted from 0 over annotations
// of every kind. In FormlessDocument the link holds position 0, so the first field created on that
// page is 1.
EditPtr Change(std::int32_t page, std::int32_t widget, PdfFieldSpec spec) {
    return std::make_shared<PdfFieldUpdateEdit>(page, widget, std::move(spec));
}
// Uses the same positions as Change. After a removal the later annotations move up by one, which
// matters when one call removes several.
EditPtr Remove(std::int32_t page, std::int32_t widget) {
    return std::make_shared<PdfFieldDeleteEdit>(page, widget);
}

// Returns the input followed by the appended sections. A refused edit throws, so no half-done
// result comes back.
PdfBytes Apply(const PdfBytes& pdf, const std::vector<EditPtr>& edits) {
    return PdfFormEditor::Apply(pdf, edits);
}
PdfBytes Apply(const std::string& pdf, const std::vector<EditPtr>& edits) {
    return PdfFormEditor::Apply(ToBytes(pdf), edits);
}

// Keeps the order in which the entries are stored, so a comparison covers the order of the keys
// and not just their presence.
std::vector<std::string> Keys(const PdfDictionary& dictionary) {
    std::vector<std::string> keys;
    for (const auto& entry : dictionary.Entries) keys.push_back(entry.first);
    return keys;
}

// Reads objects of an output back with the file layer's own reader.
struct Output {
    // Opens without a password, so an output that needs one throws here and ends the test.
    explicit Output(const PdfBytes& bytes) : file(bytes, std::nullopt) {}
    std::shared_ptr<PdfDictionary> Dict(std::int32_t number) { return file.Dict(file.Get(number)); }
    // Gives the object in PDF syntax. References stay as they are, such as 3 0 R, so a test sees
    // how the objects are linked.
    std::string Text(std::int32_t number) { return file.Get(number)->ToString(); }
    // Returns the stored data without decoding it. The drawn states have no Filter entry, so this
    // is the drawing itself. The fallback text keeps a missing stream from looking like an empty
    // one.
    std::string Content(std::int32_t number) {
        auto stream = As<PdfStream>(file.Get(number));
        return stream ? BytesToString(stream->Data) : "(no stream)";
    }
    std::shared_ptr<PdfDictionary> Form() { return file.Dict(file.Dict(file.Root())->Get("AcroForm")); }
    std::string Fields() { return file.Resolve(Form()->Get("Fields"))->ToString(); }
    // Resolving covers an Annots array inside the page as well as one held in an object. The page
    // must have the entry, since the result is dereferenced at once.
    std::string Annots(std::int32_t page) {
        return file.Resolve(file.Dict(file.PageReferences()[page])->Get("Annots"))->ToString();
    }
    PdfFile file;
};

class PdfFormEditorTest : public ::testing::Test {
protected:
    // Returns the path so that the caller can hand the file to a tool. A name used again
    // overwrites the earlier file, as check.pdf does on each call of ExpectChecks.
    std::filesystem::path Save(const std::string& name, const PdfBytes& bytes) {
        auto path = dir_ / name;
        vantle::testing::WriteFile(path, BytesToString(bytes));
        return path;
    }
    void ExpectChecks(const PdfBytes& bytes) { EXPECT_EQ(QpdfCheckProblems(Save("check.pdf", bytes)), ""); }
    // Not static, so each test has a directory of its own and file names cannot collide between
    // tests.
    vantle::testing::TempDir dir_;
};

// Looks at the edits as plain values: each names its one page, and IsFormEdit picks out the three
// form edits, giving false for a null pointer and for an edit of another kind.
TEST(PdfFieldEdits, PagesAndRecognition) {
    auto spec = Field("a", PdfFieldType::Text, {1, 2, 30, 40}, 4);
    PdfFieldCreateEdit create(spec);
    EXPECT_EQ(*create.Pages(), std::vector<std::int32_t>{4});
    PdfFieldUpdateEdit update(2, 7, spec);
    EXPECT_EQ(*update.Pages(), std::vector<std::int32_t>{2});
    PdfFieldDeleteEdit remove(3, 1);
    EXPECT_EQ(*remove.Pages(), std::vector<std::int32_t>{3});
    EXPECT_TRUE(PdfFormEditor::IsFormEdit(&create));
    EXPECT_TRUE(PdfFormEditor::IsFormEdit(&update));
    EXPECT_TRUE(PdfFormEditor::IsFormEdit(&remove));
    EXPECT_FALSE(PdfFormEditor::IsFormEdit(nullptr));
    PdfRemoveHiddenEdit other;
    EXPECT_FALSE(PdfFormEditor::IsFormEdit(&other));
    // An edit of another kind is refused, not skipped, so a caller has to sort the edits first. An
    // empty list, tested next, gives back the input byte for byte with no section added.
    EXPECT_THROW(PdfFormEditor::Apply(ToBytes(FormlessDocument()),
                                      std::vector<EditPtr>{std::make_shared<PdfRemoveHiddenEdit>()}),
                 ArgumentException);
    EXPECT_EQ(PdfFormEditor::Apply(ToBytes(FormlessDocument()), {}), ToBytes(FormlessDocument()));
}

// Letters, decimal digits, hyphen and underscore stay and the rest is dropped: " On state! "
// becomes Onstate. Off is compared after the dropping, as " Off " shows. It is the name of the
// unselected state in a PDF, so a selected state may not use it and becomes Yes. The same happens
// when nothing is left, as with "!?.".
TEST(PdfFormEditorNames, ExportName) {
    struct Case {
        std::string value;
        std::string expected;
    } cases[] = {
        {" On state! ", "Onstate"},
        {"Off", "Yes"},
        {" Off ", "Yes"},
        {"", "Yes"},
        {"\u00A0\u3000", "Yes"},
        {"!?.", "Yes"},
        {"Ja-nein_2", "Ja-nein_2"},
        {"Off-1", "Off-1"},
        {"Gr\u00FC\u00DFe", "Gr\u00FC\u00DFe"},
        {"\u0661\u0662x", "\u0661\u0662x"},  // Arabic-Indic decimal digits
        {"x\u00BD\u2162", "x"},              // a fraction and a Roman numeral are numbers, not decimal digits
        {"a.b c/d", "abcd"},
        {"\u65E5\u672C", "\u65E5\u672C"},
    };
    for (const auto& c : cases) EXPECT_EQ(PdfFormEditor::ExportName(c.value), c.expected) << c.value;
}

// The exact objects of new fields: entry order, object numbers, and the drawn states.
TEST_F(PdfFormEditorTest, ExactNewObjects) {
    // Each block starts again from this input, whose last object is 8, so its first new object is
    // 9.
    const std::string base = FormlessDocument();
    {
        SCOPED_TRACE("text field");
        auto spec = Field("name", PdfFieldType::Text, {50, 150, 250, 170});
        spec.FontSize = 12;
        Output out(Apply(base, {Create(spec)}));
        // A text field is a single object, field and widget in one. It has no AP entry: drawing it
        // is left to the viewer, which the form's NeedAppearances asks for.
        EXPECT_EQ(out.Text(9),
                  "<</Type /Annot/Subtype /Widget/Rect [50 150 250 170]/P 3 0 R/F 4/MK <</BC [0.55 0.6 "
                  "0.68]/BG [1 1 1]>>/T (name)/FT /Tx/Ff 0/DA (/Helv 12 Tf 0 g)>>");
        // The new widget goes behind the link, so the positions of existing annotations stay
        // valid.
        EXPECT_EQ(out.Annots(0), "[5 0 R 9 0 R]");
        EXPECT_EQ(out.Fields(), "[9 0 R]");
    }
    {
        SCOPED_TRACE("check box 20 x 20");
        auto spec = Field("agree", PdfFieldType::CheckBox, {50, 200, 70, 220});
        PdfBytes bytes = Apply(base, {Create(spec)});
        Output out(bytes);
        // The drawn states take 9 and 10, and the widget that refers to them takes 11. V and AS
        // both say Off, so the box starts unselected.
        EXPECT_EQ(out.Text(11),
                  "<</Type /Annot/Subtype /Widget/Rect [50 200 70 220]/P 3 0 R/F 4/MK <</BC [0.55 0.6 "
                  "0.68]/BG [1 1 1]/CA (4)>>/T (agree)/FT /Btn/Ff 0/V /Off/DA (/ZaDb 0 Tf 0 g)/AS /Off/AP "
                  "<</N <</Yes 9 0 R/Off 10 0 R>>>>>>");
        // A line of width 1 is centred on its path, so the frame runs 0.5 inside the edge, from
        // 0.5 to 19.5. Otherwise half of it would fall outside the BBox and be cut off.
        const std::string off = "q 1 1 1 rg 0.55 0.6 0.68 RG 1 w 0.5 0.5 19 19 re b Q\n";
        EXPECT_EQ(out.Content(10), off);
        // The selected state is the unselected one with a glyph on top. The numbers fit a size of
        // 0.8 x 20 = 16, a left edge at (20 - 0.85 x 16) / 2 = 3.2 and a baseline at 10 - 0.36 x
        // 16 = 4.24.
        EXPECT_EQ(out.Content(9), off + "q 0 g BT /ZaDb 16 Tf 3.2 4.24 Td (4) Tj ET Q\n");
        EXPECT_EQ(Keys(*out.Dict(9)),
                  (std::vector<std::string>{"Type", "Subtype", "BBox", "Resources", "Length"}));
        EXPECT_EQ(out.Dict(9)->Get("BBox")->ToString(), "[0 0 20 20]");
        EXPECT_EQ(out.Dict(9)->Get("Resources")->ToString(),
                  "<</Font <</ZaDb <</Type /Font/Subtype /Type1/BaseFont /ZapfDingbats>>>>>>");
        // The unselected state draws no glyph, so it needs no font and has no Resources.
        EXPECT_EQ(Keys(*out.Dict(10)), (std::vector<std::string>{"Type", "Subtype", "BBox", "Length"}));
        ExpectChecks(bytes);
    }
    {
        SCOPED_TRACE("first radio button, 20 x 20, read-only and required");
        auto spec = Field("choice", PdfFieldType::RadioButton, {50, 200, 70, 220});
        spec.ReadOnly = true;
        spec.Required = true;
        spec.ExportValue = "first";
        spec.Tooltip = "Pick one";
        PdfBytes bytes = Apply(base, {Create(spec)});
        Output out(bytes);
        // The group, the on state, the off state and the widget, in this order.
        EXPECT_EQ(out.Text(9), "<</FT /Btn/T (choice)/Ff 49155/V /Off/TU (Pick one)/Kids [12 0 R]>>");
        EXPECT_EQ(out.Text(12),
                  "<</Type /Annot/Subtype /Widget/Rect [50 200 70 220]/P 3 0 R/F 4/MK <</BC [0.55 0.6 "
                  "0.68]/BG [1 1 1]/CA (l)>>/Parent 9 0 R/DA (/ZaDb 0 Tf 0 g)/AS /Off/AP <</N <</first 10 0 "
                  "R/Off 11 0 R>>>>>>");
        // Four curves form the circle: centre 10, radius 9.5 because of the 0.5 inset, and control
        // points 0.5523 x 9.5 = 5.24685 away from the centre lines, hence 15.24685 and 4.75315.
        const std::string off =
            "q 1 1 1 rg 0.55 0.6 0.68 RG 1 w 19.5 10 m 19.5 15.24685 15.24685 19.5 10 19.5 c 4.75315 19.5 "
            "0.5 "
            "15.24685 0.5 10 c 0.5 4.75315 4.75315 0.5 10 0.5 c 15.24685 0.5 19.5 4.75315 19.5 10 c b Q\n";
        EXPECT_EQ(out.Content(11), off);
        // Here the size is 0.55 x 20 = 11 and the baseline 10 - 0.36 x 11 = 6.04. The long
        // 5.654999999999999 is an unrounded double, so even another order of the arithmetic in the
        // editor can change this text.
        EXPECT_EQ(out.Content(10), off + "q 0 g BT /ZaDb 11 Tf 5.654999999999999 6.04 Td (l) Tj ET Q\n");
        EXPECT_EQ(out.Fields(), "[9 0 R]");
        EXPECT_EQ(out.Annots(0), "[5 0 R 12 0 R]");
        ExpectChecks(bytes);
    }
    {
        SCOPED_TRACE("radio button 40 x 20: a circle, not an ellipse");
        Output out(Apply(base, {Create(Field("wide", PdfFieldType::RadioButton, {50, 200, 90, 220}))}));
        // The radius comes from the shorter side: 9.5 around the centre (20, 10), so the path
        // reaches from x = 10.5 to 29.5. An ellipse filling the box would reach from 0.5 to 39.5.
        EXPECT_EQ(out.Content(11).substr(0, 100),
                  "q 1 1 1 rg 0.55 0.6 0.68 RG 1 w 29.5 10 m 29.5 15.24685 25.246850000000002 19.5 20 19.5 c "
                  "14.75315 1");
        EXPECT_NE(out.Content(11).find(" 10.5 10 c "), std::string::npos);  // the leftmost point
        EXPECT_EQ(out.Dict(11)->Get("BBox")->ToString(), "[0 0 40 20]");
    }
}

// For a new field a size of zero or less becomes 0, which in a PDF leaves the size to the viewer.
// The rows also fix how numbers are written: 12 without a decimal point, 10.5 and 0.1 without
// extra digits.
TEST_F(PdfFormEditorTest, TextAppearanceStrings) {
    struct Case {
        double size;
        std::string expected;
    } cases[] = {{0, "(/Helv 0 Tf 0 g)"},
                 {-3, "(/Helv 0 Tf 0 g)"},
                 {10.5, "(/Helv 10.5 Tf 0 g)"},
                 {12, "(/Helv 12 Tf 0 g)"},
                 {0.1, "(/Helv 0.1 Tf 0 g)"}};
    for (const auto& c : cases) {
        auto spec = Field("t", PdfFieldType::Text);
        spec.FontSize = c.size;
        Output out(Apply(FormlessDocument(), {Create(spec)}));
        EXPECT_EQ(out.Dict(9)->Get("DA")->ToString(), c.expected) << c.size;
    }
}

TEST_F(PdfFormEditorTest, FieldKindsAndNames) {
    const std::string base = FormlessDocument();
    auto text = Field("  spaced name  ", PdfFieldType::Text);
    text.Value = "Hello";
    text.Multiline = true;
    text.Tooltip = "Your name";
    text.Required = true;
    Output plain(Apply(base, {Create(text)}));
    EXPECT_EQ(Keys(*plain.Dict(9)), (std::vector<std::string>{"Type", "Subtype", "Rect", "P", "F", "MK", "T",
                                                              "TU", "FT", "Ff", "V", "DA"}));
    // Blanks are cut at the ends only; the one inside the name stays.
    EXPECT_EQ(plain.Dict(9)->Get("T")->ToString(), "(spaced name)");
    // 4096 for several lines plus 2 for required.
    EXPECT_EQ(plain.Dict(9)->Get("Ff")->ToString(), "4098");
    EXPECT_EQ(plain.Dict(9)->Get("V")->ToString(), "(Hello)");

    auto combo = Field("pick", PdfFieldType::ComboBox);
    combo.Options = std::vector<std::string>{"One", "", "Tw\u00F6"};
    combo.Value = "Three";
    Output comboOut(Apply(base, {Create(combo)}));
    // 131072 (combo box) + 262144 (editable) = 393216.
    EXPECT_EQ(comboOut.Dict(9)->Get("Ff")->ToString(), "393216");
    // Two of the three options are written; the middle one is dropped. The text with ö comes out
    // as UTF-16 behind the mark FEFF, the other as a literal string.
    EXPECT_EQ(comboOut.Dict(9)->Get("Opt")->ToString(), "[(One) <FEFF0054007700F6>]");
    // "Three" is not among the options, so no value is stored although the box is editable. The
    // list box below gets "One", which is an option, and keeps it.
    EXPECT_FALSE(comboOut.Dict(9)->Has("V"));
    combo.Value = "One";
    combo.Type = PdfFieldType::ListBox;
    combo.ReadOnly = true;
    Output listOut(Apply(base, {Create(combo)}));
    // Only read-only is set: the two combo box flags must not appear on a list box.
    EXPECT_EQ(listOut.Dict(9)->Get("Ff")->ToString(), "1");
    EXPECT_EQ(listOut.Dict(9)->Get("V")->ToString(), "(One)");

    Output signature(Apply(base, {Create(Field("sign here", PdfFieldType::Signature))}));
    // The field is created unsigned, so there is no V entry.
    EXPECT_EQ(Keys(*signature.Dict(9)),
              (std::vector<std::string>{"Type", "Subtype", "Rect", "P", "F", "MK", "T", "FT", "Ff", "DA"}));
    EXPECT_EQ(signature.Dict(9)->Get("FT")->ToString(), "/Sig");
}

// Every refusal, each with its code and message; the first failing edit aborts the whole call.
TEST_F(PdfFormEditorTest, Refusals) {
    // Gives the cases something to collide with: a field that is one object, and a radio group,
    // whose name stands on the group and not on its widget.
    const PdfBytes base = Apply(FormlessDocument(), {Create(Field("taken", PdfFieldType::Text)),
                                                     Create(Field("group", PdfFieldType::RadioButton))});
    auto combo = Field("list", PdfFieldType::ComboBox);
    combo.Options = std::vector<std::string>{"", ""};
    // Left with the default Options, while combo has a list from which nothing can be kept; both
    // must end in the same message.
    auto absent = Field("list", PdfFieldType::ListBox);
    // Names are compared after trimming, so " taken " collides and the message shows the trimmed
    // form. A width of 3.9 and a height of 3.99 are both too small. Comparisons with NaN are
    // false, so a check that only looked for sizes below a limit would let it through. Pages count
    // from 0 in an edit and from 1 in a message: 2 is reported as page 3 and -1 as page 0.
    struct Case {
        std::string name;
        EditPtr edit;
        PdfError code;
        std::string message;
    } cases[] = {
        {"dot", Create(Field("a.b", PdfFieldType::Text)), PdfError::Unknown,
         "A field needs a name (without dots)."},
        {"blank", Create(Field(" \u00A0 ", PdfFieldType::Text)), PdfError::Unknown,
         "A field needs a name (without dots)."},
        {"duplicate", Create(Field(" taken ", PdfFieldType::CheckBox)), PdfError::Unknown,
         "There is already a field named \u201Ctaken\u201D."},
        {"radio named like a text field", Create(Field("taken", PdfFieldType::RadioButton)),
         PdfError::Unknown, "There is already a field named \u201Ctaken\u201D."},
        {"text named like a radio group", Create(Field("group", PdfFieldType::Text)), PdfError::Unknown,
         "There is already a field named \u201Cgroup\u201D."},
        {"push button", Create(Field("push", PdfFieldType::PushButton)), PdfError::Unknown,
         "PushButton fields cannot be added."},
        {"unknown", Create(Field("what", PdfFieldType::Unknown)), PdfError::Unknown,
         "Unknown fields cannot be added."},
        {"empty choices", Create(combo), PdfError::Unknown, "A list needs at least one choice."},
        {"no choices", Create(absent), PdfError::Unknown, "A list needs at least one choice."},
        {"too narrow", Create(Field("narrow", PdfFieldType::Text, {10, 10, 13.9, 30})), PdfError::Unknown,
         "The field is too small."},
        {"too low", Create(Field("low", PdfFieldType::CheckBox, {10, 10, 30, 13.99})), PdfError::Unknown,
         "The field is too small."},
        {"not a number", Create(Field("nan", PdfFieldType::Text, {10, 10, 30, std::nan("")})),
         PdfError::Unknown, "The field is too small."},
        {"missing page", Create(Field("far", PdfFieldType::Text, {10, 10, 30, 30}, 2)),
         PdfError::PageNotFound, "Page 3 does not exist."},
        {"link", Change(0, 0, Field("x", PdfFieldType::Text)), PdfError::Unknown,
         "The form field was not found."},
        {"past the end", Change(0, 9, Field("x", PdfFieldType::Text)), PdfError::Unknown,
         "The form field was not found."},
        {"no annotations", Remove(1, 0), PdfError::Unknown, "The form field was not found."},
        {"negative", Remove(0, -1), PdfError::Unknown, "The form field was not found."},
        {"page before the first", Remove(-1, 0), PdfError::PageNotFound, "Page 0 does not exist."},
    };
    // The good edit puts a widget on the first page only. Position 0 there is still the link, 9 is
    // still past the end and the second page still has no annotations, so the position cases keep
    // their meaning.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // A good edit first: the refusal aborts the call as a whole.
            Apply(base, {Create(Field("fine", PdfFieldType::Text)), c.edit});
            ADD_FAILURE() << "accepted";
        } catch (const PdfException& e) {
            // The code sets only the missing pages apart; the other refusals share Unknown, so the
            // message has to be compared as well.
            EXPECT_EQ(e.Error(), c.code);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(PdfFormEditorTest, RadioGroupsGrowAndShrink) {
    // The field name is the same for each button, and that is what joins them into one group; only
    // the export value and the place differ.
    auto button = [](const std::string& value, double left) {
        auto spec = Field("size", PdfFieldType::RadioButton, {left, 200, left + 20, 220});
        spec.ExportValue = value;
        return Create(spec);
    };
    PdfBytes three = Apply(FormlessDocument(), {button("S", 50), button("M", 80), button("L", 110)});
    // One marker from the input and one from each of the three edits.
    EXPECT_EQ(EofMarkers(three), 4);
    Output grown(three);
    // The group (9) with the first widget (12); each further button adds its states and widget.
    EXPECT_EQ(grown.Dict(9)->Get("Kids")->ToString(), "[12 0 R 15 0 R 18 0 R]");
    EXPECT_EQ(grown.Fields(), "[9 0 R]");
    EXPECT_EQ(grown.Annots(0), "[5 0 R 12 0 R 15 0 R 18 0 R]");
    EXPECT_EQ(grown.Dict(15)->Get("AP")->ToString(), "<</N <</M 13 0 R/Off 14 0 R>>>>");
    EXPECT_EQ(grown.Dict(15)->Get("Parent")->ToString(), "9 0 R");
    ExpectChecks(three);

    // Annotation 2 is the second button.
    PdfBytes two = Apply(three, {Remove(0, 2)});
    Output shrunk(two);
    // The widget leaves both Kids and Annots, while the group stays in the field list because it
    // still has buttons.
    EXPECT_EQ(shrunk.Dict(9)->Get("Kids")->ToString(), "[12 0 R 18 0 R]");
    EXPECT_EQ(shrunk.Fields(), "[9 0 R]");
    EXPECT_EQ(shrunk.Annots(0), "[5 0 R 12 0 R 18 0 R]");
    ExpectChecks(two);

    // Position 1 is given twice on purpose: the first removal takes widget 12, after which 18 has
    // moved up to position 1. With its last button the group leaves the field list too.
    PdfBytes none = Apply(two, {Remove(0, 1), Remove(0, 1)});
    Output gone(none);
    EXPECT_EQ(gone.Fields(), "[]");
    EXPECT_EQ(gone.Annots(0), "[5 0 R]");
    ExpectChecks(none);
}

TEST_F(PdfFormEditorTest, ChangesKeepWhatTheyDoNotTouch) {
    const std::string base = FormlessDocument();
    auto text = Field("name", PdfFieldType::Text, {50, 150, 250, 170});
    text.Required = true;
    auto box = Field("agree", PdfFieldType::CheckBox);
    auto choice = Field("pick", PdfFieldType::ListBox, {50, 50, 150, 100});
    choice.Options = std::vector<std::string>{"a", "b"};
    // Annotations: 0 link, 1 text (9), 2 check box (12), 3 list (13).
    PdfBytes fields = Apply(base, {Create(text), Create(box), Create(choice)});
    {
        // A text field made elsewhere with a stored appearance and more flags (password: 8192).
        PdfFile file(fields, std::nullopt);
        PdfUpdate update(file);
        auto widget = file.Dict(file.Get(9))->Copy();
        widget->Set("AP", std::make_shared<PdfDictionary>());
        // 8192 is a flag that no specification in this test sets, while 4096 (several lines) and 2
        // (required) belong to properties that one can set. The change below must keep the first
        // and decide the others anew.
        widget->Set("Ff", std::make_shared<PdfNumber>(8192.0 + 4096 + 2));
        update.Replace(9, widget);
        fields = update.Write();
    }

    auto newText = Field("", PdfFieldType::Text, {40, 140, 260, 180});
    newText.ReadOnly = true;
    newText.Tooltip = "Full name";
    newText.FontSize = 9;
    auto newBox =
        Field(" consent ", PdfFieldType::CheckBox, {50, 200, 53.9, 203.9});  // too small for a new one
    newBox.Required = true;
    // Carries the name the field already has, which must not count as a duplicate of itself.
    auto newChoice = Field("pick", PdfFieldType::ListBox, {50, 50, 150, 100});
    newChoice.Options = std::vector<std::string>{"", ""};
    PdfBytes changed = Apply(fields, {Change(0, 1, newText), Change(0, 2, newBox), Change(0, 3, newChoice)});
    // The input, three creations, the update above and three changes make 8 sections.
    EXPECT_EQ(EofMarkers(changed), 1 + 3 + 1 + 3);
    Output out(changed);
    auto t = out.Dict(9);
    EXPECT_EQ(t->Get("T")->ToString(), "(name)");
    EXPECT_EQ(t->Get("TU")->ToString(), "(Full name)");
    // 8192 stays, 4096 and 2 go because newText asks for neither, and 1 comes in for read-only.
    EXPECT_EQ(t->Get("Ff")->ToString(), "8193");
    EXPECT_EQ(t->Get("DA")->ToString(), "(/Helv 9 Tf 0 g)");
    EXPECT_EQ(t->Get("Rect")->ToString(), "[40 140 260 180]");
    // The stored appearance was made for the old size and font, so it is removed and the viewer
    // draws the field anew.
    EXPECT_FALSE(t->Has("AP"));
    auto b = out.Dict(12);
    EXPECT_EQ(b->Get("T")->ToString(), "(consent)");
    EXPECT_EQ(b->Get("Ff")->ToString(), "2");
    EXPECT_EQ(b->Get("Rect")->ToString(), "[50 200 53.9 203.9]");
    // Unlike the text field, the check box keeps its drawn states. A viewer scales their BBox to
    // the Rect, so a new size does not make them wrong.
    EXPECT_EQ(b->Get("AP")->ToString(), "<</N <</Yes 10 0 R/Off 11 0 R>>>>");
    auto c = out.Dict(13);
    EXPECT_EQ(c->Get("Opt")->ToString(), "[(a) (b)]");  // no choice left to set: the current ones stay
    EXPECT_EQ(out.Fields(), "[9 0 R 12 0 R 13 0 R]");
    EXPECT_EQ(out.Form()->Get("NeedAppearances")->ToString(), "true");
    ExpectChecks(changed);

    // A negative size keeps the appearance string; an empty tooltip removes it; options replace the list.
    auto again = Field("", PdfFieldType::Text, {40, 140, 260, 180});
    again.FontSize = -1;
    again.Multiline = true;
    auto options = Field("", PdfFieldType::ListBox, {50, 50, 150, 100});
    options.Options = std::vector<std::string>{"x", "", "y"};
    Output second(Apply(changed, {Change(0, 1, again), Change(0, 3, options)}));
    EXPECT_EQ(second.Dict(9)->Get("DA")->ToString(), "(/Helv 9 Tf 0 g)");
    EXPECT_FALSE(second.Dict(9)->Has("TU"));
    // 8192 + 4096 = 12288: several lines come back, and read-only goes because this specification
    // does not ask for it. Such flags are replaced by each change, not added to the old ones.
    EXPECT_EQ(second.Dict(9)->Get("Ff")->ToString(), "12288");
    EXPECT_EQ(second.Dict(13)->Get("Opt")->ToString(), "[(x) (y)]");
    EXPECT_EQ(second.Dict(13)->Get("T")->ToString(), "(pick)");
}

// A radio button's name, flags and tooltip are held by the group and its rectangle by the widget.
// The edit names the widget, at position 1, so the editor has to follow Parent and change both
// objects.
TEST_F(PdfFormEditorTest, ChangingARadioButtonChangesItsGroup) {
    auto spec = Field("group", PdfFieldType::RadioButton);
    spec.Tooltip = "old";
    PdfBytes bytes = Apply(FormlessDocument(), {Create(spec)});
    auto renamed = Field("choice", PdfFieldType::RadioButton, {60, 210, 80, 230});
    renamed.ReadOnly = true;
    Output out(Apply(bytes, {Change(0, 1, renamed)}));
    // 32768 + 16384 + 1 = 49153. TU is gone because the new specification has no tooltip, and the
    // remaining entries keep their order.
    EXPECT_EQ(out.Text(9), "<</FT /Btn/T (choice)/Ff 49153/V /Off/Kids [12 0 R]>>");
    auto widget = out.Dict(12);
    EXPECT_EQ(widget->Get("Rect")->ToString(), "[60 210 80 230]");
    EXPECT_TRUE(widget->Has("AP"));
    // With a T of its own the widget would count as a separate field below the group and not as
    // one of its buttons.
    EXPECT_FALSE(widget->Has("T"));
}

TEST_F(PdfFormEditorTest, FormDefaults) {
    // A form without an AcroForm gains one.
    Output created(Apply(FormlessDocument(), {Create(Field("a", PdfFieldType::Text))}));
    // The new form brings both fonts that the editor's appearance strings name, Helv and ZaDb,
    // even though this text field uses only the first.
    EXPECT_EQ(
        created.Form()->ToString(),
        "<</Fields [9 0 R]/NeedAppearances true/DA (/Helv 0 Tf 0 g)/DR <</Font <</Helv <</Type /Font/Subtype "
        "/Type1/BaseFont /Helvetica/Encoding /WinAnsiEncoding>>/ZaDb <</Type /Font/Subtype /Type1/BaseFont "
        "/ZapfDingbats>>>>>>>>");

    // A form of its own: its appearance string and Helvetica stay; resources held in objects are copied.
    HandMadePdf pdf;
    // The form, its field list, its resources, their fonts and the page's annotations each sit in
    // an object of their own here, so the editor has to follow references before it can add
    // anything.
    pdf.objects = {
        "<</Type /Catalog/Pages 2 0 R/AcroForm 4 0 R>>",
        "<</Type /Pages/Kids [3 0 R]/Count 1>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 300 300]/Annots 8 0 R>>",
        "<</Fields 7 0 R/NeedAppearances false/DA (/Helv 9 Tf 1 0 0 rg)/DR 5 0 R>>",
        "<</Font 6 0 R/ProcSet [/PDF]>>",
        "<</Helv <</Type /Font/Subtype /Type1/BaseFont /Arial>>>>",
        "[]",
        "[]",
    };
    PdfBytes bytes = Apply(pdf.Build(), {Create(Field("a", PdfFieldType::Text))});
    Output out(bytes);
    // The form's own Helv, based on Arial, wins over the editor's font of that name, and only ZaDb
    // is added. DR becomes a direct dictionary in the form, because a change to objects 5 and 6
    // would reach whatever else refers to them.
    EXPECT_EQ(out.Text(4),
              "<</Fields 7 0 R/NeedAppearances true/DA (/Helv 9 Tf 1 0 0 rg)/DR <</Font <</Helv <</Type "
              "/Font/Subtype /Type1/BaseFont /Arial>>/ZaDb <</Type /Font/Subtype /Type1/BaseFont "
              "/ZapfDingbats>>>>/ProcSet [/PDF]>>>>");
    // The arrays are rewritten under their old numbers, so the form and the page can keep their
    // references 7 0 R and 8 0 R.
    EXPECT_EQ(out.Text(7), "[9 0 R]");
    EXPECT_EQ(out.Text(8), "[9 0 R]");
    EXPECT_EQ(out.Text(5), "<</Font 6 0 R/ProcSet [/PDF]>>");  // left as it was
    ExpectChecks(bytes);

    // Deleting from that form replaces the arrays held in objects.
    Output removed(Apply(bytes, {Remove(0, 0)}));
    EXPECT_EQ(removed.Text(7), "[]");
    EXPECT_EQ(removed.Text(8), "[]");
}

TEST_F(PdfFormEditorTest, DeletingFromDirectArrays) {
    // Annots and Fields directly in their page and form; the form directly in the catalog.
    PdfBytes bytes =
        Apply(FormlessDocument(), {Create(Field("a", PdfFieldType::Text)),
                                   Create(Field("b", PdfFieldType::CheckBox, {100, 100, 120, 120}))});
    // Position 1 is the text field, behind the link. The check box is object 12 because its two
    // states take 10 and 11.
    PdfBytes out = Apply(bytes, {Remove(0, 1)});
    Output read(out);
    EXPECT_EQ(read.Fields(), "[12 0 R]");
    EXPECT_EQ(read.Annots(0), "[5 0 R 12 0 R]");
    ExpectChecks(out);

    // A form held in an object of its own with a direct field list.
    HandMadePdf pdf;
    pdf.objects = {
        "<</Type /Catalog/Pages 2 0 R/AcroForm 4 0 R>>",
        "<</Type /Pages/Kids [3 0 R]/Count 1>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 300 300]/Annots [5 0 R]>>",
        "<</Fields [5 0 R]>>",
        "<</Type /Annot/Subtype /Widget/Rect [10 10 50 30]/P 3 0 R/T (x)/FT /Tx>>",
    };
    Output own(Apply(pdf.Build(), {Remove(0, 0)}));
    // Only the list changes: a deletion adds none of the NeedAppearances, DA and DR entries that a
    // creation brings.
    EXPECT_EQ(own.Text(4), "<</Fields []>>");
    EXPECT_EQ(own.Annots(0), "[]");
}

// Each edit is its own section built on the one before; names made by an earlier edit count for later ones.
TEST_F(PdfFormEditorTest, OneSectionPerEdit) {
    const PdfBytes base = ToBytes(FormlessDocument());
    PdfBytes one = Apply(base, {Create(Field("a", PdfFieldType::Text))});
    PdfBytes two =
        Apply(base, {Create(Field("a", PdfFieldType::Text)), Create(Field("b", PdfFieldType::Text))});
    EXPECT_EQ(EofMarkers(two), 3);
    // The result of one edit is the exact beginning of the result of two: earlier bytes stay
    // untouched, and the same edit gives the same output each time.
    ASSERT_TRUE(std::equal(one.begin(), one.end(), two.begin()));
    PdfFile first(one, std::nullopt);
    PdfFile second(two, std::nullopt);
    // Prev leads from the second section to the start of the first, which is how a reader finds
    // the objects that the newest section does not hold.
    EXPECT_EQ(second.Trailer()->Get("Prev")->ToString(), std::to_string(first.StartXref()));
    EXPECT_EQ(Output(two).Fields(), "[9 0 R 10 0 R]");
    // The name is free in the input, so the refusal can come only from the field that the first
    // edit made. That the types differ does not matter.
    EXPECT_THROW(
        Apply(base, {Create(Field("a", PdfFieldType::Text)), Create(Field("a", PdfFieldType::Signature))}),
        PdfException);
}

// A file that needs a password is refused; one with only a permissions password opens as in every reader,
// and its update is encrypted as the file is.
TEST_F(PdfFormEditorTest, EncryptedFilesNeedingAPasswordAreRefusedWithoutWriting) {
    auto plain = Save("plain.pdf", ToBytes(FormlessDocument()));
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"aes-256", {"--encrypt", "user", "owner", "256", "--"}},
        {"rc4-128", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto encrypted = dir_ / (std::string(c.name) + ".pdf");
        std::vector<std::string> args{"qpdf"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(plain.string());
        args.push_back(encrypted.string());
        ASSERT_EQ(RunTool(args).exitCode, 0);
        auto open = dir_ / (std::string(c.name) + "-open.pdf");
        // The argument list is used a second time with only the user password and the output path
        // replaced, so cipher and owner password stay the same. The options of a case must
        // therefore contain exactly "user" as an argument.
        args[std::find(args.begin(), args.end(), "user") - args.begin()] = "";
        args.back() = open.string();
        ASSERT_EQ(RunTool(args).exitCode, 0);
        const auto changed = Apply(vantle::testing::ReadFile(open), {Create(Field("a", PdfFieldType::Text))});
        const auto out = Save(std::string(c.name) + "-changed.pdf", changed);
        EXPECT_EQ(RunTool({"qpdf", "--check", out.string()}).exitCode, 0);
        // qpdf reports a user password only for an encrypted file, so this shows that the edit did
        // not turn it into a plain one.
        EXPECT_NE(RunTool({"qpdf", "--show-encryption", out.string()}).output.find("User password = \n"),
                  std::string::npos);
        const std::string before = vantle::testing::ReadFile(encrypted);
        try {
            // Apply receives no password, so the reader refuses the bytes before anything is
            // appended, with the same code and text as when such a file is opened directly.
            Apply(before, {Create(Field("a", PdfFieldType::Text))});
            ADD_FAILURE() << "an encrypted file was changed";
        } catch (const PdfException& e) {
            EXPECT_EQ(e.Error(), PdfError::PasswordRequired);
            EXPECT_STREQ(e.what(), "This document is protected: its password is needed to change it.");
        }
        EXPECT_EQ(vantle::testing::ReadFile(encrypted), before);
    }
}

// Damaged files fail with the reader's message; a field tree that shares subtrees is walked once, one that
// loops or nests past the walk's limit is refused and the file is not changed.
TEST_F(PdfFormEditorTest, DamagedFilesAndHostileFieldTrees) {
    // Without its last 40 bytes the file has lost startxref and the end marker, so the reader
    // cannot find the cross-reference table.
    std::string whole = FormlessDocument();
    EXPECT_THROW(Apply(whole.substr(0, whole.size() - 40), {Create(Field("a", PdfFieldType::Text))}),
                 InvalidDataException);

    HandMadePdf shared;
    // Object 4 is listed twice in Fields and names 6 twice, and 5 names 6 once more, so a walk
    // that did not remember visited objects would meet the leaf five times.
    shared.objects = {
        "<</Type /Catalog/Pages 2 0 R/AcroForm <</Fields [4 0 R 5 0 R 4 0 R]>>>>",
        "<</Type /Pages/Kids [3 0 R]/Count 1>>",
        "<</Type /Page/Parent 2 0 R/MediaBox [0 0 300 300]>>",
        "<</T (top)/Kids [6 0 R 6 0 R]>>",
        "<</T (shared)/Kids [6 0 R]>>",
        "<</T (leaf)>>",
    };
    PdfBytes bytes =
        Apply(shared.Build(), {Create(Field("radio", PdfFieldType::RadioButton)),
                               Create(Field("radio", PdfFieldType::RadioButton, {80, 200, 100, 220}))});
    Output out(bytes);
    // The repeated entry in the list is kept and the group is only added at the end. The second
    // button finds group 7 and joins it with widget 13.
    EXPECT_EQ(out.Fields(), "[4 0 R 5 0 R 4 0 R 7 0 R]");
    EXPECT_EQ(out.Dict(7)->Get("Kids")->ToString(), "[10 0 R 13 0 R]");
    try {
        // The name belongs to a field that the file brought along, not to one the editor made; it
        // counts all the same.
        Apply(shared.Build(), {Create(Field("top", PdfFieldType::Text))});
        ADD_FAILURE() << "accepted";
    } catch (const PdfException& e) {
        EXPECT_EQ(std::string(e.what()), "There is already a field named \u201Ctop\u201D.");
    }

    HandMadePdf loop = shared;
    // Index 5 is object 6. It is a child of 4 and now names 4 as its own child, so the walk would
    // go round without end.
    loop.objects[5] = "<</T (leaf)/Kids [4 0 R]>>";
    // Five thousand levels of nesting.
    PdfBuilder chain;
    chain.Add("<</Type /Catalog/Pages 2 0 R/AcroForm <</Fields [4 0 R]>>>>");
    chain.Add("<</Type /Pages/Kids [3 0 R]/Count 1>>");
    chain.Add("<</Type /Page/Parent 2 0 R/MediaBox [0 0 300 300]>>");
    // Objects are added in number order, so level is also the object's number: 4 names 5, and 5003
    // names 5004, the leaf added after the loop. A walk that called itself once per level without
    // a limit could run out of stack.
    for (int level = 4; level < 5004; ++level)
        chain.Add("<</T (n)/Kids [" + std::to_string(level + 1) + " 0 R]>>");
    chain.Add("<</T (n)>>");
    // Both kinds are tried because they need different answers from the tree: a text field whether
    // its name is taken, a radio button whether there is a group to join. Neither may go on with a
    // tree that was not walked to its end.
    for (const std::string& hostile : {loop.Build(), chain.Build(1)}) {
        for (PdfFieldType type : {PdfFieldType::Text, PdfFieldType::RadioButton})
            EXPECT_THROW(Apply(hostile, {Create(Field("new", type))}), InvalidDataException);
    }
}

}  // namespace
}  // namespace vantle::pdfengine
