// Form design in the reader: fields created with the six field tools, moved and resized by their frame or to
// an exact size, changed in the properties dialog, duplicated and deleted. Each is one form edit through the
// change pipeline, so it makes a working copy and can be undone.
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/forms/field_properties_dialog.h"
#include "app/reader/form_design.h"
#include "app/reader/reader_page_view_model.h"
#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "engine/writing/pdf_field_spec.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfFieldCreateEdit;
using pdfengine::PdfFieldDeleteEdit;
using pdfengine::PdfFieldSpec;
using pdfengine::PdfFieldType;
using pdfengine::PdfFieldUpdateEdit;
using pdfengine::PdfFormField;
using pdfengine::PdfRect;

namespace {

// PdfRect takes its sides as left, bottom, right, top; y grows upwards in page space, so Top is
// the larger value.
PdfRect RectOf(const PdfFormField& field) {
    return {field.Left, field.Bottom, field.Right, field.Top};
}

// The two corners may come in either order, since a drag can run any way. Corners (200, 550) and
// (100, 500) give left 100, bottom 500, right 200, top 550.
PdfRect Bounds(QPointF a, QPointF b) {
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
}

// Form fields are written by the engine's own file layer, which takes no password: a protected document
// takes no field changes (filling goes through the library and works). The refusal comes before any dialog
// and any working copy, with the file layer's own words.
bool IsProtected(const PdfTabViewModel* tab) {
    // A missing tab counts as not protected, so callers still make their own check for one.
    return tab != nullptr && tab->Info().IsEncrypted;
}

// The exception is built without being thrown, because NotifyFailure takes an exception_ptr, the
// same form a caught failure has.
std::exception_ptr ProtectedFailure() {
    return std::make_exception_ptr(pdfengine::PdfException(
        pdfengine::PdfError::PasswordRequired, "This document is protected: its password is needed to change it."));
}

}  // namespace

// The names come from the whole document, not from the pages read so far, so a new name can be
// checked against fields on pages not yet shown. Buttons of one radio group share a name and
// appear once in the set. No tab or no form gives an empty set.
QCoro::Task<QSet<QString>> ReaderPageViewModel::FieldNamesAsync() {
    QSet<QString> names;
    if (!selectedDocument_ || !selectedDocument_->Info().HasForm) co_return names;
    auto listing = AllFieldsAsync();
    const std::vector<PdfFormField> fields = co_await std::move(listing);
    for (const auto& field : fields) names.insert(QString::fromStdString(field.Name));
    co_return names;
}

// Works in a fixed order: the points become a page rectangle, a name is proposed, the dialog runs,
// and only an accepted dialog leads to a change. Of the points only the first and the last count.
// The result is false on each refusal or cancel, otherwise what SaveMarksAsync returns.
QCoro::Task<bool> ReaderPageViewModel::CreateFieldAsync(PdfPageViewModel* page, MarkTool tool,
                                                        std::vector<QPointF> points) {
    if (IsProtected(selectedDocument_)) {
        NotifyFailure(Text("pdf.edit.failed"), ProtectedFailure());
        co_return false;
    }
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab || page == nullptr || points.empty()) co_return false;
    if (tab->Rotation() != 0) {
        Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.text.turned.title"), Text("pdf.text.turned"));
        co_return false;
    }
    QPointer<ReaderPageViewModel> self(this);
    // The page can be destroyed while the geometry is awaited, so it is watched and tested again
    // before use.
    QPointer<PdfPageViewModel> alive(page);
    auto geometry = tab->EnsureGeometryAsync(page);
    co_await std::move(geometry);
    if (!self || !tab || !alive) co_return false;
    const PdfFieldType type = FieldTypeOf(tool);
    const QPointF first = points.front();
    QPointF last = points.back();
    // A movement under 6 view units on both axes is taken as a click and gets the default size; 3
    // by 40 is still a drag. The default size is in points, so it is scaled to view units first:
    // at zoom 1.5 the factor is 1.5 * 96 / 72 = 2, and 72 points span 144 units.
    if (std::abs(last.x() - first.x()) < 6 && std::abs(last.y() - first.y()) < 6) {
        const double scale = tab->Zoom() * 96 / 72;
        const QSizeF size = DefaultFieldSize(type);
        last = first + QPointF(size.width() * scale, size.height() * scale);
    }
    // Mapped before the dialog opens, so zooming or scrolling afterwards cannot move the new
    // field.
    PdfRect rect = Bounds(tab->ToPdf(*page, first.x(), first.y()), tab->ToPdf(*page, last.x(), last.y()));
    // Check boxes and radio buttons are made square from the shorter side, keeping the top left
    // corner. Left 100, bottom 500, right 140, top 520 has a shorter side of 20 and becomes 100,
    // 500, 120, 520.
    if (type == PdfFieldType::CheckBox || type == PdfFieldType::RadioButton) {
        const double side = std::min(rect.Width(), rect.Height());
        rect = {rect.Left, rect.Top - side, rect.Left + side, rect.Top};
    }
    // The index is copied now because the page object is not tested again after the awaits that
    // follow.
    const int pageIndex = page->Index();
    auto naming = FieldNamesAsync();
    const QSet<QString> names = co_await std::move(naming);
    if (!self) co_return false;
    const bool radio = type == PdfFieldType::RadioButton;
    // A new radio button is offered the group used last, so several buttons placed in a row join
    // one group. Other fields, and the first radio button, get a name made from the type's prefix
    // and the names in use.
    const QString proposed = radio && lastRadioGroup_ ? *lastRadioGroup_ : NewFieldName(Text(FieldPrefixKey(type)), names);
    // The dialog only gets a raw pointer to this model. The model has to outlive it, as the
    // answers are read after the dialog is gone. The last argument is true for a new field;
    // FieldProperties passes false.
    auto model = std::make_unique<FieldPropertiesViewModel>(type, proposed, names, true);
    if (radio) {
        auto listing = AllFieldsAsync();
        const std::vector<PdfFormField> fields = co_await std::move(listing);
        if (!self) co_return false;
        // The value is chosen against the fields already in the document, so that the button
        // starts with one its group does not use yet.
        model->SetExportValue(FreeRadioChoice(fields, proposed));
    } else if (type == PdfFieldType::ComboBox || type == PdfFieldType::ListBox) {
        // A list starts with three sample choices, one on each line of the options text.
        model->SetOptionsText(QStringList{Format("pdf.field.choice", 1), Format("pdf.field.choice", 2),
                                          Format("pdf.field.choice", 3)}
                                  .join(QLatin1Char('\n')));
    }
    {
        // The inner block destroys the dialog before the model is read and the change is saved.
        FieldPropertiesDialog dialog(model.get(), DialogOwner());
        auto showing = context_->Dialogs().ShowDialogAsync(dialog.Window());
        co_await std::move(showing);
    }
    if (!self || !model->Accepted()) co_return false;
    // Remembered as soon as the dialog is accepted, before the save, and only for radio buttons.
    if (radio) lastRadioGroup_ = model->Name().trimmed();
    PdfEditList edits{std::make_shared<PdfFieldCreateEdit>(model->ToSpec(pageIndex, rect, QString()))};
    auto saving = SaveMarksAsync(std::move(edits), pageIndex, std::nullopt);
    co_return co_await std::move(saving);
}

// Changes the properties and leaves the place alone: the spec is built from the dialog with the
// field's present page and rectangle, then written by SaveFieldAsync.
QCoro::Task<> ReaderPageViewModel::FieldProperties() {
    if (IsProtected(selectedDocument_)) {
        NotifyFailure(Text("pdf.edit.failed"), ProtectedFailure());
        co_return;
    }
    if (!selectedField_ || !fieldPage_) co_return;
    // A copy, because the selection can change or be cleared while the dialog is open.
    const PdfFormField field = *selectedField_;
    QPointer<PdfPageViewModel> page = fieldPage_;
    QPointer<ReaderPageViewModel> self(this);
    auto naming = FieldNamesAsync();
    const QSet<QString> names = co_await std::move(naming);
    if (!self) co_return;
    auto model = std::make_unique<FieldPropertiesViewModel>(field.Type, QString::fromStdString(field.Name), names,
                                                            false);
    model->LoadFrom(field);
    {
        FieldPropertiesDialog dialog(model.get(), DialogOwner());
        auto showing = context_->Dialogs().ShowDialogAsync(dialog.Window());
        co_await std::move(showing);
    }
    if (!self || !model->Accepted()) co_return;
    auto saving = SaveFieldAsync(page, field, model->ToSpec(field.Page, RectOf(field), QString()));
    co_await std::move(saving);
}

// The common path for changed properties, a moved frame and a new size: one update edit, then the
// field is read back and selected again. The result tells whether the change was made, even when
// the field cannot be selected afterwards. The page is taken from field.Page, so the first
// parameter has no name.
QCoro::Task<bool> ReaderPageViewModel::SaveFieldAsync(PdfPageViewModel*, PdfFormField field, PdfFieldSpec spec) {
    if (IsProtected(selectedDocument_)) {
        NotifyFailure(Text("pdf.edit.failed"), ProtectedFailure());
        co_return false;
    }
    QPointer<ReaderPageViewModel> self(this);
    PdfEditList edits{std::make_shared<PdfFieldUpdateEdit>(field.Page, field.AnnotIndex, std::move(spec))};
    auto saving = SaveMarksAsync(std::move(edits), field.Page, std::nullopt);
    const bool made = co_await std::move(saving);
    if (!self || !made) co_return made;
    // Looked up again after the save, with the page index checked against the present page count,
    // since the earlier state may no longer hold.
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr || field.Page < 0 || field.Page >= tab->PageCount()) co_return made;
    QPointer<PdfPageViewModel> target = tab->Page(field.Page);
    auto reading = FieldsOfAsync(target);
    const std::vector<PdfFormField> fields = co_await std::move(reading);
    if (!self || !target) co_return made;
    // Matched by annotation index and not by name, because the update may just have renamed the
    // field.
    const auto same = std::find_if(fields.begin(), fields.end(),
                                   [&](const PdfFormField& f) { return f.AnnotIndex == field.AnnotIndex; });
    // Selecting the field as read back puts the frame on its new rectangle. If it is not found,
    // the selection is cleared rather than left on old data.
    if (same != fields.end())
        SelectField(target, *same);
    else
        SelectField(nullptr, std::nullopt);
    co_return made;
}

// Takes the frame after a move or resize in view coordinates. The refusal of protected documents
// is left to SaveFieldAsync.
QCoro::Task<bool> ReaderPageViewModel::PlaceSelectedFieldAsync(MarkFrame frame) {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!selectedField_ || !fieldPage_ || !tab) co_return false;
    const PdfFormField field = *selectedField_;
    // The frame's top edge maps to the larger y in page space, so Bounds sorts the corners again.
    const PdfRect rect = Bounds(tab->ToPdf(*fieldPage_, frame.Left, frame.Top),
                                tab->ToPdf(*fieldPage_, frame.Right(), frame.Bottom()));
    auto saving = SaveFieldAsync(fieldPage_, field, KeepFieldSpec(field, rect));
    co_return co_await std::move(saving);
}

QCoro::Task<> ReaderPageViewModel::ResizeField() {
    if (IsProtected(selectedDocument_)) {
        NotifyFailure(Text("pdf.edit.failed"), ProtectedFailure());
        co_return;
    }
    if (!selectedField_) co_return;
    const PdfFormField field = *selectedField_;
    QPointer<ReaderPageViewModel> self(this);
    const QLocale locale;
    // The prompt starts with whole numbers, halves rounded to even: 150.4 by 20.5 points is shown
    // as 150 × 20.
    const QString initial = locale.toString(static_cast<qlonglong>(std::nearbyint(field.Right - field.Left))) +
                            QStringLiteral(" \u00D7 ") +
                            locale.toString(static_cast<qlonglong>(std::nearbyint(field.Top - field.Bottom)));
    auto asking = context_->Dialogs().PromptAsync(Text("pdf.field.size.title"),
                                                  Format("pdf.field.size.message", FieldLabel(field)), initial);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!self || !answer) co_return;
    // An answer that cannot be read as a size gives a warning and changes nothing.
    const std::optional<QSizeF> size = TryParseSize(*answer);
    if (!size) {
        Warn(Text("pdf.field.size.title"), Text("pdf.field.size.invalid"));
        co_return;
    }
    // ResizeSelectedFieldAsync reads the selection afresh, so nothing happens if it was cleared
    // while the prompt was open.
    auto resizing = ResizeSelectedFieldAsync(size->width(), size->height());
    co_await std::move(resizing);
}

QCoro::Task<bool> ReaderPageViewModel::ResizeSelectedFieldAsync(double width, double height) {
    if (!selectedField_) co_return false;
    const PdfFormField field = *selectedField_;
    // The top left corner stays and the field grows to the right and down. Left 100, bottom 600,
    // right 200, top 620 set to 150 by 30 becomes 100, 590, 250, 620.
    const PdfRect rect{field.Left, field.Top - height, field.Left + width, field.Top};
    auto saving = SaveFieldAsync(fieldPage_, field, KeepFieldSpec(field, rect));
    co_return co_await std::move(saving);
}

// Creates a second field from the selected one in one change, then finds the new field in the page
// as read back and selects it.
QCoro::Task<> ReaderPageViewModel::DuplicateField() {
    if (IsProtected(selectedDocument_)) {
        NotifyFailure(Text("pdf.edit.failed"), ProtectedFailure());
        co_return;
    }
    if (!selectedField_ || !fieldPage_) co_return;
    const PdfFormField field = *selectedField_;
    QPointer<ReaderPageViewModel> self(this);
    // This rectangle serves twice: as the place of the copy, and to recognise the copy after the
    // save.
    const PdfRect rect = CopyFieldRect(RectOf(field));
    auto naming = FieldNamesAsync();
    const QSet<QString> names = co_await std::move(naming);
    if (!self) co_return;
    const QString own = QString::fromStdString(field.Name);
    QString name;
    QString exportValue;
    if (field.Type == PdfFieldType::RadioButton) {
        // The copy joins the group under the same name, with a value of its own.
        name = own;
        auto listing = AllFieldsAsync();
        const std::vector<PdfFormField> fields = co_await std::move(listing);
        if (!self) co_return;
        exportValue = FreeRadioChoice(fields, own);
    } else {
        name = CopyFieldName(own, names);
        exportValue = QString::fromStdString(field.ExportValue);
    }
    // KeepFieldSpec supplies the source's properties with the new rectangle; the name, font size
    // and export value set below replace what it carried over.
    PdfFieldSpec spec = KeepFieldSpec(field, rect);
    spec.Name = name.toStdString();
    spec.FontSize = 0;
    spec.ExportValue = exportValue.toStdString();
    PdfEditList edits{std::make_shared<PdfFieldCreateEdit>(std::move(spec))};
    auto saving = SaveMarksAsync(std::move(edits), field.Page, std::nullopt);
    const bool made = co_await std::move(saving);
    if (!self || !made) co_return;
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr || field.Page < 0 || field.Page >= tab->PageCount()) co_return;
    QPointer<PdfPageViewModel> target = tab->Page(field.Page);
    auto reading = FieldsOfAsync(target);
    const std::vector<PdfFormField> fields = co_await std::move(reading);
    if (!self || !target) co_return;
    const std::string wanted = name.toStdString();
    // The name alone is not enough, as a copied radio button shares it with its whole group, so
    // the lower left corner must also lie within one point on each axis. The search runs from the
    // end, so the last match wins.
    const auto copy = std::find_if(fields.rbegin(), fields.rend(), [&](const PdfFormField& f) {
        return f.Name == wanted && std::abs(f.Left - rect.Left) < 1 && std::abs(f.Bottom - rect.Bottom) < 1;
    });
    // Without a match the selection is left as it is.
    if (copy != fields.rend()) SelectField(target, *copy);
}

// The page and annotation index identify the widget to remove. The copy of the field keeps the
// page index valid for the save, whatever happens to the selection.
QCoro::Task<bool> ReaderPageViewModel::DeleteSelectedFieldAsync() {
    if (IsProtected(selectedDocument_)) {
        NotifyFailure(Text("pdf.edit.failed"), ProtectedFailure());
        co_return false;
    }
    if (!selectedField_) co_return false;
    const PdfFormField field = *selectedField_;
    PdfEditList edits{std::make_shared<PdfFieldDeleteEdit>(field.Page, field.AnnotIndex)};
    auto saving = SaveMarksAsync(std::move(edits), field.Page, std::nullopt);
    co_return co_await std::move(saving);
}

}  // namespace vantle::pdfvantle
