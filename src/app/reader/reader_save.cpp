// Save as and the unsaved-changes question: the tab's working copy is copied to a file the user names,
// checked by reopening it, and the tab becomes a tab of that file with a fresh undo list; closing a modified
// tab first offers to save it. The file the user opened is never written.
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <filesystem>

#include "app/file_names.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "core/filesystem/atomic_file_writer.h"
#include "core/filesystem/path_guard.h"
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

void CopyFile(const std::filesystem::path& from, OutputStream& to) {
    FileInputStream input = FileInputStream::Open(from);
    std::string buffer(81920, '\0');
    while (const std::size_t read = input.Read(buffer.data(), buffer.size())) to.Write(buffer.data(), read);
}

}  // namespace

QString ReaderPageViewModel::SuggestedSaveName(const PdfTabViewModel& tab) {
    QString name = QFileInfo(tab.Path()).completeBaseName();
    if (!tab.IsNew()) name += tab.IsModified() ? QStringLiteral("-edited") : QStringLiteral("-copy");
    return name + QStringLiteral(".pdf");
}

QCoro::Task<> ReaderPageViewModel::SaveAs() {
    if (selectedDocument_) co_await SaveAsAsync(selectedDocument_);
}

QCoro::Task<> ReaderPageViewModel::SaveTabAs(PdfTabViewModel* tab) {
    if (tab == nullptr || !documents_->Contains(tab)) co_return;
    SetSelectedDocument(tab);
    co_await SaveAsAsync(tab);
}

QCoro::Task<bool> ReaderPageViewModel::SaveAsAsync(PdfTabViewModel* tab) {
    if (tab == nullptr) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    const std::optional<QString> path = co_await context_->Dialogs().SaveFileAsync(
        Text("pdf.reader.saveAs.title"), SuggestedSaveName(*tab), PdfFilters());
    if (!self || !guarded || !path) co_return false;
    co_return co_await SaveToAsync(guarded, *path);
}

QCoro::Task<bool> ReaderPageViewModel::SaveToAsync(PdfTabViewModel* tab, QString path) {
    if (tab == nullptr) co_return false;
    if (PathGuard::IsSameFile(ToPath(tab->Path()), ToPath(path))) {
        Warn(Text("pdf.org.sameFile.title"), Text("pdf.org.sameFile"));
        co_return false;
    }
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    SetBusyText(Text("pdf.org.working"));
    SetIsBusy(true);

    const std::shared_ptr<RemotePdfDocument> source = tab->Document();
    const std::shared_ptr<EditHistory> oldHistory = tab->History();
    const std::filesystem::path working = ToPath(tab->WorkingPath());
    const int expected = tab->PageCount();
    std::shared_ptr<RemotePdfDocument> opened;
    bool saved = false;
    std::exception_ptr failure;
    try {
        const std::filesystem::path target = ToPath(path);
        AtomicFileWriter::ContentWriter copy = [working](OutputStream& stream, std::stop_token) {
            CopyFile(working, stream);
        };
        co_await AtomicFileWriter::WriteAsync(target, std::move(copy), true);
        if (!self) throw OperationCanceledException();
        // The copy is the working copy byte for byte, so it keeps the protection of the tab's document and
        // opens only with its password.
        opened = co_await OpenAsync(worker_, path.toStdString(), source->Password());
        if (!self) throw OperationCanceledException();
        if (opened->PageCount() != expected)
            throw PdfException(PdfError::InvalidFormat, Text("pdf.org.verifyFailed").toStdString());

        const int index = guarded ? documents_->IndexOf(guarded) : -1;
        if (index >= 0) {
            // The new tab names the saved file and starts its own undo list with it.
            auto* replacement =
                new PdfTabViewModel(std::move(opened), TabReporter(), std::nullopt, nullptr, this);
            replacement->CopyViewFrom(*guarded, guarded->CurrentPage());
            replacement->SetIsNew(false);
            documents_->Replace(index, replacement);
            SetSelectedDocument(replacement);
            // Closing the saved tab after its question closes the one in its place.
            std::erase_if(savedAs_, [](const auto& entry) { return entry.second.isNull(); });
            savedAs_[guarded.data()] = replacement;
            PdfTabViewModel* old = guarded;
            co_await old->DisposeAsync();
            if (guarded) guarded->deleteLater();
            if (!self) throw OperationCanceledException();
            oldHistory->DeleteWorkingCopies();
        }
        // A tab closed before the copy was checked leaves the saved file without a tab.
        saved = true;
        VersionHistory().SnapshotAsync(ToPath(path), ToPath(path), PdfHistoryReason::Saved);
        context_->RecentItems().Touch(RecentItemsStore::FileKind, path.toStdString(),
                                      FileNameOf(path).toStdString(), RecentLimit);
        emit recentFilesChanged();
        if (ShellViewModel* shell = context_->Shell())
            shell->NotifySaved(Format("pdf.org.saved", FileNameOf(path)), path,
                               QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        RaiseEditState();
    } catch (...) {
        failure = std::current_exception();
    }

    if (opened) co_await DisposeAsync(opened);
    if (!self) co_return false;
    SetIsBusy(false);
    if (failure) {
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Format("pdf.org.saveFailed", FileNameOf(path)), failure);
        co_return false;
    }
    co_return saved;
}

QCoro::Task<bool> ReaderPageViewModel::ConfirmCloseAsync(PdfTabViewModel* tab) {
    if (tab == nullptr || !tab->IsModified()) co_return true;
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    // The user sees which document the question is about.
    SetSelectedDocument(tab);
    const DialogChoice choice = co_await context_->Dialogs().ChooseAsync(
        Text("pdf.reader.unsaved.title"), Format("pdf.reader.unsaved.message", FileNameOf(tab->Path())),
        Text("pdf.reader.unsaved.save"), Text("pdf.reader.unsaved.discard"), Text("common.cancel"));
    if (!self) co_return false;
    switch (choice) {
        case DialogChoice::Primary:
            if (!guarded) co_return false;
            co_return co_await SaveAsAsync(guarded);
        case DialogChoice::Secondary:
            co_return true;
        default:
            co_return false;
    }
}

}  // namespace vantle::pdfvantle
