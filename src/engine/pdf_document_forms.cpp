// Form fields: listing the widgets of pages, filling a field through the document's form-fill environment as
// a user would (so that the library regenerates the widget's appearance), and flattening pages.
#include <algorithm>
#include <cmath>

#include "common/utf.h"
#include "engine/internal/marks.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// Being marked as never returning lets callers test a handle or an optional, call this, and use
// the value afterwards without an else branch.
[[noreturn]] void Fail(const std::string& message) {
    throw PdfException(PdfError::Unknown, message);
}

// Announces a page to the form-fill environment for one scope.
class FormPage {
public:
    // A null form turns both the announcement and its counterpart in the destructor into no-ops,
    // so callers need not branch.
    FormPage(FormHandle form, PageHandle page) : form_(form), page_(page) {
        if (form_ != nullptr) Pdfium::FORM_OnAfterLoadPage(page_, form_);
    }
    // The page must still be open at this point. An object of this class therefore has to be
    // declared after the ScopedPage it refers to, so that it is destroyed first.
    ~FormPage() {
        if (form_ != nullptr) Pdfium::FORM_OnBeforeClosePage(page_, form_);
    }
    // A copy would announce the closing of the same page a second time.
    FormPage(const FormPage&) = delete;
    FormPage& operator=(const FormPage&) = delete;

private:
    FormHandle form_;
    PageHandle page_;
};

// Types above Signature are the library's XFA kinds.
PdfFieldType TypeOf(int type) {
    // Only the upper end is checked here; ReadField has already dropped types of zero and below.
    return type > static_cast<int>(PdfFieldType::Signature) ? PdfFieldType::Unknown
                                                            : static_cast<PdfFieldType>(type);
}

}  // namespace

// Replaces the widget's whole text as if it were typed. The widget is left focused, so the caller
// has to drop the focus afterwards, as FillField does.
void TypeText(FormHandle form, PageHandle page, AnnotationHandle widget, const std::string& text) {
    std::u16string units;
    const std::u16string source = Utf8ToUtf16(text);
    units.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        // Line breaks are passed on as a single carriage return. The return of a CR LF pair is
        // skipped and its line feed converted, so "a\r\nb" and "a\nb" both arrive as "a\rb", and a
        // lone return stays as it is.
        if (source[i] == u'\r' && i + 1 < source.size() && source[i + 1] == u'\n') continue;
        units += source[i] == u'\n' ? u'\r' : source[i];
    }
    // The next two calls name no widget and act on whichever has the focus, so it must be set
    // first. Selecting everything makes the new text replace the old value instead of being
    // inserted into it.
    Pdfium::FORM_SetFocusedAnnot(form, widget);
    Pdfium::FORM_SelectAllText(form, page);
    Pdfium::FORM_ReplaceSelection(form, page, units.c_str());
}

std::string FormString(const StringGetter& getter) {
    const unsigned long length = getter(nullptr, 0);
    // Lengths are in bytes and include a two-byte terminator, so an empty string reports 2. A
    // two-letter value reports 6, which gives a buffer of three units, and the loop below then
    // removes the terminator.
    if (length < 3) return {};
    std::u16string buffer(length / 2, u'\0');
    getter(buffer.data(), length);
    while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
    return Utf16ToUtf8(buffer);
}

std::optional<PdfFormField> ReadField(FormHandle form, AnnotationHandle widget, std::int32_t pageIndex,
                                      std::int32_t annotIndex) {
    const int type = Pdfium::FPDFAnnot_GetFormFieldType(form, widget);
    if (type <= 0) return std::nullopt;
    PdfFormField field;
    field.Type = TypeOf(type);
    RectF rect{};
    if (Pdfium::FPDFAnnot_GetRect(widget, &rect)) {
        // Values that are no numbers read as zero, which the field JSON can carry.
        const auto finite = [](float v) { return std::isfinite(v) ? static_cast<double>(v) : 0.0; };
        const double l = finite(rect.Left), r = finite(rect.Right), b = finite(rect.Bottom),
                     t = finite(rect.Top);
        // A rectangle may be stored with its corners swapped, so the sides are sorted: a left of
        // 200 and a right of 50 become 50 and 200.
        field.Left = std::min(l, r), field.Right = std::max(l, r);
        field.Bottom = std::min(b, t), field.Top = std::max(b, t);
    }
    field.Name = FormString([&](char16_t* buffer, unsigned long length) {
        return Pdfium::FPDFAnnot_GetFormFieldName(form, widget, buffer, length);
    });
    field.Tooltip = FormString([&](char16_t* buffer, unsigned long length) {
        return Pdfium::FPDFAnnot_GetFormFieldAlternateName(form, widget, buffer, length);
    });
    field.Value = FormString([&](char16_t* buffer, unsigned long length) {
        return Pdfium::FPDFAnnot_GetFormFieldValue(form, widget, buffer, length);
    });
    field.Page = pageIndex;
    field.AnnotIndex = annotIndex;
    const int flags = Pdfium::FPDFAnnot_GetFormFieldFlags(form, widget);
    field.ReadOnly = (flags & FieldFlagReadOnly) != 0;
    field.Required = (flags & FieldFlagRequired) != 0;
    // The remaining flags have a meaning only for certain field types, so each is read just for
    // the type it belongs to.
    if (field.Type == PdfFieldType::Text) {
        field.Multiline = (flags & FieldFlagMultiline) != 0;
        field.Password = (flags & FieldFlagPassword) != 0;
    }
    if (field.Type == PdfFieldType::ComboBox) field.Editable = (flags & FieldFlagComboEdit) != 0;
    if (field.Type == PdfFieldType::ListBox) field.MultiSelect = (flags & FieldFlagMultiSelect) != 0;
    if (field.IsToggle()) {
        field.Checked = Pdfium::FPDFAnnot_IsChecked(form, widget);
        field.ExportValue = FormString([&](char16_t* buffer, unsigned long length) {
            return Pdfium::FPDFAnnot_GetFormFieldExportValue(form, widget, buffer, length);
        });
    }
    if (field.IsChoice()) {
        // The cap limits both lists: a selected option beyond it is not reported either. A count
        // of zero or less skips the loop.
        const int count = std::min(Pdfium::FPDFAnnot_GetOptionCount(form, widget), PdfFormField::MaxOptions);
        for (int i = 0; i < count; ++i) {
            field.Options.push_back(FormString([&](char16_t* buffer, unsigned long length) {
                return Pdfium::FPDFAnnot_GetOptionLabel(form, widget, i, buffer, length);
            }));
            if (Pdfium::FPDFAnnot_IsOptionSelected(form, widget, i)) field.Selected.push_back(i);
        }
    }
    return field;
}

// Without a page index every page is read; for a document of no pages the last index is -1 and the
// loop does not run. With an index, first and last are the same page.
std::vector<PdfFormField> PdfDocument::GetFormFields(std::optional<std::int32_t> pageIndex) {
    state_->Handle();
    SyncLock lock(Pdfium::Sync());
    const FormHandle form = state_->Form();
    // This comes before any page is loaded, so a document without a form gives an empty list
    // whatever page was asked for.
    if (form == nullptr) return {};
    const DocumentHandle document = state_->Handle();
    std::int32_t first = 0, last = CountPages(document) - 1;
    if (pageIndex) first = last = *pageIndex;
    std::vector<PdfFormField> fields;
    for (std::int32_t index = first; index <= last; ++index) {
        ScopedPage page(state_->LoadPage(index));
        FormPage announced(form, page.Get());
        const int count = Pdfium::FPDFPage_GetAnnotCount(page.Get());
        for (int i = 0; i < count; ++i) {
            ScopedAnnotation widget(Pdfium::FPDFPage_GetAnnot(page.Get(), i));
            if (!widget || Pdfium::FPDFAnnot_GetSubtype(widget.Get()) != AnnotWidget) continue;
            // The index passed on counts all annotations of the page, not just widgets: a widget
            // after one link gets 1. FillField looks the widget up by that same number, so
            // counting widgets alone would make it find the wrong annotation.
            if (auto field = ReadField(form, widget.Get(), index, i)) fields.push_back(std::move(*field));
        }
    }
    return fields;
}

// Refusals that can be decided early, such as a missing widget or a read-only field, come before
// anything is touched. Once a widget has the focus, every way out has to drop it, including those
// that throw.
void FillField(PdfDocument::State& state, PageHandle page, const PdfFieldValueEdit& edit) {
    const FormHandle form = state.Form();
    if (form == nullptr) Fail("This document has no form.");
    FormPage announced(form, page);
    ScopedAnnotation widget(Pdfium::FPDFPage_GetAnnot(page, edit.AnnotIndex));
    if (!widget || Pdfium::FPDFAnnot_GetSubtype(widget.Get()) != AnnotWidget)
        Fail("The form field was not found.");
    const AnnotationHandle w = widget.Get();
    if ((Pdfium::FPDFAnnot_GetFormFieldFlags(form, w) & FieldFlagReadOnly) != 0)
        Fail("This field is read-only.");
    RectF rect{};
    Pdfium::FPDFAnnot_GetRect(w, &rect);
    // The middle of the widget is where a toggle gets clicked. Averaging makes the order of the
    // sides irrelevant: 100 and 120 give 110 either way round.
    const double cx = (static_cast<double>(rect.Left) + rect.Right) / 2;
    const double cy = (static_cast<double>(rect.Top) + rect.Bottom) / 2;
    const auto cannot = [] { Fail("This field cannot be filled that way."); };
    switch (TypeOf(Pdfium::FPDFAnnot_GetFormFieldType(form, w))) {
        case PdfFieldType::Text:
            if (!edit.Text) cannot();
            TypeText(form, page, w, *edit.Text);
            break;
        case PdfFieldType::CheckBox:
        case PdfFieldType::RadioButton:
            if (!edit.Checked) cannot();
            // A click flips the state rather than setting it, so it is sent only when the state
            // differs; clicking a box that is already as wanted would undo it.
            if (Pdfium::FPDFAnnot_IsChecked(form, w) != *edit.Checked) {
                Pdfium::FORM_OnMouseMove(form, page, 0, cx, cy);
                Pdfium::FORM_OnLButtonDown(form, page, 0, cx, cy);
                Pdfium::FORM_OnLButtonUp(form, page, 0, cx, cy);
                // A click never turns a radio button off: saying so beats reporting a change that did not
                // happen.
                if (Pdfium::FPDFAnnot_IsChecked(form, w) != *edit.Checked) {
                    // The throw below skips the release at the end of the function, so the focus
                    // is dropped here first.
                    Pdfium::FORM_ForceToKillFocus(form);
                    cannot();
                }
            }
            break;
        case PdfFieldType::ComboBox:
        case PdfFieldType::ListBox: {
            const bool combo = TypeOf(Pdfium::FPDFAnnot_GetFormFieldType(form, w)) == PdfFieldType::ComboBox;
            // An option index wins over text when the edit carries both. Text alone is accepted
            // for a combo box but not for a list box.
            if (!edit.OptionIndex) {
                if (!combo || !edit.Text) cannot();
                TypeText(form, page, w, *edit.Text);
                // Dropping the focus commits the typed text, so it must happen before the value is
                // read back for the comparison.
                Pdfium::FORM_ForceToKillFocus(form);
                // The library keeps a combo box's selected option over typed text when the text does not
                // replace it; a fill that left another value is refused rather than reported as done.
                const std::string value = FormString([&](char16_t* buffer, unsigned long length) {
                    return Pdfium::FPDFAnnot_GetFormFieldValue(form, w, buffer, length);
                });
                if (value != *edit.Text) cannot();
                break;
            }
            const int index = *edit.OptionIndex;
            Pdfium::FORM_SetFocusedAnnot(form, w);
            // The range is checked against the library's full option count, not the capped list
            // ReadField returns. The focus is already set by now, so a refusal has to release it.
            if (index < 0 || index >= Pdfium::FPDFAnnot_GetOptionCount(form, w) ||
                !Pdfium::FORM_SetIndexSelected(form, page, index, 1)) {
                Pdfium::FORM_ForceToKillFocus(form);
                Fail("That choice is not in the list.");
            }
            break;
        }
        default:
            cannot();
    }
    // Losing the focus is what commits typed text and choices to the field; without it the new
    // value could stay in the editing control.
    Pdfium::FORM_ForceToKillFocus(form);
}

// The form announcement ends with its own block, before the appearances are built and the page is
// flattened.
std::int32_t FlattenPage(PdfDocument::State& state, PageHandle page) {
    if (const FormHandle form = state.Form()) {
        FormPage announced(form, page);
    }
    // Flattening draws the annotations' appearances into the page content, so they have to be
    // built before it.
    BuildAppearances(page);
    const int result = Pdfium::FPDFPage_Flatten(page, FlattenForDisplay);
    if (result == FlattenFail) Fail("The page could not be flattened.");
    // Only failure throws. The caller can still tell a flattened page from one that had nothing to
    // flatten.
    return result;
}

}  // namespace vantle::pdfengine
