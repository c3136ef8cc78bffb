// The organizer's page edits: the edit tools' settings applied to the chosen cards. The worker composes the
// whole arrangement with the records into a working copy in the temp folder, which becomes an intermediate
// source; the chosen cards are replaced by cards of its pages, as one undo step. An input file is never
// written.
#include <QPointer>
#include <exception>

#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/filesystem/atomic_file_writer.h"
#include "engine/pdf_exception.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfError;
using pdfengine::PdfException;
using pdfengine::PdfPagePlan;
using pdfengine::PdfWorkerException;
using pdfengine::RemotePdfDocument;

void OrganizerPageViewModel::InitEdit() {
    QPointer<OrganizerPageViewModel> self(this);
    auto* apply = new AsyncCommand(
        [self](QVariant) -> QCoro::Task<> {
            if (self) co_await self->ApplyEditAsync();
        },
        {}, this);
    edit_->SetApplyCommand(apply);
    SyncEdit(false);
}

void OrganizerPageViewModel::SyncEdit(bool languageChanged) {
    if (languageChanged) edit_->RaiseTexts();
    edit_->SetScopeText(EditScope());
    edit_->SetIsBusy(IsBusy());
}

void OrganizerPageViewModel::TryDelete(const std::filesystem::path& path) {
    AtomicFileWriter::TryDelete(path);
}

QCoro::Task<bool> OrganizerPageViewModel::ApplyEditAsync() {
    if (!HasPages() || IsBusy()) co_return false;
    const std::vector<OrganizerPage*> cards = SelectedOrAll();
    std::vector<int> indices;
    std::vector<PageTarget> targets;
    indices.reserve(cards.size());
    targets.reserve(cards.size());
    for (OrganizerPage* card : cards) {
        const int index = pages_.IndexOf(card);
        indices.push_back(index);
        targets.push_back(PageTarget{index, card->DisplayedSize(), card->OriginName()});
    }
    PageEditResult built = edit_->BuildEdits(targets);
    if (built.Problem) {
        Warn(built.Problem->Title, built.Problem->Message);
        co_return false;
    }
    if (!built.Edits) co_return false;

    // The records name arrangement positions, so the whole arrangement is composed, not only the chosen cards.
    const std::vector<OrganizerSource> sources = sources_;
    std::vector<PdfPagePlan> plan;
    plan.reserve(static_cast<std::size_t>(PageCount()));
    for (int i = 0; i < PageCount(); ++i) plan.push_back(PageAt(i)->ToPlan(sources));
    std::vector<std::shared_ptr<RemotePdfDocument>> documents;
    documents.reserve(sources.size());
    for (const OrganizerSource& source : sources) documents.push_back(source.Document);
    const std::optional<std::string> password = OutputPassword(sources, plan);
    const int expected = static_cast<int>(plan.size());

    QPointer<OrganizerPageViewModel> self(this);
    const std::filesystem::path temp = context_->Temp().CreateTempFilePath(".pdf");
    EnterBusy(Text("pdf.edit.working"));
    std::shared_ptr<RemotePdfDocument> opened;
    bool changed = false;
    std::exception_ptr failure;
    try {
        co_await ComposeAsync(worker_, std::move(documents), std::move(plan), std::move(*built.Edits), temp);
        if (!self) throw OperationCanceledException();
        // A lone protected source whose pages are only kept, moved or turned is changed in place and stays
        // protected, so the copy opens with its password.
        opened = co_await OpenAsync(worker_, temp.string(), password);
        if (!self) throw OperationCanceledException();
        if (opened->PageCount() != expected)
            throw PdfException(PdfError::InvalidFormat, Text("pdf.org.verifyFailed").toStdString());

        const OrganizerSource intermediate{opened, Text("pdf.edit.sourceName"), true};
        const std::vector<pdfengine::PdfPageSize> sizes = opened->PageSizes();
        opened = nullptr;
        sources_.push_back(intermediate);
        Snapshot();
        for (const int m : indices) {
            const OrganizerPage* original = PageAt(m);
            OrganizerPage* edited = MakeEditedCard(intermediate, m, sizes.at(static_cast<std::size_t>(m)), *original);
            // The chosen cards stay chosen, so the next tool applies to the same pages.
            edited->SetIsSelected(original->IsSelected());
            pages_.Replace(m, edited);
        }
        Refresh();
        StartUiTask(RenderThumbnailsAsync());
        changed = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!changed) TryDelete(temp);
    if (opened) co_await DisposeAsync(opened);
    if (!self) co_return false;
    LeaveBusy();
    if (failure) {
        // An edit survives what a reader's change survives.
        if (!ReaderPageViewModel::IsWriteFailure(failure)) std::rethrow_exception(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            Notify(static_cast<int>(NotificationSeverity::Error), Text("pdf.edit.failed"), QString::fromUtf8(e.what()));
        }
    }
    co_return changed;
}

}  // namespace vantle::pdfvantle
