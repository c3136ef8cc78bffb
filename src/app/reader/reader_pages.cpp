// Page operations and bringing in other files: rotating, deleting, duplicating, moving, reversing and blank
// pages of the selected tab, and the pages of other PDFs or pictures inserted, replacing the target pages,
// interleaved or appended. Each gathers its inputs, opens its sources and hands the plan from
// reader_page_plans.h to the change pipeline, which closes the sources when it is done.
#include <QFileInfo>
#include <QPointer>
#include <filesystem>

#include "app/file_names.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "engine/pdf_page_range.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfException;
using pdfengine::PdfPageRange;
using pdfengine::PdfWorkerException;

namespace {

// Closes the documents one after another, skipping null entries. The list is taken by value
// because the coroutine suspends at each close: its own frame must hold the documents until the
// last one is done.
QCoro::Task<> CloseAllAsync(std::vector<std::shared_ptr<RemotePdfDocument>> documents) {
    for (const auto& document : documents) {
        if (document) co_await DisposeAsync(document);
    }
}

}  // namespace

void ReaderPageViewModel::Warn(const QString& title, const QString& message) const {
    Notify(static_cast<int>(NotificationSeverity::Warning), title, message);
}

// The last step of every page operation here. The plan's parts go on to ChangeAsync together with
// the documents the new pages come from; operations that need no other file leave `extra` out.
// Once `extra` has been handed over, the callers no longer close those documents themselves.
QCoro::Task<bool> ReaderPageViewModel::ChangePagesAsync(
    PdfTabViewModel* tab, PagePlan plan, std::vector<std::shared_ptr<RemotePdfDocument>> extra) {
    co_return co_await ChangeAsync(tab, std::move(plan.Pages), {}, std::move(extra), plan.GoToPage,
                                   std::move(plan.Select), false);
}

// ---- Page operations ----

QCoro::Task<bool> ReaderPageViewModel::RotatePagesAsync(int quarterTurns) {
    // A plain pointer is enough here, and in the page operations below: nothing is awaited between
    // reading the selected tab and handing it on. The operations that open files first hold the
    // tab in a QPointer instead.
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr) co_return false;
    co_return co_await ChangePagesAsync(tab,
                                        PagePlans::Rotate(tab->PageCount(), TargetPages(*tab), quarterTurns));
}

QCoro::Task<bool> ReaderPageViewModel::DeletePagesAsync() {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr) co_return false;
    // Delete gives no plan when it refuses the request. The user is told so here, while the moves
    // and the reversal below just return false when they get no plan.
    std::optional<PagePlan> plan = PagePlans::Delete(tab->PageCount(), TargetPages(*tab));
    if (!plan) {
        Warn(Text("pdf.pages.deleteAll.title"), Text("pdf.pages.deleteAll"));
        co_return false;
    }
    co_return co_await ChangePagesAsync(tab, std::move(*plan));
}

QCoro::Task<bool> ReaderPageViewModel::DuplicatePagesAsync() {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr) co_return false;
    co_return co_await ChangePagesAsync(tab, PagePlans::Duplicate(tab->PageCount(), TargetPages(*tab)));
}

QCoro::Task<bool> ReaderPageViewModel::MovePagesAsync(int places) {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr) co_return false;
    std::optional<PagePlan> plan = PagePlans::Move(tab->PageCount(), TargetPages(*tab), places);
    if (!plan) co_return false;
    co_return co_await ChangePagesAsync(tab, std::move(*plan));
}

// `index` is a gap between pages, counted in the numbering before the move, as the thumbnail
// strip's drop line gives it. In a tab of six pages, a drop on the lower half of the page with
// index 2 gives 3, and a drop beside the thumbnails gives 6, the end.
QCoro::Task<bool> ReaderPageViewModel::MovePagesToAsync(int index) {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr) co_return false;
    std::optional<PagePlan> plan = PagePlans::MoveTo(tab->PageCount(), TargetPages(*tab), index);
    if (!plan) co_return false;
    co_return co_await ChangePagesAsync(tab, std::move(*plan));
}

QCoro::Task<bool> ReaderPageViewModel::ReversePagesAsync() {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr) co_return false;
    // Takes the selection itself and not TargetPages, so the plan can tell an empty selection from
    // a chosen page.
    std::optional<PagePlan> plan = PagePlans::Reverse(tab->PageCount(), selectedPages_);
    if (!plan) co_return false;
    co_return co_await ChangePagesAsync(tab, std::move(*plan));
}

QCoro::Task<bool> ReaderPageViewModel::InsertBlankPageAsync() {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr) co_return false;
    const QList<int> targets = TargetPages(*tab);
    // The blank page gets the size of the last target page: with targets 0 and 2 it is as large as
    // the page with index 2. This relies on TargetPages giving at least one page.
    const pdfengine::PdfPageSize size = tab->Page(targets.back())->Size();
    co_return co_await ChangePagesAsync(
        tab, PagePlans::InsertBlank(tab->PageCount(), targets, size.Width, size.Height));
}

void ReaderPageViewModel::SelectAllPages() {
    if (!selectedDocument_) return;
    QList<int> all;
    for (int i = 0; i < selectedDocument_->PageCount(); ++i) all.append(i);
    SetSelectedPages(all);
    // SetSelectedPages changes only the reader's side; the strip keeps its own selection model and
    // has to be asked to show the same rows. For a tab of three pages the list is 0, 1, 2.
    emit selectionRestoreRequested(selectedPages_);
}

// From here on, the command forms of the operations above: they fix the arguments and drop the
// bool result. A right turn is +1 quarter turn and a left turn -1; likewise, moving up is -1 place
// and moving down +1.
QCoro::Task<> ReaderPageViewModel::RotatePagesRight() {
    co_await RotatePagesAsync(1);
}

QCoro::Task<> ReaderPageViewModel::RotatePagesLeft() {
    co_await RotatePagesAsync(-1);
}

QCoro::Task<> ReaderPageViewModel::DeletePages() {
    co_await DeletePagesAsync();
}

QCoro::Task<> ReaderPageViewModel::DuplicatePages() {
    co_await DuplicatePagesAsync();
}

QCoro::Task<> ReaderPageViewModel::MovePagesUp() {
    co_await MovePagesAsync(-1);
}

QCoro::Task<> ReaderPageViewModel::MovePagesDown() {
    co_await MovePagesAsync(1);
}

QCoro::Task<> ReaderPageViewModel::ReversePages() {
    co_await ReversePagesAsync();
}

QCoro::Task<> ReaderPageViewModel::InsertBlankPage() {
    co_await InsertBlankPageAsync();
}

// ---- Inserting, replacing, interleaving and combining ----

void ReaderPageViewModel::SetInterleaveReverse(bool value) {
    // Setting the same value again emits nothing, so a two-way binding cannot loop.
    if (interleaveReverse_ == value) return;
    interleaveReverse_ = value;
    emit interleaveReverseChanged();
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The patterns only narrow the file picker; InsertImagesAsync does not check extensions
// itself.
const QList<FileFilter>& ReaderPageViewModel::ImageFilters() {
    static const QList<FileFilter> filters{
        {QStringLiteral("Images"),
         {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
          QStringLiteral("*.gif"), QStringLiteral("*.webp")}}};
    return filters;
}

// Opens all the files or none, in the order of `paths`. No value means that one of them did not
// open or the reader went away, and whatever was opened has been closed again. An empty `paths`
// gives an empty list, which is not a failure. On success the caller has to close the documents or
// hand them to the change.
QCoro::Task<std::optional<std::vector<std::shared_ptr<RemotePdfDocument>>>>
ReaderPageViewModel::OpenSourcesAsync(QStringList paths) {
    // The reader can be destroyed while a file opens or a prompt is showing, so members may be
    // touched after an await only once `self` has been checked.
    QPointer<ReaderPageViewModel> self(this);
    std::vector<std::shared_ptr<RemotePdfDocument>> opened;
    for (const QString& path : paths) {
        // The same prompts and failure notice as opening a tab; a cancelled prompt ends silently.
        std::shared_ptr<RemotePdfDocument> document = co_await OpenDocumentAsync(path, true);
        if (!self || !document) {
            // If the reader went away although this document did open, it joins the list so that
            // it is closed too. With three paths and a cancelled second one, the first is closed
            // and the third is never tried. CloseAllAsync is a free function and so needs no
            // living reader.
            if (document) opened.push_back(std::move(document));
            co_await CloseAllAsync(std::move(opened));
            co_return std::nullopt;
        }
        opened.push_back(std::move(document));
    }
    co_return opened;
}

QCoro::Task<bool> ReaderPageViewModel::InsertFilesAsync(QStringList paths, bool atEnd) {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    std::optional<std::vector<std::shared_ptr<RemotePdfDocument>>> sources = co_await OpenSourcesAsync(paths);
    if (!self || !sources || sources->empty()) co_return false;
    // The tab may have been closed during the prompts. Its change can then no longer take over the
    // documents, so they are closed here.
    if (!tab) {
        co_await CloseAllAsync(std::move(*sources));
        co_return false;
    }
    // One page count per file, in the order of the sources, so that the plan can tell which source
    // each new page comes from.
    std::vector<int> counts;
    for (const auto& source : *sources) counts.push_back(source->PageCount());
    // Worked out only now, after the awaits, from the tab's present pages and selection. In a tab
    // of six pages with targets 1 and 3 the files go in at index 4, or at 6 when `atEnd` is set.
    const int position = atEnd ? tab->PageCount() : TargetPages(*tab).back() + 1;
    co_return co_await ChangePagesAsync(tab, PagePlans::Insert(tab->PageCount(), position, counts),
                                        std::move(*sources));
}

// Turns the pictures into a temporary PDF and then inserts that like any picked file, after the
// last target page.
QCoro::Task<bool> ReaderPageViewModel::InsertImagesAsync(QStringList images) {
    PdfTabViewModel* tab = selectedDocument_;
    if (tab == nullptr || images.isEmpty()) co_return false;
    // The paper takes the size of the page the pictures will follow, so that the new pages match
    // their neighbour.
    const pdfengine::PdfPageSize paper = tab->Page(TargetPages(*tab).back())->Size();
    pdfengine::ImagesPdfRequest request;
    for (const QString& image : images) request.Images.push_back(image.toStdString());
    request.PaperWidth = paper.Width;
    request.PaperHeight = paper.Height;
    request.Margin = 0;

    QPointer<ReaderPageViewModel> self(this);
    std::exception_ptr failure;
    try {
        // The temp folder's clean-up removes the pictures' PDF later; the change keeps its own copy.
        const std::filesystem::path pictures = context_->Temp().CreateTempFilePath(".pdf");
        co_await CreateAsync(worker_, std::move(request), pictures, true);
        if (!self) co_return false;
        QStringList files{QString::fromStdString(pictures.string())};
        // Awaited inside the try, so that a failure of these kinds while inserting is reported in
        // the same way as one while making the PDF.
        co_return co_await InsertFilesAsync(std::move(files), false);
    } catch (const PdfException&) {
        failure = std::current_exception();
    } catch (const IOException&) {
        failure = std::current_exception();
    } catch (const std::filesystem::filesystem_error&) {
        failure = std::current_exception();
    }
    // Reached only from one of the handlers above, as the try block otherwise returns; `failure`
    // is therefore set. Rethrowing it lets one handler report all three kinds of exception. Other
    // kinds pass on to the caller.
    if (!self) co_return false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        Notify(static_cast<int>(NotificationSeverity::Error), Text("pdf.pages.insertImage.failed"),
               Describe(e));
    }
    co_return false;
}

// Opens the single other file for replacing and interleaving. A null result means there is nothing
// left to do or close: the file did not open, or the reader or the tab went away meanwhile.
// Otherwise the caller has to close the document or hand it to the change.
QCoro::Task<std::shared_ptr<RemotePdfDocument>> ReaderPageViewModel::OpenOtherAsync(
    QString path, QPointer<PdfTabViewModel> tab) {
    QPointer<ReaderPageViewModel> self(this);
    QStringList paths{path};
    std::optional<std::vector<std::shared_ptr<RemotePdfDocument>>> sources = co_await OpenSourcesAsync(paths);
    if (!self || !sources) co_return std::shared_ptr<RemotePdfDocument>();
    if (sources->size() != 1 || !tab) {
        co_await CloseAllAsync(std::move(*sources));
        co_return std::shared_ptr<RemotePdfDocument>();
    }
    co_return sources->front();
}

// With a `range` the pages are replaced without asking; without one the user is prompted for it,
// with a default that depends on the other file's page count and the number of target pages.
QCoro::Task<bool> ReaderPageViewModel::ReplacePagesWithAsync(QString path, std::optional<QString> range) {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    std::shared_ptr<RemotePdfDocument> other = co_await OpenOtherAsync(path, tab);
    if (!self || !other) co_return false;
    // Both ways out below need the document in a list: the change takes it over, or it is closed
    // here.
    std::vector<std::shared_ptr<RemotePdfDocument>> sources{other};
    const QList<int> targets = TargetPages(*tab);
    const int m = other->PageCount();
    if (!range) {
        range = co_await context_->Dialogs().PromptAsync(
            Text("pdf.pages.replace.title"),
            Format("pdf.pages.replace.which", FileNameOf(path), Plural("pdf.org.pages", m),
                   Plural("pdf.org.pages", targets.size())),
            PagePlans::DefaultReplaceRange(m, static_cast<int>(targets.size())));
        if (!self) co_return false;
    }
    std::vector<std::int32_t> chosen;
    // The text is parsed against the other file's page count `m`, not the tab's, since it names
    // the pages to bring in.
    if (range && tab && PdfPageRange::TryParse(range->toStdString(), m, chosen)) {
        co_return co_await ChangePagesAsync(tab, PagePlans::Replace(tab->PageCount(), targets, chosen),
                                            std::move(sources));
    }
    // A prompt that returned no range ends without a notice; only a range that was given is worth
    // a warning. The document is closed in both cases.
    if (range) Warn(Text("pdf.edit.failed"), Format("pdf.edit.rangeInvalid", m));
    co_await CloseAllAsync(std::move(sources));
    co_return false;
}

QCoro::Task<bool> ReaderPageViewModel::InterleaveWithAsync(QString path) {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab) co_return false;
    QPointer<ReaderPageViewModel> self(this);
    std::shared_ptr<RemotePdfDocument> other = co_await OpenOtherAsync(path, tab);
    if (!self || !other) co_return false;
    std::vector<std::shared_ptr<RemotePdfDocument>> sources{other};
    const int m = other->PageCount();
    // The reverse setting is read once the other file is open, so a change made while its prompts
    // were showing still counts.
    co_return co_await ChangePagesAsync(tab, PagePlans::Interleave(tab->PageCount(), m, interleaveReverse_),
                                        std::move(sources));
}

// The shared start of the file commands below. The arguments are taken by value because they must
// outlive the picker: `then` is called only after the user has chosen.
QCoro::Task<> ReaderPageViewModel::WithPickedFilesAsync(QString title, bool many, QList<FileFilter> filters,
                                                        std::function<QCoro::Task<bool>(QStringList)> then) {
    QPointer<ReaderPageViewModel> self(this);
    const QStringList files = co_await context_->Dialogs().OpenFilesAsync(title, many, filters);
    // The callbacks capture the reader and some take `files.front()`, so `then` may run only with
    // a living reader and at least one file.
    if (!self || files.isEmpty()) co_return;
    co_await then(files);
}

QCoro::Task<> ReaderPageViewModel::InsertFromFile() {
    return WithPickedFilesAsync(
        Text("pdf.pages.insertFile.title"), false, PdfFilters(),
        [this](QStringList files) { return InsertFilesAsync(std::move(files), false); });
}

// Differs from InsertFromFile in two ways: several files may be picked, and they go after the last
// page instead of after the target pages.
QCoro::Task<> ReaderPageViewModel::CombineFiles() {
    return WithPickedFilesAsync(
        Text("pdf.pages.combine.title"), true, PdfFilters(),
        [this](QStringList files) { return InsertFilesAsync(std::move(files), true); });
}

QCoro::Task<> ReaderPageViewModel::InsertImages() {
    return WithPickedFilesAsync(Text("pdf.pages.insertImage.title"), true, ImageFilters(),
                                [this](QStringList files) { return InsertImagesAsync(std::move(files)); });
}

QCoro::Task<> ReaderPageViewModel::ReplacePages() {
    // No range is passed on, which makes ReplacePagesWithAsync ask for one.
    return WithPickedFilesAsync(
        Text("pdf.pages.replace.title"), false, PdfFilters(),
        [this](QStringList files) { return ReplacePagesWithAsync(files.front(), std::nullopt); });
}

QCoro::Task<> ReaderPageViewModel::Interleave() {
    return WithPickedFilesAsync(Text("pdf.org.interleave.title"), false, PdfFilters(),
                                [this](QStringList files) { return InterleaveWithAsync(files.front()); });
}

}  // namespace vantle::pdfvantle
