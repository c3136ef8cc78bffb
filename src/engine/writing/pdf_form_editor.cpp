/*
 * Adds, changes and deletes form fields by applying each edit to the bytes the previous one
 * produced. For each edit the file is opened anew, the page and widget are looked up, changed
 * copies and new objects are handed to a PdfUpdate, and its output becomes the next input. A field
 * and its widget are one dictionary, except for radio buttons, whose shared data sits in a parent
 * with the buttons as Kids. Objects read from the file are copied before they are altered.
 * Creating and changing also make sure that the form has the default fonts and appearance
 * settings.
 */
#include "engine/writing/pdf_form_editor.h"

#include <cmath>
#include <optional>

#include "common/errors.h"
#include "common/text.h"
#include "common/utf.h"
#include "engine/pdf_exception.h"
#include "engine/writing/pdf_field_tree.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_update.h"

namespace vantle::pdfengine {

namespace {

// Being noreturn lets WidgetAt end with a call to this instead of a return statement.
[[noreturn]] void Refuse(const std::string& message) {
    throw PdfException(PdfError::Unknown, message);
}

std::shared_ptr<PdfName> Name(std::string value) {
    return std::make_shared<PdfName>(std::move(value));
}

std::shared_ptr<PdfNumber> Integer(std::int64_t value) {
    return std::make_shared<PdfNumber>(std::to_string(value));
}

std::string TypeText(PdfFieldType type) {
    auto name = FieldTypeName(type);
    return name.empty() ? std::to_string(static_cast<std::int32_t>(type)) : std::string(name);
}

// The flags are separate bits, so adding them equals combining them, as long as none is added
// twice.
std::int64_t Flags(const PdfFieldSpec& spec) {
    return (spec.ReadOnly ? PdfFormEditor::FlagReadOnly : 0) +
           (spec.Required ? PdfFormEditor::FlagRequired : 0);
}

// The current "Ff" rounded to an integer; 0 when absent or not a number.
std::int64_t CurrentFlags(const PdfDictionary& field) {
    auto number = As<PdfNumber>(field.Get("Ff"));
    return number ? number->Integer() : 0;
}

// Order and duplicates are kept. Both a missing list and one of empty strings give an empty
// result, which Describe refuses and Change takes as "keep the current options".
std::vector<std::string> Choices(const PdfFieldSpec& spec) {
    std::vector<std::string> choices;
    if (spec.Options)
        for (const auto& option : *spec.Options)
            if (!option.empty()) choices.push_back(option);
    return choices;
}

std::shared_ptr<PdfArray> TextArray(const std::vector<std::string>& texts) {
    auto array = std::make_shared<PdfArray>();
    for (const auto& text : texts) array->Items.push_back(PdfString::Text(text));
    return array;
}

bool IsToggle(PdfFieldType type) {
    return type == PdfFieldType::CheckBox || type == PdfFieldType::RadioButton;
}

// The array without the references to the object number; other elements stay in order.
std::shared_ptr<PdfArray> Without(const PdfArray& array, std::int32_t number) {
    // Compares the object number only, not the generation, and drops every match if the same
    // reference is listed twice.
    auto kept = std::make_shared<PdfArray>();
    for (const auto& item : array.Items) {
        auto reference = As<PdfReference>(item);
        if (reference && reference->Number == number) continue;
        kept->Items.push_back(item);
    }
    return kept;
}

// Uses inherited values, as a field may take its type and flags from an ancestor. The type alone
// is not enough: check boxes are "Btn" too, and only the radio flag tells them apart.
bool IsRadioGroup(PdfFile& file, const std::shared_ptr<PdfDictionary>& field) {
    auto type = As<PdfName>(PdfFieldTree::Inherited(file, field, "FT"));
    auto flags = As<PdfNumber>(PdfFieldTree::Inherited(file, field, "Ff"));
    return type && type->Value == "Btn" && flags && (flags->Integer() & PdfFormEditor::FlagRadio) != 0;
}

}  // namespace

bool PdfFormEditor::IsFormEdit(const PdfPageEdit* edit) {
    return dynamic_cast<const PdfFieldCreateEdit*>(edit) != nullptr ||
           dynamic_cast<const PdfFieldUpdateEdit*>(edit) != nullptr ||
           dynamic_cast<const PdfFieldDeleteEdit*>(edit) != nullptr;
}

PdfBytes PdfFormEditor::Apply(const PdfBytes& pdf,
                              std::span<const std::shared_ptr<const PdfPageEdit>> edits) {
    // The whole list is checked before any edit is applied, so a null or foreign entry is reported
    // without work being done first.
    for (const auto& edit : edits) {
        if (!edit) throw ArgumentNullException("edits");
        if (!IsFormEdit(edit.get()))
            throw ArgumentException("Unknown edit " + std::string(edit->TypeName()) + ".", "edits");
    }
    auto current = std::make_shared<const PdfBytes>(pdf);
    for (const auto& edit : edits) {
        // Reopening for each edit lets it see the results of those before it: a second radio
        // button with the same name finds the group the first one created. Indexes likewise refer
        // to the file as it stands by then, so deleting widget 2 moves the following annotation to
        // index 2.
        PdfFile file(current, std::nullopt);
        PdfUpdate update(file);
        const PageList pages = file.PageReferences();
        if (auto create = dynamic_cast<const PdfFieldCreateEdit*>(edit.get()))
            Create(update, pages, create->Spec);
        else if (auto change = dynamic_cast<const PdfFieldUpdateEdit*>(edit.get()))
            Change(update, pages, *change);
        else if (auto remove = dynamic_cast<const PdfFieldDeleteEdit*>(edit.get()))
            Delete(update, pages, remove->Page, remove->WidgetIndex);
        current = std::make_shared<const PdfBytes>(update.Write());
    }
    return *current;
}

// Indexes count from 0, while the message counts from 1. The widening keeps the largest index from
// overflowing when 1 is added. The result points into the page list, which must outlive it.
const std::shared_ptr<PdfReference>& PdfFormEditor::PageOf(const PageList& pages, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pages.size())
        throw PdfException(PdfError::PageNotFound,
                           "Page " + std::to_string(std::int64_t{index} + 1) + " does not exist.");
    return pages[static_cast<std::size_t>(index)];
}

// The index counts all entries of Annots, not just widgets: in [link, widget, widget] the first
// widget has index 1, and index 0 is refused. A widget written directly into the array is refused
// as well, since callers need its object number to replace it or unlink it.
std::shared_ptr<PdfReference> PdfFormEditor::WidgetAt(PdfFile& file, const PdfReference& page,
                                                      std::int32_t index) {
    auto pageDictionary = file.Dict(file.Get(page.Number));
    if (!pageDictionary) throw InvalidDataException("The page was not found.");
    auto annots = As<PdfArray>(file.Resolve(pageDictionary->Get("Annots")));
    if (annots && index >= 0 && static_cast<std::size_t>(index) < annots->Items.size()) {
        auto reference = As<PdfReference>(annots->Items[static_cast<std::size_t>(index)]);
        auto widget = reference ? As<PdfDictionary>(file.Get(reference->Number)) : nullptr;
        if (widget && widget->NameOf("Subtype") == "Widget") return reference;
    }
    Refuse("The form field was not found.");
}

std::shared_ptr<PdfReference> PdfFormEditor::FindField(PdfFile& file, const std::string& name) {
    // Only a field stored as an object of its own can be joined (its reference goes into the new kid).
    for (const PdfFieldNode& node : PdfFieldTree::Nodes(file))
        if (node.Reference && node.Name == name) return node.Reference;
    return nullptr;
}

std::shared_ptr<PdfArray> PdfFormEditor::Rect(const PdfRect& rectangle) {
    auto array = std::make_shared<PdfArray>();
    for (double value : {rectangle.Left, rectangle.Bottom, rectangle.Right, rectangle.Top})
        array->Items.push_back(std::make_shared<PdfNumber>(value));
    return array;
}

// Makes the name of a button's on state, keeping letters and digits of any script, "-" and "_".
// "Choice A/1" becomes "ChoiceA1". A name left empty, or equal to the reserved "Off", becomes
// "Yes", so the on state never shares a key with the off state.
std::string PdfFormEditor::ExportName(std::string_view value) {
    const std::string trimmed = TrimWhiteSpace(value);
    std::string name;
    for (std::size_t at = 0; at < trimmed.size();) {
        const char32_t c = NextCodePoint(trimmed, at);
        if (c == '-' || c == '_' || IsLetterOrDigit(c)) AppendUtf8(name, c);
    }
    return name.empty() || name == "Off" ? "Yes" : name;
}

// Writes the field's own entries into the widget, for fields that have no parent. Radio buttons do
// not come this way, as Create always gives them a group that holds these entries.
void PdfFormEditor::Describe(PdfDictionary& widget, const PdfFieldSpec& spec) {
    widget.Set("T", PdfString::Text(TrimWhiteSpace(spec.Name)));
    if (!spec.Tooltip.empty()) widget.Set("TU", PdfString::Text(spec.Tooltip));
    const std::int64_t flags = Flags(spec);
    switch (spec.Type) {
        case PdfFieldType::CheckBox:
            widget.Set("FT", Name("Btn"));
            widget.Set("Ff", Integer(flags));
            // Agrees with the "Off" that Widget puts into AS: the value and the shown state must
            // name the same state.
            widget.Set("V", Name("Off"));
            return;
        case PdfFieldType::ComboBox:
        case PdfFieldType::ListBox: {
            const bool combo = spec.Type == PdfFieldType::ComboBox;
            const auto choices = Choices(spec);
            if (choices.empty()) Refuse("A list needs at least one choice.");
            widget.Set("FT", Name("Ch"));
            widget.Set("Ff", Integer(combo ? flags + FlagCombo + FlagEdit : flags));
            widget.Set("Opt", TextArray(choices));
            // A starting value that is not among the choices is left out without an error, for
            // editable combo boxes too.
            if (!spec.Value.empty() && std::find(choices.begin(), choices.end(), spec.Value) != choices.end())
                widget.Set("V", PdfString::Text(spec.Value));
            return;
        }
        case PdfFieldType::Text:
            widget.Set("FT", Name("Tx"));
            widget.Set("Ff", Integer(spec.Multiline ? flags + FlagMultiline : flags));
            if (!spec.Value.empty()) widget.Set("V", PdfString::Text(spec.Value));
            return;
        case PdfFieldType::Signature:
            widget.Set("FT", Name("Sig"));
            widget.Set("Ff", Integer(flags));
            return;
        default:
            Refuse(TypeText(spec.Type) + " fields cannot be added.");
    }
}

std::shared_ptr<PdfReference> PdfFormEditor::Widget(PdfUpdate& update,
                                                    const std::shared_ptr<PdfReference>& page,
                                                    const PdfFieldSpec& spec,
                                                    const std::shared_ptr<PdfReference>& parent) {
    const PdfRect& rect = spec.Rect;
    // Coordinates that are no numbers would be written as 0 and drawn nowhere: such a field is refused too.
    const bool finite = std::isfinite(rect.Left) && std::isfinite(rect.Bottom) && std::isfinite(rect.Right) &&
                        std::isfinite(rect.Top);
    // The finite test is needed beside the size tests because comparisons with NaN are false and
    // would let such a rectangle through. A side of exactly 4 is accepted.
    if (!finite || rect.Right - rect.Left < 4 || rect.Top - rect.Bottom < 4)
        Refuse("The field is too small.");

    auto widget = std::make_shared<PdfDictionary>();
    widget->Set("Type", Name("Annot"));
    widget->Set("Subtype", Name("Widget"));
    widget->Set("Rect", Rect(rect));
    widget->Set("P", page);
    widget->Set("F", Integer(4));
    auto look = std::make_shared<PdfDictionary>();
    // The same border colour that the drawn button states use, so fields rendered by the viewer
    // and drawn buttons look alike.
    look->Set("BC", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{std::make_shared<PdfNumber>(0.55),
                                                                         std::make_shared<PdfNumber>(0.6),
                                                                         std::make_shared<PdfNumber>(0.68)}));
    look->Set("BG", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{std::make_shared<PdfNumber>(1.0),
                                                                         std::make_shared<PdfNumber>(1.0),
                                                                         std::make_shared<PdfNumber>(1.0)}));
    widget->Set("MK", look);
    if (parent)
        widget->Set("Parent", parent);
    else
        Describe(*widget, spec);

    // Text, choice and signature fields get no drawn appearance here. Defaults sets
    // NeedAppearances, which asks the viewer to build what is missing.
    if (!IsToggle(spec.Type)) {
        widget->Set("DA", TextAppearance(spec.FontSize));
        return update.Add(widget);
    }
    const bool radio = spec.Type == PdfFieldType::RadioButton;
    widget->Set("DA", PdfString::Text("/ZaDb 0 Tf 0 g"));
    // AS picks the entry of the N dictionary below that is shown, so it has to be one of its keys.
    widget->Set("AS", Name("Off"));
    // The same characters Mark draws, so a viewer that rebuilds the appearance shows the same
    // symbol.
    look->Set("CA", PdfString::Text(radio ? "l" : "4"));
    // The on state first, then the off state, then the widget: their numbers ascend in that order.
    auto on = update.Add(Mark(radio, rect));
    auto off = update.Add(Box(radio, rect));
    auto states = std::make_shared<PdfDictionary>();
    states->Set(ExportName(spec.ExportValue), on);
    states->Set("Off", off);
    auto appearance = std::make_shared<PdfDictionary>();
    appearance->Set("N", states);
    widget->Set("AP", appearance);
    return update.Add(widget);
}

// Makes one of three things: a button joining an existing radio group, a new group with its first
// button, or a field merged with its widget. Names are compared after trimming. Dots are refused
// because PDF uses them to join the partial names of nested fields.
void PdfFormEditor::Create(PdfUpdate& update, const PageList& pages, const PdfFieldSpec& spec) {
    PdfFile& file = update.File();
    const std::string name = TrimWhiteSpace(spec.Name);
    if (name.empty() || name.find('.') != std::string::npos) Refuse("A field needs a name (without dots).");
    const auto& page = PageOf(pages, spec.Page);
    auto defaults = [&file](PdfDictionary& form) { Defaults(file, form); };
    const auto duplicate = [&name] { Refuse("There is already a field named \u201C" + name + "\u201D."); };

    if (spec.Type == PdfFieldType::RadioButton) {
        if (auto group = FindField(file, name)) {
            auto field = As<PdfDictionary>(file.Get(group->Number));
            if (!field) throw InvalidDataException("The radio group was not found.");
            // A button is only ever hung under a radio group; under any other field it would turn that
            // field into a broken mixture.
            if (!IsRadioGroup(file, field)) duplicate();
            auto copy = field->Copy();
            // Gives the button its Parent and look only. The group's flags and tooltip stay as
            // they are, whatever the spec says.
            auto widget = Widget(update, page, spec, group);
            auto kids = std::make_shared<PdfArray>();
            // Starts from the current buttons, even if Kids is an object of its own; the group
            // copy then holds the longer array directly.
            if (auto current = As<PdfArray>(file.Resolve(field->Get("Kids")))) kids->Items = current->Items;
            kids->Items.push_back(widget);
            copy->Set("Kids", kids);
            update.Replace(group->Number, copy);
            update.AddAnnotation(*page, widget);
            // No field is listed, as the button is reached through its group, but the defaults
            // still have to be applied.
            update.AddFields({}, defaults);
            return;
        }
    }
    // Radio buttons get here only when no field that is an object of its own has the name. A field
    // written directly into its parent's array cannot be joined, and its name is refused here.
    if (update.FieldNames().contains(name)) duplicate();

    if (spec.Type == PdfFieldType::RadioButton) {
        auto field = std::make_shared<PdfDictionary>();
        field->Set("FT", Name("Btn"));
        field->Set("T", PdfString::Text(name));
        field->Set("Ff", Integer(Flags(spec) + FlagNoToggleToOff + FlagRadio));
        field->Set("V", Name("Off"));
        if (!spec.Tooltip.empty()) field->Set("TU", PdfString::Text(spec.Tooltip));
        // Group and button refer to each other: the group is added first to get the number the
        // button's Parent needs, and its Kids are filled in once the button has a number too.
        auto reference = update.Add(field);
        auto widget = Widget(update, page, spec, reference);
        field->Set("Kids", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{widget}));
        update.AddAnnotation(*page, widget);
        update.AddFields({reference}, defaults);
        return;
    }
    // Without a parent the widget is also the field, so one object is listed both in the page's
    // annotations and in the form's fields.
    auto widget = Widget(update, page, spec, nullptr);
    update.AddAnnotation(*page, widget);
    update.AddFields({widget}, defaults);
}

void PdfFormEditor::Change(PdfUpdate& update, const PageList& pages, const PdfFieldUpdateEdit& edit) {
    PdfFile& file = update.File();
    const PdfFieldSpec& spec = edit.Spec;
    const auto& page = PageOf(pages, edit.Page);
    auto reference = WidgetAt(file, *page, edit.WidgetIndex);
    // WidgetAt has already made sure that this is a dictionary. The copy keeps entries the edit
    // does not mention.
    auto widget = As<PdfDictionary>(file.Get(reference->Number))->Copy();
    widget->Set("Rect", Rect(spec.Rect));
    const std::string name = TrimWhiteSpace(spec.Name);
    auto tooltip = spec.Tooltip.empty() ? nullptr : PdfString::Text(spec.Tooltip);

    auto parentReference = As<PdfReference>(widget->Get("Parent"));
    auto parent = parentReference ? As<PdfDictionary>(file.Get(parentReference->Number)) : nullptr;
    if (parent) {
        // The field's data lives in the parent; the widget keeps everything else.
        auto field = parent->Copy();
        if (!name.empty()) field->Set("T", PdfString::Text(name));
        field->Set("TU", tooltip);
        // Clears just the two flags the spec decides and keeps the others, such as the radio bit.
        // With PDF's bit values, a required group of 49154 that becomes read-only instead ends as
        // 49152 + 1 = 49153.
        field->Set("Ff", Integer((CurrentFlags(*field) & ~(FlagReadOnly | FlagRequired)) + Flags(spec)));
        update.Replace(parentReference->Number, field);
    } else {
        const auto type = widget->NameOf("FT");
        if (!name.empty())
            widget->Set("T", PdfString::Text(name));
        else if (!As<PdfString>(widget->Get("T")))
            widget->Set("T", PdfString::Text("Field"));
        widget->Set("TU", tooltip);
        // Multiline is cleared along with the other two and set again for text fields only, as the
        // same bit is not meant for other types.
        std::int64_t flags =
            (CurrentFlags(*widget) & ~(FlagReadOnly | FlagRequired | FlagMultiline)) + Flags(spec);
        if (type == "Tx" && spec.Multiline) flags += FlagMultiline;
        widget->Set("Ff", Integer(flags));
        // Options that are all empty would leave a list without choices: the current ones stay then.
        if (const auto choices = Choices(spec); type == "Ch" && !choices.empty())
            widget->Set("Opt", TextArray(choices));
        // A negative size keeps the current appearance string, while 0 switches to automatic
        // sizing. Text colour and font are reset together with the size.
        if (type == "Tx" && !(spec.FontSize < 0)) widget->Set("DA", TextAppearance(spec.FontSize));
    }
    // Viewers build the missing appearance of text and choice fields from the new field ("NeedAppearances").
    const auto ownType = widget->NameOf("FT");
    // Widgets that name themselves buttons keep their appearance, as it holds their on and off
    // states.
    if (ownType == "Tx" || ownType == "Ch" || (!parentReference && !ownType)) widget->Set("AP", nullptr);
    update.Replace(reference->Number, widget);
    update.AddFields({}, [&file](PdfDictionary& form) { Defaults(file, form); });
}

// Unlinks the widget from the page first and then from its group or the form. Only the references
// to it are taken out; its own dictionary is not changed.
void PdfFormEditor::Delete(PdfUpdate& update, const PageList& pages, std::int32_t page,
                           std::int32_t widgetIndex) {
    PdfFile& file = update.File();
    const auto& pageReference = PageOf(pages, page);
    auto reference = WidgetAt(file, *pageReference, widgetIndex);
    auto widget = As<PdfDictionary>(file.Get(reference->Number));

    auto pageDictionary = file.Dict(file.Get(pageReference->Number));
    auto annots = pageDictionary->Get("Annots");
    // When Annots is an object of its own, replacing that array is enough and the page stays
    // untouched. Otherwise the page that contains the array is replaced. WidgetAt succeeded above,
    // so the array exists in both cases.
    if (auto annotsReference = As<PdfReference>(annots)) {
        update.Replace(annotsReference->Number,
                       Without(*As<PdfArray>(file.Resolve(annotsReference)), reference->Number));
    } else {
        auto copy = pageDictionary->Copy();
        copy->Set("Annots", Without(*As<PdfArray>(annots), reference->Number));
        update.Replace(pageReference->Number, copy);
    }

    std::shared_ptr<PdfReference> field = reference;
    auto parentReference = As<PdfReference>(widget->Get("Parent"));
    auto parent = parentReference ? As<PdfDictionary>(file.Get(parentReference->Number)) : nullptr;
    if (auto kids = parent ? As<PdfArray>(file.Resolve(parent->Get("Kids"))) : nullptr) {
        // With Kids 7 and 9, deleting 7 leaves the group with 9 and ends here. Deleting 9 after
        // that leaves no buttons, so the group itself is taken out of the form's fields.
        auto remaining = Without(*kids, reference->Number);
        if (!remaining->Items.empty()) {
            auto copy = parent->Copy();
            copy->Set("Kids", remaining);
            update.Replace(parentReference->Number, copy);
            return;
        }
        field = parentReference;
    }
    RemoveFromFields(update, *field);
}

// Replaces the innermost numbered object that contains the Fields array: the array itself, else
// the form, else the catalog. Without a form or a Fields array there is nothing to unlink, and the
// call does nothing.
void PdfFormEditor::RemoveFromFields(PdfUpdate& update, const PdfReference& field) {
    PdfFile& file = update.File();
    const auto root = file.Root();
    auto catalog = file.Dict(file.Get(root->Number));
    if (!catalog) throw InvalidDataException("The document catalog is missing.");
    auto entry = catalog->Get("AcroForm");
    auto formReference = As<PdfReference>(entry);
    std::shared_ptr<PdfDictionary> form;
    if (formReference) {
        form = As<PdfDictionary>(file.Get(formReference->Number));
    } else {
        form = As<PdfDictionary>(entry);
    }
    if (!form) return;
    // The form read from the file is cached and shared, so the change is made on a copy.
    form = form->Copy();
    auto fields = form->Get("Fields");
    if (auto fieldsReference = As<PdfReference>(fields)) {
        if (auto array = As<PdfArray>(file.Resolve(fieldsReference)))
            update.Replace(fieldsReference->Number, Without(*array, field.Number));
        // The form refers to the array by number and so needs no change of its own.
        return;
    }
    auto array = As<PdfArray>(fields);
    if (!array) return;
    form->Set("Fields", Without(*array, field.Number));
    if (formReference) {
        update.Replace(formReference->Number, form);
    } else {
        // A form written directly into the catalog has no number to replace, so the catalog is
        // written again with the new form inside.
        auto copy = catalog->Copy();
        copy->Set("AcroForm", form);
        update.Replace(root->Number, copy);
    }
}

}  // namespace vantle::pdfengine
