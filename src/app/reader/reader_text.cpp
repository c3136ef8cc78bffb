// The reader's text boxes and notes: the draft typed in place over a page, what it becomes when added, and
// the commands on a selected text box.
#include <QPointer>
#include <algorithm>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;

namespace {

// The border a text box gets when it is switched on.
constexpr std::uint32_t BorderGrey = 0xFF6B7280u;

// The page of the tab at the index, or its last page when the document became shorter; null without pages.
PdfPageViewModel* PageAtOrLast(const PdfTabViewModel& tab, int index) {
    // Checked before the clamp, whose upper bound would otherwise be -1, below its lower bound.
    // With five pages, index 7 becomes 4.
    if (tab.PageCount() == 0) return nullptr;
    return tab.Page(std::clamp(index, 0, tab.PageCount() - 1));
}

}  // namespace

// Keeps three things in step: textDraft_, the pointer held by the draft's page, and the connection
// to the draft's text. Null closes the editor. A replaced draft is deleted here unless a save
// still holds it.
void ReaderPageViewModel::SetTextDraft(TextDraft* value) {
    if (textDraft_ == value) return;
    TextDraft* old = textDraft_;
    // Dropped first, because a draft that is being saved outlives its editor and must not go on
    // raising commands.
    disconnect(draftText_);
    // The page is cleared only while it still shows the old draft, so a newer one set there is
    // left alone.
    if (old != nullptr && old->Page() != nullptr && old->Page()->GetTextDraft() == old)
        old->Page()->SetTextDraft(nullptr);
    textDraft_ = value;
    if (value != nullptr) {
        if (value->Page() != nullptr) value->Page()->SetTextDraft(value);
        draftText_ = connect(value, &TextDraft::textChanged, this,
                             [this] { RaiseCommands(CommandTrigger::TextDraft); });
    }
    // A draft in savingDrafts_ belongs to AddTextAsync, which later deletes it or opens it again.
    // Deletion waits for the event loop, so a handler still running on the old draft can finish.
    if (old != nullptr && !savingDrafts_.contains(old)) old->deleteLater();
    emit textDraftChanged();
    RaiseCommands(CommandTrigger::TextDraft);
}

void ReaderPageViewModel::CommitOrCancelDraft() {
    if (textDraft_ == nullptr) return;
    StartUiTask(CommitOrCancelDraftAsync());
}

QCoro::Task<bool> ReaderPageViewModel::SaveMarkAsync(PdfMark mark, bool select) {
    // The page and id are taken out before the mark is moved into the edit below.
    const int page = mark.Page;
    std::optional<std::string> id;
    if (select) id = mark.Id;
    PdfEditList edits;
    edits.push_back(std::make_shared<pdfengine::PdfMarkEdit>(std::make_shared<const PdfMark>(std::move(mark))));
    auto saving = SaveMarksAsync(std::move(edits), page, std::move(id));
    co_return co_await std::move(saving);
}

// The result is true only once the new draft is open. The earlier draft is settled first, and its
// outcome decides whether this one may start.
QCoro::Task<bool> ReaderPageViewModel::StartTextAsync(PdfPageViewModel* page, bool isNote, double x, double y) {
    const PdfTabViewModel* tab = SelectedDocument();
    if (tab == nullptr || page == nullptr || page->Owner() != tab || !ViewIsUpright()) co_return false;
    const QPointer<ReaderPageViewModel> self(this);
    // The page is remembered by number, since the pointer may not outlive the commit.
    const int index = page->Index();
    auto committing = CommitOrCancelDraftAsync();
    // A failed commit stops here: its text may be open again in the editor, and a new draft would
    // replace it.
    if (!co_await std::move(committing) || !self) co_return false;
    // The draft just added replaced the tab and its pages.
    QPointer<PdfTabViewModel> current(SelectedDocument());
    if (!current) co_return false;
    QPointer<PdfPageViewModel> target(PageAtOrLast(*current, index));
    if (!target) co_return false;
    auto geometry = current->EnsureGeometryAsync(target);
    co_await std::move(geometry);
    // The reader, tab or page may have gone during the wait.
    if (!self || !current || !target) co_return false;
    const double scale = current->PointsToDip();
    // View coordinates are divided by the scale to give points: at a scale of 1.5, x = 300 becomes
    // 200.
    SetTextDraft(new TextDraft(target, textStyle_, x / scale, y / scale, scale, isNote, nullptr, this));
    co_return true;
}

QCoro::Task<bool> ReaderPageViewModel::EditMarkTextAsync(PdfPageViewModel* page,
                                                         std::shared_ptr<const PdfMark> mark) {
    if (!mark || mark->Foreign || (mark->Kind != PdfMarkKind::TextBox && mark->Kind != PdfMarkKind::Note))
        co_return false;
    if (!ViewIsUpright()) co_return false;
    const QPointer<ReaderPageViewModel> self(this);
    // Without a page, the mark's own page number is used.
    const int index = page != nullptr ? page->Index() : mark->Page;
    auto committing = CommitOrCancelDraftAsync();
    if (!co_await std::move(committing) || !self) co_return false;
    QPointer<PdfTabViewModel> tab(SelectedDocument());
    if (!tab) co_return false;
    QPointer<PdfPageViewModel> target(PageAtOrLast(*tab, index));
    if (!target) co_return false;
    auto geometry = tab->EnsureGeometryAsync(target);
    co_await std::move(geometry);
    if (!self || !tab || !target) co_return false;
    const double scale = tab->PointsToDip();
    const MarkFrame frame = tab->FrameOf(*target, *mark);
    const bool isNote = mark->Kind == PdfMarkKind::Note;
    // Loaded after the earlier draft is settled and before the new one is built on the same style
    // object. StartTextAsync uses that object too, so the look carries over to later boxes until
    // it is changed.
    if (!isNote) textStyle_->LoadFrom(*mark);
    ClearMarkSelection();
    auto* draft = new TextDraft(target, textStyle_, frame.Left / scale, frame.Top / scale, scale, isNote, mark,
                                this);
    // The text is set before SetTextDraft connects to textChanged, so filling the editor does not
    // count as typing.
    draft->SetText(QString::fromStdString(mark->Text));
    if (!isNote) draft->SetMinSize(frame.Width, frame.Height);
    SetTextDraft(draft);
    co_return true;
}

QCoro::Task<> ReaderPageViewModel::EditMark() {
    if (!markPage_ || !selectedMark_) co_return;
    auto editing = EditMarkTextAsync(markPage_, selectedMark_);
    co_await std::move(editing);
}

// True means that no draft stands in the way: there was none, it was blank and dropped, or its
// text was saved. Text of spaces or line breaks alone counts as blank.
QCoro::Task<bool> ReaderPageViewModel::CommitOrCancelDraftAsync() {
    TextDraft* draft = textDraft_;
    if (draft == nullptr) co_return true;
    if (!draft->Text().trimmed().isEmpty()) {
        auto adding = AddTextAsync(draft);
        co_return co_await std::move(adding);
    }
    // An edited mark whose text was erased stays as it was: deleting it is a command of its own.
    SetTextDraft(nullptr);
    co_return true;
}

QCoro::Task<bool> ReaderPageViewModel::AddTextAsync(TextDraft* draft) {
    if (SelectedDocument() == nullptr || draft == nullptr) co_return false;
    const QPointer<ReaderPageViewModel> self(this);
    const QPointer<TextDraft> kept(draft);
    // Everything the save needs is read from the draft before the first wait.
    PdfMark mark = draft->ToMark(markStyle_->Color());
    const bool editing = draft->IsEditing();
    // The editor closes before the change runs; the draft itself stays until the change is over.
    savingDrafts_.append(kept);
    // The draft is already listed in savingDrafts_, so closing its editor does not delete it.
    if (textDraft_ == draft) SetTextDraft(nullptr);
    bool ok = false;
    if (editing) {
        auto saving = SaveMarkAsync(std::move(mark), true);
        ok = co_await std::move(saving);
    } else {
        auto adding = AddMarkAsync(std::move(mark));
        ok = co_await std::move(adding);
    }
    if (!self) co_return ok;
    // Taken off the list before it may be reopened, so that a later close deletes it as usual.
    savingDrafts_.removeAll(kept);
    if (!kept) co_return ok;
    // A save that was refused (another change ran) or failed left the tab as it was: the typed text comes
    // back on its page rather than being lost, unless the user has opened another draft meanwhile.
    if (!ok && textDraft_ == nullptr && kept->Page() != nullptr) {
        SetTextDraft(kept);
    } else if (textDraft_ != kept) {
        // Reached after a successful save, or after a failed one when another draft is open or the
        // page has gone.
        kept->deleteLater();
    }
    co_return ok;
}

QCoro::Task<> ReaderPageViewModel::AddTextDraft() {
    if (!CanAddDraft()) co_return;
    auto adding = AddTextAsync(textDraft_);
    co_await std::move(adding);
}

bool ReaderPageViewModel::CanAddDraft() const {
    // The same blank test as in CommitOrCancelDraftAsync; SetTextDraft has the command state
    // raised again on each text change.
    return textDraft_ != nullptr && !textDraft_->Text().trimmed().isEmpty();
}

QCoro::Task<> ReaderPageViewModel::AddTextHere() {
    if (!menuPoint_ || !menuPoint_->Page) co_return;
    // A copy, so the place stays fixed even if menuPoint_ changes once the tool is switched.
    const PagePoint point = *menuPoint_;
    SetTool(MarkTool::Text);
    auto starting = StartTextAsync(point.Page, false, point.X, point.Y);
    co_await std::move(starting);
}

QCoro::Task<> ReaderPageViewModel::AddNoteHere() {
    if (!menuPoint_ || !menuPoint_->Page) co_return;
    const PagePoint point = *menuPoint_;
    auto starting = StartTextAsync(point.Page, true, point.X, point.Y);
    co_await std::move(starting);
}

QCoro::Task<> ReaderPageViewModel::FitTextBox() {
    if (!IsTextBoxSelected()) co_return;
    // The changes go into a copy, so the selected mark stays as it is if the save fails.
    PdfMark fitted = selectedMark_->Clone();
    fitted.WrapWidth = 0;
    fitted.MinHeight = 0;
    // The rectangle shrinks to its top-left corner: left 100, right 300, top 700, bottom 640
    // becomes right 100, bottom 700. With no wrap width or minimum height left, the text alone
    // sets the size.
    fitted.Right = fitted.Left;
    fitted.Bottom = fitted.Top;
    auto saving = SaveMarkAsync(std::move(fitted), true);
    co_await std::move(saving);
}

QCoro::Task<> ReaderPageViewModel::ToggleTextBorder() {
    if (!IsTextBoxSelected()) co_return;
    PdfMark switched = selectedMark_->Clone();
    // The top byte is the opacity: 0xFF6B7280 gives 0xFF, so the border is switched off, while 0
    // gives the grey. An earlier border colour is not remembered.
    switched.Border = (switched.Border >> 24) == 0 ? BorderGrey : 0u;
    // Unlike in FitTextBox, the wrap width and minimum height are kept.
    switched.Right = switched.Left;
    switched.Bottom = switched.Top;
    auto saving = SaveMarkAsync(std::move(switched), true);
    co_await std::move(saving);
}

}  // namespace vantle::pdfvantle
