// Redaction and hidden information: areas to remove become ordinary Redact marks (drawn, or one per found
// rectangle of a text), and applying them, like removing the hidden information, is one change of the tab
// through the change pipeline: undoable, and kept only by Save as.
#include <QPointer>
#include <memory>
#include <vector>

#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "engine/pdf_exception.h"
#include "engine/pdf_mark.h"
#include "engine/pdf_redaction.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfException;
using pdfengine::PdfMark;
using pdfengine::PdfMarkKind;
using pdfengine::PdfWorkerException;

namespace {

// Opaque black: what the removed areas are painted with.
constexpr std::uint32_t RedactionFill = 0xFF000000u;

// Each area is one point larger than the found text on every side, so that glyph edges go too.
pdfengine::PdfEditList RedactMarksFor(const pdfengine::PdfSearchResult& found) {
    pdfengine::PdfEditList edits;
    for (const auto& hit : found.Hits) {
        // A hit can have several rectangles, for example when the text runs over a line break, and
        // each gets a mark on the page of its hit.
        for (const auto& rect : hit.Rects) {
            PdfMark mark;
            mark.Kind = PdfMarkKind::Redact;
            mark.Page = hit.Page;
            // The vertical axis points up, so the bottom goes down by 1 and the top up by 1. A
            // rectangle from (100, 200) to (150, 212) becomes one from (99, 199) to (151, 213).
            mark.Left = rect.Left - 1;
            mark.Bottom = rect.Bottom - 1;
            mark.Right = rect.Right + 1;
            mark.Top = rect.Top + 1;
            edits.push_back(
                std::make_shared<pdfengine::PdfMarkEdit>(std::make_shared<const PdfMark>(std::move(mark))));
        }
    }
    // An empty list means that nothing was found, and MarkTextForRedactionAsync relies on that for
    // its notice.
    return edits;
}

// Decides which failures become an edit notice; the callers throw all others on. The argument must
// not be null, and both callers test that first.
bool IsEngineOrWorkerFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PdfException&) {
        return true;
    } catch (const PdfWorkerException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Asks for the text and passes it on. Nothing is removed at this point: the result is marks, which
// ApplyRedactions acts on later.
QCoro::Task<> ReaderPageViewModel::RedactText() {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    const std::optional<QString> answer = co_await context_->Dialogs().PromptAsync(
        Text("pdf.redact.find.title"), Text("pdf.redact.find.message"), QStringLiteral(""));
    if (!self || !tab || !answer) co_return;
    const QString text = answer->trimmed();
    // The text is trimmed first, so an answer of spaces alone ends here like a cancel and is never
    // searched for.
    if (text.isEmpty()) co_return;
    co_await MarkTextForRedactionAsync(tab, text);
}

// Searches the document, turns the result into marks and adds them in one change. The result is
// the number of marks and not of hits: three hits, one of them with two rectangles, give 4. It is
// 0 when nothing was added.
QCoro::Task<int> ReaderPageViewModel::MarkTextForRedactionAsync(PdfTabViewModel* tab, QString text) {
    if (tab == nullptr) co_return 0;
    QPointer<ReaderPageViewModel> self(this);
    // The caller's plain pointer would dangle if the tab closed during the search, so only this
    // guarded one is used after the first await.
    QPointer<PdfTabViewModel> guarded(tab);
    std::exception_ptr failure;
    int marked = 0;
    try {
        const pdfengine::PdfSearchResult found =
            co_await SearchAsync(tab->Document(), text.toStdString(), false);
        if (!self) co_return 0;
        PdfEditList edits = RedactMarksFor(found);
        // This notice needs only the page, so it comes before the test for a closed tab.
        if (edits.empty()) {
            Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.redact.none.title"),
                   Format("pdf.redact.notFound", text));
            co_return 0;
        }
        if (!guarded) co_return 0;
        // Counted before the list is moved into the change, because its size means nothing
        // afterwards.
        const int count = static_cast<int>(edits.size());
        // All marks go in as one list and so as one change, not as one change for each mark.
        const bool changed = co_await ChangeAsync(guarded, Identity(*guarded), std::move(edits), {},
                                                  std::nullopt, std::nullopt, true);
        // A change that was not made counts as nothing marked, and no success notice appears.
        if (!self || !changed) co_return 0;
        Notify(static_cast<int>(NotificationSeverity::Info), Plural("pdf.redact.marked", count),
               Text("pdf.redact.check"));
        marked = count;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failure that is not from the engine or worker, or that has no page left to show it,
        // goes to the caller.
        if (!self || !IsEngineOrWorkerFailure(failure)) std::rethrow_exception(failure);
        NotifyEditFailed(failure);
        co_return 0;
    }
    co_return marked;
}

QCoro::Task<> ReaderPageViewModel::ApplyRedactions() {
    if (selectedDocument_ == nullptr) co_return;
    co_await ApplyRedactionsAsync(selectedDocument_);
}

// Counts the Redact marks, asks the user to confirm and then applies them in a single change. True
// means that the change was made; a cancel, a document without marks or a reported failure gives
// false.
QCoro::Task<bool> ReaderPageViewModel::ApplyRedactionsAsync(PdfTabViewModel* tab) {
    if (tab == nullptr) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    std::exception_ptr failure;
    bool applied = false;
    try {
        // The marks of the document the tab shows now, read page by page in order.
        const std::shared_ptr<RemotePdfDocument> document = tab->Document();
        // Read before the first await, while the tab is certain to exist. It only decides whether
        // the question carries the extra text about signatures.
        const int signatures = tab->Info().SignatureCount;
        // Pages are counted from 0 and listed once however many marks they hold. Two marks on page
        // 0 and one on page 3 give the pages 0 and 3 and 3 areas.
        std::vector<std::int32_t> pages;
        std::int64_t areas = 0;
        for (int page = 0; page < document->PageCount(); ++page) {
            const std::vector<PdfMark> marks = co_await GetMarksAsync(document, page);
            // Only the page object is tested inside the loop. The loop reads through its own
            // shared pointer to the document, so a tab closed meanwhile is noticed after the
            // question.
            if (!self) co_return false;
            const auto count = std::count_if(marks.begin(), marks.end(), [](const PdfMark& mark) {
                return mark.Kind == PdfMarkKind::Redact;
            });
            if (count > 0) pages.push_back(page);
            areas += count;
        }
        if (areas == 0) {
            Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.redact.none.title"),
                   Text("pdf.redact.none"));
            co_return false;
        }
        // Built while the page list is still whole; the edit below takes it over.
        QString message = Format("pdf.redact.apply.message", Plural("pdf.redact.areas", areas),
                                 Plural("pdf.org.pages", static_cast<std::int64_t>(pages.size())));
        if (signatures > 0) message += QStringLiteral("\n\n") + Text("pdf.redact.apply.signed");
        const bool confirmed = co_await context_->Dialogs().ConfirmAsync(
            Text("pdf.redact.apply.title"), message, Text("pdf.redact.apply.go"), Text("common.cancel"));
        if (!self || !guarded || !confirmed) co_return false;
        // The tool changes only once the user has agreed, so a cancel leaves the current one
        // selected.
        SetTool(MarkTool::Select);
        PdfEditList edits;
        // The edit carries the page numbers and the fill colour, not the areas themselves. The
        // areas come from the marks on those pages.
        edits.push_back(std::make_shared<pdfengine::PdfApplyRedactionsEdit>(std::move(pages), RedactionFill));
        const bool changed = co_await ChangeAsync(guarded, Identity(*guarded), std::move(edits), {},
                                                  std::nullopt, std::nullopt, true);
        if (!self || !changed) co_return false;
        // Reports the number counted before the question, the same one the user confirmed.
        Notify(static_cast<int>(NotificationSeverity::Success), Plural("pdf.redact.done", areas),
               Text("pdf.redact.done.save"));
        applied = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self || !IsEngineOrWorkerFailure(failure)) std::rethrow_exception(failure);
        NotifyEditFailed(failure);
        co_return false;
    }
    co_return applied;
}

QCoro::Task<> ReaderPageViewModel::RemoveHiddenInfo() {
    if (selectedDocument_ == nullptr) co_return;
    co_await RemoveHiddenInfoAsync(selectedDocument_);
}

// Follows the same path as applying redactions, but has nothing to count first: one question, then
// one change with a single edit.
QCoro::Task<bool> ReaderPageViewModel::RemoveHiddenInfoAsync(PdfTabViewModel* tab) {
    if (tab == nullptr) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    const bool confirmed = co_await context_->Dialogs().ConfirmAsync(
        Text("pdf.redact.hidden.title"), Text("pdf.redact.hidden.message"), Text("pdf.redact.hidden.go"),
        Text("common.cancel"));
    // The question can stay open for long, so the page and the tab are both tested before the
    // change is built.
    if (!self || !guarded || !confirmed) co_return false;
    pdfengine::PdfEditList edits;
    edits.push_back(std::make_shared<pdfengine::PdfRemoveHiddenEdit>());
    const bool changed = co_await ChangeAsync(guarded, Identity(*guarded), std::move(edits), {}, std::nullopt,
                                              std::nullopt, true);
    if (!self || !changed) co_return false;
    Notify(static_cast<int>(NotificationSeverity::Success), Text("pdf.redact.hidden.done"),
           Text("pdf.redact.done.save"));
    co_return true;
}

}  // namespace vantle::pdfvantle
