// Fields made by the form editor as other readers see them: qpdf's form listing and structure check, the
// engine's PDFium-based form-field list, and poppler's rendering of the widgets.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine_fixtures.h"
#include "engine/pdf_document.h"
#include "engine/pdf_form_field.h"
#include "engine/writing/file_layer_checks.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_form_editor.h"
#include "engine/writing/pdf_update.h"
#include "engine/writing/writing_test_support.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using EditPtr = std::shared_ptr<const PdfPageEdit>;

// Two 300 × 300 pages; the first has a link, so its widgets start at annotation index 1.
std::string TwoPages() {
    return MakePagesPdf({{"/MediaBox [0 0 300 300]/Annots [<</Type /Annot/Subtype /Link/Rect [250 250 290 "
                          "290]/Border [0 0 0]>>]",
                          "BT /F1 12 Tf 20 280 Td (Form page) Tj ET"},
                         {"/MediaBox [0 0 300 300]", "BT /F1 12 Tf 20 280 Td (Second page) Tj ET"}});
}

PdfFieldSpec Field(const std::string& name, PdfFieldType type, PdfRect rect, std::int32_t page = 0) {
    PdfFieldSpec spec;
    spec.Name = name;
    spec.Type = type;
    spec.Page = page;
    spec.Rect = rect;
    return spec;
}

// The form every test here starts from, made with both kinds of cross-reference section.
std::vector<EditPtr> SampleFields() {
    auto text = Field("name", PdfFieldType::Text, {50, 150, 250, 170});
    text.Value = "Hello";
    text.FontSize = 12;
    auto box = Field("agree", PdfFieldType::CheckBox, {50, 200, 70, 220});
    box.Required = true;
    auto radio1 = Field("size", PdfFieldType::RadioButton, {100, 200, 120, 220});
    radio1.ExportValue = "S";
    auto radio2 = Field("size", PdfFieldType::RadioButton, {130, 200, 170, 220});
    radio2.ExportValue = "M";
    auto combo = Field("pick", PdfFieldType::ComboBox, {50, 100, 150, 120}, 1);
    combo.Options = std::vector<std::string>{"One", "Two"};
    combo.Value = "Two";
    auto sign = Field("signature", PdfFieldType::Signature, {160, 100, 260, 140}, 1);
    return {std::make_shared<PdfFieldCreateEdit>(text),   std::make_shared<PdfFieldCreateEdit>(box),
            std::make_shared<PdfFieldCreateEdit>(radio1), std::make_shared<PdfFieldCreateEdit>(radio2),
            std::make_shared<PdfFieldCreateEdit>(combo),  std::make_shared<PdfFieldCreateEdit>(sign)};
}

class PdfFormEditorToolsTest : public ::testing::Test {
protected:
    std::filesystem::path Save(const std::string& name, const PdfBytes& bytes) {
        auto path = dir_ / name;
        vantle::testing::WriteFile(path, BytesToString(bytes));
        return path;
    }
    // The sample document with a table, and rewritten by qpdf with object and cross-reference streams.
    std::vector<std::pair<std::string, PdfBytes>> Inputs() {
        auto table = Save("table.pdf", ToBytes(TwoPages()));
        auto streams = dir_ / "streams.pdf";
        EXPECT_EQ(RunTool({"qpdf", "--object-streams=generate", table.string(), streams.string()}).exitCode,
                  0);
        return {{"table", ToBytes(TwoPages())}, {"stream", ToBytes(vantle::testing::ReadFile(streams))}};
    }
    vantle::testing::TempDir dir_;
};

const Json* FieldNamed(const Json& json, const std::string& name, int nth = 0) {
    for (const auto& field : json.at("acroform").at("fields"))
        if (field.at("fullname") == name && nth-- == 0) return &field;
    return nullptr;
}

TEST_F(PdfFormEditorToolsTest, OtherReadersSeeTheFields) {
    for (const auto& [kind, input] : Inputs()) {
        SCOPED_TRACE(kind);
        PdfBytes bytes = PdfFormEditor::Apply(input, SampleFields());
        EXPECT_EQ(EofMarkers(bytes), EofMarkers(input) + 6);
        EXPECT_EQ(PdfFile(bytes, std::nullopt).UsesXrefStream(), kind == "stream");
        auto path = Save(kind + "-fields.pdf", bytes);
        EXPECT_EQ(QpdfCheckProblems(path), "");

        auto json = QpdfJson(path);
        EXPECT_EQ(json.at("acroform").at("needappearances"), true);
        struct Expected {
            std::string name;
            std::string type;
            int flags;
            Json value;
            int page;
        } expected[] = {
            {"name", "/Tx", 0, "u:Hello", 1},     {"agree", "/Btn", 2, "/Off", 1},
            {"size", "/Btn", 49152, "/Off", 1},   {"pick", "/Ch", 393216, "u:Two", 2},
            {"signature", "/Sig", 0, nullptr, 2},
        };
        for (const auto& e : expected) {
            SCOPED_TRACE(e.name);
            const Json* field = FieldNamed(json, e.name);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->at("fieldtype"), e.type);
            EXPECT_EQ(field->at("fieldflags"), e.flags);
            if (!e.value.is_null()) {
                EXPECT_EQ(field->at("value"), e.value);
            }
            EXPECT_EQ(field->at("pageposfrom1"), e.page);
        }
        ASSERT_NE(FieldNamed(json, "size", 1), nullptr);  // one entry per radio widget
        EXPECT_TRUE(FieldNamed(json, "size")->at("isradiobutton").get<bool>());
        EXPECT_TRUE(FieldNamed(json, "agree")->at("ischeckbox").get<bool>());

        // The engine's own PDFium-based list: names, types and annotation indexes.
        auto document = PdfDocument::Open(path);
        auto fields = document->GetFormFields();
        document->Dispose();
        struct Widget {
            std::string name;
            PdfFieldType type;
            std::int32_t page;
            std::int32_t annotIndex;
        } widgets[] = {
            {"name", PdfFieldType::Text, 0, 1},        {"agree", PdfFieldType::CheckBox, 0, 2},
            {"size", PdfFieldType::RadioButton, 0, 3}, {"size", PdfFieldType::RadioButton, 0, 4},
            {"pick", PdfFieldType::ComboBox, 1, 0},    {"signature", PdfFieldType::Signature, 1, 1},
        };
        ASSERT_EQ(fields.size(), std::size(widgets));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            SCOPED_TRACE(widgets[i].name);
            EXPECT_EQ(fields[i].Name, widgets[i].name);
            EXPECT_EQ(fields[i].Type, widgets[i].type);
            EXPECT_EQ(fields[i].Page, widgets[i].page);
            EXPECT_EQ(fields[i].AnnotIndex, widgets[i].annotIndex);
        }
        EXPECT_EQ(fields[0].Value, "Hello");
        EXPECT_TRUE(fields[1].Required);
        EXPECT_EQ(fields[4].Options, (std::vector<std::string>{"One", "Two"}));

        // Changes and deletions at the indexes that list reports stay sound for qpdf.
        auto change = Field("full name", PdfFieldType::Text, {40, 150, 260, 175});
        change.Multiline = true;
        std::vector<EditPtr> later = {
            std::make_shared<PdfFieldUpdateEdit>(0, 1, change),
            std::make_shared<PdfFieldDeleteEdit>(0, 3),
            std::make_shared<PdfFieldDeleteEdit>(0, 3),
            std::make_shared<PdfFieldDeleteEdit>(1, 1),
        };
        auto changedPath = Save(kind + "-changed.pdf", PdfFormEditor::Apply(bytes, later));
        EXPECT_EQ(QpdfCheckProblems(changedPath), "");
        auto changed = QpdfJson(changedPath);
        ASSERT_NE(FieldNamed(changed, "full name"), nullptr);
        EXPECT_EQ(FieldNamed(changed, "full name")->at("fieldflags"), 4096);
        EXPECT_EQ(FieldNamed(changed, "size"), nullptr);  // the group went with its last widget
        EXPECT_EQ(FieldNamed(changed, "signature"), nullptr);
        EXPECT_EQ(changed.at("acroform").at("fields").size(), 3u);
        auto reopened = PdfDocument::Open(changedPath);
        EXPECT_EQ(reopened->GetFormFields().size(), 3u);
        reopened->Dispose();
    }
}

struct Rgb {
    int r, g, b;
};

// A rendering of the first 300 × 300 page at 2 pixels a point.
class Picture {
public:
    Picture(int width, std::vector<std::uint8_t> rgb) : width_(width), rgb_(std::move(rgb)) {}
    // The pixel under a point of the page, y up.
    Rgb At(double x, double y) const {
        const int column = static_cast<int>(x * 2);
        const int row = static_cast<int>((300 - y) * 2);
        const auto* p = &rgb_[static_cast<std::size_t>((row * width_ + column) * 3)];
        return {p[0], p[1], p[2]};
    }
    // Dark pixels strictly inside a page rectangle, a point and a half in from its edges.
    int DarkInside(double left, double bottom, double right, double top) const {
        int dark = 0;
        for (double y = bottom + 1.5; y < top - 1.5; y += 0.5)
            for (double x = left + 1.5; x < right - 1.5; x += 0.5) {
                Rgb c = At(x, y);
                if (c.r + c.g + c.b < 200) ++dark;
            }
        return dark;
    }

private:
    int width_;
    std::vector<std::uint8_t> rgb_;
};

bool Near(Rgb c, Rgb expected, int tolerance = 16) {
    return std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
           std::abs(c.b - expected.b) <= tolerance;
}

// The file with both buttons of the sample switched on, as a viewer does when they are clicked: the widget's
// appearance state and the field's value.
PdfBytes SwitchedOn(const PdfBytes& bytes) {
    PdfFile file(bytes, std::nullopt);
    PdfUpdate update(file);
    auto annots = As<PdfArray>(file.Resolve(file.Dict(file.PageReferences()[0])->Get("Annots")));
    for (std::size_t index : {2u, 3u}) {  // the check box and the first radio button
        auto reference = As<PdfReference>(annots->Items[index]);
        auto widget = file.Dict(file.Get(reference->Number))->Copy();
        const std::string on = file.Dict(file.Dict(widget->Get("AP"))->Get("N"))->Entries.front().first;
        widget->Set("AS", std::make_shared<PdfName>(on));
        if (auto parent = As<PdfReference>(widget->Get("Parent"))) {
            auto group = file.Dict(file.Get(parent->Number))->Copy();
            group->Set("V", std::make_shared<PdfName>(on));
            update.Replace(parent->Number, group);
        } else {
            widget->Set("V", std::make_shared<PdfName>(on));
        }
        update.Replace(reference->Number, widget);
    }
    return update.Write();
}

// The file with "NeedAppearances" off, so that a viewer draws the stored appearances instead of its own.
PdfBytes StoredAppearances(const PdfBytes& bytes) {
    PdfFile file(bytes, std::nullopt);
    PdfUpdate update(file);
    auto catalog = file.Dict(file.Root())->Copy();
    auto form = As<PdfDictionary>(catalog->Get("AcroForm"))->Copy();
    form->Set("NeedAppearances", std::make_shared<PdfBool>(false));
    catalog->Set("AcroForm", form);
    update.Replace(file.Root()->Number, catalog);
    return update.Write();
}

TEST_F(PdfFormEditorToolsTest, PopplerDrawsTheWidgets) {
    const PdfBytes bytes = PdfFormEditor::Apply(ToBytes(TwoPages()), SampleFields());
    auto render = [this](const std::string& name, const PdfBytes& pdf) {
        auto path = Save(name + ".pdf", pdf);
        auto stem = dir_ / name;
        auto run = RunTool(
            {"pdftoppm", "-r", "144", "-f", "1", "-l", "1", "-singlefile", path.string(), stem.string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        Ppm ppm = ReadPpm(stem.string() + ".ppm");
        EXPECT_EQ(ppm.Width, 600);
        return Picture(ppm.Width, std::move(ppm.Rgb));
    };
    const Rgb border{140, 153, 173};  // 0.55 0.6 0.68
    const Rgb white{255, 255, 255};

    // As written: poppler builds every widget itself ("NeedAppearances"): the text field shows its value,
    // and a check box that is switched on its mark.
    Picture asWritten = render("written", bytes);
    EXPECT_GT(asWritten.DarkInside(50, 150, 250, 170), 40);
    EXPECT_EQ(asWritten.DarkInside(50, 120, 250, 148), 0);
    EXPECT_EQ(asWritten.DarkInside(50, 200, 70, 220), 0);
    EXPECT_GT(render("written-on", SwitchedOn(bytes)).DarkInside(50, 200, 70, 220), 40);

    // The stored appearances: grey-blue borders around white in the off state (a circle for the radio
    // buttons, which leaves the box's corners empty), nothing drawn around them.
    Picture off = render("off", StoredAppearances(bytes));
    for (auto [x, y] : {std::pair{50.25, 210.0},
                        {69.75, 205.0},
                        {60.0, 219.75},
                        {60.0, 200.25},
                        {100.25, 210.0},
                        {110.0, 200.25},
                        {119.75, 210.0},
                        {150.0, 219.75}})
        EXPECT_TRUE(Near(off.At(x, y), border)) << x << " " << y;
    for (auto [x, y] : {std::pair{101.0, 201.0}, {48.0, 210.0}, {60.0, 223.0}, {60.0, 210.0}, {110.0, 210.0}})
        EXPECT_TRUE(Near(off.At(x, y), white)) << x << " " << y;
    EXPECT_EQ(off.DarkInside(50, 200, 70, 220), 0);
    EXPECT_EQ(off.DarkInside(100, 200, 120, 220), 0);
    EXPECT_GT(off.DarkInside(50, 150, 250, 170), 40);  // no stored appearance: poppler builds the text

    // Switched on: the check mark and the filled circle inside the same borders; the other button stays off.
    Picture on = render("on", StoredAppearances(SwitchedOn(bytes)));
    EXPECT_GT(on.DarkInside(50, 200, 70, 220), 40);
    EXPECT_GT(on.DarkInside(100, 200, 120, 220), 40);
    EXPECT_TRUE(Near(on.At(110, 210), {0, 0, 0}, 40));
    EXPECT_EQ(on.DarkInside(130, 200, 170, 220), 0);
    EXPECT_TRUE(Near(on.At(50.25, 210), border));
    EXPECT_TRUE(Near(on.At(100.25, 210), border));
}

}  // namespace
}  // namespace vantle::pdfengine
