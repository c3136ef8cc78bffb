// The reader's side of the version history: the dialog for the selected tab with everything it needs (the
// versions, the document as it is now, a preview function), and the user's choice carried out once it has
// closed: a version restored into the tab as one undoable change, or opened as a copy in a tab of its own.
// Versions keep the protection of the document they were taken of, so they open with its password.
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "app/reader/pdf_history_dialog.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/guid.h"
#include "core/async.h"
#include "core/filesystem/atomic_file_writer.h"
#include "core/filesystem/output_path_resolver.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

namespace {

namespace fs = std::filesystem;

fs::path ToPath(const QString& path) {
    return fs::path(path.toStdString());
}

struct CurrentFile {
    std::string Hash;
    std::int64_t Size = 0;
};

// The hash and size of the tab's document file; an empty hash when it cannot be read, so no row is current.
QCoro::Task<CurrentFile> ReadCurrentAsync(fs::path path) {
    return RunOnPool([path = std::move(path)] {
        std::string bytes;
        try {
            bytes = vantle::ReadAllBytes(path);
        } catch (const IOException&) {
            return CurrentFile{};
        } catch (const UnauthorizedAccessException&) {
            return CurrentFile{};
        } catch (const fs::filesystem_error&) {
            return CurrentFile{};
        }
        return CurrentFile{FileHistoryStore::HashOf(bytes), static_cast<std::int64_t>(bytes.size())};
    });
}

QCoro::Task<> CreateFolderAsync(fs::path folder) {
    return RunOnPool([folder = std::move(folder)] { fs::create_directories(folder); });
}

}  // namespace

QCoro::Task<> ReaderPageViewModel::ShowHistory() {
    QPointer<PdfTabViewModel> tab(selectedDocument_);
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    std::unique_ptr<PdfHistoryDialogViewModel> model = co_await CreateHistoryDialogAsync(tab);
    if (!model || !self) co_return;

    {
        PdfHistoryDialog dialog(model.get(), DialogOwner());
        co_await context_->Dialogs().ShowDialogAsync(dialog.Window());
    }
    if (!self) co_return;
    // A tab closed while the dialog was open gets no restore; a copy still opens.
    co_await ApplyHistoryActionAsync(tab.data(), *model);
    // A load may still be on its way; the model goes once its commands have ended.
    model.release()->ReleaseWhenIdle();
}

QCoro::Task<std::unique_ptr<PdfHistoryDialogViewModel>> ReaderPageViewModel::CreateHistoryDialogAsync(
    PdfTabViewModel* tab) {
    if (tab == nullptr || IsAppFile(tab->Path())) co_return std::unique_ptr<PdfHistoryDialogViewModel>();
    co_return co_await Create(tab);
}

QCoro::Task<std::unique_ptr<PdfHistoryDialogViewModel>> ReaderPageViewModel::Create(PdfTabViewModel* tab) {
    QPointer<PdfTabViewModel> guarded(tab != nullptr ? tab : selectedDocument_.data());
    if (!guarded) co_return std::unique_ptr<PdfHistoryDialogViewModel>();
    QPointer<ReaderPageViewModel> self(this);
    const QString path = guarded->Path();
    const std::optional<std::string> password = guarded->Document()->Password();
    const int pages = guarded->PageCount();
    const fs::path document = ToPath(guarded->WorkingPath());

    std::vector<HistoryEntry> versions = co_await VersionHistory().ListAsync(ToPath(path));
    if (!self) co_return std::unique_ptr<PdfHistoryDialogViewModel>();
    const CurrentFile current = co_await ReadCurrentAsync(document);
    if (!self) co_return std::unique_ptr<PdfHistoryDialogViewModel>();

    auto preview = [self, password](std::string bytes) -> QCoro::Task<std::optional<PdfVersionPreview>> {
        if (!self) return []() -> QCoro::Task<std::optional<PdfVersionPreview>> { co_return std::nullopt; }();
        return self->PreviewAsync(std::move(bytes), password);
    };
    co_return std::make_unique<PdfHistoryDialogViewModel>(VersionHistory(), QFileInfo(path).fileName(),
                                                          current.Hash, pages, current.Size,
                                                          std::move(versions), std::move(preview));
}

QCoro::Task<std::optional<PdfVersionPreview>> ReaderPageViewModel::PreviewAsync(
    std::string bytes, std::optional<std::string> password) {
    const fs::path temp = context_->Temp().CreateTempFilePath(".pdf");
    const std::shared_ptr<PdfWorkerClient> worker = worker_;
    const Logger logger = logger_;
    std::shared_ptr<RemotePdfDocument> document;
    std::optional<PdfVersionPreview> preview;
    std::exception_ptr failure;
    try {
        co_await AtomicFileWriter::WriteAllTextAsync(temp, std::move(bytes), false);
        document = co_await OpenAsync(worker, temp.string(), password);
        const int count = std::min(document->PageCount(), PreviewPageCount);
        const std::vector<pdfengine::PdfPageSize> sizes = document->PageSizes();
        PdfVersionPreview made{document->PageCount(), {}};
        for (int page = 0; page < count; ++page) {
            const auto [width, height] = PdfTabViewModel::FittedPixels(sizes[static_cast<std::size_t>(page)],
                                                                       PreviewBoxWidth, PreviewBoxHeight, 0);
            std::vector<std::uint8_t> pixels = co_await RenderAsync(document, page, width, height, 0);
            made.Pages.append(PdfTabViewModel::ToBitmap(std::move(pixels), width, height));
        }
        preview = std::move(made);
    } catch (...) {
        failure = std::current_exception();
    }
    if (document) co_await DisposeAsync(document);
    AtomicFileWriter::TryDelete(temp);
    if (failure) {
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        logger.LogWarning(failure, "Could not preview a PDF version");
    }
    co_return preview;
}

QCoro::Task<> ReaderPageViewModel::ApplyHistoryActionAsync(PdfTabViewModel* tab,
                                                           const PdfHistoryDialogViewModel& model) {
    if (!model.SelectedBytes() || !model.SelectedItem()) co_return;
    QPointer<ReaderPageViewModel> self(this);
    std::string bytes = *model.SelectedBytes();
    const HistoryEntry entry = model.SelectedItem()->Entry;

    if (model.Action() == PdfHistoryAction::Restore) {
        if (tab == nullptr || !documents_->Contains(tab)) co_return;
        QPointer<PdfTabViewModel> guarded(tab);
        // The document as it is goes into the versions before anything changes.
        QFuture<void> kept = VersionHistory().SnapshotAsync(ToPath(tab->Path()), ToPath(tab->WorkingPath()),
                                                            PdfHistoryReason::BeforeRestore);
        co_await kept;
        if (!self || !guarded) co_return;
        if (co_await RestoreAsync(guarded, std::move(bytes)) && self)
            Notify(static_cast<int>(NotificationSeverity::Success), Text("pdf.history.restored"),
                   Text("pdf.history.restored.message"));
    } else if (model.Action() == PdfHistoryAction::OpenCopy) {
        // A folder of its own keeps the version's readable name free of clashes.
        const fs::path folder = context_->Temp().Root() / Guid::NewGuid().ToStringN();
        const QString stem = QFileInfo(model.Title()).completeBaseName();
        const QString when =
            PdfHistoryDialogViewModel::LocalTime(entry.Time).toString(QStringLiteral("yyyy-MM-dd HH.mm"));
        const QString name = Format("pdf.history.copyName", stem, when) + QStringLiteral(".pdf");
        const fs::path file = folder / OutputPathResolver::SanitizeFileName(name.toStdString());
        co_await CreateFolderAsync(folder);
        co_await AtomicFileWriter::WriteAllTextAsync(file, std::move(bytes), false);
        if (!self) co_return;
        co_await OpenPathAsync(QString::fromStdString(file.string()), std::nullopt, true);
    }
}

QCoro::Task<bool> ReaderPageViewModel::RestoreAsync(PdfTabViewModel* tab, std::string bytes) {
    if (tab == nullptr || !documents_->Contains(tab)) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    const fs::path working = context_->Temp().CreateTempFilePath(".pdf");
    const std::shared_ptr<EditHistory> history = tab->History();
    const QString userFile = tab->Path();
    const std::optional<std::string> password = tab->Document()->Password();

    std::shared_ptr<RemotePdfDocument> opened;
    bool pushed = false;
    std::exception_ptr failure;
    try {
        co_await AtomicFileWriter::WriteAllTextAsync(working, std::move(bytes), false);
        opened = co_await OpenAsync(worker_, working.string(), password);
        if (!self) throw OperationCanceledException();
        const int page = std::min(opened->PageCount(), guarded ? guarded->CurrentPage() : 1);
        std::shared_ptr<RemotePdfDocument> document = std::move(opened);
        // The restore joins the undo list and the versions only once its tab is in place; a tab that left
        // meanwhile gets nothing, and the new document is closed.
        PdfTabViewModel* replacement =
            co_await PutInPlaceAsync(guarded, std::move(document), page, nullptr, false);
        if (!self) throw OperationCanceledException();
        if (replacement != nullptr) {
            history->Push(working);
            pushed = true;
            AnnounceWorkingCopy(replacement, userFile, working);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (!pushed) AtomicFileWriter::TryDelete(working);
    if (opened) co_await DisposeAsync(opened);
    if (!self) co_return false;
    if (failure) {
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        NotifyEditFailed(failure);
    }
    co_return pushed;
}

}  // namespace vantle::pdfvantle
