// The description of one form field as form design makes it, and the three edits that create, change and
// delete fields. The form editor applies them to the saved file's bytes after every other edit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/pdf_form_field.h"
#include "engine/pdf_page_edit.h"
#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

struct PdfFieldSpec {
    // The full name; trimmed before use. A new field's name has no "."; when changing a field an empty name
    // keeps the current one.
    std::string Name;
    // CheckBox, RadioButton, ComboBox, ListBox, Text or Signature; other kinds cannot be created.
    PdfFieldType Type = PdfFieldType::Unknown;
    // Zero-based page of the widget.
    std::int32_t Page = 0;
    // The widget rectangle in page space; at least 4 by 4 points for a new field.
    PdfRect Rect;
    // The alternate description; empty for none.
    std::string Tooltip;
    bool Required = false;
    bool ReadOnly = false;
    // Text fields only.
    bool Multiline = false;
    // The choices of combo and list boxes in order; empty entries are ignored, and absent counts as empty.
    std::optional<std::vector<std::string>> Options;
    // Initial value of a new text field, or of a new choice field when it is one of the choices.
    std::string Value;
    // Text size in points for text and choice fields; not above 0 means automatic size.
    double FontSize = 0;
    // The on state's name of a check box or radio button (see PdfFormEditor::ExportName).
    std::string ExportValue;

    bool operator==(const PdfFieldSpec&) const = default;
};

// Wire kind 10: a new field with one widget, or a further widget of an existing radio group.
class PdfFieldCreateEdit final : public PdfPageEdit {
public:
    explicit PdfFieldCreateEdit(PdfFieldSpec spec) : PdfPageEdit({spec.Page}), Spec(std::move(spec)) {}
    std::string_view TypeName() const override { return "PdfFieldCreateEdit"; }

    const PdfFieldSpec Spec;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        return Spec == static_cast<const PdfFieldCreateEdit&>(other).Spec;
    }
};

// Wire kind 11: changes the field of the widget at `WidgetIndex` in the page's Annots (counting every
// annotation, as the form-field list reports it). The value and export value of `Spec` are not applied.
class PdfFieldUpdateEdit final : public PdfPageEdit {
public:
    PdfFieldUpdateEdit(std::int32_t page, std::int32_t widgetIndex, PdfFieldSpec spec)
        : PdfPageEdit({page}), Page(page), WidgetIndex(widgetIndex), Spec(std::move(spec)) {}
    std::string_view TypeName() const override { return "PdfFieldUpdateEdit"; }

    const std::int32_t Page;
    const std::int32_t WidgetIndex;
    const PdfFieldSpec Spec;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfFieldUpdateEdit&>(other);
        return Page == o.Page && WidgetIndex == o.WidgetIndex && Spec == o.Spec;
    }
};

// Wire kind 12: removes the widget at `WidgetIndex` from the page and from its field, and the field when no
// widget is left.
class PdfFieldDeleteEdit final : public PdfPageEdit {
public:
    PdfFieldDeleteEdit(std::int32_t page, std::int32_t widgetIndex)
        : PdfPageEdit({page}), Page(page), WidgetIndex(widgetIndex) {}
    std::string_view TypeName() const override { return "PdfFieldDeleteEdit"; }

    const std::int32_t Page;
    const std::int32_t WidgetIndex;

protected:
    bool SameMembers(const PdfPageEdit& other) const override {
        const auto& o = static_cast<const PdfFieldDeleteEdit&>(other);
        return Page == o.Page && WidgetIndex == o.WidgetIndex;
    }
};

}  // namespace vantle::pdfengine
