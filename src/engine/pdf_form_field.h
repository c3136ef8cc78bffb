// Form-field widgets as the reader shows them, their JSON (the form-field list), and the two form edits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf_page_edit.h"

namespace vantle::pdfengine {

// The library's form-field type numbers.
enum class PdfFieldType : std::int32_t {
    Unknown = 0,
    PushButton = 1,
    CheckBox = 2,
    RadioButton = 3,
    ComboBox = 4,
    ListBox = 5,
    Text = 6,
    Signature = 7,
};

// The type's name as the form JSON and messages write it ("CheckBox"); empty for a value outside the type.
std::string_view FieldTypeName(PdfFieldType type);

// One widget of a field (a radio group lists one per button). Coordinates are page space.
class PdfFormField {
public:
    // The most options read from one choice field.
    static constexpr std::int32_t MaxOptions = 10000;

    std::string Name;
    std::string Tooltip;
    PdfFieldType Type = PdfFieldType::Unknown;
    std::int32_t Page = 0;
    // The widget's index among the page's annotations.
    std::int32_t AnnotIndex = 0;
    double Left = 0;
    double Bottom = 0;
    double Right = 0;
    double Top = 0;
    std::string Value;
    std::string ExportValue;
    bool Checked = false;
    std::vector<std::string> Options;
    std::vector<std::int32_t> Selected;
    bool ReadOnly = false;
    bool Required = false;
    bool Multiline = false;
    bool Password = false;
    bool Editable = false;
    bool MultiSelect = false;

    bool IsChoice() const { return Type == PdfFieldType::ComboBox || Type == PdfFieldType::ListBox; }
    bool IsToggle() const { return Type == PdfFieldType::CheckBox || Type == PdfFieldType::RadioButton; }
};

// The form JSON: a compact array of field objects, defaults left out, the type by name (numbers accepted).
namespace PdfFormJson {
std::string Write(const std::vector<PdfFormField>& fields);
std::string Write(const PdfFormField& field);
// A JSON null reads as an empty list. Throws JsonException for a text that is no field list.
std::vector<PdfFormField> ReadList(std::string_view json);
}  // namespace PdfFormJson

// Wire kind 8: a new value for one widget's field, as a user would type, tick or pick it.
class PdfFieldValueEdit final : public PdfPageEdit {
public:
    PdfFieldValueEdit(std::int32_t page, std::int32_t annotIndex)
        : PdfPageEdit({page}), Page(page), AnnotIndex(annotIndex) {}
    std::string_view TypeName() const override { return "PdfFieldValueEdit"; }

    std::int32_t Page = 0;
    std::int32_t AnnotIndex = 0;
    std::optional<std::string> Text;
    std::optional<bool> Checked;
    std::optional<std::int32_t> OptionIndex;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfFieldValueEdit&>(other);
        return Page == o.Page && AnnotIndex == o.AnnotIndex && Text == o.Text && Checked == o.Checked &&
               OptionIndex == o.OptionIndex;
    }
};

// Wire kind 9: turns the annotations and form fields of the pages into page content.
class PdfFlattenEdit final : public PdfPageEdit {
public:
    explicit PdfFlattenEdit(std::vector<std::int32_t> pages) : PdfPageEdit(std::move(pages)) {}
    std::string_view TypeName() const override { return "PdfFlattenEdit"; }

protected:
    bool SameMembers(const PdfPageEdit&) const override { return true; }
};

}  // namespace vantle::pdfengine
