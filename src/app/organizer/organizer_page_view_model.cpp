/*
 * Runs the page organizer: it opens PDF files in the worker, lays their pages out as cards, draws
 * thumbnails for the cards near the view and offers the actions as commands. An opened file
 * becomes a source, its pages become cards inserted into the list, and a refresh then renumbers
 * them and tells the view. Cards are owned apart from the list that shows them, so the list only
 * borrows pointers. Work that waits on a dialog or the worker can outlive this object or overlap
 * with other actions, so the state is checked again after a wait before it is used.
 */
#include "app/organizer/organizer_page_view_model.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "app/file_names.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "common/text.h"
#include "core/async.h"
#include "core/filesystem/atomic_file_writer.h"
#include "core/filesystem/path_guard.h"
#include "engine/pdf_exception.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfError;
using pdfengine::PdfException;
using pdfengine::PdfPageSize;
using pdfengine::PdfWorkerClient;
using pdfengine::PdfWorkerException;
using pdfengine::RemotePdfDocument;

namespace {

// The product of a box side and the scaling as whole pixels, saturating rather than overflowing.
int BoxPixels(double side, double scaling) {
    // Fractions are dropped: 211.2 at a scaling of 1.5 is 316.8 and gives 316.
    const double product = std::trunc(side * scaling);
    // Written as a negation so that NaN also ends up here; converting NaN or a too large double to
    // int is undefined.
    if (!(product < static_cast<double>(INT_MAX))) return INT_MAX;
    return std::max(0, static_cast<int>(product));
}

// Copies the file on the pool: the copy is the organizer's own.
QCoro::Task<void> CopyFileAsync(std::filesystem::path from, std::filesystem::path to) {
    // The paths are moved into the job because it runs on another thread, after this function has
    // returned.
    return RunOnPool([from = std::move(from), to = std::move(to)] {
        std::error_code error;
        // With copy_options::none an existing target counts as an error and is not overwritten.
        // Errors are rethrown as IOException, the type OpenFileAsync catches.
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error);
        if (error) throw IOException(error.message());
    });
}

}  // namespace

OrganizerPageViewModel::OrganizerPageViewModel(VantleContext* context,
                                               std::shared_ptr<PdfWorkerClient> worker,
                                               ReaderPageViewModel* reader, QObject* parent)
    : PageViewModel(QStringLiteral("organize"), QStringLiteral("page.organize"), QStringLiteral("Icon.Apps"),
                    parent),
      context_(context),
      worker_(std::move(worker)),
      reader_(reader) {
    if (context_ == nullptr) throw ArgumentNullException("context");
    // Tests the member, since the parameter has already been moved from. The reader is not tested,
    // so a null one is accepted here.
    if (!worker_) throw ArgumentNullException("worker");
    InitEdit();
}

OrganizerPageViewModel::~OrganizerPageViewModel() {
    *alive_ = false;
    // Empties the list while the cards still exist, so it is never left with pointers to destroyed
    // ones.
    pages_.Clear();
}

QList<FileFilter> OrganizerPageViewModel::PdfFilter() {
    return {FileFilter{QStringLiteral("PDF"), {QStringLiteral("*.pdf")}}};
}

// ---- Computed texts ----

int OrganizerPageViewModel::SelectedCount() const {
    int count = 0;
    for (QObject* item : pages_.Items()) count += static_cast<OrganizerPage*>(item)->IsSelected() ? 1 : 0;
    return count;
}

// Leaves out the working copies made by page edits, so the file count in the summary does not grow
// with each edit.
std::vector<OrganizerSource> OrganizerPageViewModel::Originals() const {
    std::vector<OrganizerSource> originals;
    for (const OrganizerSource& source : sources_)
        if (!source.IsIntermediate) originals.push_back(source);
    return originals;
}

QString OrganizerPageViewModel::Summary() const {
    if (pages_.Count() == 0) return QString();
    return Format("pdf.org.summary", Plural("pdf.org.pages", pages_.Count()),
                  Plural("pdf.org.files", static_cast<std::int64_t>(Originals().size())), SelectedCount());
}

// Goes by the open sources rather than the cards: a signed file is named even when none of its
// pages is in the arrangement.
QString OrganizerPageViewModel::SignatureWarning() const {
    QStringList names;
    for (const OrganizerSource& source : sources_)
        if (source.Document && source.Document->Info().SignatureCount > 0) names.append(source.Name);
    if (names.isEmpty()) return QString();
    return Format("pdf.org.signed", names.join(QStringLiteral(", ")));
}

QString OrganizerPageViewModel::EditScope() const {
    const int selected = SelectedCount();
    return selected > 0 ? Format("pdf.edit.scope.selected", selected)
                        : Format("pdf.edit.scope.all", pages_.Count());
}

// ---- Plain state ----

void OrganizerPageViewModel::SetBusyText(const QString& value) {
    if (busyText_ == value) return;
    busyText_ = value;
    emit busyTextChanged();
}

// Busy states nest, and only the step from 0 to 1 is announced. The text is replaced even by an
// inner call, so the latest one shows.
void OrganizerPageViewModel::EnterBusy(const QString& text) {
    SetBusyText(text);
    if (busyCount_++ > 0) return;
    SyncEdit(false);
    emit canSaveChanged();
    emit isBusyChanged();
    RaiseUndoRedo();
}

void OrganizerPageViewModel::LeaveBusy() {
    // A call without a matching EnterBusy is ignored, so the count cannot go below zero. Of two
    // nested calls, only the second reaches the signals.
    if (busyCount_ == 0 || --busyCount_ > 0) return;
    SyncEdit(false);
    emit canSaveChanged();
    emit isBusyChanged();
    RaiseUndoRedo();
}

void OrganizerPageViewModel::SetInterleaveReverse(bool value) {
    if (interleaveReverse_ == value) return;
    interleaveReverse_ = value;
    emit interleaveReverseChanged();
}

void OrganizerPageViewModel::SetRibbonTab(int value) {
    if (ribbonTab_ == value) return;
    ribbonTab_ = value;
    // Choosing another tab opens a collapsed ribbon; choosing the current one returns earlier and
    // leaves it as it is.
    SetRibbonCollapsed(false);
    emit ribbonTabChanged();
}

void OrganizerPageViewModel::SetRibbonCollapsed(bool value) {
    if (ribbonCollapsed_ == value) return;
    ribbonCollapsed_ = value;
    emit ribbonCollapsedChanged();
}

void OrganizerPageViewModel::Notify(int severity, const QString& title, const QString& message) const {
    // Without a shell the message is dropped, so callers need not check for one.
    if (ShellViewModel* shell = context_->Shell())
        shell->Notify(static_cast<NotificationSeverity>(severity), title, message);
}

void OrganizerPageViewModel::Warn(const QString& title, const QString& message) const {
    if (ShellViewModel* shell = context_->Shell())
        shell->Show(new NotificationItem(NotificationSeverity::Warning, title, message));
}

// ---- Cards ----

OrganizerPage* OrganizerPageViewModel::MakeCard(std::optional<OrganizerSource> source, int page,
                                                PdfPageSize size) {
    // cards_ owns the card, and the list and callers only borrow it; taking a card off the list
    // therefore does not free it. This object is also its QObject parent, which causes no second
    // delete, because a destroyed child first removes itself from its parent.
    cards_.push_back(std::make_unique<OrganizerPage>(std::move(source), page, size, this));
    return cards_.back().get();
}

OrganizerPage* OrganizerPageViewModel::MakeEditedCard(std::optional<OrganizerSource> source, int page,
                                                      PdfPageSize size, const OrganizerPage& original) {
    // The page number counts within the working copy, while the original supplies the name and
    // number shown to the user.
    cards_.push_back(std::make_unique<OrganizerPage>(std::move(source), page, size, original, this));
    return cards_.back().get();
}

// Returns a separate vector, so a caller can go on iterating while it changes the list.
std::vector<OrganizerPage*> OrganizerPageViewModel::Cards() const {
    std::vector<OrganizerPage*> cards;
    cards.reserve(static_cast<std::size_t>(pages_.Count()));
    for (QObject* item : pages_.Items()) cards.push_back(static_cast<OrganizerPage*>(item));
    return cards;
}

// Swaps only the list content; positions and texts stay stale until Refresh runs.
void OrganizerPageViewModel::ResetPages(const std::vector<OrganizerPage*>& cards) {
    QList<QObject*> items;
    items.reserve(static_cast<qsizetype>(cards.size()));
    for (OrganizerPage* card : cards) items.append(card);
    pages_.Reset(items);
}

// Has to follow every change to the list or the sources, because positions, summary, warning and
// edit scope are all derived from them. Positions count from 1, list indices from 0.
void OrganizerPageViewModel::Refresh() {
    const auto& items = pages_.Items();
    for (qsizetype i = 0; i < items.size(); ++i)
        static_cast<OrganizerPage*>(items[i])->SetPosition(static_cast<int>(i) + 1);
    emit pagesChanged();
    emit selectionChanged();
    emit summaryChanged();
    emit signatureWarningChanged();
    emit editScopeChanged();
    emit canSaveChanged();
    SyncEdit(false);
}

void OrganizerPageViewModel::OnLanguageChanged() {
    emit summaryChanged();
    emit signatureWarningChanged();
    emit editScopeChanged();
    // Passing true also makes the edit tools raise their own texts, which an ordinary refresh
    // leaves alone.
    SyncEdit(true);
}

// ---- Adding files ----

QCoro::Task<> OrganizerPageViewModel::AddFiles() {
    // The page may be destroyed while the dialog is open; the pointer then turns null and nothing
    // more of this object is touched.
    QPointer<OrganizerPageViewModel> self(this);
    const QStringList paths =
        co_await context_->Dialogs().OpenFilesAsync(Text("pdf.org.add.title"), true, PdfFilter());
    if (!self || paths.isEmpty()) co_return;
    co_await AddFilesAsync(paths, true, std::nullopt);
}

// Keeps the paths ending in .pdf in either case and ignores the rest, so dropping Report.PDF with
// notes.txt adds one file. Returns false when none is left or nothing could be added.
QCoro::Task<bool> OrganizerPageViewModel::HandleFilesDroppedAsync(QStringList paths) {
    QStringList pdfs;
    for (const QString& path : paths)
        if (path.size() >= 4 && EndsWithIgnoringAsciiCase(path.right(4).toStdString(), ".pdf"))
            pdfs.append(path);
    if (pdfs.isEmpty()) co_return false;
    co_return co_await AddFilesAsync(pdfs, true, std::nullopt);
}

// Opens the files one after another and inserts each one's pages as its own undo step. A file that
// fails to open or whose password prompt is cancelled is skipped and the rest go on. Names are
// matched by index, and a path without one uses its file name. The result is true once at least
// one file was added.
QCoro::Task<bool> OrganizerPageViewModel::AddFilesAsync(QStringList paths, bool navigate,
                                                        std::optional<QStringList> names) {
    if (IsBusy()) co_return false;
    QPointer<OrganizerPageViewModel> self(this);
    bool added = false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        std::optional<QString> name;
        if (names && i < names->size()) name = names->at(i);
        std::optional<OrganizerSource> source = co_await OpenFileAsync(paths[i], name);
        if (!self) co_return false;
        if (!source) continue;
        // The check at the top no longer holds after the wait. The document is not in sources_
        // yet, so it has to be closed here or nothing would close it.
        if (IsBusy()) {
            // A write or an edit started while the file opened: its cards may not move under it.
            co_await DisposeAsync(source->Document);
            // Files from earlier rounds stay in the arrangement, so the result still reports them.
            co_return added;
        }
        // The source is registered before its cards appear, since a card's plan entry looks its
        // source up in this list.
        sources_.push_back(*source);
        // Taken before the insertion, so that undoing returns to the arrangement without this
        // file.
        Snapshot();
        // Worked out anew for each file, because the cards or the selection may have changed
        // during the wait.
        const int index = InsertionIndex();
        const std::vector<PdfPageSize> sizes = source->Document->PageSizes();
        QList<QObject*> cards;
        cards.reserve(static_cast<qsizetype>(sizes.size()));
        for (std::size_t k = 0; k < sizes.size(); ++k)
            cards.append(MakeCard(*source, static_cast<int>(k), sizes[k]));
        pages_.InsertRange(index, cards);
        Refresh();
        added = true;
    }
    if (added) {
        if (navigate)
            if (ShellViewModel* shell = context_->Shell()) shell->Navigate(Id());
        // Started once after the last file; the loop works on the visible window and not on
        // particular files.
        StartUiTask(RenderThumbnailsAsync());
    }
    co_return added;
}

// Opens a file and registers it as a source, but makes no cards and takes no undo step; both are
// left to the caller. An empty result means that the file failed to open, the user cancelled or
// the page is gone.
QCoro::Task<std::optional<OrganizerSource>> OrganizerPageViewModel::OpenSourceAsync(
    QString path, std::optional<QString> name) {
    QPointer<OrganizerPageViewModel> self(this);
    std::optional<OrganizerSource> source = co_await OpenFileAsync(std::move(path), std::move(name));
    if (!self) co_return std::nullopt;
    if (source) sources_.push_back(*source);
    co_return source;
}

// Opens a document and asks for a password where needed, without touching the sources or the
// cards. A failure is shown to the user here, while a cancelled prompt ends quietly; both give an
// empty result. On each path without a document, the private copy is deleted again.
QCoro::Task<std::optional<OrganizerSource>> OrganizerPageViewModel::OpenFileAsync(
    QString path, std::optional<QString> name) {
    QPointer<OrganizerPageViewModel> self(this);
    const QString fileName = FileNameOf(path);
    const std::filesystem::path file(path.toStdString());
    std::optional<std::filesystem::path> copy;
    QString failure;
    // A file in the application's temp folder is opened through a private copy, so the document
    // does not depend on how long that file is kept. Messages and the default name still use the
    // original file name.
    if (PathGuard::IsInside(context_->Temp().Root(), file)) {
        copy = context_->Temp().CreateTempFilePath(".pdf");
        try {
            co_await CopyFileAsync(file, *copy);
        } catch (const IOException& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!self) {
            TryDelete(*copy);
            co_return std::nullopt;
        }
    }

    std::shared_ptr<RemotePdfDocument> document;
    std::optional<std::string> password;
    int attempt = 0;
    // Skipped altogether when the copy failed. The first try has no password, and up to three
    // prompts may follow, so the worker is asked at most four times; after that its error text
    // becomes the failure.
    while (failure.isEmpty()) {
        // C++ does not allow co_await inside a catch handler, so the handler only notes that a
        // prompt is needed and the prompt comes after it.
        bool askPassword = false;
        try {
            document = co_await OpenAsync(worker_, (copy ? *copy : file).string(), password);
        } catch (const PdfException& e) {
            if (e.Error() == PdfError::PasswordRequired && attempt < 3) {
                askPassword = true;
            } else {
                failure = QString::fromUtf8(e.what());
            }
        } catch (const PdfWorkerException& e) {
            failure = QString::fromUtf8(e.what());
        }
        // The document may have opened although the page is gone; it is closed before the copy
        // beneath it is deleted.
        if (!self) {
            if (document) co_await DisposeAsync(document);
            if (copy) TryDelete(*copy);
            co_return std::nullopt;
        }
        if (document) break;
        if (!askPassword) break;
        // The first prompt only asks; later ones say that the last password was wrong.
        const char* key = attempt == 0 ? "pdf.password.message" : "pdf.password.wrong";
        std::optional<QString> answer = co_await context_->Dialogs().PromptPasswordAsync(
            Text("pdf.password.title"), Format(key, fileName));
        if (!self || !answer) {
            if (copy) TryDelete(*copy);
            co_return std::nullopt;
        }
        password = answer->toStdString();
        ++attempt;
    }
    if (!document) {
        if (copy) TryDelete(*copy);
        Notify(static_cast<int>(NotificationSeverity::Error), Format("pdf.error.open", fileName), failure);
        co_return std::nullopt;
    }
    // Remembered so that Clear can delete the copy once its document is closed.
    if (copy) ownCopies_.push_back(*copy);
    co_return OrganizerSource{std::move(document), name.value_or(fileName), false};
}

// ---- Starting over ----

QCoro::Task<> OrganizerPageViewModel::Clear() {
    if (IsBusy()) co_return;
    QPointer<OrganizerPageViewModel> self(this);
    pages_.Clear();
    std::vector<OrganizerSource> sources = std::move(sources_);
    sources_.clear();
    std::vector<std::filesystem::path> copies = std::move(ownCopies_);
    ownCopies_.clear();
    // The history goes before the cards do, so no undo or redo step can bring back a card that is
    // being freed.
    undo_.clear();
    redo_.clear();
    RaiseUndoRedo();
    // The cards go with the arrangement; a view may still hold one until its delegates are gone.
    for (auto& card : cards_) card.release()->deleteLater();
    cards_.clear();
    Refresh();
    for (const OrganizerSource& source : sources) {
        // The document is closed before its file is deleted, because some systems, such as
        // Windows, may refuse to delete an open file. Only working copies and private copies are
        // deleted, never a file the user added.
        co_await DisposeAsync(source.Document);
        if (source.IsIntermediate) TryDelete(source.Document->Path());
    }
    for (const auto& copy : copies) TryDelete(copy);
    if (!self) co_return;
    Refresh();
}

// ---- Thumbnails ----

std::pair<int, int> OrganizerPageViewModel::ThumbnailWindow() const {
    // Until the view has reported a range, the first cards are assumed to be on screen.
    if (!visible_) return {0, InitialVisibleCards - 1};
    const auto [first, last] = *visible_;
    const int screen = last - first + 1;
    // Adds one screenful on either side: cards 10 to 14 give 5 to 19, and 0 to 4 give 0 to 9. The
    // upper end may lie beyond the last card, so callers also check the count; it stops at INT_MAX
    // rather than overflowing.
    return {std::max(0, first - screen), last > INT_MAX - screen ? INT_MAX : last + screen};
}

void OrganizerPageViewModel::SetVisibleRange(int first, int last) {
    first = std::max(0, first);
    // An empty or reversed range shrinks to one card: -3 to -1 becomes 0 to 0.
    if (last < first) last = first;
    visible_ = std::pair(first, last);
    // One tick per report, so all cards seen together get the same stamp. Finished renders advance
    // the same counter, which keeps both kinds of stamp comparable.
    ++seenClock_;
    for (int i = first; i <= last && i < pages_.Count(); ++i) PageAt(i)->SetLastSeen(seenClock_);
    StartUiTask(RenderThumbnailsAsync());
}

// Limits the memory held by pictures outside the window, dropping those seen longest ago. It walks
// all owned cards and not just the listed ones, so pictures of cards taken off the list count as
// well.
void OrganizerPageViewModel::ReleaseOffscreenThumbnails() {
    const auto [low, high] = ThumbnailWindow();
    std::unordered_set<const OrganizerPage*> window;
    for (int i = low; i <= high && i < pages_.Count(); ++i) window.insert(PageAt(i));
    std::vector<OrganizerPage*> others;
    for (const auto& card : cards_)
        if (!card->Thumbnail().isNull() && !window.contains(card.get())) others.push_back(card.get());
    if (others.size() <= static_cast<std::size_t>(MaxOffscreenThumbnails)) return;
    const auto excess = others.size() - static_cast<std::size_t>(MaxOffscreenThumbnails);
    // Moves the cards with the oldest stamps to the front without sorting the rest. With 43
    // candidates and a limit of 40, the first 3 would then be the ones to drop.
    std::nth_element(
        others.begin(), others.begin() + static_cast<std::ptrdiff_t>(excess), others.end(),
        [](const OrganizerPage* a, const OrganizerPage* b) { return a->LastSeen() < b->LastSeen(); });
    for (std::size_t i = 0; i < excess; ++i) {
        others[i]->SetThumbnail(QImage());
        // -1 matches no number of turns from 0 to 3, so it marks the card as not drawn.
        others[i]->SetThumbnailTurns(-1);
    }
}

QCoro::Task<> OrganizerPageViewModel::RenderThumbnailsAsync() {
    // Only one loop runs at a time. A further call leaves a request and returns, and the running
    // loop then starts a new pass with the current window.
    if (thumbnailsRunning_) {
        thumbnailsAgain_ = true;
        co_return;
    }
    thumbnailsRunning_ = true;
    QPointer<OrganizerPageViewModel> self(this);
    try {
        do {
            thumbnailsAgain_ = false;
            const auto [low, high] = ThumbnailWindow();
            // Guarded pointers, because Clear can free cards while a render is awaited.
            std::vector<QPointer<OrganizerPage>> window;
            for (int i = low; i <= high && i < pages_.Count(); ++i) window.emplace_back(PageAt(i));
            for (const QPointer<OrganizerPage>& card : window) {
                // A change of the cards or of what the view shows starts a new pass from the window's start;
                // what is drawn already is skipped there.
                if (thumbnailsAgain_) break;
                if (!card || card->IsBlank()) continue;
                // A picture is kept only if it was drawn with the card's present turns, so a
                // turned card is drawn again.
                if (!card->Thumbnail().isNull() && card->ThumbnailTurns() == card->Turns()) continue;
                // Remembered from before the wait. If the card is turned meanwhile, the stored
                // number differs from its new one and the next pass redraws it.
                const int turns = card->Turns();
                const auto [width, height] = PdfTabViewModel::FittedPixels(
                    card->Size(), BoxPixels(OrganizerPage::ThumbnailWidth, renderScaling_),
                    BoxPixels(OrganizerPage::MaxThumbnailHeight, renderScaling_), turns);
                std::vector<std::uint8_t> pixels;
                bool rendered = false;
                // One page that cannot be rendered does not stop the others; a card still without
                // a picture is tried again in the next pass.
                try {
                    pixels =
                        co_await RenderAsync(card->Source()->Document, card->Page(), width, height, turns);
                    rendered = true;
                } catch (const PdfException&) {
                } catch (const PdfWorkerException&) {
                }
                if (!self) co_return;
                if (!card) continue;
                if (rendered) {
                    card->SetThumbnail(PdfTabViewModel::ToBitmap(std::move(pixels), width, height));
                    card->SetLastSeen(++seenClock_);
                }
                card->SetThumbnailTurns(turns);
            }
            // Runs after a pass that was cut short too, so steady scrolling cannot pile up
            // pictures.
            ReleaseOffscreenThumbnails();
        } while (thumbnailsAgain_);
    } catch (...) {
        // Without this reset, later calls would take the loop as still running and no thumbnail
        // would be drawn again.
        if (self) thumbnailsRunning_ = false;
        throw;
    }
    thumbnailsRunning_ = false;
}

// ---- Commands ----

Command* OrganizerPageViewModel::Lazy(std::shared_ptr<Command>& slot,
                                      std::function<std::shared_ptr<Command>()> make) {
    // The command is made when first asked for and then kept in its slot, so the view gets the
    // same pointer each time. The slot shares ownership, so the caller must not delete it.
    if (!slot) slot = make();
    return slot.get();
}

namespace {
// Wraps a plain action as a factory for Lazy: nothing is built until the factory is called, and
// the command's argument is ignored.
template <typename Body>
std::function<std::shared_ptr<Command>()> Sync(Body body) {
    return [body] { return std::make_shared<Command>([body](const QVariant&) { body(); }); };
}
// The same for actions that wait. The inner lambda is no coroutine itself; it hands on the task
// the body returns.
template <typename Body>
std::function<std::shared_ptr<Command>()> Async(Body body) {
    return [body] {
        return std::make_shared<AsyncCommand>([body](QVariant) -> QCoro::Task<> { return body(); });
    };
}
}  // namespace

Command* OrganizerPageViewModel::AddFilesCommand() {
    return Lazy(addFilesCommand_, Async([this] { return AddFiles(); }));
}
// Carries no condition of its own; Clear returns at once while the page is busy.
Command* OrganizerPageViewModel::ClearCommand() {
    return Lazy(clearCommand_, Async([this] { return Clear(); }));
}
Command* OrganizerPageViewModel::RotateRightCommand() {
    return Lazy(rotateRightCommand_, Sync([this] { RotateRight(); }));
}
Command* OrganizerPageViewModel::RotateLeftCommand() {
    return Lazy(rotateLeftCommand_, Sync([this] { RotateLeft(); }));
}
Command* OrganizerPageViewModel::DeleteCommand() {
    return Lazy(deleteCommand_, Sync([this] { Delete(); }));
}
Command* OrganizerPageViewModel::DuplicateCommand() {
    return Lazy(duplicateCommand_, Sync([this] { Duplicate(); }));
}
Command* OrganizerPageViewModel::InsertBlankCommand() {
    return Lazy(insertBlankCommand_, Sync([this] { InsertBlank(); }));
}
Command* OrganizerPageViewModel::ReverseCommand() {
    return Lazy(reverseCommand_, Sync([this] { Reverse(); }));
}
Command* OrganizerPageViewModel::InterleaveCommand() {
    return Lazy(interleaveCommand_, Async([this] { return Interleave(); }));
}
Command* OrganizerPageViewModel::MoveLeftCommand() {
    return Lazy(moveLeftCommand_, Sync([this] { MoveLeft(); }));
}
Command* OrganizerPageViewModel::MoveRightCommand() {
    return Lazy(moveRightCommand_, Sync([this] { MoveRight(); }));
}
Command* OrganizerPageViewModel::SelectAllCommand() {
    return Lazy(selectAllCommand_, Sync([this] { SelectAll(); }));
}
Command* OrganizerPageViewModel::SelectNoneCommand() {
    return Lazy(selectNoneCommand_, Sync([this] { SelectNone(); }));
}
Command* OrganizerPageViewModel::UndoCommand() {
    // Built by hand because Sync takes no condition. The condition is computed from current state,
    // so RaiseUndoRedo must be called when the history or the busy state changes.
    return Lazy(undoCommand_, [this] {
        return std::make_shared<Command>([this](const QVariant&) { Undo(); },
                                         [this](const QVariant&) { return CanUndo() && !IsBusy(); });
    });
}
Command* OrganizerPageViewModel::RedoCommand() {
    return Lazy(redoCommand_, [this] {
        return std::make_shared<Command>([this](const QVariant&) { Redo(); },
                                         [this](const QVariant&) { return CanRedo() && !IsBusy(); });
    });
}
Command* OrganizerPageViewModel::SaveAsCommand() {
    return Lazy(saveAsCommand_, Async([this] { return SaveAs(); }));
}
Command* OrganizerPageViewModel::ExtractSelectedCommand() {
    return Lazy(extractSelectedCommand_, Async([this] { return ExtractSelected(); }));
}
Command* OrganizerPageViewModel::SplitCommand() {
    return Lazy(splitCommand_, Async([this] { return Split(); }));
}
Command* OrganizerPageViewModel::ToggleRibbonCommand() {
    return Lazy(toggleRibbonCommand_, Sync([this] { ToggleRibbon(); }));
}

// A command nobody has asked for yet has no listeners, so its empty slot is skipped rather than
// filled.
void OrganizerPageViewModel::RaiseUndoRedo() {
    if (undoCommand_) undoCommand_->RaiseCanExecuteChanged();
    if (redoCommand_) redoCommand_->RaiseCanExecuteChanged();
}

}  // namespace vantle::pdfvantle
