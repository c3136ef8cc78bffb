// Protection, password removal, compression and page pictures: each reads the selected tab's working copy
// (its unsaved changes included) in the worker and writes new files where the user chooses, never the open
// document. Protection and password removal run in the tool frame; compression lets its dialog make trial
// copies and places the one the user keeps.
#include <QFileInfo>
#include <QPointer>
#include <filesystem>

#include "app/file_names.h"
#include "app/reader/reader_page_view_model.h"
#include "app/security/compress_dialog.h"
#include "app/security/compress_view_model.h"
#include "app/security/export_images_dialog.h"
#include "app/security/export_images_view_model.h"
#include "app/security/protect_dialog.h"
#include "app/security/protect_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/filesystem/atomic_file_writer.h"
#include "core/filesystem/temp_file_manager.h"
#include "engine/pdf_exception.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfError;
using pdfengine::PdfException;
using pdfengine::PdfWorkerException;

namespace {

// One trial copy at the level in a new temp file. The dialog shows engine failures: a worker that stopped
// becomes one with its message. A failed trial leaves no file.
QCoro::Task<CompressTrial> CompressTrialAsync(std::shared_ptr<RemotePdfDocument> document,
                                              TempFileManager* temps, std::int32_t level, bool removeMetadata,
                                              std::stop_token stop) {
    // The path is chosen outside the try, so the failure branches below can still name the file
    // that has to go.
    const std::filesystem::path path = temps->CreateTempFilePath(".pdf");
    std::int64_t size = 0;
    std::exception_ptr failure;
    try {
        // The level travels as a plain number and is cast here without a range check, so the
        // numbers the dialog hands out must be values of PdfCompression. The awaited result is the
        // size that ends up in the trial.
        size = co_await CompressAsync(std::move(document), path.string(),
                                      static_cast<pdfengine::PdfCompression>(level), removeMetadata,
                                      std::move(stop));
    } catch (...) {
        // The exception is kept rather than handled here, so that sorting by type happens in one
        // place after the await has ended.
        failure = std::current_exception();
    }
    if (failure) {
        try {
            // Rethrowing is the way to learn the type behind an exception_ptr. Both handlers
            // delete the file first and then throw, and an exception of another type leaves this
            // coroutine unchanged.
            std::rethrow_exception(failure);
        } catch (const PdfWorkerException& e) {
            AtomicFileWriter::TryDelete(path);
            throw PdfException(PdfError::Unknown, e.what());
        } catch (const PdfException&) {
            AtomicFileWriter::TryDelete(path);
            throw;
        }
    }
    // From here the file belongs to whoever holds the trial. In Compress that is the view model,
    // whose Discard is called at the end.
    co_return CompressTrial{QString::fromStdString(path.string()), size};
}

// Tells file trouble while the chosen copy is put in place, which Compress reports as a notice,
// from everything else, which it throws on. The pointer must hold an exception, because rethrowing
// a null one is undefined; Compress asks only after testing that.
bool IsPlacingFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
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

}  // namespace

// Runs in three steps: the protection dialog, the question for the target file, then the tool
// itself. Leaving either dialog without an answer ends the command with nothing written.
QCoro::Task<> ReaderPageViewModel::ProtectDocument() {
    // A weak pointer, because the tab can be closed while a dialog is open. It then turns null,
    // and each check after an await sees that.
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    // The model lives on the heap and outlasts the dialog, which is destroyed at the end of the
    // inner block. It must not be deleted directly; ReleaseWhenIdle ends its life.
    auto* model = new ProtectViewModel();
    {
        ProtectDialog dialog(model, DialogOwner());
        co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
    }
    // Both answers are copied out before the release, since the model may not be touched after it.
    const bool accepted = model->Accepted();
    pdfengine::PdfProtection protection = model->Protection();
    model->ReleaseWhenIdle();
    // This check comes after the release on purpose: a cancelled dialog or a closed tab must still
    // let the model go.
    if (!self || !tab || !accepted) co_return;

    const std::optional<QString> target = co_await context_->Dialogs().SaveFileAsync(
        Text("pdf.protect.title"), Suggest(*tab, "pdf.protect.suffix"), PdfFilters());
    if (!self || !tab || !target) co_return;
    // Fetched after the last dialog, so this is the document the tab has now and not the one it
    // had when the command began. The shared pointer keeps it alive if the tab closes during the
    // work.
    std::shared_ptr<RemotePdfDocument> document = tab->Document();
    // The step writes only to the temp path it is given. The target goes to RunToolAsync
    // separately, and the captures are copies, so they do not depend on this coroutine's
    // variables.
    auto run = [document, protection](std::filesystem::path temp) {
        return ProtectAsync(document, temp.string(), protection);
    };
    QCoro::Task<> running = RunToolAsync(Text("pdf.protect.working"), std::move(run), *target,
                                         Format("pdf.protect.done", FileNameOf(*target)));
    co_await std::move(running);
}

// Works like ProtectDocument but first decides whether there is protection at all and whether a
// password must be asked for.
QCoro::Task<> ReaderPageViewModel::RemoveProtection() {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    // A copy, not a reference, so the rights tested below cannot change or vanish with the tab.
    const pdfengine::PdfDocumentInfo info = tab->Info();
    if (!info.IsEncrypted) {
        Notify(static_cast<int>(NotificationSeverity::Info), Text("pdf.unprotect.none.title"),
               Text("pdf.unprotect.none"));
        co_return;
    }
    // With every right granted the worker decrypts with the password the document was opened with.
    std::string password;
    // One missing right is enough to ask. With printing and copying allowed but changing refused,
    // the condition is true and the prompt appears; with all three granted it is skipped and the
    // password stays empty.
    if (!(info.CanPrint && info.CanCopy && info.CanModify)) {
        const std::optional<QString> answer = co_await context_->Dialogs().PromptPasswordAsync(
            Text("pdf.unprotect.title"), Format("pdf.unprotect.owner", FileNameOf(tab->Path())));
        // An empty answer counts as a cancel. It must not go on, because an empty password is what
        // the branch without a prompt sends.
        if (!self || !tab || !answer || answer->isEmpty()) co_return;
        password = answer->toStdString();
    }
    const std::optional<QString> target = co_await context_->Dialogs().SaveFileAsync(
        Text("pdf.unprotect.title"), Suggest(*tab, "pdf.unprotect.suffix"), PdfFilters());
    if (!self || !tab || !target) co_return;
    std::shared_ptr<RemotePdfDocument> document = tab->Document();
    auto run = [document, password](std::filesystem::path temp) {
        return RemoveProtectionAsync(document, password, temp.string());
    };
    QCoro::Task<> running = RunToolAsync(Text("pdf.unprotect.working"), std::move(run), *target,
                                         Format("pdf.unprotect.done", FileNameOf(*target)));
    co_await std::move(running);
}

// The dialog makes trials through the two callbacks below, and the one the user keeps is then
// placed at the chosen target. Cleaning up the model comes last and runs on success, cancel and
// failure alike.
QCoro::Task<> ReaderPageViewModel::Compress() {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    std::shared_ptr<RemotePdfDocument> document = tab->Document();
    // Measured on the document's own path, the file the trials are made from, and not on the tab's
    // path. QFileInfo gives 0 when the file is not there.
    const std::int64_t size = QFileInfo(QString::fromStdString(document->Path())).size();
    // A borrowed pointer: the context owns the temp files, so it has to outlive every trial that
    // the dialog starts.
    TempFileManager* temps = &context_->Temp();
    // Called once for each trial. Every call gets its own copy of the shared document pointer, so
    // a trial still running does not depend on the tab.
    auto compress = [document, temps](std::int32_t level, bool removeMetadata, std::stop_token stop) {
        return CompressTrialAsync(document, temps, level, removeMetadata, std::move(stop));
    };
    auto preview = [document](QString path, std::stop_token stop) {
        // The path is that of the file to be compared, while the password is the one of the open
        // document. A document without a password sends an empty string, and the output stays
        // empty because none is asked for.
        const pdfengine::PdfFileArgs args{
            path.toStdString(), document->Password().value_or(std::string()), {}};
        // The full name selects the call that runs a named worker tool, not the RunToolAsync that
        // ProtectDocument uses with a busy text and a target.
        return vantle::pdfvantle::RunToolAsync(document, "quality-preview", args,
                                               &pdfengine::PdfToolJson::ReadQualityPreview, std::move(stop));
    };
    auto* model =
        new CompressViewModel(FileNameOf(tab->Path()), size, std::move(compress), std::move(preview));

    // Failures are held back until the model has been cleaned up, and only then reported or thrown
    // on.
    std::exception_ptr failure;
    try {
        {
            CompressDialog dialog(model, DialogOwner());
            co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
        }
        // Closing the dialog is not enough to save: the user must have asked for it and a finished
        // trial must exist.
        if (self && tab && model->SaveRequested() && !model->ResultPath().isEmpty()) {
            const std::optional<QString> target = co_await context_->Dialogs().SaveFileAsync(
                Text("pdf.compress.title"), Suggest(*tab, "pdf.compress.suffix"), PdfFilters());
            // The tab is no longer tested here. The trial is a file of its own, so it can be
            // placed even if the tab was closed during the file dialog.
            if (self && target) {
                // Taken before the trial is moved out of the model's hands, for use in the notice
                // afterwards.
                const QString resultText = model->ResultText();
                co_await PlaceAsync(ToPath(model->ResultPath()), ToPath(*target));
                // Placing suspends this coroutine, so the page is tested again before its context
                // is read.
                if (ShellViewModel* shell = self ? context_->Shell() : nullptr)
                    shell->NotifySaved(Format("pdf.compress.done", FileNameOf(*target)), *target, resultText);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The last trial goes whatever happened (after a save it is gone already).
    model->Discard();
    // Has to follow Discard, which still needs the model.
    model->ReleaseWhenIdle();
    if (failure) {
        // Without a page there is nowhere to show a notice, so the failure is thrown on, as is one
        // that has nothing to do with placing the file.
        if (!self || !IsPlacingFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.tools.failed"), failure);
    }
}

// Asks for the pages and format first and for the folder second, then leaves the work to
// ExportImagesToAsync.
QCoro::Task<> ReaderPageViewModel::ExportImages() {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    // The page count and the current page are handed over as numbers, so the model keeps no tie to
    // the tab.
    auto* model = new ExportImagesViewModel(tab->PageCount(), tab->CurrentPage());
    {
        ExportImagesDialog dialog(model, DialogOwner());
        co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
    }
    const bool accepted = model->Accepted();
    pdfengine::PdfImageExportRequest request = model->Request();
    model->ReleaseWhenIdle();
    if (!self || !tab || !accepted) co_return;
    const std::optional<QString> folder =
        co_await context_->Dialogs().OpenFolderAsync(Text("pdf.images.folder"));
    if (!self || !tab || !folder) co_return;
    co_await ExportImagesToAsync(tab, std::move(request), *folder);
}

// Returns the paths of the written pictures. The list is empty for a null tab, for a reported
// failure and when the page is gone.
QCoro::Task<QStringList> ReaderPageViewModel::ExportImagesToAsync(PdfTabViewModel* tab,
                                                                  pdfengine::PdfImageExportRequest request,
                                                                  QString folder) {
    QStringList written;
    if (tab == nullptr) co_return written;
    QPointer<ReaderPageViewModel> self(this);
    SetBusyText(Text("pdf.images.working"));
    SetIsBusy(true);
    // The tab is read only up to the start of the await below, for the stem and the document,
    // which is why a plain pointer is enough here.
    const QString stem = OutputStem(*tab);
    std::exception_ptr failure;
    try {
        const std::vector<std::string> paths = co_await vantle::pdfvantle::ExportImagesAsync(
            tab->Document(), std::move(request), folder.toStdString(), stem.toStdString());
        if (!self) co_return written;
        for (const std::string& path : paths) written.append(QString::fromStdString(path));
        if (ShellViewModel* shell = context_->Shell())
            shell->NotifySavedFolder(Format("pdf.images.done", static_cast<std::int64_t>(written.size())),
                                     folder, folder);
    } catch (...) {
        failure = std::current_exception();
    }
    // The busy state belongs to the page, so it can be reset only while the page exists.
    if (!self) co_return QStringList();
    // Reset before the failure is looked at, since a rethrow below would otherwise leave the page
    // busy.
    SetIsBusy(false);
    if (failure) {
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Text("pdf.tools.failed"), failure);
        co_return QStringList();
    }
    co_return written;
}

}  // namespace vantle::pdfvantle
