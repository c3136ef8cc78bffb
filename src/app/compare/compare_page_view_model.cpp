/*
 * Drives a comparison of two PDF files from the choice of paths to the marked pictures. A run
 * closes the last run's documents, opens both files, has the worker compare them, fills the row
 * list and selects a row; the selection then starts a display that renders that row's pages and
 * publishes pictures and rectangles together. The open documents are shared between the run and
 * the displays, so they must be in place before a row is selected. Each wait may outlast the page
 * or be overtaken by a newer display, hence the guarded pointers and the version counter.
 */
#include "app/compare/compare_page_view_model.h"

#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "app/reader/pdf_tab_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfBox;
using pdfengine::PdfCompareRequest;
using pdfengine::PdfComparison;
using pdfengine::PdfError;
using pdfengine::PdfException;
using pdfengine::PdfPageDiff;
using pdfengine::PdfPageSize;
using pdfengine::PdfWorkerClient;
using pdfengine::RemotePdfDocument;

namespace {

// Opens the worker allows before the page gives up on a file.
constexpr int MaxOpens = 4;

}  // namespace

ComparePageViewModel::ComparePageViewModel(VantleContext* context, std::shared_ptr<PdfWorkerClient> worker,
                                           QObject* parent)
    : PageViewModel(QStringLiteral("pdf-compare"), QStringLiteral("page.pdfCompare"),
                    QStringLiteral("Icon.Compare"), parent),
      context_(context),
      worker_(std::move(worker)) {
    if (context_ == nullptr) throw ArgumentNullException("context");
    if (!worker_) throw ArgumentNullException("worker");
}

ComparePageViewModel::~ComparePageViewModel() {
    // The rows are children of the page; the lists let go of them first so no view reads a dying row.
    originalMarks_.Clear();
    changedMarks_.Clear();
    pages_.Clear();
}

QList<FileFilter> ComparePageViewModel::PdfFilter() {
    return {FileFilter{QStringLiteral("PDF"), {QStringLiteral("*.pdf")}}};
}

QString ComparePageViewModel::NameOf(const QString& path) {
    if (path.isEmpty()) return Text("pdf.compare.choose");
    return QFileInfo(path).fileName();
}

// ---- Plain state ----

void ComparePageViewModel::SetOriginalPath(const QString& value) {
    if (originalPath_ == value) return;
    originalPath_ = value;
    emit originalPathChanged();
    // CanSwap and CanCompare both depend on the paths, so their commands must be asked again.
    RaiseCommands();
}

void ComparePageViewModel::SetChangedPath(const QString& value) {
    if (changedPath_ == value) return;
    changedPath_ = value;
    emit changedPathChanged();
    RaiseCommands();
}

void ComparePageViewModel::SetIsBusy(bool value) {
    if (isBusy_ == value) return;
    isBusy_ = value;
    emit isBusyChanged();
    // CanCompare is false while a run is going on.
    RaiseCommands();
}

void ComparePageViewModel::SetSummary(const QString& value) {
    if (summary_ == value) return;
    summary_ = value;
    emit summaryChanged();
}

void ComparePageViewModel::SetSelectedPage(ComparePageItem* value) {
    if (selectedPage_ == value) return;
    selectedPage_ = value;
    emit selectedPageChanged();
    // The task starts at once and runs inside this call up to its first wait. For null there is no
    // wait, so the pictures and marks are already cleared when the setter returns.
    StartUiTask(ShowAsync(value));
}

void ComparePageViewModel::SetOriginalPicture(const QImage& value) {
    // The key identifies the image data without comparing pixels: copies of one image share it,
    // and two null images match, so clearing an empty side signals nothing.
    if (originalPicture_.cacheKey() == value.cacheKey()) return;
    originalPicture_ = value;
    emit originalPictureChanged();
}

void ComparePageViewModel::SetChangedPicture(const QImage& value) {
    if (changedPicture_.cacheKey() == value.cacheKey()) return;
    changedPicture_ = value;
    emit changedPictureChanged();
}

namespace {
bool SameHeight(double a, double b) {
    // NaN differs from itself, so a plain comparison would signal at each set. A page of zero
    // width and height gets there: 460 / 0 is infinite, and 0 times that is NaN.
    return a == b || (std::isnan(a) && std::isnan(b));
}
}  // namespace

void ComparePageViewModel::SetOriginalHeight(double value) {
    if (SameHeight(originalHeight_, value)) return;
    originalHeight_ = value;
    emit originalHeightChanged();
}

void ComparePageViewModel::SetChangedHeight(double value) {
    if (SameHeight(changedHeight_, value)) return;
    changedHeight_ = value;
    emit changedHeightChanged();
}

void ComparePageViewModel::OnLanguageChanged() {
    // The names of empty paths and the rows' texts are made in the current language.
    emit originalPathChanged();
    emit changedPathChanged();
    // The cast holds because RunAsync puts nothing but ComparePageItem rows into this list.
    for (QObject* row : pages_.Items()) static_cast<ComparePageItem*>(row)->RaiseTexts();
}

void ComparePageViewModel::Notify(const QString& message) const {
    // Without a shell the message is dropped.
    if (ShellViewModel* shell = context_->Shell())
        shell->Notify(NotificationSeverity::Error, Text("pdf.compare.failed"), message);
}

// ---- Choosing and swapping ----

QCoro::Task<> ComparePageViewModel::ChooseOriginal() {
    // The page may be destroyed while the dialog is open; members may be touched after the wait
    // only if this pointer is still set.
    QPointer<ComparePageViewModel> self(this);
    auto picking = context_->Dialogs().OpenFilesAsync(Text("pdf.compare.original"), false, PdfFilter());
    const QStringList paths = co_await std::move(picking);
    // A dialog closed without a choice leaves the earlier path in place.
    if (!self || paths.isEmpty()) co_return;
    SetOriginalPath(paths.first());
}

QCoro::Task<> ComparePageViewModel::ChooseChanged() {
    QPointer<ComparePageViewModel> self(this);
    auto picking = context_->Dialogs().OpenFilesAsync(Text("pdf.compare.changed"), false, PdfFilter());
    const QStringList paths = co_await std::move(picking);
    if (!self || paths.isEmpty()) co_return;
    SetChangedPath(paths.first());
}

void ComparePageViewModel::Swap() {
    // Both values are copied first, since the first setter overwrites a path the second still
    // needs. With one path empty, the swap moves the other across.
    const QString original = originalPath_;
    const QString changed = changedPath_;
    SetOriginalPath(changed);
    SetChangedPath(original);
}

// ---- The run ----

QCoro::Task<std::optional<PdfComparison>> ComparePageViewModel::CompareAsync() {
    // Wraps RunAsync so that the busy state ends on a result, on an early end and on an exception
    // alike. It does not test the paths or a run already going on; that is CanCompare's part.
    QPointer<ComparePageViewModel> self(this);
    SetIsBusy(true);
    std::optional<PdfComparison> result;
    try {
        auto running = RunAsync();
        result = co_await std::move(running);
    } catch (...) {
        if (self) SetIsBusy(false);
        throw;
    }
    if (self) SetIsBusy(false);
    co_return result;
}

QCoro::Task<std::optional<PdfComparison>> ComparePageViewModel::RunAsync() {
    QPointer<ComparePageViewModel> self(this);
    // The old documents close now, so their rows could no longer show their pages.
    ClearPages();
    auto closing = CloseAsync();
    co_await std::move(closing);
    if (!self) co_return std::nullopt;

    QString failure;
    std::string json;
    try {
        auto opening = OpenAsync(originalPath_);
        // The document waits in a local until the page is known to exist; writing straight to the
        // member could touch a destroyed page.
        std::shared_ptr<RemotePdfDocument> original = co_await std::move(opening);
        if (!self) co_return std::nullopt;
        original_ = std::move(original);
        // Null means the user gave up on the password or it was refused too often, so the run ends
        // without a notice and the earlier summary stays.
        if (!original_) {
            changed_.reset();
            co_return std::nullopt;
        }
        auto openingChanged = OpenAsync(changedPath_);
        std::shared_ptr<RemotePdfDocument> changed = co_await std::move(openingChanged);
        if (!self) co_return std::nullopt;
        changed_ = std::move(changed);
        // The original stays open here; the next run's CloseAsync closes it.
        if (!changed_) co_return std::nullopt;

        PdfCompareRequest request;
        // The tool runs on the original document and is told the other file by path, along with
        // its password, or empty text when it has none.
        request.Other = changed_->Path();
        request.Password = changed_->Password().value_or(std::string());
        auto comparing = RunToolJsonAsync(original_, "compare", request.ToJson());
        json = co_await std::move(comparing);
        if (!self) co_return std::nullopt;
    } catch (const PdfException& e) {
        // The text is kept and reported after the block, where one notice serves both kinds of
        // failure.
        failure = QString::fromUtf8(e.what());
    } catch (const IOException& e) {
        // The worker stopped or could not start, or a file could not be read.
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return std::nullopt;
    if (!failure.isEmpty()) {
        Notify(failure);
        co_return std::nullopt;
    }

    PdfComparison comparison;
    try {
        // A reply that cannot be read ends the run with a notice, before any row is made or the
        // summary changes.
        comparison = detail::ReadToolResult(&PdfComparison::FromJson, json);
    } catch (const InvalidDataException& e) {
        Notify(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }

    QList<QObject*> rows;
    rows.reserve(static_cast<qsizetype>(comparison.Pages.size()));
    // Each row holds its own copy of the difference, so it outlasts the local result. The page is
    // the parent until ClearPages schedules the row's deletion.
    for (const PdfPageDiff& diff : comparison.Pages) rows.append(new ComparePageItem(diff, this));
    pages_.Reset(rows);
    const int changedPages = comparison.ChangedPages();
    SetSummary(changedPages > 0
                   ? Format("pdf.compare.summary", changedPages, static_cast<int>(comparison.Pages.size()))
                   : Text("pdf.compare.noDifferences"));
    // Selects the first row that differs: with pages same, same, changed it is the third. If none
    // differs it is the first row, and an empty result selects nothing.
    ComparePageItem* first = nullptr;
    for (QObject* row : rows) {
        auto* item = static_cast<ComparePageItem*>(row);
        if (item->HasChanges()) {
            first = item;
            break;
        }
    }
    if (first == nullptr && !rows.isEmpty()) first = static_cast<ComparePageItem*>(rows.first());
    // Comes after the list is filled and both documents are set, because the display starts here
    // and reads them. It is not awaited, so the result may be returned before the pictures appear.
    SetSelectedPage(first);
    co_return comparison;
}

QCoro::Task<std::shared_ptr<RemotePdfDocument>> ComparePageViewModel::OpenAsync(QString path) {
    QPointer<ComparePageViewModel> self(this);
    const QString fileName = QFileInfo(path).fileName();
    std::optional<std::string> password;
    // The first open goes without a password and each refusal but the last leads to a prompt, so
    // four opens mean at most three prompts.
    for (int opens = 1;; ++opens) {
        bool refused = false;
        try {
            // The qualified name is needed: a plain OpenAsync would find this member instead of
            // the worker function.
            auto opening = vantle::pdfvantle::OpenAsync(worker_, path.toStdString(), password);
            std::shared_ptr<RemotePdfDocument> document = co_await std::move(opening);
            co_return document;
        } catch (const PdfException& e) {
            // Other errors go on to RunAsync, which turns them into a notice.
            if (e.Error() != PdfError::PasswordRequired) throw;
            // A handler cannot contain co_await, so the refusal is carried out of it in a flag and
            // the prompt follows below.
            refused = true;
        }
        // A fourth refusal ends the attempts without asking once more.
        if (!self || !refused || opens >= MaxOpens) co_return std::shared_ptr<RemotePdfDocument>();
        // The first prompt simply asks; later ones say that the last password was wrong.
        const char* key = opens == 1 ? "pdf.password.message" : "pdf.password.wrong";
        auto prompting =
            context_->Dialogs().PromptPasswordAsync(Text("pdf.password.title"), Format(key, fileName));
        std::optional<QString> answer = co_await std::move(prompting);
        // No answer means the prompt was cancelled. An empty answer is still an answer and is
        // tried.
        if (!self || !answer) co_return std::shared_ptr<RemotePdfDocument>();
        password = answer->toStdString();
    }
}

QCoro::Task<> ComparePageViewModel::CloseAsync() {
    // The members are emptied before the first wait, so a display started meanwhile finds no
    // document instead of one being closed. No member is touched after a wait, so no guarded
    // pointer is needed.
    std::shared_ptr<RemotePdfDocument> original = std::move(original_);
    std::shared_ptr<RemotePdfDocument> changed = std::move(changed_);
    original_.reset();
    changed_.reset();
    if (original) {
        auto closing = DisposeAsync(original);
        co_await std::move(closing);
    }
    if (changed) {
        auto closing = DisposeAsync(changed);
        co_await std::move(closing);
    }
}

void ComparePageViewModel::ClearPages() {
    // Deselecting a row starts an empty display, which raises the version and so outdates one
    // still rendering. It must happen while the rows exist.
    SetSelectedPage(nullptr);
    // Keeps the row pointers for the deletion below, after the model has let go of them.
    const QList<QObject*> rows = pages_.Items();
    pages_.Clear();
    // A delegate may still be reading a row while the view catches up with the cleared list.
    for (QObject* row : rows) row->deleteLater();
}

// ---- The page display ----

std::pair<int, int> ComparePageViewModel::PicturePixels(const PdfPageSize& size) {
    // A page of 612 by 792 points gets the scale 460 / 612, about 0.752, and so 920 by 1190 pixels
    // before the cap: twice the display size, with the fraction cut off.
    const double scale = PictureWidth / size.Width;
    const double tall = size.Height * scale * 2;
    int height = 1;
    // Converting a double outside int's range is undefined. The negated test sends NaN to the
    // upper limit along with too large values, and anything below 1 keeps the height of 1.
    if (!(tall < 2147483648.0)) {
        height = INT_MAX;
    } else if (tall >= 1) {
        height = static_cast<int>(tall);
    }
    // A tall narrow page would need more pixels than the worker renders: the picture gives way by the
    // square root of the excess and is still shown PictureWidth wide.
    return PdfTabViewModel::CappedPixels(static_cast<int>(PictureWidth * 2), height);
}

QCoro::Task<ComparePageViewModel::Picture> ComparePageViewModel::RenderAsync(
    std::shared_ptr<RemotePdfDocument> document, int page) {
    // The size is copied and the document held by value, so both last through the wait. An index
    // out of range throws here; ShowAsync checks it beforehand.
    const PdfPageSize size = document->PageSizes().at(static_cast<std::size_t>(page));
    const double scale = PictureWidth / size.Width;
    const auto [width, height] = PicturePixels(size);
    auto rendering = vantle::pdfvantle::RenderAsync(document, page, width, height, 0);
    std::vector<std::uint8_t> pixels = co_await std::move(rendering);
    Picture picture;
    // The bitmap takes the capped size the pixels were rendered at.
    picture.Bitmap = PdfTabViewModel::ToBitmap(std::move(pixels), width, height);
    // Height and scale come from the page size, not the capped pixels, so rectangles still fit a
    // picture rendered smaller.
    picture.Height = size.Height * scale;
    picture.Scale = scale;
    co_return picture;
}

void ComparePageViewModel::Overlay(std::vector<Rectangle>& list, const std::vector<PdfBox>& boxes,
                                   const QString& kind, double pageHeight, double scale) {
    // The limit applies per call, so each kind has its own allowance even when two kinds go into
    // one list.
    const std::size_t count = std::min<std::size_t>(boxes.size(), MaxRectangles);
    for (std::size_t i = 0; i < count; ++i) {
        const PdfBox& box = boxes[i];
        // A box is left, bottom, right, top, and y is flipped through the page height. At scale
        // 0.5 on a page 792 high, the box 100, 700, 200, 720 becomes left 49, top 35, width 52,
        // height 12.
        list.push_back(Rectangle{box[0] * scale - 1, (pageHeight - box[3]) * scale - 1,
                                 (box[2] - box[0]) * scale + 2, (box[3] - box[1]) * scale + 2, kind});
    }
}

QCoro::Task<> ComparePageViewModel::ShowAsync(ComparePageItem* item) {
    QPointer<ComparePageViewModel> self(this);
    // Each display takes a new number; after a wait, a differing showVersion_ tells it that a
    // newer one has started.
    const std::int32_t version = ++showVersion_;
    // Counts this display as on its way until it ends, however it ends.
    struct Showing {
        QPointer<ComparePageViewModel> page;
        explicit Showing(ComparePageViewModel* p) : page(p) { ++page->showing_; }
        ~Showing() {
            // The page may have gone during a wait, and its counter with it.
            if (page) --page->showing_;
        }
    } showing(this);
    Picture originalSide;
    Picture changedSide;
    std::vector<Rectangle> originalRectangles;
    std::vector<Rectangle> changedRectangles;
    QString failure;
    if (item != nullptr) {
        // A copy, because a new run may delete the row while a picture is being rendered.
        const PdfPageDiff diff = item->Diff();
        // These references keep the document objects alive even if CloseAsync empties the members
        // meanwhile.
        const std::shared_ptr<RemotePdfDocument> original = original_;
        const std::shared_ptr<RemotePdfDocument> changed = changed_;
        try {
            // A negative index means the page has no counterpart on this side, which then stays
            // blank.
            if (original && diff.PageA >= 0 && diff.PageA < original->PageCount()) {
                auto rendering = RenderAsync(original, diff.PageA);
                Picture picture = co_await std::move(rendering);
                if (self) {
                    const double height =
                        original->PageSizes().at(static_cast<std::size_t>(diff.PageA)).Height;
                    Overlay(originalRectangles, diff.Removed, QStringLiteral("removed"), height,
                            picture.Scale);
                    // Kept aside until the other side is done, so that both sides change together.
                    originalSide = std::move(picture);
                }
            }
            // A newer display makes this one's second picture pointless: it would never be shown.
            if (self && version == showVersion_ && changed && diff.PageB >= 0 &&
                diff.PageB < changed->PageCount()) {
                auto rendering = RenderAsync(changed, diff.PageB);
                Picture picture = co_await std::move(rendering);
                if (self) {
                    const double height =
                        changed->PageSizes().at(static_cast<std::size_t>(diff.PageB)).Height;
                    Overlay(changedRectangles, diff.Added, QStringLiteral("added"), height, picture.Scale);
                    // Areas that look different are marked on the changed page alone.
                    Overlay(changedRectangles, diff.Visual, QStringLiteral("visual"), height, picture.Scale);
                    changedSide = std::move(picture);
                }
            }
        } catch (const PdfException& e) {
            // What was rendered before the failure is kept: if the changed page fails, the
            // original's picture is still shown beside an empty side.
            failure = QString::fromUtf8(e.what());
        } catch (const IOException& e) {
            failure = QString::fromUtf8(e.what());
        } catch (const InvalidDataException& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    if (!self) co_return;
    // Only the latest display speaks: an outdated one's failure concerns pages no longer asked for (a new
    // run may have closed its documents under it).
    if (version != showVersion_) co_return;
    if (!failure.isEmpty()) Notify(failure);
    // A side without a page publishes a null picture, height 0 and no rectangles, which also
    // clears what the previous row showed.
    SetOriginalPicture(originalSide.Bitmap);
    SetOriginalHeight(originalSide.Height);
    SetChangedPicture(changedSide.Bitmap);
    SetChangedHeight(changedSide.Height);
    Publish(originalMarks_, originalRectangles);
    Publish(changedMarks_, changedRectangles);
}

void ComparePageViewModel::Publish(QObjectListModel& list, const std::vector<Rectangle>& rectangles) {
    // The earlier overlays are remembered here and deleted after the reset, once the model no
    // longer lists them.
    const QList<QObject*> old = list.Items();
    QList<QObject*> made;
    made.reserve(static_cast<qsizetype>(rectangles.size()));
    for (const Rectangle& r : rectangles)
        made.append(new CompareOverlay(r.Left, r.Top, r.Width, r.Height, r.Kind, this));
    // One reset: thousands of rectangles reach the view as one change.
    list.Reset(made);
    for (QObject* overlay : old) overlay->deleteLater();
}

// ---- Commands ----

void ComparePageViewModel::RaiseCommands() {
    // The commands are made when first asked for, so either may not exist yet. The two choosing
    // commands have no condition and need no refresh.
    if (swapCommand_) swapCommand_->RaiseCanExecuteChanged();
    if (compareCommand_) compareCommand_->RaiseCanExecuteChanged();
}

Command* ComparePageViewModel::ChooseOriginalCommand() {
    // Made once and then kept, since the property is declared constant and must keep giving the
    // same pointer. The page owns the command; callers must not delete it.
    if (!chooseOriginalCommand_)
        chooseOriginalCommand_ =
            std::make_shared<AsyncCommand>([this](QVariant) -> QCoro::Task<> { return ChooseOriginal(); });
    return chooseOriginalCommand_.get();
}

Command* ComparePageViewModel::ChooseChangedCommand() {
    if (!chooseChangedCommand_)
        chooseChangedCommand_ =
            std::make_shared<AsyncCommand>([this](QVariant) -> QCoro::Task<> { return ChooseChanged(); });
    return chooseChangedCommand_.get();
}

Command* ComparePageViewModel::SwapCommand() {
    // The condition is read again when RaiseCommands announces a change of path or busy state.
    if (!swapCommand_)
        swapCommand_ = std::make_shared<Command>([this](const QVariant&) { Swap(); },
                                                 [this](const QVariant&) { return CanSwap(); });
    return swapCommand_.get();
}

Command* ComparePageViewModel::CompareCommand() {
    if (!compareCommand_)
        compareCommand_ =
            std::make_shared<AsyncCommand>([this](QVariant) -> QCoro::Task<> { return Compare(); },
                                           [this](const QVariant&) { return CanCompare(); });
    return compareCommand_.get();
}

QCoro::Task<> ComparePageViewModel::Compare() {
    // The result is dropped because the command expects a task without a value; rows, summary and
    // notices already carry the outcome.
    auto running = CompareAsync();
    co_await std::move(running);
}

}  // namespace vantle::pdfvantle
