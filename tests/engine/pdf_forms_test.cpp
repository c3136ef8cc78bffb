// Form fields: forms made at test time by reportlab's AcroForm support, listed, filled and flattened, and
// checked from outside with qpdf's JSON and pdftotext.
#include <gtest/gtest.h>

#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/pdf_document.h"
#include "support/form_pdf.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using testing::PageText;
using testing::SaveTo;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

using Edits = std::vector<std::shared_ptr<const PdfPageEdit>>;

// qpdf's view of the form: one entry per widget.
struct QpdfField {
    // Type keeps qpdf's raw name with its slash, such as "/Tx", while Value has gone through
    // Strip. Name, Type and Value are three strings in a row and QpdfFields fills them by
    // position, so a changed order would still compile.
    std::string Name, Type, Value;
    int Flags = 0;
    std::vector<std::string> Choices;
};
// qpdf marks text strings with "u:" and PDF names with "/". "u:Bob" becomes "Bob" and "/c" becomes
// "c", so button states can be compared with plain export values. One prefix goes at most: "u:/x"
// gives "/x".
std::string Strip(const Json& value) {
    std::string text = value.get<std::string>();
    if (text.starts_with("u:")) return text.substr(2);
    if (text.starts_with("/")) return text.substr(1);
    return text;
}
std::vector<QpdfField> QpdfFields(const std::filesystem::path& path) {
    const Json json = Json::parse(RunToolChecked({"qpdf", "--json", path.string()}));
    std::vector<QpdfField> fields;
    for (const Json& f : json.at("acroform").at("fields")) {
        // A value that is no JSON string, such as null for an unfilled field, turns into "", which
        // is what the engine's empty Value is compared with.
        QpdfField field{f.at("fullname").get<std::string>(),
                        f.at("fieldtype").get<std::string>(),
                        f.at("value").is_string() ? Strip(f.at("value")) : "",
                        f.at("fieldflags").get<int>(),
                        {}};
        for (const Json& choice : f.at("choices")) field.Choices.push_back(choice.get<std::string>());
        fields.push_back(field);
    }
    return fields;
}

// The result points into the given vector, so a temporary list may be passed only when the value
// is used within the same expression. The buttons of a radio group share one name, and the first
// of them is returned.
const QpdfField& QpdfByName(const std::vector<QpdfField>& fields, const std::string& name) {
    for (const QpdfField& f : fields)
        if (f.Name == name) return f;
    throw std::runtime_error("no field " + name);
}

// Both the error code and the exact message must match. Another type of exception is not caught
// here and fails the test by leaving it.
void ExpectError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no failure, expected: " << message;
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::Unknown);
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// Each test gets its own folder, its own freshly opened form and a list of its fields. fields_ is
// a snapshot from SetUp: Apply changes the document but not this list, so a test that looks for
// changes must call GetFormFields again.
class PdfFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vantle::testing::WriteFormPdf(dir_ / "form.pdf");
        document_ = PdfDocument::Open(dir_ / "form.pdf");
        fields_ = document_->GetFormFields();
    }
    // The name alone is enough for single fields. For a radio group it would find the first
    // button, so the export value picks the one that is meant.
    const PdfFormField& Field(const std::string& name, const std::string& exportValue = {}) {
        for (const PdfFormField& f : fields_)
            if (f.Name == name && (exportValue.empty() || f.ExportValue == exportValue)) return f;
        throw std::runtime_error("no field " + name);
    }
    // The edit addresses the widget by page and annotation index and carries no value yet. The
    // caller sets Text, Checked or OptionIndex before applying it; an edit left as it is gets
    // refused.
    std::shared_ptr<PdfFieldValueEdit> Fill(const std::string& name, const std::string& exportValue = {}) {
        const PdfFormField& f = Field(name, exportValue);
        return std::make_shared<PdfFieldValueEdit>(f.Page, f.AnnotIndex);
    }
    void Apply(std::shared_ptr<const PdfPageEdit> edit) { document_->Apply(Edits{std::move(edit)}); }

    // Declared before document_ so that it is destroyed after it: the document is closed before
    // its folder goes away.
    TempDir dir_;
    std::unique_ptr<PdfDocument> document_;
    std::vector<PdfFormField> fields_;
};

// The equal sizes matter beyond the loop: looking up by name would not notice a widget that the
// engine left out.
TEST_F(PdfFormsTest, ListAgreesWithQpdf) {
    const std::vector<QpdfField> qpdf = QpdfFields(dir_ / "form.pdf");
    ASSERT_EQ(fields_.size(), qpdf.size());
    for (const PdfFormField& f : fields_) {
        SCOPED_TRACE(f.Name);
        const QpdfField& q = QpdfByName(qpdf, f.Name);
        EXPECT_EQ(f.ReadOnly, (q.Flags & 1) != 0);
        // The higher flag bits mean different things for different field types in PDF, so the mask
        // counts only together with the type.
        EXPECT_EQ(f.Multiline, q.Type == "/Tx" && (q.Flags & 4096) != 0);
        EXPECT_EQ(f.Password, q.Type == "/Tx" && (q.Flags & 8192) != 0);
        // qpdf gives "/Ch" for combo boxes and list boxes alike, so the engine's own Type has to
        // tell the two apart here.
        EXPECT_EQ(f.Editable, f.Type == PdfFieldType::ComboBox && (q.Flags & 262144) != 0);
        EXPECT_EQ(f.Options, q.Choices);
        if (!f.IsToggle()) {
            EXPECT_EQ(f.Value, q.Value);
        }
        EXPECT_LT(f.Left, f.Right);
        EXPECT_LT(f.Bottom, f.Top);
    }
    EXPECT_EQ(Field("name").Type, PdfFieldType::Text);
    EXPECT_EQ(Field("name").Tooltip, "Your name");
    EXPECT_TRUE(Field("notes").Multiline);
    EXPECT_TRUE(Field("secret").Password);
    EXPECT_TRUE(Field("fixed").ReadOnly);
    EXPECT_EQ(Field("agree").Type, PdfFieldType::CheckBox);
    EXPECT_EQ(Field("fruit").Type, PdfFieldType::ComboBox);
    // Selected holds zero-based positions in Options, the same numbering that OptionIndex uses
    // when filling.
    EXPECT_EQ(Field("fruit").Selected, std::vector<std::int32_t>{1});
    EXPECT_TRUE(Field("picked").Editable);
    EXPECT_EQ(Field("colors").Type, PdfFieldType::ListBox);
    // A radio group lists one field per button.
    std::set<std::int32_t> indexes;
    // Value belongs to the group and reads "b" on all three buttons, while Checked belongs to the
    // single button and is true for "b" alone.
    for (const char* value : {"a", "b", "c"}) {
        const PdfFormField& button = Field("choice", value);
        EXPECT_EQ(button.Type, PdfFieldType::RadioButton);
        EXPECT_EQ(button.Checked, std::string(value) == "b");
        EXPECT_EQ(button.Value, "b");
        indexes.insert(button.AnnotIndex);
    }
    // A set drops duplicates, so three entries prove that each button has an annotation index of
    // its own and can be filled separately.
    EXPECT_EQ(indexes.size(), 3u);
    // Page arguments count from zero while messages count from one: index 1 is refused as "Page
    // 2".
    EXPECT_EQ(document_->GetFormFields(0).size(), fields_.size());
    try {
        document_->GetFormFields(1);
        ADD_FAILURE();
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::PageNotFound);
        EXPECT_STREQ(e.what(), "Page 2 does not exist.");
    }
}

TEST_F(PdfFormsTest, FillsEveryKindAndRegeneratesAppearances) {
    auto name = Fill("name");
    name->Text = "Bob";
    auto notes = Fill("notes");
    notes->Text = "one\r\ntwo";
    auto agree = Fill("agree");
    agree->Checked = true;
    auto radio = Fill("choice", "c");
    radio->Checked = true;
    auto fruit = Fill("fruit");
    fruit->OptionIndex = 2;
    auto colors = Fill("colors");
    colors->OptionIndex = 0;
    auto already = Fill("choice", "c");  // on by now: left alone
    already->Checked = true;
    // The edits run in list order, so the last one meets a button that the fourth has already
    // switched on.
    document_->Apply(Edits{name, notes, agree, radio, fruit, colors, already});
    SaveTo(*document_, dir_ / "filled.pdf");

    const std::vector<QpdfField> qpdf = QpdfFields(dir_ / "filled.pdf");
    EXPECT_EQ(QpdfByName(qpdf, "name").Value, "Bob");
    // Handed over as "one", CR, "two"; the library stores its line break as CR LF.
    EXPECT_EQ(QpdfByName(qpdf, "notes").Value, "one\r\ntwo");
    // The name of the on state is up to the maker of the form, so only "Off" is ruled out here.
    // The reading through the engine below settles that the box is on.
    EXPECT_NE(QpdfByName(qpdf, "agree").Value, "Off");
    EXPECT_EQ(QpdfByName(qpdf, "choice").Value, "c");
    EXPECT_EQ(QpdfByName(qpdf, "fruit").Value, "Cherry");
    EXPECT_EQ(QpdfByName(qpdf, "colors").Value, "Red");
    // The values above come from the field dictionaries. This text comes from what is drawn on the
    // page, so it fails if a value is stored without a new appearance.
    const std::string text = PageText(dir_ / "filled.pdf", 1);
    for (const char* shown : {"Bob", "one", "two", "Cherry"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;

    // Read back through the engine: the radio group moved to "c", the check box is on.
    auto reopened = PdfDocument::Open(dir_ / "filled.pdf");
    for (const PdfFormField& f : reopened->GetFormFields()) {
        if (f.Name == "choice") {
            EXPECT_EQ(f.Checked, f.ExportValue == "c") << f.ExportValue;
        }
        if (f.Name == "agree") {
            EXPECT_TRUE(f.Checked);
        }
    }
    // And off again with one click.
    auto off = std::make_shared<PdfFieldValueEdit>(Field("agree").Page, Field("agree").AnnotIndex);
    off->Checked = false;
    // The indexes come from the snapshot of the unfilled form. They still fit the reopened file
    // because filling changes values and does not move annotations.
    reopened->Apply(Edits{off});
    for (const PdfFormField& f : reopened->GetFormFields())
        if (f.Name == "agree") {
            EXPECT_FALSE(f.Checked);
        }
}

TEST_F(PdfFormsTest, RefusesFillsThatDoNotFit) {
    // The inner lambda holds its own copy of the pointer. A reference to the parameter would
    // dangle, since ExpectError runs the action after attempt has returned.
    const auto attempt = [&](std::shared_ptr<PdfFieldValueEdit> edit) {
        return [this, edit] { Apply(edit); };
    };
    auto fixed = Fill("fixed");
    fixed->Text = "x";
    ExpectError(attempt(fixed), "This field is read-only.");
    ExpectError(attempt(Fill("name")), "This field cannot be filled that way.");
    // A click never turns a radio button off: refused rather than reported as done.
    auto radioOff = Fill("choice", "b");
    radioOff->Checked = false;
    ExpectError(attempt(radioOff), "This field cannot be filled that way.");
    auto list = Fill("colors");
    list->Text = "Red";
    ExpectError(attempt(list), "This field cannot be filled that way.");
    // Just outside both ends: the list has the choices 0 to 2, and index 2 is accepted in the
    // filling test.
    for (const int index : {-1, 3}) {
        auto combo = Fill("fruit");
        combo->OptionIndex = index;
        ExpectError(attempt(combo), "That choice is not in the list.");
    }
    // This edit has no value either, yet the message is about the field: the lookup comes before
    // the check of the value.
    ExpectError(attempt(std::make_shared<PdfFieldValueEdit>(0, 99)), "The form field was not found.");
    // Typed text that the library does not take over the selected option is refused, not reported as done.
    auto picked = Fill("picked");
    picked->Text = "Kiwi";
    ExpectError(attempt(picked), "This field cannot be filled that way.");

    // Nothing of it changed the radio group.
    for (const PdfFormField& f : document_->GetFormFields())
        if (f.Name == "choice") {
            // Read from the document again, because the snapshot in fields_ could not show a
            // change.
            EXPECT_EQ(f.Checked, f.ExportValue == "b");
        }

    // A document without a form lists nothing for any page and refuses every fill.
    WriteFile(dir_ / "plain.pdf", testing::MakeTextPdf({testing::TextPage{{"Hello"}}}));
    auto plain = PdfDocument::Open(dir_ / "plain.pdf");
    EXPECT_TRUE(plain->GetFormFields().empty());
    // Without a form the page number is not checked: index 7 gives an empty list, where a document
    // with a form throws PageNotFound.
    EXPECT_TRUE(plain->GetFormFields(7).empty());
    auto fill = std::make_shared<PdfFieldValueEdit>(0, 0);
    fill->Text = "x";
    ExpectError([&] { plain->Apply(Edits{fill}); }, "This document has no form.");
    plain->Apply(Edits{std::make_shared<PdfFlattenEdit>(std::vector<std::int32_t>{0})});
}

TEST_F(PdfFormsTest, FlatteningKeepsTheValuesAsPageContent) {
    auto name = Fill("name");
    name->Text = "Flattened";
    // The fill has to come first, because flattening turns the widgets into page content and
    // leaves no field to fill. The list holds zero-based page indexes.
    document_->Apply(Edits{name, std::make_shared<PdfFlattenEdit>(std::vector<std::int32_t>{0})});
    SaveTo(*document_, dir_ / "flat.pdf");
    // No page lists a widget (or any annotation) any more.
    const testing::QpdfView view(dir_ / "flat.pdf");
    // Either no /Annots entry or an empty array will do. The array may be an indirect object,
    // hence Resolve.
    EXPECT_FALSE(view.Page(0).contains("/Annots") && !view.Resolve(view.Page(0).at("/Annots")).empty());
    const std::string text = PageText(dir_ / "flat.pdf", 1);
    // "Flattened" comes from the edit in the same batch. The other two are values this test did
    // not touch, so fields nobody filled must be kept as well.
    for (const char* shown : {"Flattened", "Banana", "Locked"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
}

TEST(PdfForms, EditableComboBoxTakesTypedText) {
    // An editable combo box with no value yet, written by hand.
    testing::PdfBuilder pdf;
    // The catalog, page tree and page are referred to before their contents can be written, so
    // their object numbers are reserved first and filled in with Set.
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page = pdf.Reserve();
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // 393216 is 131072 + 262144, the combo and edit flags of a choice field. There is no /V and no
    // /AP, so value and appearance must both come from the fill.
    const int field = pdf.Add(
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 393216 /T (typed) /Opt [(Apple) (Banana)] "
        "/Rect [72 400 272 420] /F 4 /P " +
        std::to_string(page) + " 0 R /DA (/Helv 12 Tf 0 g) >>");
    pdf.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                      " 0 R /MediaBox [0 0 612 792] /Annots [" + std::to_string(field) + " 0 R] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    // The /Helv named in the /DA strings is looked up in /DR, so the two names have to agree for
    // the typed text to find its font.
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R /AcroForm << /Fields [" +
                         std::to_string(field) + " 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " +
                         std::to_string(font) + " 0 R >> >> >> >>");
    TempDir dir;
    WriteFile(dir / "combo.pdf", pdf.Build(catalog));
    auto document = PdfDocument::Open(dir / "combo.pdf");
    auto fill = std::make_shared<PdfFieldValueEdit>(0, 0);
    fill->Text = "Kiwi";
    document->Apply(Edits{fill});
    SaveTo(*document, dir / "typed.pdf");
    EXPECT_EQ(QpdfByName(QpdfFields(dir / "typed.pdf"), "typed").Value, "Kiwi");
    EXPECT_NE(PageText(dir / "typed.pdf", 1).find("Kiwi"), std::string::npos);
}

TEST(PdfForms, ManyOptionsAreCappedAndJsonIsExact) {
    TempDir dir;
    vantle::testing::WriteFormPdf(dir / "many.pdf", vantle::testing::FormLayout::ManyOptions);
    auto document = PdfDocument::Open(dir / "many.pdf");
    const std::vector<PdfFormField> fields = document->GetFormFields(1);
    ASSERT_EQ(fields.size(), 1u);
    // The last option kept is "o9999", so the cap keeps the start of the list and drops the rest.
    EXPECT_EQ(fields[0].Options.size(), 10000u);
    EXPECT_EQ(fields[0].Options.back(), "o9999");

    // Numbers that are zero and flags that are false are left out of the JSON, but empty strings
    // and empty lists are written.
    PdfFormField plain;
    plain.Type = PdfFieldType::Text;
    EXPECT_EQ(
        PdfFormJson::Write(plain),
        R"({"name":"","tooltip":"","type":"Text","value":"","exportValue":"","options":[],"selected":[]})");
    PdfFormField radio;
    radio.Name = "r<\xC3\xA9>";
    radio.Type = PdfFieldType::RadioButton;
    radio.Page = 2, radio.AnnotIndex = 5, radio.Left = 1.5, radio.Checked = true, radio.Selected = {0, 2};
    radio.ReadOnly = true;
    const std::string json = PdfFormJson::Write(std::vector<PdfFormField>{radio});
    EXPECT_EQ(json,
              R"([{"name":"r\u003C\u00E9\u003E","tooltip":"","type":"RadioButton","page":2,"annotIndex":5,)"
              R"("left":1.5,"value":"","exportValue":"","checked":true,"options":[],"selected":[0,2],)"
              R"("readOnly":true,"isToggle":true}])");
    const std::vector<PdfFormField> back = PdfFormJson::ReadList(json);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Name, radio.Name);
    EXPECT_EQ(back[0].Type, PdfFieldType::RadioButton);
    EXPECT_EQ(back[0].Selected, radio.Selected);
    // A type may also be given as a number, so the order of the enumerators is part of the format:
    // moving ComboBox away from 4 would change how such JSON is read. Keys left out keep their
    // defaults.
    EXPECT_EQ(PdfFormJson::ReadList(R"([{"type":4}])")[0].Type, PdfFieldType::ComboBox);
    EXPECT_TRUE(PdfFormJson::ReadList("null").empty());
    EXPECT_THROW(PdfFormJson::ReadList(R"([{"type":"Nope"}])"), JsonException);
}

}  // namespace
}  // namespace vantle::pdfengine
