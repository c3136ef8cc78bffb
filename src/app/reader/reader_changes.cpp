// Document changes: the busy state, the page selection and the pages a command targets, the change pipeline
// that composes a new working copy for every change, the swap of a tab's document, undo and redo over the
// tab's undo list, and the reader's version snapshots. The user's file is never written: every change is a
// new file in the temp folder, owned by the tab's undo list.
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <set>

#include "app/file_names.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/filesystem/atomic_file_writer.h"
#include "core/filesystem/file_history_store.h"
#include "core/filesystem/path_guard.h"
#include "engine/pdf_exception.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfError;
using pdfengine::PdfException;
using pdfengine::PdfWorkerException;

// What a change, a save or a page writer survives and tells the user about: the engine's and the worker's
// failures, a refused file access and any other input/output failure (a full disk, a folder that cannot be
// written).
bool ReaderPageViewModel::IsWriteFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PdfException&) {
        return true;
    } catch (const IOException&) {
        return true;
    } catch (const UnauthorizedAccessException&) {
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

// What a step tells the user about: it opens a file and nothing else, so only the engine and the worker fail
// it in the ordinary way.
bool IsStepFailure(const std::exception_ptr& failure) {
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

QCoro::Task<> CloseAllAsync(std::vector<std::shared_ptr<RemotePdfDocument>> documents) {
    for (const auto& document : documents) {
        if (document) co_await DisposeAsync(document);
    }
}

}  // namespace

// ---- Busy state ----

void ReaderPageViewModel::SetIsBusy(bool value) {
    if (isBusy_ == value) return;
    isBusy_ = value;
    edit_->SetIsBusy(value);
    RaiseCommands(CommandTrigger::IsBusy);
    emit isBusyChanged();
}

void ReaderPageViewModel::SetBusyText(const QString& value) {
    if (busyText_ == value) return;
    busyText_ = value;
    emit busyTextChanged();
}

// ---- Page selection and targets ----

void ReaderPageViewModel::SetSelectedPages(QList<int> pages) {
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    selectedPages_ = std::move(pages);
    UpdateSelectedPagesText();
    emit selectedPagesChanged();
    RaiseTargetText();
}

QList<int> ReaderPageViewModel::TargetPages(const PdfTabViewModel& tab) const {
    const bool inside = std::all_of(selectedPages_.begin(), selectedPages_.end(),
                                    [&tab](int page) { return page >= 0 && page < tab.PageCount(); });
    if (!selectedPages_.isEmpty() && inside) return selectedPages_;
    return {tab.CurrentPage() - 1};
}

std::vector<ReaderPageViewModel::PdfPagePlan> ReaderPageViewModel::Identity(const PdfTabViewModel& tab) {
    std::vector<PdfPagePlan> plan;
    plan.reserve(static_cast<std::size_t>(tab.PageCount()));
    for (int page = 0; page < tab.PageCount(); ++page) plan.push_back(PdfPagePlan{0, page, 0, 0, 0});
    return plan;
}

QString ReaderPageViewModel::TargetText() const {
    if (!selectedDocument_) return {};
    const QList<int> targets = TargetPages(*selectedDocument_);
    if (targets.size() == 1) return Format("pdf.pages.target.one", targets.front() + 1);
    return Plural("pdf.pages.target.many", targets.size());
}

void ReaderPageViewModel::RaiseTargetText() {
    QString text = TargetText();
    if (text == targetText_) return;
    targetText_ = std::move(text);
    emit targetTextChanged();
}

void ReaderPageViewModel::OnSelectedDocumentChanges() {
    disconnect(currentPageConnection_);
    currentPageConnection_ = {};
    // With nothing selected the current page is the target, so its text follows the page shown.
    if (selectedDocument_) {
        currentPageConnection_ = connect(selectedDocument_, &PdfTabViewModel::currentPageChanged, this,
                                         &ReaderPageViewModel::RaiseTargetText);
    }
    SetSelectedPages({});
    RaiseEditState();
}

// ---- Undo state ----

bool ReaderPageViewModel::CanUndo() const {
    return selectedDocument_ && selectedDocument_->History()->CanUndo();
}

bool ReaderPageViewModel::CanRedo() const {
    return selectedDocument_ && selectedDocument_->History()->CanRedo();
}

bool ReaderPageViewModel::IsModified() const {
    return selectedDocument_ && selectedDocument_->IsModified();
}

void ReaderPageViewModel::RaiseEditState() {
    RaiseCommands(CommandTrigger::EditState);
    emit editStateChanged();
    // Every change of document may bring or take away a form.
    RaiseFormState();
}

void ReaderPageViewModel::AnnounceWorkingCopy(PdfTabViewModel* replacement, const QString& userFile,
                                              const std::filesystem::path& working) {
    if (!IsAppFile(userFile))
        VersionHistory().SnapshotAsync(ToPath(userFile), working, PdfHistoryReason::Change);
    replacement->RaiseModified();
    RaiseEditState();
}

void ReaderPageViewModel::NotifyEditFailed(const std::exception_ptr& failure) {
    NotifyFailure(Text("pdf.edit.failed"), failure);
}

void ReaderPageViewModel::NotifyFailure(const QString& title, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        Notify(static_cast<int>(NotificationSeverity::Error), title, QString::fromUtf8(e.what()));
    }
}

// ---- The change pipeline ----

QCoro::Task<bool> ReaderPageViewModel::ChangeAsync(PdfTabViewModel* tab, std::vector<PdfPagePlan> plan,
                                                   PdfEditList edits,
                                                   std::vector<std::shared_ptr<RemotePdfDocument>> extra,
                                                   std::optional<int> goToPage,
                                                   std::optional<QList<int>> select, bool keepScroll) {
    if (isBusy_ || tab == nullptr || !documents_->Contains(tab)) {
        co_await CloseAllAsync(std::move(extra));
        co_return false;
    }
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    const std::filesystem::path working = context_->Temp().CreateTempFilePath(".pdf");
    SetBusyText(Text("pdf.reader.working"));
    SetIsBusy(true);

    const std::shared_ptr<RemotePdfDocument> source = tab->Document();
    const std::shared_ptr<EditHistory> history = tab->History();
    const QString userFile = tab->Path();
    const int expected = static_cast<int>(plan.size());
    std::shared_ptr<RemotePdfDocument> opened;
    bool pushed = false;
    std::exception_ptr failure;
    try {
        std::vector<std::shared_ptr<RemotePdfDocument>> sources{source};
        sources.insert(sources.end(), extra.begin(), extra.end());
        co_await ComposeAsync(worker_, std::move(sources), std::move(plan), std::move(edits), working);
        if (!self) throw OperationCanceledException();

        // The worker changes a lone source in place where the plan allows, keeping its protection, so the
        // copy opens with the password of the tab's document.
        opened = co_await OpenAsync(worker_, working.string(), source->Password());
        if (!self) throw OperationCanceledException();
        if (opened->PageCount() != expected)
            throw PdfException(PdfError::InvalidFormat, Text("pdf.org.verifyFailed").toStdString());

        // Only a copy that is in its tab's place joins the undo list and the versions.
        const int page = goToPage.value_or(std::min(expected, guarded ? guarded->CurrentPage() : 1));
        std::shared_ptr<RemotePdfDocument> document = std::move(opened);
        PdfTabViewModel* replacement =
            co_await PutInPlaceAsync(guarded, std::move(document), page, nullptr, keepScroll);
        if (!self) throw OperationCanceledException();
        if (replacement != nullptr) {
            history->Push(working);
            pushed = true;
            AnnounceWorkingCopy(replacement, userFile, working);
            if (select) {
                SetSelectedPages(*select);
                emit selectionRestoreRequested(selectedPages_);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (!pushed) AtomicFileWriter::TryDelete(working);
    if (opened) co_await DisposeAsync(opened);
    co_await CloseAllAsync(std::move(extra));
    if (!self) co_return false;
    SetIsBusy(false);
    if (failure) {
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        NotifyEditFailed(failure);
    }
    co_return pushed;
}

QCoro::Task<bool> ReaderPageViewModel::ReplaceAsync(PdfTabViewModel* tab,
                                                    std::shared_ptr<RemotePdfDocument> document, int page,
                                                    std::shared_ptr<EditHistory> history, bool keepScroll) {
    co_return co_await PutInPlaceAsync(tab, std::move(document), page, std::move(history), keepScroll) !=
        nullptr;
}

QCoro::Task<PdfTabViewModel*> ReaderPageViewModel::PutInPlaceAsync(
    PdfTabViewModel* tab, std::shared_ptr<RemotePdfDocument> document, int page,
    std::shared_ptr<EditHistory> history, bool keepScroll) {
    if (!document) throw ArgumentNullException("document");
    const int index = tab != nullptr ? documents_->IndexOf(tab) : -1;
    if (index < 0) {
        // The tab was closed or replaced meanwhile: the new document has no place to go.
        co_await DisposeAsync(document);
        co_return nullptr;
    }
    QPointer<ReaderPageViewModel> self(this);
    // The new tab goes on naming the user's file; its working path names the new document.
    auto* replacement = new PdfTabViewModel(std::move(document), TabReporter(), tab->Path(),
                                            history ? history : tab->History(), this);
    replacement->CopyViewFrom(*tab, page);
    if (keepScroll) replacement->KeepScroll(tab->ScrollOffset());
    documents_->Replace(index, replacement);
    SetSelectedDocument(replacement);

    // The old tab's document closes in the worker; its file stays with the undo list.
    QPointer<PdfTabViewModel> old(tab);
    QPointer<PdfTabViewModel> placed(replacement);
    co_await tab->DisposeAsync();
    if (old) old->deleteLater();
    if (!self) co_return nullptr;
    RaiseEditState();
    co_return placed.data();
}

// ---- Undo and redo ----

QCoro::Task<> ReaderPageViewModel::StepAsync(bool back) {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr || isBusy_) co_return;
    const std::shared_ptr<EditHistory> history = tab->History();
    if (back ? !history->CanUndo() : !history->CanRedo()) co_return;
    const std::filesystem::path path = back ? history->Undo() : history->Redo();
    SetIsBusy(true);
    SetBusyText(Text("pdf.reader.working"));

    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    bool placed = false;
    std::exception_ptr failure;
    try {
        // Entry 0 may be the protected file itself, and the copies made from it keep its protection.
        std::shared_ptr<RemotePdfDocument> document =
            co_await OpenAsync(worker_, path.string(), tab->Document()->Password());
        if (!self) {
            co_await DisposeAsync(document);
            co_return;
        }
        const int page = std::min(document->PageCount(), guarded ? guarded->CurrentPage() : 1);
        placed = co_await PutInPlaceAsync(guarded, std::move(document), page, nullptr, false) != nullptr;
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;

    // On every failure the index goes back to the entry the tab still shows.
    if (!placed) {
        if (back && history->CanRedo()) {
            history->Redo();
        } else if (!back && history->CanUndo()) {
            history->Undo();
        }
    }
    SetIsBusy(false);
    RaiseEditState();
    if (failure) {
        if (!IsStepFailure(failure)) std::rethrow_exception(failure);
        NotifyEditFailed(failure);
    }
}

// ---- Version snapshots ----

PdfVersionHistory& ReaderPageViewModel::VersionHistory() {
    if (!versionHistory_) {
        auto store = std::make_shared<FileHistoryStore>(context_->Paths().History(),
                                                        FileHistoryStore::ProductMaxPerDocument,
                                                        FileHistoryStore::ProductMaxTotalBytes);
        versionHistory_ = std::make_shared<PdfVersionHistory>(std::move(store),
                                                              context_->CreateLogger<PdfVersionHistory>());
    }
    return *versionHistory_;
}

bool ReaderPageViewModel::IsAppFile(const QString& path) const {
    return PathGuard::IsInside(context_->Temp().Root(), ToPath(path));
}

}  // namespace vantle::pdfvantle
