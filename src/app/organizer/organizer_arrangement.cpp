// Selection, rearranging and turning the cards, with unbounded undo over arrangement states.
#include <QPointer>
#include <algorithm>

#include "app/organizer/organizer_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfPageSize;

// ---- Selection ----

std::vector<OrganizerPage*> OrganizerPageViewModel::Selected() const {
    // The cards come in arrangement order, not in the order they were clicked. Duplicate,
    // MoveSelectedTo and ExtractSelected rely on this to keep the pages in sequence.
    std::vector<OrganizerPage*> selected;
    for (QObject* item : pages_.Items()) {
        auto* card = static_cast<OrganizerPage*>(item);
        if (card->IsSelected()) selected.push_back(card);
    }
    return selected;
}

std::vector<OrganizerPage*> OrganizerPageViewModel::SelectedOrAll() const {
    std::vector<OrganizerPage*> selected = Selected();
    return selected.empty() ? Cards() : selected;
}

int OrganizerPageViewModel::InsertionIndex() const {
    // Scanning from the back finds the last selected card, and new cards go right after it. With
    // cards 1 and 3 of five selected the index is 4; with none selected it is 5, the end.
    for (int i = pages_.Count() - 1; i >= 0; --i)
        if (PageAt(i)->IsSelected()) return i + 1;
    return pages_.Count();
}

void OrganizerPageViewModel::Click(OrganizerPage* card, bool toggle, bool range) {
    if (card == nullptr) return;
    // The anchor is -1 when there is no last clicked card, and a range click then acts as a toggle
    // or plain click.
    const int anchor = lastClicked_ ? pages_.IndexOf(lastClicked_) : -1;
    const int clicked = pages_.IndexOf(card);
    // A range replaces the whole selection and leaves lastClicked_ alone, so further range clicks
    // start from the same anchor. With the anchor at 2, a click on 5 selects 2 to 5, and a
    // following one on 0 selects 0 to 2.
    if (range && anchor >= 0 && clicked >= 0) {
        const int low = std::min(anchor, clicked);
        const int high = std::max(anchor, clicked);
        for (int i = 0; i < pages_.Count(); ++i) PageAt(i)->SetIsSelected(i >= low && i <= high);
        Refresh();
        return;
    }
    if (toggle) {
        card->SetIsSelected(!card->IsSelected());
    } else {
        for (QObject* item : pages_.Items()) {
            auto* other = static_cast<OrganizerPage*>(item);
            other->SetIsSelected(other == card);
        }
    }
    lastClicked_ = card;
    Refresh();
}

void OrganizerPageViewModel::SelectAll() {
    for (QObject* item : pages_.Items()) static_cast<OrganizerPage*>(item)->SetIsSelected(true);
    Refresh();
}

void OrganizerPageViewModel::SelectNone() {
    for (QObject* item : pages_.Items()) static_cast<OrganizerPage*>(item)->SetIsSelected(false);
    Refresh();
}

// ---- Changes of the arrangement ----

void OrganizerPageViewModel::Rotate(int quarterTurns) {
    if (IsBusy() || pages_.Count() == 0) return;
    Snapshot();
    // The % operator keeps the sign of its left side, so 4 is added to bring the result into 0 to
    // 3. A left turn from 0 gives -1, then 3; a right turn from 3 gives 4, then 0.
    for (OrganizerPage* card : SelectedOrAll()) card->SetTurns(((quarterTurns + card->Turns()) % 4 + 4) % 4);
    StartUiTask(RenderThumbnailsAsync());
}

void OrganizerPageViewModel::Delete() {
    if (IsBusy() || SelectedCount() == 0) return;
    Snapshot();
    // Going from the back keeps the indexes still to be visited valid after each removal.
    for (int i = pages_.Count() - 1; i >= 0; --i)
        if (PageAt(i)->IsSelected()) pages_.RemoveAt(i);
    Refresh();
    // Cards that moved into the window take the place of the deleted ones.
    StartUiTask(RenderThumbnailsAsync());
}

void OrganizerPageViewModel::Duplicate() {
    if (IsBusy()) return;
    const std::vector<OrganizerPage*> selected = Selected();
    if (selected.empty()) return;
    Snapshot();
    QList<QObject*> copies;
    for (OrganizerPage* card : selected) {
        OrganizerPage* copy = card->IsEdited()
                                  ? MakeEditedCard(card->Source(), card->Page(), card->Size(), *card)
                                  : MakeCard(card->Source(), card->Page(), card->Size());
        copy->SetTurns(card->Turns());
        copy->SetIsSelected(true);
        copies.append(copy);
    }
    // The index must be taken while the originals are still selected; after the next loop it would
    // be the end of the list. The copies are not in pages_ yet, so that loop leaves them selected.
    // With A and C selected, A B C becomes A B C A' C', and only the copies stay selected.
    const int index = InsertionIndex();
    for (QObject* item : pages_.Items()) static_cast<OrganizerPage*>(item)->SetIsSelected(false);
    pages_.InsertRange(index, copies);
    Refresh();
    StartUiTask(RenderThumbnailsAsync());
}

void OrganizerPageViewModel::InsertBlank() {
    if (IsBusy()) return;
    Snapshot();
    const int index = InsertionIndex();
    // The blank page takes the displayed size of the card before it. Index 0 comes up only when
    // there are no cards, and then the fixed size applies.
    const PdfPageSize size = index > 0 ? PageAt(index - 1)->DisplayedSize() : PdfPageSize{595, 842};
    pages_.Insert(index, MakeCard(std::nullopt, 0, size));
    Refresh();
}

void OrganizerPageViewModel::Reverse() {
    if (IsBusy() || pages_.Count() < 2) return;
    Snapshot();
    std::vector<OrganizerPage*> cards = Cards();
    std::vector<int> positions;
    for (int i = 0; i < static_cast<int>(cards.size()); ++i)
        if (cards[static_cast<std::size_t>(i)]->IsSelected()) positions.push_back(i);
    if (positions.empty())
        for (int i = 0; i < static_cast<int>(cards.size()); ++i) positions.push_back(i);
    // The selected cards trade places among their own positions and the others stay put. The group
    // is a separate copy because the loop below overwrites cards while it still needs the old
    // order. With A, C and D selected, A B C D becomes D B C A.
    const std::vector<OrganizerPage*> group = [&] {
        std::vector<OrganizerPage*> taken;
        for (int position : positions) taken.push_back(cards[static_cast<std::size_t>(position)]);
        return taken;
    }();
    for (std::size_t i = 0; i < positions.size(); ++i)
        cards[static_cast<std::size_t>(positions[i])] = group[group.size() - 1 - i];
    ResetPages(cards);
    Refresh();
    StartUiTask(RenderThumbnailsAsync());
}

QCoro::Task<> OrganizerPageViewModel::Interleave() {
    if (IsBusy() || pages_.Count() == 0) co_return;
    // The view model can be destroyed while the dialog is open, so self is tested before any
    // member is used again.
    QPointer<OrganizerPageViewModel> self(this);
    const QStringList paths =
        co_await context_->Dialogs().OpenFilesAsync(Text("pdf.org.interleave.title"), false, PdfFilter());
    if (!self || paths.isEmpty()) co_return;
    co_await InterleaveWithAsync(paths.front());
}

QCoro::Task<> OrganizerPageViewModel::InterleaveWithAsync(QString path) {
    if (IsBusy() || pages_.Count() == 0) co_return;
    QPointer<OrganizerPageViewModel> self(this);
    std::optional<OrganizerSource> source = co_await OpenFileAsync(std::move(path), std::nullopt);
    if (!self || !source) co_return;
    // The arrangement as it stands now counts; a write or an edit that started meanwhile keeps it as it is.
    if (IsBusy() || pages_.Count() == 0) {
        // The source has not been added to sources_ at this point, so it is disposed here.
        co_await DisposeAsync(source->Document);
        co_return;
    }
    sources_.push_back(*source);
    Snapshot();
    const std::vector<PdfPageSize> sizes = source->Document->PageSizes();
    std::vector<OrganizerPage*> theirs;
    for (std::size_t k = 0; k < sizes.size(); ++k)
        theirs.push_back(MakeCard(*source, static_cast<int>(k), sizes[k]));
    if (interleaveReverse_) std::reverse(theirs.begin(), theirs.end());
    const std::vector<OrganizerPage*> mine = Cards();
    std::vector<OrganizerPage*> mixed;
    mixed.reserve(mine.size() + theirs.size());
    // The two lists alternate, starting with the existing cards, and the rest of the longer one
    // follows at the end. A B C with pages 1 2 gives A 1 B 2 C, or A 2 B 1 C when the file is
    // taken in reverse.
    for (std::size_t i = 0; i < std::max(mine.size(), theirs.size()); ++i) {
        if (i < mine.size()) mixed.push_back(mine[i]);
        if (i < theirs.size()) mixed.push_back(theirs[i]);
    }
    ResetPages(mixed);
    Refresh();
    StartUiTask(RenderThumbnailsAsync());
}

void OrganizerPageViewModel::MoveSelectedTo(int dropIndex) {
    if (IsBusy()) return;
    const std::vector<OrganizerPage*> moving = Selected();
    if (moving.empty()) return;
    // dropIndex names a gap in the list as it stands, moving cards included. The target is the
    // same gap in the list without them, so only unselected cards before it count. With B selected
    // in A B C D, a drop at 3 gives target 2 and the order A C B D.
    const int limit = std::clamp(dropIndex, 0, pages_.Count());
    int target = 0;
    for (int i = 0; i < limit; ++i) target += PageAt(i)->IsSelected() ? 0 : 1;
    Snapshot();
    std::vector<OrganizerPage*> staying;
    for (OrganizerPage* card : Cards())
        if (!card->IsSelected()) staying.push_back(card);
    staying.insert(staying.begin() + target, moving.begin(), moving.end());
    ResetPages(staying);
    Refresh();
    StartUiTask(RenderThumbnailsAsync());
}

void OrganizerPageViewModel::MoveLeft() {
    // The first selected card decides: the block goes in front of its left neighbour, and
    // scattered cards are gathered on the way. With B and D selected, A B C D becomes B D A C.
    // Nothing moves when the first card is selected.
    for (int i = 0; i < pages_.Count(); ++i) {
        if (!PageAt(i)->IsSelected()) continue;
        if (i > 0) MoveSelectedTo(i - 1);
        return;
    }
}

void OrganizerPageViewModel::MoveRight() {
    for (int i = pages_.Count() - 1; i >= 0; --i) {
        if (!PageAt(i)->IsSelected()) continue;
        // Gap i + 1 lies directly behind the card and would leave it in place, so i + 2 is needed
        // to pass the right neighbour. With B selected in A B C, the drop is at 3 and the result
        // is A C B.
        if (i < pages_.Count() - 1) MoveSelectedTo(i + 2);
        return;
    }
}

// ---- Undo and redo ----

OrganizerPageViewModel::ArrangementState OrganizerPageViewModel::State() const {
    ArrangementState state;
    state.reserve(static_cast<std::size_t>(pages_.Count()));
    for (QObject* item : pages_.Items()) {
        auto* card = static_cast<OrganizerPage*>(item);
        // A state holds pointers to the cards, not copies, plus the turns of each. A card that has
        // left pages_ must therefore stay alive as long as an undo or redo state names it.
        state.emplace_back(card, card->Turns());
    }
    return state;
}

void OrganizerPageViewModel::Snapshot() {
    // This has to run before the change, as it records what Undo goes back to. A new change also
    // makes the undone states unreachable, so redo_ is emptied.
    undo_.push_back(State());
    redo_.clear();
    RaiseUndoRedo();
}

void OrganizerPageViewModel::Restore(const ArrangementState& state) {
    std::vector<OrganizerPage*> cards;
    cards.reserve(state.size());
    for (const auto& [card, turns] : state) {
        card->SetTurns(turns);
        cards.push_back(card);
    }
    ResetPages(cards);
    Refresh();
    StartUiTask(RenderThumbnailsAsync());
}

void OrganizerPageViewModel::Undo() {
    if (IsBusy() || undo_.empty()) return;
    // The current state is saved directly, because Snapshot would clear the redo list that is
    // being filled. The state to restore is moved out before pop_back destroys its place.
    redo_.push_back(State());
    ArrangementState state = std::move(undo_.back());
    undo_.pop_back();
    Restore(state);
    RaiseUndoRedo();
}

void OrganizerPageViewModel::Redo() {
    if (IsBusy() || redo_.empty()) return;
    undo_.push_back(State());
    ArrangementState state = std::move(redo_.back());
    redo_.pop_back();
    Restore(state);
    RaiseUndoRedo();
}

}  // namespace vantle::pdfvantle
