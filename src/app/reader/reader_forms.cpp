// Filling the document's form in place: the fields of each page and their outlines, the field under a point,
// the field selection, the in-place editor with its commit and Tab order, and the form-wide commands (clear,
// flatten). Every value written is one change of the document, so undo takes it back.
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfException;
using pdfengine::PdfFieldType;
using pdfengine::PdfFieldValueEdit;
using pdfengine::PdfFormField;
using pdfengine::PdfWorkerException;
using FieldList = std::vector<PdfFormField>;

namespace {

// The height of one reading band: fields whose tops lie within it count as one line.
constexpr double BandHeight = 4;

// Decides where the Tab order stops: writable fields that open an in-place editor. Check boxes,
// radio buttons, signatures and push buttons are passed over.
bool IsFillable(const PdfFormField& field) {
    return !field.ReadOnly && (field.Type == PdfFieldType::Text || field.Type == PdfFieldType::ComboBox ||
                               field.Type == PdfFieldType::ListBox);
}

// An index outside the document is moved to the nearest page: 7 in a document of 5 pages gives
// index 4. The empty document is handled first, because std::clamp must not get an upper bound
// below the lower one.
PdfPageViewModel* PageAtOrLast(const PdfTabViewModel& tab, int index) {
    if (tab.PageCount() == 0) return nullptr;
    return tab.Page(std::clamp(index, 0, tab.PageCount() - 1));
}

// Only says which widget is meant. The caller then sets the one member that suits the type: Text,
// Checked or OptionIndex.
std::shared_ptr<PdfFieldValueEdit> ValueEdit(const PdfFormField& field) {
    return std::make_shared<PdfFieldValueEdit>(field.Page, field.AnnotIndex);
}

}  // namespace

// ---- Editor, outlines and modes ----

void ReaderPageViewModel::SetFieldDraft(FieldDraft* value) {
    // Setting the same draft again must stop here; going on would schedule the draft still in use
    // for deletion.
    if (fieldDraft_ == value) return;
    FieldDraft* old = fieldDraft_;
    // The page lets go of the old draft only if it still holds that one, so a newer draft on the
    // page is not removed.
    if (old != nullptr && old->Page() != nullptr && old->Page()->GetFieldDraft() == old)
        old->Page()->SetFieldDraft(nullptr);
    fieldDraft_ = value;
    if (value != nullptr && value->Page() != nullptr) value->Page()->SetFieldDraft(value);
    // Deleted later from the event loop, since this can be reached from a call the old editor is
    // still making.
    if (old != nullptr) old->deleteLater();
    emit fieldDraftChanged();
}

void ReaderPageViewModel::SetHighlightFields(bool value) {
    if (highlightFields_ == value) return;
    highlightFields_ = value;
    RefreshFieldBoxes();
    emit highlightFieldsChanged();
}

// Switches between filling fields and designing them. The flag is set first, because the outlines
// drawn below read it for their labels.
void ReaderPageViewModel::SetIsEditingFields(bool value) {
    if (isEditingFields_ == value) return;
    isEditingFields_ = value;
    // Turning the mode on selects the Select tool, shows the outlines and deals with an open
    // editor. Turning it off leaves the tool and the highlighting as they are.
    if (value) {
        SetTool(MarkTool::Select);
        SetHighlightFields(true);
        CommitFieldDraft();
    }
    // The selection is dropped in both directions, so no frame from one mode stays in the other.
    SelectField(nullptr, std::nullopt);
    // Needed even after SetHighlightFields, which returns early when highlighting is already on;
    // the labels still have to change.
    RefreshFieldBoxes();
    emit isEditingFieldsChanged();
}

// The tooltip is the text meant for readers, so it is preferred; the field name stands in when
// there is none.
QString ReaderPageViewModel::FieldLabel(const PdfFormField& field) {
    return QString::fromStdString(field.Tooltip.empty() ? field.Name : field.Tooltip);
}

MarkFrame ReaderPageViewModel::FieldFrame(const PdfTabViewModel& tab, const PdfPageViewModel& page,
                                          const PdfFormField& field) {
    const PageHighlight box = tab.Map(page, false, {field.Left, field.Bottom, field.Right, field.Top});
    // Field frames always have handles: in design mode they move and resize the widget.
    return {box.Left, box.Top, box.Width, box.Height, true};
}

// Builds the outlines from the fields already stored on the page and reads nothing itself. The
// label depends on the mode, the type and whether the field has a value.
void ReaderPageViewModel::ShowFieldBoxes(PdfPageViewModel* page) {
    if (page == nullptr) return;
    const PdfTabViewModel* tab = page->Owner();
    // The boxes are emptied rather than left alone, so outlines already drawn disappear when
    // highlighting is turned off.
    if (!highlightFields_ || tab == nullptr || !page->Fields() || page->Fields()->empty()) {
        page->SetFieldBoxes({});
        return;
    }
    QList<FieldBox> boxes;
    for (const PdfFormField& field : *page->Fields()) {
        if (field.Type == PdfFieldType::PushButton) continue;
        QString label;
        // In design mode each outlined field shows its name, whether it is a toggle, signed or
        // filled.
        if (isEditingFields_) {
            label = QString::fromStdString(field.Name);
        } else if (field.IsToggle()) {
            label.clear();
        } else if (field.Type == PdfFieldType::Signature) {
            label = FieldLabel(field);
        } else if (field.Value.empty() && field.Selected.empty()) {
            // An empty field shows what to enter; a filled one only its value.
            label = FieldLabel(field);
        }
        const MarkFrame frame = FieldFrame(*tab, *page, field);
        boxes.append(FieldBox{frame.Left, frame.Top, frame.Width, frame.Height, field.Required, field.ReadOnly,
                              label, isEditingFields_});
    }
    page->SetFieldBoxes(std::move(boxes));
}

// Pages whose fields have not been read are skipped; FieldsOfAsync draws their outlines when it
// stores the fields.
void ReaderPageViewModel::RefreshFieldBoxes() {
    PdfTabViewModel* tab = SelectedDocument();
    if (tab == nullptr) return;
    for (int i = 0; i < tab->PageCount(); ++i) {
        PdfPageViewModel* page = tab->Page(i);
        if (page->Fields()) ShowFieldBoxes(page);
    }
}

void ReaderPageViewModel::OnFieldViewChanged() {
    // The outlines move with the page; an open editor would stand over the wrong place.
    RefreshFieldBoxes();
    // The draft keeps the frame it was created with, so after a zoom or rotation it is closed
    // instead of moved.
    CancelFieldDraft();
    RefreshMarkFrame();
}

void ReaderPageViewModel::RaiseFormState() {
    emit hasFormChanged();
    RaiseCommands(CommandTrigger::FormState);
}

// ---- Fields of the pages ----

QCoro::Task<FieldList> ReaderPageViewModel::FieldsOfAsync(PdfPageViewModel* page) {
    // Reads the fields of a page once and keeps them on the page, so later calls answer from
    // there. Each await can outlast this object, the page or the tab, which is why they are tested
    // again after it.
    if (page == nullptr) co_return FieldList{};
    if (page->Fields()) co_return *page->Fields();
    const QPointer<ReaderPageViewModel> self(this);
    const QPointer<PdfPageViewModel> alive(page);
    const QPointer<PdfTabViewModel> tab(page->Owner());
    if (!tab) co_return FieldList{};
    if (!tab->Info().HasForm) {
        // Storing an empty list marks the page as read, so a document without a form is not asked
        // again.
        page->SetFields(FieldList{});
        co_return FieldList{};
    }
    // This runs for each page that is read. Without the unique connection, a tab with ten pages
    // read would run the handler ten times for one zoom step.
    connect(tab, &PdfTabViewModel::zoomChanged, this, &ReaderPageViewModel::OnFieldViewChanged,
            Qt::UniqueConnection);
    connect(tab, &PdfTabViewModel::rotationChanged, this, &ReaderPageViewModel::OnFieldViewChanged,
            Qt::UniqueConnection);
    // ShowFieldBoxes maps field rectangles to the view further down, so the geometry is loaded
    // first.
    auto geometry = tab->EnsureGeometryAsync(page);
    co_await std::move(geometry);
    if (!self || !alive || !tab || !tab->Document()) co_return FieldList{};
    // Another call may have stored the fields during the wait for the geometry; that saves a
    // second read.
    if (page->Fields()) co_return *page->Fields();
    FieldList fields;
    try {
        auto reading = GetFormFieldsAsync(tab->Document(), page->Index());
        fields = co_await std::move(reading);
    } catch (const ObjectDisposedException&) {
        // The document was closed during the read. Nothing is stored, so this does not count as a
        // page without fields.
        co_return FieldList{};
    } catch (const PdfException&) {
        // A page that cannot be read gets an empty list, and that list is stored below like a
        // successful one. The page then shows no fields, and the failure is not raised to the
        // caller.
        fields.clear();
    } catch (const PdfWorkerException&) {
        fields.clear();
    } catch (const InvalidDataException&) {
        fields.clear();
    }
    if (!self || !alive) co_return FieldList{};
    // Another read may have landed meanwhile; the first one stays.
    if (!page->Fields()) {
        page->SetFields(std::move(fields));
        ShowFieldBoxes(page);
    }
    // Returns the stored list, not the local one, which may have been moved from or may have lost
    // to an earlier read.
    co_return *page->Fields();
}

// Passing no page index asks for the fields of the whole document. The lists kept on the pages are
// neither used nor filled, and a read error reaches the caller, unlike in FieldsOfAsync.
QCoro::Task<FieldList> ReaderPageViewModel::AllFieldsAsync() {
    PdfTabViewModel* tab = SelectedDocument();
    if (tab == nullptr || !tab->Document()) co_return FieldList{};
    auto reading = GetFormFieldsAsync(tab->Document(), std::nullopt);
    co_return co_await std::move(reading);
}

// The view point is converted to page space once and compared with each field's rectangle there,
// edges included. In a field from 100 to 200 across and 600 to 620 up, the point (200, 620) is a
// hit.
QCoro::Task<std::optional<PdfFormField>> ReaderPageViewModel::FieldAtAsync(PdfPageViewModel* page, double x,
                                                                           double y) {
    const QPointer<PdfPageViewModel> alive(page);
    auto reading = FieldsOfAsync(page);
    const FieldList fields = co_await std::move(reading);
    // The page pointer is only followed if the page survived the await.
    const PdfTabViewModel* tab = alive ? page->Owner() : nullptr;
    if (tab == nullptr || fields.empty()) co_return std::nullopt;
    const QPointF point = tab->ToPdf(*page, x, y);
    // The last widget is drawn on top.
    for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
        if (field->Type == PdfFieldType::PushButton) continue;
        if (point.x() >= field->Left && point.x() <= field->Right && point.y() >= field->Bottom &&
            point.y() <= field->Top) {
            co_return *field;
        }
    }
    co_return std::nullopt;
}

// ---- Selection ----

void ReaderPageViewModel::SelectField(PdfPageViewModel* page, std::optional<PdfFormField> field) {
    // Page and field belong together: if either is missing, both are cleared. The old page loses
    // its frame before the new one gets it, so no frame stays behind on a page left by the
    // selection.
    if (fieldPage_) fieldPage_->SetFrame(std::nullopt);
    // A selected mark is dropped first, as a mark and a field are not selected together.
    if (markPage_ || selectedMark_) SelectMark(markPage_, nullptr);
    const bool both = page != nullptr && field.has_value();
    fieldPage_ = both ? page : nullptr;
    // Compared before the stored field is replaced. Page, annotation index and name make up the
    // identity, so selecting a resized field again updates its data and frame without sending
    // signals.
    const bool changed = selectedField_.has_value() != both ||
                         (both && (selectedField_->Page != field->Page ||
                                   selectedField_->AnnotIndex != field->AnnotIndex ||
                                   selectedField_->Name != field->Name));
    selectedField_ = both ? std::move(field) : std::nullopt;
    if (both) {
        if (const PdfTabViewModel* tab = page->Owner()) page->SetFrame(FieldFrame(*tab, *page, *selectedField_));
    }
    if (changed) {
        emit selectedFieldChanged();
        emit selectedItemChanged();
        RaiseCommands(CommandTrigger::SelectedField);
    }
}

// A click that hits no field clears the selection, and false tells the caller so.
QCoro::Task<bool> ReaderPageViewModel::SelectFieldAtAsync(PdfPageViewModel* page, double x, double y) {
    const QPointer<ReaderPageViewModel> self(this);
    const QPointer<PdfPageViewModel> alive(page);
    auto finding = FieldAtAsync(page, x, y);
    std::optional<PdfFormField> field = co_await std::move(finding);
    if (!self) co_return false;
    const bool found = field.has_value() && alive;
    SelectField(found ? page : nullptr, found ? std::move(field) : std::nullopt);
    co_return found;
}

// ---- Filling ----

QCoro::Task<bool> ReaderPageViewModel::ActivateFieldAsync(PdfPageViewModel* /*page*/, PdfFormField field) {
    // The result tells whether the click was dealt with, not whether a value changed. A read-only
    // field therefore answers true after its notice, and so does a field whose change failed.
    if (field.ReadOnly) {
        Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.form.readOnly.title"),
               Format("pdf.form.readOnly", FieldLabel(field)));
        co_return true;
    }
    const QPointer<ReaderPageViewModel> self(this);
    // An editor still open is committed before the new field is handled. With false it does not go
    // on to its own next field, which would compete with the one activated here.
    auto committing = CommitFieldDraftAsync(false);
    co_await std::move(committing);
    if (!self) co_return false;
    switch (field.Type) {
        case PdfFieldType::CheckBox: {
            auto edit = ValueEdit(field);
            // The new state is the opposite of the one in the passed copy of the field.
            edit->Checked = !field.Checked;
            auto filling = FillAsync({edit});
            co_await std::move(filling);
            co_return true;
        }
        case PdfFieldType::RadioButton: {
            // A click never turns a radio button off: another button of its group does.
            if (field.Checked) co_return true;
            auto edit = ValueEdit(field);
            edit->Checked = true;
            auto filling = FillAsync({edit});
            co_await std::move(filling);
            co_return true;
        }
        case PdfFieldType::Text:
        case PdfFieldType::ComboBox:
        case PdfFieldType::ListBox: {
            PdfTabViewModel* tab = SelectedDocument();
            // The page is found through the field's index after the commit above, not taken from
            // the caller, whose page pointer may be out of date by now.
            PdfPageViewModel* target = tab != nullptr ? PageAtOrLast(*tab, field.Page) : nullptr;
            if (target == nullptr) co_return true;
            // Worked out before the next line moves the field into the draft.
            const MarkFrame frame = FieldFrame(*tab, *target, field);
            SetFieldDraft(new FieldDraft(target, std::move(field), frame, this));
            emit fieldDraftFocusRequested();
            co_return true;
        }
        case PdfFieldType::Signature:
            Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.form.signature.title"),
                   Text("pdf.form.signature"));
            co_return true;
        default:
            co_return false;
    }
}

// Lets code that cannot await start a commit; with no editor open, no task is started.
void ReaderPageViewModel::StartFieldCommit(bool openNext) {
    if (fieldDraft_ == nullptr) return;
    StartUiTask(CommitFieldDraftAsync(openNext));
}

// Closes the editor and writes its value only if it differs from the stored one. No open editor or
// no difference counts as success and makes no change, so there is nothing extra to undo.
QCoro::Task<bool> ReaderPageViewModel::CommitFieldDraftAsync(bool openNext) {
    FieldDraft* draft = fieldDraft_;
    if (draft == nullptr) co_return true;
    const QPointer<ReaderPageViewModel> self(this);
    // What the editor holds is copied out, because SetFieldDraft(nullptr) schedules the draft for
    // deletion.
    const PdfFormField field = draft->Field();
    const QString text = draft->Text();
    const int option = draft->OptionIndex();
    // The editor is gone before the change runs.
    SetFieldDraft(nullptr);

    std::shared_ptr<PdfFieldValueEdit> edit;
    // The stored value goes through EditorText first, so a difference made only by that conversion
    // is not taken for an edit.
    const QString value = FieldDraft::EditorText(field.Value);
    // Typed text is written for text fields, and for editable choice fields when it differs.
    // Otherwise the chosen option counts: option 2 with option 0 selected gives an edit, option 2
    // already selected gives none, and a negative index means no choice.
    if (!field.IsChoice() || (field.Editable && text != value)) {
        if (text != value) {
            edit = ValueEdit(field);
            edit->Text = text.toStdString();
        }
    } else if (option >= 0 && std::find(field.Selected.begin(), field.Selected.end(), option) == field.Selected.end()) {
        edit = ValueEdit(field);
        edit->OptionIndex = option;
    }
    bool ok = true;
    if (edit) {
        auto filling = FillAsync({edit});
        ok = co_await std::move(filling);
        if (!self) co_return ok;
        // A value the change refused (another one ran) or failed to write comes back in its editor rather
        // than being lost, unless the user has opened an editor meanwhile; the user moves on from there.
        if (!ok && fieldDraft_ == nullptr) {
            PdfTabViewModel* tab = SelectedDocument();
            PdfPageViewModel* target = tab != nullptr ? PageAtOrLast(*tab, field.Page) : nullptr;
            if (target != nullptr) {
                auto* reopened = new FieldDraft(target, field, FieldFrame(*tab, *target, field), this);
                reopened->SetText(text);
                reopened->SetOptionIndex(option);
                SetFieldDraft(reopened);
                emit fieldDraftFocusRequested();
            }
            // Returning here also keeps the next field from opening over the one that was just
            // restored.
            co_return false;
        }
    }
    // Reached without a change too, so Tab can pass through fields the user leaves as they are.
    if (openNext) {
        auto opening = OpenNextFieldAsync(field);
        co_await std::move(opening);
    }
    co_return ok;
}

// Gives the Tab order of one page. Tops of 701 and 699 divide to 175.25 and 174.75, both round to
// band 175 and are read left to right; a top of 690 gives 172.5, rounds to 172 and comes later.
std::vector<PdfFormField> ReaderPageViewModel::FillOrder(const std::vector<PdfFormField>& fields) {
    std::vector<PdfFormField> order;
    for (const PdfFormField& field : fields) {
        if (IsFillable(field)) order.push_back(field);
    }
    // Bands of four points from the top of the page down (halves to even), then left to right.
    const auto band = [](const PdfFormField& field) { return std::nearbyint(field.Top / BandHeight); };
    // Comparing rounded bands, not the distance between two tops, keeps the order consistent for
    // sorting. Fields with equal band and left edge keep the order they came in.
    std::stable_sort(order.begin(), order.end(), [&](const PdfFormField& a, const PdfFormField& b) {
        const double bandA = band(a);
        const double bandB = band(b);
        if (bandA != bandB) return bandA > bandB;
        return a.Left < b.Left;
    });
    return order;
}

// Searches forward from the current field, page by page, and activates the first field that can be
// filled. After the last one nothing opens; the search does not return to the start.
QCoro::Task<> ReaderPageViewModel::OpenNextFieldAsync(PdfFormField current) {
    const QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> tab(SelectedDocument());
    if (!tab) co_return;
    for (int i = std::max(current.Page, 0); tab && i < tab->PageCount(); ++i) {
        auto reading = FieldsOfAsync(tab->Page(i));
        const FieldList fields = co_await std::move(reading);
        if (!self || !tab) co_return;
        const FieldList order = FillOrder(fields);
        std::size_t start = 0;
        if (i == current.Page) {
            const auto same = std::find_if(order.begin(), order.end(), [&](const PdfFormField& field) {
                return field.AnnotIndex == current.AnnotIndex;
            });
            // On the current page the search starts behind the current field. If that field is not
            // in the order, for example because it is a check box, it starts with the first one on
            // the page.
            if (same != order.end()) start = static_cast<std::size_t>(same - order.begin()) + 1;
        }
        if (start < order.size()) {
            // GoToPage counts from one and the loop from zero, so index 2 becomes page 3.
            tab->GoToPage(i + 1);
            auto activating = ActivateFieldAsync(tab->Page(i), order[start]);
            co_await std::move(activating);
            co_return;
        }
    }
}

QCoro::Task<bool> ReaderPageViewModel::FillAsync(PdfEditList edits) {
    if (edits.empty()) co_return false;
    const auto& pages = edits.front()->Pages();
    // The page index is copied out before the edits are moved, since pages refers into the first
    // of them. Edits that name no page fall back to page 0.
    const int page = pages && !pages->empty() ? pages->front() : 0;
    auto saving = SaveMarksAsync(std::move(edits), page, std::nullopt);
    co_return co_await std::move(saving);
}

// The field is copied before SelectField clears the selection it comes from; the frame is gone by
// the time the editor opens.
QCoro::Task<> ReaderPageViewModel::FillSelectedField() {
    if (!selectedField_ || !fieldPage_) co_return;
    PdfFormField field = *selectedField_;
    PdfPageViewModel* page = fieldPage_;
    SelectField(nullptr, std::nullopt);
    co_await ActivateFieldAsync(page, std::move(field));
}

// Empties filled text fields and unticks check boxes across the document, as one change that a
// single undo takes back. Read-only fields, radio buttons, choice lists and signatures keep their
// values.
QCoro::Task<> ReaderPageViewModel::ClearForm() {
    const QPointer<ReaderPageViewModel> self(this);
    auto reading = AllFieldsAsync();
    const FieldList fields = co_await std::move(reading);
    if (!self) co_return;
    PdfEditList edits;
    for (const PdfFormField& field : fields) {
        if (field.ReadOnly) continue;
        if (field.Type == PdfFieldType::Text && !field.Value.empty()) {
            auto edit = ValueEdit(field);
            // An empty string is set on purpose: it makes the edit carry a text value, where
            // leaving Text alone would not.
            edit->Text = std::string();
            edits.push_back(std::move(edit));
        } else if (field.Type == PdfFieldType::CheckBox && field.Checked) {
            auto edit = ValueEdit(field);
            edit->Checked = false;
            edits.push_back(std::move(edit));
        }
    }
    // With nothing to clear, the document stays unchanged and no undo step appears.
    if (edits.empty()) co_return;
    co_await FillAsync(std::move(edits));
}

QCoro::Task<> ReaderPageViewModel::Flatten() {
    PdfTabViewModel* tab = SelectedDocument();
    if (tab == nullptr) co_return;
    const QPointer<ReaderPageViewModel> self(this);
    const QPointer<PdfTabViewModel> kept(tab);
    const int count = tab->PageCount();
    auto asking = context_->Dialogs().ConfirmAsync(Text("pdf.form.flatten.title"), Text("pdf.form.flatten.message"),
                                                   Text("pdf.form.flatten.confirm"), Text("common.cancel"));
    const bool confirmed = co_await std::move(asking);
    // The answer only holds for the tab it was asked about. If that tab was closed or another one
    // selected in the meantime, nothing is flattened.
    if (!confirmed || !self || !kept || kept != SelectedDocument()) co_return;
    std::vector<std::int32_t> pages;
    // One edit covers the whole document, so a single undo restores it; three pages give the
    // indexes 0, 1 and 2.
    for (int i = 0; i < count; ++i) pages.push_back(i);
    PdfEditList edits;
    edits.push_back(std::make_shared<pdfengine::PdfFlattenEdit>(std::move(pages)));
    co_await SaveMarksAsync(std::move(edits), 0, std::nullopt);
}

}  // namespace vantle::pdfvantle
