// The reader's comments panel: one row per mark of the selected document, opening a row's mark, and replies
// and deletions from a row. The rows are rebuilt from the worker after every change, never patched.
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <algorithm>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/platform/user_account.h"
#include "engine/pdf_exception.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfException;
using pdfengine::PdfMark;
using pdfengine::PdfWorkerException;

// An equal value returns at once, so setting true twice starts one load, not two. The flag is
// stored before the other setters run, so whatever they trigger already reads the new value.
// Closing starts no load and leaves the rows alone; the next opening reads the marks afresh.
void ReaderPageViewModel::SetShowCommentsPanel(bool value) {
    if (showCommentsPanel_ == value) return;
    showCommentsPanel_ = value;
    if (value) {
        SetShowOutlinePanel(false);
        SetShowThumbnails(true);
        StartUiTask(LoadCommentsAsync());
    }
    emit showThumbnailsPanelChanged();
    emit showCommentsPanelChanged();
}

QString ReaderPageViewModel::CommentCount() const {
    return Plural("pdf.comments.count", comments_->Count());
}

// Rows are compared by pointer, so choosing the selected row again does not reopen its mark. Null
// only clears the selection and starts no task.
void ReaderPageViewModel::SetSelectedComment(CommentItem* value) {
    if (selectedComment_ == value) return;
    selectedComment_ = value;
    emit selectedCommentChanged();
    if (value != nullptr) StartUiTask(OpenCommentAsync(value));
}

QCoro::Task<> ReaderPageViewModel::LoadCommentsAsync() {
    // The coroutine can outlive both the view model and the tab. These pointers turn null when
    // their object is destroyed, so they are tested after an await before a member is touched.
    const QPointer<ReaderPageViewModel> self(this);
    const QPointer<PdfTabViewModel> tab(SelectedDocument());
    // A null tab after the loop has two meanings. With no document selected from the start, the
    // load goes on and empties the list; with a tab that closed during the load, it stops.
    const bool hadTab = tab != nullptr;
    std::vector<std::shared_ptr<const PdfMark>> marks;
    if (hadTab) {
        const std::shared_ptr<RemotePdfDocument> document = tab->Document();
        const int pages = tab->PageCount();
        // The page cache of the hit testing is left alone: the panel reads every page, the cache only what
        // the pointer touched.
        for (int index = 0; index < pages; ++index) {
            // One page that cannot be read gives up the whole load. The marks gathered so far are
            // dropped and the old rows stay, so the panel does not show a partial list.
            try {
                auto reading = GetMarksAsync(document, index);
                for (PdfMark& mark : co_await std::move(reading))
                    marks.push_back(std::make_shared<const PdfMark>(std::move(mark)));
            } catch (const PdfException&) {
                co_return;
            } catch (const PdfWorkerException&) {
                co_return;
            } catch (const ObjectDisposedException&) {
                co_return;
            } catch (const InvalidDataException&) {
                co_return;
            }
            if (!self) co_return;
        }
    }
    // Loads overlap; only one whose tab is still the selected one may fill the list.
    if (!self || (hadTab && !tab) || SelectedDocument() != tab.data()) co_return;
    // The selection is cleared first, since it may point to one of the rows deleted below.
    SetSelectedComment(nullptr);
    const QList<QObject*> old = comments_->Items();
    QList<QObject*> rows;
    rows.reserve(static_cast<qsizetype>(marks.size()));
    for (auto& mark : marks) rows.append(new CommentItem(std::move(mark), this));
    comments_->Reset(rows);
    // The old rows go only after Reset has replaced them in the list, and through the event loop,
    // so a handler still running on one of them can finish.
    for (QObject* row : old) row->deleteLater();
    // This signal marks a switch between empty and filled: going from 3 rows to 5 emits only the
    // count signal below.
    if (hasComments_ != !rows.isEmpty()) {
        hasComments_ = !rows.isEmpty();
        emit hasCommentsChanged();
    }
    emit commentCountChanged();
}

// The row holds the mark as it was at load time, so the mark is looked up again by its id among
// the page's current marks, and that newer copy is selected.
QCoro::Task<> ReaderPageViewModel::OpenCommentAsync(QPointer<CommentItem> item) {
    PdfTabViewModel* tab = SelectedDocument();
    if (!item || tab == nullptr) co_return;
    const std::shared_ptr<const PdfMark> mark = item->Mark();
    // Mark pages count from 0 and GoToPage counts from 1: in a document of 5 pages, page 4 passes
    // and opens as 5, while page 5 is refused.
    if (mark->Page < 0 || mark->Page >= tab->PageCount()) co_return;
    tab->GoToPage(mark->Page + 1);
    const QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfPageViewModel> page(tab->Page(mark->Page));
    auto reading = MarksOfAsync(page);
    const auto marks = co_await std::move(reading);
    if (!self || !page) co_return;
    const auto found =
        std::find_if(marks.begin(), marks.end(), [&](const auto& candidate) { return candidate->Id == mark->Id; });
    if (found == marks.end()) co_return;
    // The tool changes only once the mark is found; if it is gone, the page has been turned but
    // the user's tool stays.
    SetTool(MarkTool::Select);
    SelectMark(page, *found);
}

QCoro::Task<> ReaderPageViewModel::ReplyToComment(QPointer<CommentItem> item) {
    if (!item || !item->CanReply()) co_return;
    const QPointer<ReaderPageViewModel> self(this);
    // The shared pointer keeps the mark usable if the rows are rebuilt while the prompt is open.
    const std::shared_ptr<const PdfMark> mark = item->Mark();
    auto asking = context_->Dialogs().PromptAsync(vantle::Text("pdf.comments.reply"),
                                                  Format("pdf.comments.reply.message", item->Kind()), QString());
    const std::optional<QString> answer = co_await std::move(asking);
    if (!self || !answer) co_return;
    auto adding = AddReplyAsync(mark, *answer);
    co_await std::move(adding);
}

QCoro::Task<bool> ReaderPageViewModel::AddReplyAsync(std::shared_ptr<const PdfMark> mark, QString text) {
    text = text.trimmed();
    if (!mark || mark->Foreign || text.isEmpty()) co_return false;
    const QPointer<ReaderPageViewModel> self(this);
    // The shared mark is const and still shown by its row, so the reply goes onto a copy, which is
    // then saved as a changed mark.
    PdfMark replied = mark->Clone();
    replied.Replies.push_back(pdfengine::PdfReply{
        CurrentLoginName(),
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH:mm")).toStdString(),
        text.toStdString()});
    auto saving = SaveMarkAsync(std::move(replied), false);
    const bool ok = co_await std::move(saving);
    // The view model is tested before its member is read. A failed save leaves the rows as they
    // are.
    if (self && ok && showCommentsPanel_) {
        auto loading = LoadCommentsAsync();
        co_await std::move(loading);
    }
    co_return ok;
}

QCoro::Task<> ReaderPageViewModel::DeleteComment(QPointer<CommentItem> item) {
    if (!item) co_return;
    const std::shared_ptr<const PdfMark> mark = item->Mark();
    PdfEditList edits;
    edits.push_back(std::make_shared<pdfengine::PdfMarkDeleteEdit>(mark->Page, mark->Id));
    auto saving = SaveMarksAsync(std::move(edits), mark->Page, std::nullopt);
    co_await std::move(saving);
}

}  // namespace vantle::pdfvantle
