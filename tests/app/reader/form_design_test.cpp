// The rules of form design without a window: tools and kinds, proposed names of new fields and copies, the
// on-state value of a new radio button, where a copy goes, the size text, and the kept field description.
#include "app/reader/form_design.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "app/ocr/ocr_test_support.h"
#include "common/errors.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfFieldType;
using pdfengine::PdfFormField;
using pdfengine::PdfRect;

// Checks the pure functions behind placing, copying and moving form fields, each called directly
// with small inputs. The naming functions take the names already in use and look for a free one,
// while the radio function reads the fields of the group. The others map a tool to a field kind,
// place a copy, read a typed size and carry a field's description over to a new rectangle.
TEST(FormDesign, FieldToolsAndTheKindsTheyMake) {
    const std::pair<MarkTool, PdfFieldType> tools[] = {
        {MarkTool::FieldText, PdfFieldType::Text},         {MarkTool::FieldCheck, PdfFieldType::CheckBox},
        {MarkTool::FieldRadio, PdfFieldType::RadioButton}, {MarkTool::FieldCombo, PdfFieldType::ComboBox},
        {MarkTool::FieldList, PdfFieldType::ListBox},      {MarkTool::FieldSignature, PdfFieldType::Signature},
    };
    for (const auto& [tool, type] : tools) {
        EXPECT_TRUE(IsFieldTool(tool)) << static_cast<int>(tool);
        EXPECT_EQ(FieldTypeOf(tool), type) << static_cast<int>(tool);
    }
    for (MarkTool tool : {MarkTool::Select, MarkTool::Pen, MarkTool::Link}) {
        EXPECT_FALSE(IsFieldTool(tool));
        // Tools that make no field also answer Text, so that answer alone does not show that a
        // tool makes fields; IsFieldTool does.
        EXPECT_EQ(FieldTypeOf(tool), PdfFieldType::Text);
    }
    EXPECT_EQ(DefaultFieldSize(PdfFieldType::ListBox), QSizeF(160, 70));
    EXPECT_EQ(DefaultFieldSize(PdfFieldType::RadioButton), QSizeF(14, 14));
}

TEST(FormDesign, ProposedNamesOfNewFieldsAndCopies) {
    // The lowest free number is taken, so a gap is filled: with only Text2 in use the answer is
    // Text1.
    EXPECT_EQ(NewFieldName("Text", {"Text1", "Text2"}), "Text3");
    EXPECT_EQ(NewFieldName("Text", {"Text2"}), "Text1");
    EXPECT_EQ(NewFieldName("Text", {"text1"}), "Text1");  // letter case counts
    EXPECT_EQ(CopyFieldName("Text1", {"Text1"}), "Text2");
    // A copy drops the number at the end, and the space before it, then counts from 2: "Total 3"
    // becomes "Total" and then "Total2".
    EXPECT_EQ(CopyFieldName("Total 3", {"Total 3"}), "Total2");
    EXPECT_EQ(CopyFieldName("Name", {"Name", "Name2"}), "Name3");
    EXPECT_EQ(CopyFieldName("12", {"12"}), "122");  // nothing would be left of the name
    QSet<QString> all;
    // With all 10000 numbers taken the search gives up and throws.
    for (int n = 1; n <= 10000; ++n) all.insert("Check" + QString::number(n));
    EXPECT_THROW(NewFieldName("Check", all), InvalidOperationException);
}

TEST(FormDesign, NewRadioButtonsGetAnOnStateNoButtonOfTheGroupHas) {
    testing::ProductTexts texts("en");
    auto button = [](std::string name, std::string on) {
        PdfFormField field;
        field.Name = std::move(name);
        field.Type = PdfFieldType::RadioButton;
        field.ExportValue = std::move(on);
        return field;
    };
    EXPECT_EQ(FreeRadioChoice({}, "Group1"), "Choice 1");
    // The file reports the on-state names: "Choice 1" was stored as Choice1, so the next is Choice 2.
    EXPECT_EQ(FreeRadioChoice({button("Group1", "Choice1")}, "Group1"), "Choice 2");
    // Spaces do not count in the comparison, so "Choice1" and "Choice 2" both block their numbers.
    // Choice3 belongs to another group and leaves 3 free.
    EXPECT_EQ(FreeRadioChoice({button("Group1", "Choice1"), button("Group1", "Choice 2"), button("Other", "Choice3")},
                              "Group1"),
              "Choice 3");
}

TEST(FormDesign, CopiesGoBelowOrToTheRight) {
    // 20 points high with its bottom at 10: no room below, so 8 points to the right.
    EXPECT_EQ(CopyFieldRect({100, 10, 280, 30}), (PdfRect{288, 10, 468, 30}));
    // Here there is room: the copy moves down by 20 + 8 = 28, so its bottom goes from 50 to 22.
    EXPECT_EQ(CopyFieldRect({100, 50, 280, 70}), (PdfRect{100, 22, 280, 42}));
}

TEST(FormDesign, SizeTexts) {
    // The refused texts include a side that is too small (3), one that is too large (2001), a
    // thousands separator and a third number.
    const std::pair<const char*, std::optional<QSizeF>> cases[] = {
        {"200x30", QSizeF(200, 30)},     {"200 * 30", QSizeF(200, 30)},   {"200;30", QSizeF(200, 30)},
        {"180 \u00D7 20", QSizeF(180, 20)}, {" 1e2 X 4.5 ", QSizeF(100, 4.5)}, {"200", std::nullopt},
        {"3 \u00D7 30", std::nullopt},     {"200 \u00D7 2001", std::nullopt}, {"1,000 x 30", std::nullopt},
        {"200 x 30 x 4", std::nullopt},    {"", std::nullopt},                {"a x b", std::nullopt},
    };
    // Holds the default locale, which is set to US English for the cases and put back afterwards
    // so that later tests keep theirs.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& [text, size] : cases) EXPECT_EQ(TryParseSize(QString::fromUtf8(text)), size) << text;
    QLocale::setDefault(previous);
}

TEST(FormDesign, AMovedFieldKeepsItsDefinition) {
    PdfFormField field;
    field.Name = "fruit";
    field.Type = PdfFieldType::ComboBox;
    field.Page = 1;
    field.Tooltip = "Pick one";
    field.Required = true;
    field.Options = {"Apple", "Pear"};
    field.Value = "Pear";
    field.ExportValue = "Yes";
    const auto spec = KeepFieldSpec(field, {1, 2, 3, 4});
    EXPECT_EQ(spec.Name, "fruit");
    EXPECT_EQ(spec.Page, 1);
    EXPECT_EQ(spec.Rect, (PdfRect{1, 2, 3, 4}));
    EXPECT_EQ(spec.Tooltip, "Pick one");
    EXPECT_TRUE(spec.Required);
    EXPECT_EQ(spec.Options, (std::vector<std::string>{"Apple", "Pear"}));
    // The description leaves the value out: "Pear" is not carried over.
    EXPECT_EQ(spec.Value, "");
    EXPECT_EQ(spec.FontSize, -1);
    field.Type = PdfFieldType::Text;
    // The field still holds its two options, but a text field's description must carry none, not
    // even an empty list.
    EXPECT_FALSE(KeepFieldSpec(field, {}).Options.has_value());
}

}  // namespace
}  // namespace vantle::pdfvantle
