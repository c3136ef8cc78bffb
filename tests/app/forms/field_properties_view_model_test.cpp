// The field properties dialog's model without a window: the name rules, the choices parsed from their text,
// the record built for each field type, LoadFrom, the notices and the two commands.
#include "app/forms/field_properties_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/ocr/ocr_test_support.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfFieldSpec;
using pdfengine::PdfFieldType;
using pdfengine::PdfFormField;
using pdfengine::PdfRect;
using testing::ProductTexts;

// Two of these names double as the edited field's own: "Name" and "Choice" are passed as start
// names with isNew false below. That shows the model must exempt a field's own name itself, since
// the set it gets is not filtered. Tests that need a valid new field start from names outside the
// set, such as "Text1".
const QSet<QString> Taken{QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Choice")};

// Each row gives a model its start name, then sets another name and compares the one message that
// comes back. An empty message means the name is accepted.
TEST(FieldPropertiesViewModel, NameProblemsFollowTheRulesInOrder) {
    ProductTexts texts("en");
    struct Case {
        PdfFieldType type;
        const char* start;
        bool isNew;
        const char* name;
        const char* problem;
    };
    // Names are compared after trimming: " Email " clashes with "Email", and three blanks count as
    // empty. The comparison respects case, so "email" passes beside "Email". A radio button may
    // take a name already in the set, but the dot rule still holds for it, as "g.1" shows. The
    // same start name "Name" is accepted for an existing field and refused for a new one.
    const Case cases[] = {
        {PdfFieldType::Text, "Text1", true, "Text1", ""},
        {PdfFieldType::Text, "Text1", true, "  Phone  ", ""},
        {PdfFieldType::Text, "Text1", true, "   ", "Give the field a name."},
        {PdfFieldType::Text, "Text1", true, "a.b", "A field name cannot contain a dot."},
        {PdfFieldType::RadioButton, "Group", true, "g.1", "A field name cannot contain a dot."},
        {PdfFieldType::CheckBox, "Box", true, "Email", "Another field already has this name."},
        {PdfFieldType::CheckBox, "Box", true, " Email ", "Another field already has this name."},
        {PdfFieldType::RadioButton, "Group", true, "Email", ""},
        // An existing field keeps its own name, which the taken set holds too.
        {PdfFieldType::Text, "Name", false, "Name", ""},
        {PdfFieldType::Text, "Name", false, "Email", "Another field already has this name."},
        {PdfFieldType::Text, "Name", true, "Name", "Another field already has this name."},
        {PdfFieldType::Text, "Text1", true, "email", ""},
    };
    for (const Case& c : cases) {
        FieldPropertiesViewModel vm(c.type, QString::fromUtf8(c.start), Taken, c.isNew);
        vm.SetName(QString::fromUtf8(c.name));
        EXPECT_EQ(vm.NameProblem().toStdString(), c.problem) << c.name;
        // Looks at the first character of the expected message, which is the terminating zero when
        // no problem is expected. The flag and the OK command must therefore always agree with the
        // text.
        EXPECT_EQ(vm.HasNameProblem(), *c.problem != 0) << c.name;
        EXPECT_EQ(vm.OkCommand()->CanExecute(), *c.problem == 0) << c.name;
    }
}

TEST(FieldPropertiesViewModel, ANameChangeAnnouncesTheNameThenItsProblemAndTheOkCommand) {
    ProductTexts texts("en");
    FieldPropertiesViewModel vm(PdfFieldType::Text, QStringLiteral("Text1"), Taken, true);
    // The slots run directly inside the setter, so the list holds the signals in the order in
    // which they were emitted.
    QStringList order;
    QObject::connect(&vm, &FieldPropertiesViewModel::nameChanged, [&] { order << "name"; });
    QObject::connect(&vm, &FieldPropertiesViewModel::nameProblemChanged, [&] { order << "nameProblem"; });
    QObject::connect(&vm, &FieldPropertiesViewModel::hasNameProblemChanged, [&] { order << "hasNameProblem"; });
    QObject::connect(vm.OkCommand(), &Command::canExecuteChanged, [&] { order << "ok"; });
    // Setting the name it already has must stay silent. "Email" below turns a valid name into a
    // taken one, so the problem text, its flag and the command's state all change in one call.
    vm.SetName(QStringLiteral("Text1"));
    EXPECT_TRUE(order.isEmpty());
    vm.SetName(QStringLiteral("Email"));
    EXPECT_EQ(order, (QStringList{"name", "nameProblem", "hasNameProblem", "ok"}));
    order.clear();
    // A tooltip or a size has no bearing on the name or on OK, so none of the four watched signals
    // may fire.
    vm.SetTooltip(QStringLiteral("x"));
    vm.SetFontSize(12);
    vm.SetFontSize(12.0);
    EXPECT_TRUE(order.isEmpty());
}

TEST(FieldPropertiesViewModel, ChoicesDropEmptyLinesAndBlanksAndKeepDuplicates) {
    ProductTexts texts("en");
    FieldPropertiesViewModel vm(PdfFieldType::ComboBox, QStringLiteral("Choice1"), Taken, true);
    // The name is valid here, so it is the missing choices that hold OK back.
    EXPECT_FALSE(vm.OkCommand()->CanExecute());
    // The same three choices with CRLF, with LF, and with tabs, a blank-only line and a trailing
    // line break. Each line is trimmed, empty ones are dropped, and the second "Red" stays in its
    // place.
    for (const char* text : {"Red\r\n\r\n  Blue \r\nRed", "Red\n\n  Blue \nRed", "Red\r\n \n\tBlue\t\r\nRed\r\n"}) {
        vm.SetOptionsText(QString::fromUtf8(text));
        EXPECT_EQ(vm.Options(), (QStringList{"Red", "Blue", "Red"})) << text;
        EXPECT_TRUE(vm.OkCommand()->CanExecute());
    }
    vm.SetOptionsText(QStringLiteral("\r\n   \n\t\n"));
    EXPECT_TRUE(vm.Options().isEmpty());
    EXPECT_FALSE(vm.OkCommand()->CanExecute());
    // Missing choices disable OK without being reported as a name problem, so a caller cannot
    // explain a disabled OK from the name alone.
    EXPECT_FALSE(vm.HasNameProblem());
}

TEST(FieldPropertiesViewModel, ToSpecBuildsTheRecordOfEachType) {
    ProductTexts texts("en");
    const PdfRect rect{72, 600, 272, 624};
    struct Case {
        PdfFieldType type;
        bool hasOptions;
        const char* exportValue;
    };
    const Case cases[] = {
        {PdfFieldType::Text, false, "Yes"},      {PdfFieldType::CheckBox, false, "On"},
        {PdfFieldType::RadioButton, false, "On"}, {PdfFieldType::ComboBox, true, "Yes"},
        {PdfFieldType::ListBox, true, "Yes"},     {PdfFieldType::Signature, false, "Yes"},
    };
    // Every type gets the same input, including values that do not apply to it, so the record
    // shows what ToSpec filters. Options are set only for the two choice types, and the export
    // value "  On " arrives trimmed as "On" only for check boxes and radio buttons; the others
    // keep "Yes". Multiline is passed through for every type.
    for (const Case& c : cases) {
        FieldPropertiesViewModel vm(c.type, QStringLiteral(" Field "), Taken, true);
        vm.SetTooltip(QStringLiteral("  Help  "));
        vm.SetRequired(true);
        vm.SetMultiline(true);
        vm.SetOptionsText(QStringLiteral("One\nTwo"));
        vm.SetExportValue(QStringLiteral("  On "));
        const PdfFieldSpec spec = vm.ToSpec(2, rect, QStringLiteral("v"));
        EXPECT_EQ(spec.Name, "Field");
        EXPECT_EQ(spec.Type, c.type);
        EXPECT_EQ(spec.Page, 2);
        EXPECT_EQ(spec.Rect, rect);
        EXPECT_EQ(spec.Tooltip, "Help");
        EXPECT_TRUE(spec.Required);
        EXPECT_FALSE(spec.ReadOnly);
        EXPECT_TRUE(spec.Multiline);
        EXPECT_EQ(spec.Options.has_value(), c.hasOptions);
        if (c.hasOptions) {
            EXPECT_EQ(*spec.Options, (std::vector<std::string>{"One", "Two"}));
        }
        EXPECT_EQ(spec.Value, "v");
        EXPECT_EQ(spec.FontSize, 0);
        EXPECT_EQ(spec.ExportValue, c.exportValue);
    }
}

// For an existing field, -1 in the record means that no size was set in the model. The first call
// of SetFontSize ends that, whatever its argument.
TEST(FieldPropertiesViewModel, AnExistingFieldKeepsItsTextSizeUntilTheUserSetsOne) {
    ProductTexts texts("en");
    FieldPropertiesViewModel existing(PdfFieldType::Text, QStringLiteral("Name"), Taken, false);
    EXPECT_EQ(existing.ToSpec(0, {}, {}).FontSize, -1);
    // An empty size also counts as set: the record changes from -1 to 0, the same as for an
    // explicit 0.0.
    existing.SetFontSize(std::nullopt);
    EXPECT_EQ(existing.ToSpec(0, {}, {}).FontSize, 0);
    existing.SetFontSize(0.0);
    EXPECT_EQ(existing.ToSpec(0, {}, {}).FontSize, 0);
    existing.SetFontSize(14.5);
    EXPECT_EQ(existing.ToSpec(0, {}, {}).FontSize, 14.5);

    FieldPropertiesViewModel fresh(PdfFieldType::Text, QStringLiteral("Text1"), Taken, true);
    EXPECT_EQ(fresh.ToSpec(0, {}, {}).FontSize, 0);
    // An invalid QVariant becomes an empty size, which the record again gives as 0.
    fresh.SetFontSizeValue(QVariant());
    EXPECT_EQ(fresh.FontSize(), std::nullopt);
    EXPECT_EQ(fresh.ToSpec(0, {}, {}).FontSize, 0);
}

TEST(FieldPropertiesViewModel, LoadFromCopiesTheFieldButNotItsNameTypeOrSize) {
    ProductTexts texts("en");
    FieldPropertiesViewModel vm(PdfFieldType::ListBox, QStringLiteral("Choice"), Taken, false);
    PdfFormField field;
    // The name and the type differ from those the model was built with, so the checks below would
    // catch LoadFrom overwriting either.
    field.Name = "Other";
    field.Tooltip = "Pick one";
    field.Type = PdfFieldType::Text;
    field.Options = {"A", "B"};
    field.ReadOnly = true;
    field.Required = true;
    vm.LoadFrom(field);
    EXPECT_EQ(vm.Name(), "Choice");
    EXPECT_EQ(vm.Type(), PdfFieldType::ListBox);
    EXPECT_EQ(vm.Tooltip(), "Pick one");
    EXPECT_TRUE(vm.ReadOnly());
    EXPECT_TRUE(vm.Required());
    EXPECT_FALSE(vm.Multiline());
    EXPECT_EQ(vm.OptionsText(), "A\nB");
    // The field has no export value yet, so the model keeps its default "Yes"; the second load,
    // with one set, replaces it.
    EXPECT_EQ(vm.ExportValue(), "Yes");
    EXPECT_EQ(vm.FontSize(), 0.0);
    field.ExportValue = "Agreed";
    vm.LoadFrom(field);
    EXPECT_EQ(vm.ExportValue(), "Agreed");
}

TEST(FieldPropertiesViewModel, TypeNamesAndSectionsFollowTheType) {
    ProductTexts texts("en");
    struct Case {
        PdfFieldType type;
        const char* name;
        bool text, choice, toggle, radio;
    };
    const Case cases[] = {
        {PdfFieldType::Unknown, "Field", false, false, false, false},
        {PdfFieldType::PushButton, "Button", false, false, false, false},
        {PdfFieldType::CheckBox, "Check box", false, false, true, false},
        {PdfFieldType::RadioButton, "Radio button", false, false, true, true},
        {PdfFieldType::ComboBox, "Drop-down list", false, true, false, false},
        {PdfFieldType::ListBox, "List", false, true, false, false},
        {PdfFieldType::Text, "Text field", true, false, false, false},
        {PdfFieldType::Signature, "Signature field", false, false, false, false},
    };
    // A radio button is the one type with two flags, as it counts as a toggle as well. Unknown,
    // push button and signature have none, yet each still has a type name.
    for (const Case& c : cases) {
        const FieldPropertiesViewModel vm(c.type, QStringLiteral("F"), {}, true);
        EXPECT_EQ(vm.TypeName().toStdString(), c.name);
        EXPECT_EQ(vm.IsText(), c.text) << c.name;
        EXPECT_EQ(vm.IsChoice(), c.choice) << c.name;
        EXPECT_EQ(vm.IsToggle(), c.toggle) << c.name;
        EXPECT_EQ(vm.IsRadio(), c.radio) << c.name;
    }
}

TEST(FieldPropertiesViewModel, OkAcceptsAndCancelDoesNotBothAskToClose) {
    ProductTexts texts("en");
    FieldPropertiesViewModel vm(PdfFieldType::Text, QStringLiteral("Text1"), Taken, true);
    QSignalSpy closing(&vm, &DialogViewModel::CloseRequested);
    // Cancel goes first, while Accepted is still false, so the check shows that it leaves the flag
    // alone. The spy's count runs on, hence 1 and then 2.
    vm.CancelCommand()->Execute();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(vm.Accepted());
    vm.OkCommand()->Execute();
    EXPECT_EQ(closing.count(), 2);
    EXPECT_TRUE(vm.Accepted());
}

}  // namespace
}  // namespace vantle::pdfvantle
