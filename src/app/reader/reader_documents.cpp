// The reader's documents and tabs: opening (with passwords), closing, pinning and the tab menu, and the thin
// wrappers through which the page drives the selected tab.
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <filesystem>

#include "app/file_names.h"
#include "app/reader/outline_node.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/filesystem/path_guard.h"
#include "engine/creation/office_reader.h"
#include "engine/pdf_exception.h"
#include "ui/pages/default_app_view_model.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfError;
using pdfengine::PdfException;

namespace {

// A whole number as the interface culture writes it; none for anything else.
std::optional<int> ParsePageNumber(const QString& text) {
    // toInt returns 0 on failure, so only ok tells a typed 0 from unusable text; blank text,
    // letters and a value too large for an int all end as none. The page range is not checked
    // here: a 0 or a negative number goes back to the caller as typed.
    const QLocale culture(QString::fromStdString(Localizer::Current()->FormatCulture()));
    bool ok = false;
    const int number = culture.toInt(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return number;
}

}  // namespace

const QList<FileFilter>& ReaderPageViewModel::OpenFilters() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The filter only shapes the picker: OpenFilesAsync asks OfficeReader::IsSupported
    // which files to convert, so an extension added here but unknown there would be opened as a
    // PDF.
    static const QList<FileFilter> filters{
        {QStringLiteral("PDF"), {QStringLiteral("*.pdf")}},
        {QStringLiteral("Word, Excel, PowerPoint"),
         {QStringLiteral("*.docx"), QStringLiteral("*.xlsx"), QStringLiteral("*.pptx")}}};
    return filters;
}

const QList<FileFilter>& ReaderPageViewModel::PdfFilters() {
    static const QList<FileFilter> filters{{QStringLiteral("PDF"), {QStringLiteral("*.pdf")}}};
    return filters;
}

std::vector<RecentItem> ReaderPageViewModel::RecentFiles() const {
    return context_->RecentItems().List(RecentItemsStore::FileKind);
}

QString ReaderPageViewModel::Describe(const std::exception& failure) {
    // Only a PdfException carries a code to choose a text by. Any other exception type ends at the
    // general worker text below, and its own message is not shown.
    if (const auto* pdf = dynamic_cast<const PdfException*>(&failure)) {
        switch (pdf->Error()) {
            case PdfError::FileNotFound:
                return Text("pdf.error.notFound");
            case PdfError::InvalidFormat:
                return Text("pdf.error.invalid");
            case PdfError::PasswordRequired:
                return Text("pdf.error.password");
            case PdfError::UnsupportedSecurity:
                return Text("pdf.error.security");
            case PdfError::TooLarge:
                return Text("pdf.error.tooLarge");
            default:
                // A code without a text of its own shows the engine's message, read as UTF-8.
                return QString::fromUtf8(pdf->what());
        }
    }
    return Text("pdf.error.worker");
}

// ---- Opening ----

QCoro::Task<> ReaderPageViewModel::Open() {
    // The page can be destroyed while a coroutine waits. A QPointer turns null with its object, so
    // it is tested after an await before a member is used again; this pattern repeats throughout
    // the page's coroutines.
    QPointer<ReaderPageViewModel> self(this);
    const QStringList files =
        co_await context_->Dialogs().OpenFilesAsync(Text("pdf.open.title"), true, OpenFilters());
    if (!self || files.isEmpty()) co_return;
    co_await OpenFilesAsync(files);
}

QCoro::Task<bool> ReaderPageViewModel::OpenFilesAsync(QStringList files) {
    QPointer<ReaderPageViewModel> self(this);
    bool any = false;
    for (const QString& file : files) {
        // Office files are converted into a new PDF of their own.
        PdfTabViewModel* tab = nullptr;
        // Files are opened one after the other, each awaited before the next, so two password
        // questions from one list never overlap.
        if (pdfengine::OfficeReader::IsSupported(file.toStdString()))
            tab = co_await OpenOfficeAsync(file);
        else
            tab = co_await OpenPathAsync(file, std::nullopt, true);
        if (!self) co_return any;
        // One success is enough: if the second of three files fails, its null tab leaves the true
        // from the first in place.
        any = any || tab != nullptr;
    }
    // Where every file failed or was cancelled, this step leaves the user on the page they were
    // on.
    if (any) {
        if (ShellViewModel* shell = context_->Shell()) shell->Navigate(Id());
    }
    co_return any;
}

QCoro::Task<bool> ReaderPageViewModel::HandleFilesDroppedAsync(QStringList paths) {
    QStringList pdfs;
    for (const QString& path : paths) {
        // Other files are dropped without a message. If nothing is left, OpenFilesAsync gets an
        // empty list and returns false without navigating.
        if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ||
            pdfengine::OfficeReader::IsSupported(path.toStdString()))
            pdfs.append(path);
    }
    co_return co_await OpenFilesAsync(pdfs);
}

QCoro::Task<> ReaderPageViewModel::OpenRecent(std::optional<RecentFile> item) {
    if (!item) co_return;
    QStringList files{item->Path()};
    co_await OpenFilesAsync(std::move(files));
}

QCoro::Task<PdfTabViewModel*> ReaderPageViewModel::OpenPathAsync(QString path, std::optional<int> page,
                                                                 bool interactive) {
    // A file that is already open gets its existing tab selected instead of a second one. The page
    // argument is not used on this path, and neither the recent list nor the history is touched.
    for (QObject* item : documents_->Items()) {
        auto* tab = static_cast<PdfTabViewModel*>(item);
        if (PathGuard::IsSameFile(ToPath(tab->Path()), ToPath(path))) {
            SetSelectedDocument(tab);
            co_return tab;
        }
    }

    QPointer<ReaderPageViewModel> self(this);
    std::shared_ptr<RemotePdfDocument> document = co_await OpenDocumentAsync(path, interactive);
    if (!document) co_return nullptr;
    // The document was opened but there is no page left to hold it, so it is disposed of in a task
    // of its own instead of being put in a tab.
    if (!self) {
        StartUiTask(DisposeAsync(document));
        co_return nullptr;
    }

    PdfTabViewModel* tab = AddTab(std::move(document));
    // Page numbers count from 1 here, so a missing page or page 1 leaves the new tab where it
    // starts.
    if (page && *page > 1) tab->GoToPage(*page);
    // Files that IsAppFile recognises stay out of the recent list and the version history, and
    // give no signature notice.
    if (!IsAppFile(path)) {
        RememberRecent(path, interactive);
        if (interactive && tab->Info().SignatureCount > 0) NotifySignatures(tab->Info().SignatureCount);
    }
    co_return tab;
}

QCoro::Task<std::shared_ptr<RemotePdfDocument>> ReaderPageViewModel::OpenDocumentAsync(QString path,
                                                                                       bool interactive) {
    QPointer<ReaderPageViewModel> self(this);
    const QString name = FileNameOf(path);
    std::optional<std::string> password;
    int attempts = 0;
    while (true) {
        // C++ does not allow co_await inside a catch handler, so the handlers only record what
        // happened and the password question follows after them. Both variables are declared
        // inside the loop so that a retry starts without the failure of the round before.
        std::exception_ptr failure;
        bool needsPassword = false;
        try {
            co_return co_await OpenAsync(worker_, path.toStdString(), password);
        } catch (const PdfException& e) {
            needsPassword = e.Error() == PdfError::PasswordRequired;
            failure = std::current_exception();
        } catch (const VantleException&) {
            // Every failure kind of the worker client (a reply it refused, a stopped worker, ...) belongs to
            // this one file; the files after it still open.
            failure = std::current_exception();
        }
        if (!self) co_return std::shared_ptr<RemotePdfDocument>();

        // The first try without a password is not counted. With a limit of 3 the file is opened at
        // most four times: once without a password and once for each of three answers. After the
        // last wrong answer the loop falls through to the error notice.
        if (needsPassword && interactive && attempts < MaxPasswordAttempts) {
            const QString message =
                Format(attempts == 0 ? "pdf.password.message" : "pdf.password.wrong", name);
            const std::optional<QString> answer =
                co_await context_->Dialogs().PromptPasswordAsync(Text("pdf.password.title"), message);
            // Cancelling the question is the user's own choice, so it ends without an error
            // notice.
            if (!self || !answer) co_return std::shared_ptr<RemotePdfDocument>();
            ++attempts;
            password = answer->toStdString();
            continue;
        }
        // A protected file nobody asked for (one of a restored session) is passed over quietly.
        if (needsPassword && !interactive) co_return std::shared_ptr<RemotePdfDocument>();
        // Rethrowing turns the stored pointer back into a typed exception, which Describe needs
        // for its dynamic_cast.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            Notify(static_cast<int>(NotificationSeverity::Error), Format("pdf.error.open", name),
                   Describe(e));
        }
        co_return std::shared_ptr<RemotePdfDocument>();
    }
}

PdfTabViewModel::ErrorReporter ReaderPageViewModel::TabReporter() {
    // The reporter is handed to the tab and may be called at a later time, so it holds a guarded
    // pointer and does nothing once the page is gone.
    QPointer<ReaderPageViewModel> self(this);
    return [self](const QString& title, const QString& message) {
        if (self) self->Notify(static_cast<int>(NotificationSeverity::Error), title, message);
    };
}

PdfTabViewModel* ReaderPageViewModel::AddTab(std::shared_ptr<RemotePdfDocument> document) {
    auto* tab = new PdfTabViewModel(std::move(document), TabReporter(), std::nullopt, nullptr, this);
    // The tab joins the list before it is selected, so the selection does not point at a tab the
    // list lacks.
    documents_->Append(tab);
    SetSelectedDocument(tab);
    return tab;
}

void ReaderPageViewModel::RememberRecent(const QString& path, bool interactive) {
    context_->RecentItems().Touch(RecentItemsStore::FileKind, path.toStdString(),
                                  FileNameOf(path).toStdString(), RecentLimit);
    emit recentFilesChanged();
    // The result is not awaited here, so showing the tab does not depend on the snapshot being
    // finished.
    VersionHistory().SnapshotAsync(ToPath(path), ToPath(path), PdfHistoryReason::Opened);
    // A file opened without the user asking, such as one of a restored session, must not bring up
    // the suggestion.
    if (interactive) context_->DefaultApp().SuggestAfterOpening();
}

// ---- Closing and the tab menu ----

void ReaderPageViewModel::RemoveTab(PdfTabViewModel* tab) {
    const int index = documents_->IndexOf(tab);
    if (index < 0) return;
    // Read before the removal, while the selection is still the old one. An empty selection counts
    // too, so that a remaining tab gets selected.
    const bool wasSelected = selectedDocument_ == tab || selectedDocument_ == nullptr;
    documents_->RemoveAt(index);
    if (wasSelected) {
        const int count = documents_->Count();
        // The tab that moves into the gap is selected, or the new last one. Closing index 1 of
        // four tabs selects the former index 2, now at 1; closing index 3 leaves three tabs, and
        // min(3, 2) selects index 2.
        SetSelectedDocument(count == 0 ? nullptr : Tab(std::min(index, count - 1)));
    }
}

QCoro::Task<> ReaderPageViewModel::Close(PdfTabViewModel* tab) {
    // A running change would put its new tab in the place of a closed one.
    if (tab == nullptr || isBusy_ || !documents_->Contains(tab)) co_return;
    QPointer<ReaderPageViewModel> self(this);
    // The tab can be destroyed while the question is open, so from then on it is reached through
    // this pointer and not through the raw argument.
    QPointer<PdfTabViewModel> guarded(tab);
    // A record under this address is of a tab gone before: only a save during this question counts.
    const PdfTabViewModel* key = tab;
    savedAs_.erase(key);
    if (!co_await ConfirmCloseAsync(tab)) co_return;
    if (!self) co_return;
    // "Save as…" put a tab of the saved file in this one's place: that tab is the one to close. A tab that
    // left otherwise (moved to a window of its own meanwhile) leaves nothing here to close.
    if (!guarded || !documents_->Contains(guarded)) {
        const auto saved = savedAs_.find(key);
        guarded = saved != savedAs_.end() ? saved->second : nullptr;
        // By now the key may be the address of a destroyed tab. It serves only to look up the
        // record and is not dereferenced.
        savedAs_.erase(key);
        if (!guarded || !documents_->Contains(guarded)) co_return;
    }
    tab = guarded;
    // The tab leaves the list and the selection before its document is disposed of, so the page's
    // commands no longer reach it during the wait.
    RemoveTab(tab);
    // The history is shared so that it outlives the tab if that is destroyed during the disposal.
    // The working copies are deleted only after the disposal has been awaited. No member of the
    // page is used after that await, which is why self is not tested again.
    std::shared_ptr<EditHistory> history = tab->History();
    co_await tab->DisposeAsync();
    // Working copies only: the opened file itself (entry 0) is never touched.
    history->DeleteWorkingCopies();
    // deleteLater leaves the destruction to the event loop, so calls on the tab that are still on
    // the stack can return first.
    if (guarded) guarded->deleteLater();
}

QCoro::Task<> ReaderPageViewModel::CloseManyAsync(QList<PdfTabViewModel*> tabs) {
    QPointer<ReaderPageViewModel> self(this);
    // Closing one tab can ask a question, and the tabs after it may vanish meanwhile; guarded
    // pointers let the loop skip those.
    const QList<QPointer<PdfTabViewModel>> snapshot(tabs.begin(), tabs.end());
    for (const QPointer<PdfTabViewModel>& tab : snapshot) {
        if (!tab) continue;
        const int before = documents_->Count();
        co_await Close(tab);
        // Close returns no result, so an unchanged count is the sign that the user cancelled or
        // that closing was refused. With three tabs to close, cancelling at the second keeps it
        // open and the third is not asked about.
        if (!self || documents_->Count() == before) co_return;
    }
}

QCoro::Task<> ReaderPageViewModel::CloseOthers(PdfTabViewModel* tab) {
    if (tab == nullptr) co_return;
    // The tabs are collected first and closed afterwards, because closing changes the list being
    // walked. Pinned tabs are left out, as in CloseToTheRight and CloseAll.
    QList<PdfTabViewModel*> tabs;
    for (QObject* item : documents_->Items()) {
        auto* other = static_cast<PdfTabViewModel*>(item);
        if (other != tab && !other->IsPinned()) tabs.append(other);
    }
    co_await CloseManyAsync(tabs);
}

QCoro::Task<> ReaderPageViewModel::CloseToTheRight(PdfTabViewModel* tab) {
    const int index = documents_->IndexOf(tab);
    if (tab == nullptr || index < 0) co_return;
    QList<PdfTabViewModel*> tabs;
    for (int i = index + 1; i < documents_->Count(); ++i) {
        if (!Tab(i)->IsPinned()) tabs.append(Tab(i));
    }
    co_await CloseManyAsync(tabs);
}

QCoro::Task<> ReaderPageViewModel::CloseAll() {
    QList<PdfTabViewModel*> tabs;
    for (QObject* item : documents_->Items()) {
        auto* tab = static_cast<PdfTabViewModel*>(item);
        if (!tab->IsPinned()) tabs.append(tab);
    }
    co_await CloseManyAsync(tabs);
}

void ReaderPageViewModel::TogglePin(PdfTabViewModel* tab) {
    const int index = documents_->IndexOf(tab);
    if (tab == nullptr || index < 0) return;
    tab->SetIsPinned(!tab->IsPinned());
    // Pinned tabs form a block at the front, and the number of other pinned tabs is the place
    // where this one belongs, whether it was pinned or unpinned. With A and B pinned before C and
    // D, pinning D moves it from 3 to 2: A B D C. Unpinning A instead moves it from 0 to 1: B A C
    // D, so it becomes the first unpinned tab.
    int otherPinned = 0;
    for (QObject* item : documents_->Items()) {
        if (item != tab && static_cast<PdfTabViewModel*>(item)->IsPinned()) ++otherPinned;
    }
    if (index != otherPinned) documents_->Move(index, otherPinned);
    SetSelectedDocument(tab);
    // Saved last, when the pin, the new order and the selection are all in place.
    SaveSession();
}

QCoro::Task<> ReaderPageViewModel::CopyTabPath(PdfTabViewModel* tab) {
    if (tab == nullptr) co_return;
    co_await context_->Dialogs().CopyTextAsync(tab->Path());
}

QCoro::Task<> ReaderPageViewModel::RevealTab(PdfTabViewModel* tab) {
    if (tab == nullptr || IsAppFile(tab->Path())) co_return;
    co_await context_->Dialogs().RevealFileInSystemAsync(tab->Path());
}

void ReaderPageViewModel::ShowTabProperties(PdfTabViewModel* tab) {
    if (tab == nullptr) return;
    // The properties switch belongs to the page and not to a tab, so the tab from the menu has to
    // be selected first.
    SetSelectedDocument(tab);
    SetShowProperties(true);
}

// ---- Driving the selected tab ----

void ReaderPageViewModel::ZoomIn() {
    if (selectedDocument_) selectedDocument_->ZoomIn();
}

void ReaderPageViewModel::ZoomOut() {
    if (selectedDocument_) selectedDocument_->ZoomOut();
}

void ReaderPageViewModel::ActualSize() {
    if (selectedDocument_) selectedDocument_->ApplyZoom(FitMode::None, true, 1.0);
}

void ReaderPageViewModel::FitWidth() {
    if (selectedDocument_) selectedDocument_->Fit(FitMode::Width);
}

void ReaderPageViewModel::FitPage() {
    if (selectedDocument_) selectedDocument_->Fit(FitMode::Page);
}

void ReaderPageViewModel::RotateClockwise() {
    if (selectedDocument_) selectedDocument_->Rotate(1);
}

void ReaderPageViewModel::RotateCounterclockwise() {
    if (selectedDocument_) selectedDocument_->Rotate(-1);
}

void ReaderPageViewModel::NextPage() {
    // The number is passed on without a range check: on page 10 of 10 this asks for page 11.
    // PreviousPage likewise asks for 0 on page 1.
    if (selectedDocument_) selectedDocument_->GoToPage(selectedDocument_->CurrentPage() + 1);
}

void ReaderPageViewModel::PreviousPage() {
    if (selectedDocument_) selectedDocument_->GoToPage(selectedDocument_->CurrentPage() - 1);
}

void ReaderPageViewModel::FirstPage() {
    if (selectedDocument_) selectedDocument_->GoToPage(1);
}

void ReaderPageViewModel::LastPage() {
    if (selectedDocument_) selectedDocument_->GoToPage(selectedDocument_->PageCount());
}

QCoro::Task<> ReaderPageViewModel::GoToPage() {
    // The tab is fixed before the question is shown, so the answer goes to that tab even if
    // another one is selected meanwhile.
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab) co_return;
    const std::optional<QString> answer = co_await context_->Dialogs().PromptAsync(
        Text("pdf.cmd.goToPage"), Format("pdf.goTo.message", tab->PageCount()),
        QString::number(tab->CurrentPage()));
    if (!tab || !answer) co_return;
    // Text that is no whole number is ignored without a message, as in GoToPageText.
    if (const std::optional<int> number = ParsePageNumber(*answer)) tab->GoToPage(*number);
}

void ReaderPageViewModel::GoToPageText(const QString& text) {
    if (!selectedDocument_) return;
    if (const std::optional<int> number = ParsePageNumber(text)) selectedDocument_->GoToPage(*number);
}

void ReaderPageViewModel::ToggleSinglePage() {
    if (selectedDocument_) selectedDocument_->SetSinglePage(!selectedDocument_->IsSinglePage());
}

QCoro::Task<> ReaderPageViewModel::SelectPage() {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab) co_return;
    co_await tab->SelectPageAsync();
}

void ReaderPageViewModel::FindPrevious() {
    if (selectedDocument_) selectedDocument_->PreviousHit();
}

void ReaderPageViewModel::ClearSearch() {
    // The search box belongs to the page, so it is emptied even when no tab is selected.
    SetSearchText(QString());
    if (selectedDocument_) selectedDocument_->ClearSearch();
}

QCoro::Task<> ReaderPageViewModel::Search() {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab) co_return;
    // The tab keeps its query trimmed, so the box's text is compared trimmed too: a trailing blank must not
    // make Enter search again (and show the first hit again) instead of going on to the next hit.
    const QString query = searchText_.trimmed();
    // A repeated query moves on only while there are hits. After a search without results the same
    // text is searched again.
    if (tab->LastQuery() == query && tab->HasSearchResults()) {
        tab->NextHit();
        co_return;
    }
    co_await tab->SearchAsync(query, matchCase_);
}

QCoro::Task<> ReaderPageViewModel::FindNext() {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    // Unlike Search, the same query here goes straight to NextHit, whether or not there are
    // results. Only a changed text starts a new search.
    if (!tab || tab->LastQuery() == searchText_.trimmed()) {
        if (tab) tab->NextHit();
        co_return;
    }
    co_await tab->SearchAsync(searchText_.trimmed(), matchCase_);
}

void ReaderPageViewModel::OpenBookmark(const OutlineNode* node) {
    // Page indexes of the outline count from 0 and a negative one has no page to go to, while
    // GoToPage counts from 1: index 0 becomes page 1.
    if (node == nullptr || node->PageIndex() < 0 || !selectedDocument_) return;
    selectedDocument_->GoToPage(node->PageIndex() + 1);
}

// ---- Page-level operations ----

void ReaderPageViewModel::Present() {
    if (selectedDocument_) emit presentationRequested(selectedDocument_);
}

void ReaderPageViewModel::OrganizeCurrent() {
    if (!selectedDocument_) return;
    // The content comes from the working path, but the name is taken from the tab's own path,
    // because the two files may be named differently.
    emit organizeRequested(selectedDocument_->WorkingPath(), FileNameOf(selectedDocument_->Path()));
}

QCoro::Task<> ReaderPageViewModel::Copy() {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    // Tested before the permission, so copying with nothing selected gives no warning.
    if (!tab || tab->SelectedText().isEmpty()) co_return;
    if (!tab->Info().CanCopy) {
        Notify(static_cast<int>(NotificationSeverity::Warning), Text("pdf.copy.notAllowed.title"),
               Text("pdf.copy.notAllowed"));
        co_return;
    }
    // Line feeds are the platform's line break here.
    co_await context_->Dialogs().CopyTextAsync(tab->SelectedText());
}

// ---- For the view ----

void ReaderPageViewModel::open() {
    StartUiTask(Open());
}

void ReaderPageViewModel::close(PdfTabViewModel* tab) {
    StartUiTask(Close(tab));
}

void ReaderPageViewModel::openRecent(const QVariant& item) {
    // QVariant::value gives a default-constructed item when the type does not fit, so the type is
    // tested first and a foreign value is ignored.
    if (!item.canConvert<RecentFile>()) return;
    StartUiTask(OpenRecent(item.value<RecentFile>()));
}

}  // namespace vantle::pdfvantle
