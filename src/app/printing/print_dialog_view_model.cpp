/*
 * Turns the choices of a print dialog into a live preview and, when the user prints, into a
 * PrintJob. A changed setting goes through Changed, which starts either a refresh, where the
 * driver block is rewritten and the paper read on the pool, or just a new preview. Choosing a
 * printer first loads its default block, then refreshes, and a refresh ends in a preview. Each of
 * these stages takes a generation number before it waits and drops its result if a newer one has
 * started. Work started through Track is counted, and Print waits in Settled until none is left,
 * so the job gets the block that matches the dialog.
 */
#include "app/printing/print_dialog_view_model.h"

#include <algorithm>
#include <cmath>

#include "app/reader/pdf_tab_view_model.h"
#include "core/async.h"
#include "engine/pdf_exception.h"
#include "engine/pdf_page_range.h"
#include "engine/worker/pdf_worker_client.h"
#include "ui/shell/optional_number.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

using Block = std::vector<std::uint8_t>;

// Brings a one-based page into 1..pageCount: page 12 of 5 becomes 5, and 0 or a negative page
// becomes 1. A document without pages also gives 1, so Pages has to test for that case itself.
std::int32_t ClampedPage(std::int32_t currentPage, std::size_t pageCount) {
    if (currentPage <= 0) return 1;
    const auto count = static_cast<std::int64_t>(std::min<std::size_t>(pageCount, INT32_MAX));
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(currentPage, count)));
}

// The back end's calls on the pool, built here so that no lambda sits in a co_await expression.
QCoro::Task<PrinterList> ListPrintersAsync(std::shared_ptr<IPrinterBackend> backend) {
    // The lambda holds its own reference to the back end, so the call can finish on the pool even
    // if the dialog is gone by then.
    return RunOnPool([backend] { return backend->ListPrinters(); });
}

QCoro::Task<std::optional<Block>> DefaultSettingsAsync(std::shared_ptr<IPrinterBackend> backend,
                                                       std::string printer) {
    return RunOnPool([backend, printer] { return backend->DefaultSettings(printer); });
}

// What one refresh brings back from the pool. An empty block means there was none to write into or
// the back end returned none; an empty paper makes the dialog report the printer as unavailable.
struct Refreshed {
    std::optional<Block> block;
    std::optional<PaperGeometry> paper;
};

// A copy of the settings taken before the pool call starts, so the pool thread never reads the
// view model's fields.
struct Choices {
    std::int32_t copies;
    bool collate;
    PrintOrientation orientation;
    bool color;
    PrintDuplex duplex;
};

// Writes the choices and reads the paper in one pool job, so the geometry belongs to exactly the
// settings just written. A null block skips the writing.
QCoro::Task<Refreshed> ApplyAndReadPaperAsync(std::shared_ptr<IPrinterBackend> backend, std::string printer,
                                              std::shared_ptr<const Block> block, Choices choices) {
    return RunOnPool([backend, printer, block, choices] {
        Refreshed result;
        if (block) {
            result.block = backend->ApplySettings(printer, *block, choices.copies, choices.collate,
                                                  choices.orientation, choices.color, choices.duplex);
        }
        // Reads from the new block, not the one passed in, because the orientation has just been
        // written there.
        result.paper = backend->Paper(printer, result.block);
        return result;
    });
}

// Keeps an index outside 0..2 from being cast to an enum: -1 becomes 0 and 5 becomes 2.
int ClampedIndex(int value) {
    return std::clamp(value, 0, 2);
}

}  // namespace

// The current page is clamped against the member sizes_, since the parameter has been moved from
// by then. sizes_ must therefore stay declared before currentPage_ in the class.
PrintDialogViewModel::PrintDialogViewModel(std::shared_ptr<IPrinterBackend> backend, QString title,
                                           std::vector<pdfengine::PdfPageSize> sizes,
                                           std::int32_t currentPage, RenderFunction render, QObject* parent)
    : DialogViewModel(parent),
      backend_(std::move(backend)),
      title_(std::move(title)),
      sizes_(std::move(sizes)),
      currentPage_(ClampedPage(currentPage, sizes_.size())),
      render_(std::move(render)),
      subscription_([this](std::string_view name) {
          if (IsTextsChanged(name)) RaiseTexts();
      }) {}

PrintDialogViewModel::~PrintDialogViewModel() = default;

// ---- Settings ----

void PrintDialogViewModel::SetSelectedPrinter(std::optional<QString> value) {
    // Choosing the same printer again starts nothing, so its driver block, with changes made in
    // the driver's own dialog, is kept.
    if (value == selectedPrinter_) return;
    selectedPrinter_ = std::move(value);
    emit selectedPrinterChanged();
    if (printCommand_) printCommand_->RaiseCanExecuteChanged();
    // An empty selection ends at once in LoadPrinterAsync, so no driver is asked.
    Track(LoadPrinterAsync(selectedPrinter_));
}

void PrintDialogViewModel::SetSelectedPrinterName(const QString& value) {
    // The view has plain strings only, so an empty one stands for no printer.
    SetSelectedPrinter(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
}

void PrintDialogViewModel::SetCopies(std::optional<double> value) {
    if (SameNumber(value, copies_)) return;
    copies_ = value;
    emit copiesChanged();
    // Copies are part of the driver block, so this needs a full refresh, not just a preview.
    Changed(false, false);
}

QVariant PrintDialogViewModel::CopiesValue() const {
    return ToQmlNumber(copies_);
}

void PrintDialogViewModel::SetCopiesValue(const QVariant& value) {
    SetCopies(FromQmlNumber(value));
}

// No value or NaN counts as one copy; other values are clamped to 1..999 and then cut to a whole
// number, so 2.9 gives 2, 0.4 gives 1 and 5000 gives 999. NaN is tested first because clamp would
// let it through to the integer cast, which is undefined for it.
std::int32_t PrintDialogViewModel::CopyCount() const {
    if (!copies_ || std::isnan(*copies_)) return 1;
    return static_cast<std::int32_t>(std::clamp(*copies_, 1.0, 999.0));
}

void PrintDialogViewModel::SetCollate(bool value) {
    if (value == collate_) return;
    collate_ = value;
    emit collateChanged();
    Changed(false, false);
}

// Index 1 prints the current page, 2 the typed range, and other values the whole document, as
// Pages reads them. The page list changes with it, so the preview returns to its first entry.
void PrintDialogViewModel::SetPagesIndex(int value) {
    if (value == pagesIndex_) return;
    const bool wasRange = IsRange();
    pagesIndex_ = value;
    emit pagesIndexChanged();
    if (wasRange != IsRange()) emit isRangeChanged();
    Changed(false, true);
}

void PrintDialogViewModel::SetRangeText(const QString& value) {
    if (value == rangeText_) return;
    rangeText_ = value;
    emit rangeTextChanged();
    Changed(false, true);
}

void PrintDialogViewModel::SetOrientationIndex(int value) {
    if (value == orientationIndex_) return;
    orientationIndex_ = value;
    emit orientationIndexChanged();
    Changed(false, false);
}

void PrintDialogViewModel::SetScaleIndex(int value) {
    if (value == scaleIndex_) return;
    scaleIndex_ = value;
    emit scaleIndexChanged();
    // The scale is not among the choices written to the driver block. It affects only the
    // placement of the page, so a new preview is enough.
    Changed(true, false);
}

void PrintDialogViewModel::SetColorIndex(int value) {
    if (value == colorIndex_) return;
    colorIndex_ = value;
    emit colorIndexChanged();
    Changed(false, false);
}

void PrintDialogViewModel::SetDuplexIndex(int value) {
    if (value == duplexIndex_) return;
    duplexIndex_ = value;
    emit duplexIndexChanged();
    Changed(false, false);
}

// The position counts within the pages to print, not within the document. It is stored as given:
// the page commands keep it in range through their conditions, and the readers clamp it before
// they index the list.
void PrintDialogViewModel::SetPreviewPosition(int value) {
    if (value == previewPosition_) return;
    previewPosition_ = value;
    emit previewPositionChanged();
    emit previewTextChanged();
    if (previousPageCommand_) previousPageCommand_->RaiseCanExecuteChanged();
    if (nextPageCommand_) nextPageCommand_->RaiseCanExecuteChanged();
    Track(RenderPreviewAsync());
}

// The common end of the setters. previewOnly skips the driver when the block is not affected;
// resetPosition is for changes to the set of pages.
void PrintDialogViewModel::Changed(bool previewOnly, bool resetPosition) {
    emit summaryTextChanged();
    emit previewTextChanged();
    if (printCommand_) printCommand_->RaiseCanExecuteChanged();
    if (resetPosition && previewPosition_ != 0) {
        // This call updates the page commands and starts the preview itself. No refresh is lost by
        // returning, since the page selection is not part of the driver block.
        SetPreviewPosition(0);
        return;
    }
    if (previousPageCommand_) previousPageCommand_->RaiseCanExecuteChanged();
    if (nextPageCommand_) nextPageCommand_->RaiseCanExecuteChanged();
    // The refresh that follows the loading of the printer's defaults picks the change up.
    if (loading_) return;
    Track(previewOnly ? RenderPreviewAsync() : RefreshAsync());
}

// ---- Computed ----

std::vector<std::int32_t> PrintDialogViewModel::Pages() const {
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(sizes_.size(), INT32_MAX));
    // A document without pages has no current page either.
    if (count == 0) return {};
    // currentPage_ is one-based, while the list holds zero-based indexes into sizes_.
    if (pagesIndex_ == 1) return {currentPage_ - 1};
    if (pagesIndex_ == 2) {
        std::vector<std::int32_t> pages;
        if (pdfengine::PdfPageRange::TryParse(rangeText_.toStdString(), count, pages)) return pages;
        // A range that does not parse selects no pages, which clears the preview and disables
        // printing until the text is valid.
        return {};
    }
    std::vector<std::int32_t> pages(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) pages[static_cast<std::size_t>(i)] = i;
    return pages;
}

PrintOrientation PrintDialogViewModel::Orientation() const {
    return static_cast<PrintOrientation>(ClampedIndex(orientationIndex_));
}

PrintDuplex PrintDialogViewModel::Duplex() const {
    return static_cast<PrintDuplex>(ClampedIndex(duplexIndex_));
}

QString PrintDialogViewModel::SummaryText() const {
    const auto pages = static_cast<std::int64_t>(Pages().size());
    const std::int64_t copies = CopyCount();
    // Two-sided printing puts two pages on a sheet, rounded up for each copy, since a copy starts
    // on a fresh sheet: 5 pages in 3 copies take 3 * 3 = 9 sheets, against 15 one-sided.
    const std::int64_t perCopy = duplexIndex_ != 0 ? (pages + 1) / 2 : pages;
    const std::int64_t sheets = copies * perCopy;
    return Format("pdf.print.summary", Plural("pdf.org.pages", pages),
                  Plural("pdf.print.copiesCount", copies), Plural("pdf.print.sheets", sheets));
}

QString PrintDialogViewModel::PreviewText() const {
    const std::vector<std::int32_t> pages = Pages();
    if (pages.empty()) return QStringLiteral("");
    const auto count = static_cast<std::int64_t>(pages.size());
    const std::int64_t at = std::clamp<std::int64_t>(previewPosition_, 0, count - 1);
    // Gives the place in the list, the length of the list and the page's number in the document.
    // With pages 4 and 7 chosen, the list is {3, 6}, and position 1 gives 2, 2 and 7.
    return Format("pdf.print.previewOf", std::int64_t{previewPosition_} + 1, count,
                  std::int64_t{pages[static_cast<std::size_t>(at)]} + 1);
}

// A failed preview also sets problem_, so it blocks printing until a refresh that can read the
// paper clears it.
bool PrintDialogViewModel::CanPrint() const {
    return selectedPrinter_.has_value() && problem_.isEmpty() && !Pages().empty();
}

void PrintDialogViewModel::RaiseTexts() {
    emit summaryTextChanged();
    emit previewTextChanged();
    // Only a problem set by key can be formatted again in the new language. Text taken from an
    // exception has no key and stays as it is.
    if (!problemKey_.isEmpty()) ShowProblem(Format(problemKey_.constData(), problemArgument_));
}

// ---- Work ----

void PrintDialogViewModel::Track(QCoro::Task<> work) {
    const std::uint64_t id = ++workCounter_;
    // Entered before the task starts: work that ends without suspending removes its id during the
    // next call, and an id added afterwards would stay forever and keep Settled waiting.
    runningWork_.push_back(id);
    StartUiTask(RunTracked(std::move(work), id));
}

// Awaits one piece of work and takes it off the list whether it succeeded or failed. The exception
// is held back until the waiters have been resumed, so a failure cannot leave Print or LoadAsync
// suspended.
QCoro::Task<> PrintDialogViewModel::RunTracked(QCoro::Task<> work, std::uint64_t id) {
    QPointer<PrintDialogViewModel> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    // The view model may have been destroyed during the wait, and its lists with it.
    if (self) {
        std::erase(runningWork_, id);
        if (!WorkRuns()) {
            // Taken first: a waiter that resumes may start work and wait again.
            std::vector<std::coroutine_handle<>> waiters;
            waiters.swap(settledWaiters_);
            for (std::coroutine_handle<> waiting : waiters) waiting.resume();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

bool PrintDialogViewModel::WorkRuns() const {
    return !runningWork_.empty();
}

QCoro::Task<> PrintDialogViewModel::Settled() {
    // Every piece of work counts, not only the latest: a page turn started after a refresh does not make the
    // refresh stale, and its block must be in place. Resumed by RunTracked, on the UI thread, once nothing
    // runs; new work may have started meanwhile, so it looks again.
    struct WorkEnded {
        PrintDialogViewModel* vm;
        bool await_ready() const noexcept { return !vm->WorkRuns(); }
        void await_suspend(std::coroutine_handle<> waiting) { vm->settledWaiters_.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    while (WorkRuns()) co_await WorkEnded{this};
}

// Fills the printer list and selects the default printer, or the first one if the default is
// missing from the list. The selection itself starts the loading, refresh and preview through
// Track, so waiting in Settled covers the whole chain.
QCoro::Task<> PrintDialogViewModel::LoadAsync() {
    QPointer<PrintDialogViewModel> self(this);
    SetIsLoading(true);
    auto listing = ListPrintersAsync(backend_);
    const PrinterList list = co_await std::move(listing);
    if (!self) co_return;
    QStringList printers;
    for (const std::string& name : list.Printers) printers.append(QString::fromStdString(name));
    if (printers != printers_) {
        printers_ = printers;
        emit printersChanged();
    }
    if (printers_.isEmpty()) {
        SetProblemKey("pdf.print.noPrinters", {});
        SetIsLoading(false);
        co_return;
    }
    const QString wanted = QString::fromStdString(list.DefaultPrinter.value_or(std::string()));
    SetSelectedPrinter(printers_.contains(wanted) ? wanted : printers_.front());
    co_await Settled();
}

QCoro::Task<> PrintDialogViewModel::LoadPrinterAsync(std::optional<QString> printer) {
    if (!printer) co_return;
    QPointer<PrintDialogViewModel> self(this);
    // Only the latest printer's defaults count: a printer chosen before it may answer later.
    const std::uint64_t load = ++loadGeneration_;
    // Holds back the refreshes of Changed, which would write the new choices into the previous
    // printer's block.
    loading_ = true;
    std::optional<Block> defaults;
    try {
        auto reading = DefaultSettingsAsync(backend_, printer->toStdString());
        defaults = co_await std::move(reading);
    } catch (...) {
        // A superseded load must not clear the flag, because the newer one is still waiting for
        // its defaults.
        if (self && load == loadGeneration_) loading_ = false;
        throw;
    }
    if (!self || load != loadGeneration_) co_return;
    loading_ = false;
    // Without defaults the block is null; the refresh then only reads the paper, and the printer's
    // properties cannot be opened.
    devMode_ = defaults ? std::make_shared<const Block>(std::move(*defaults)) : nullptr;
    co_await RefreshAsync();
}

// Writes the dialog's choices into the driver block, takes over the paper and the block if no
// newer refresh has begun, and then renders the preview.
QCoro::Task<> PrintDialogViewModel::RefreshAsync() {
    if (!selectedPrinter_) co_return;
    QPointer<PrintDialogViewModel> self(this);
    // Copied, because the selection may change while the driver is working.
    const QString printer = *selectedPrinter_;
    const std::uint64_t generation = ++refreshGeneration_;
    // A refresh ends in a preview, so a preview still being rendered is older than it.
    ++previewGeneration_;
    SetIsLoading(true);
    const Choices choices{CopyCount(), collate_, Orientation(), colorIndex_ == 0, Duplex()};
    // Counts superseded refreshes too, unlike the generation, so each path that finds the view
    // model alive must count down before it looks at the generation.
    ++refreshesInFlight_;
    Refreshed refreshed;
    try {
        auto applying = ApplyAndReadPaperAsync(backend_, printer.toStdString(), devMode_, choices);
        refreshed = co_await std::move(applying);
    } catch (...) {
        if (self) {
            --refreshesInFlight_;
            if (generation == refreshGeneration_) EndLoadingUnlessBusy();
        }
        throw;
    }
    if (!self) co_return;
    --refreshesInFlight_;
    // Newer work owns the state.
    if (generation != refreshGeneration_) co_return;
    paper_ = refreshed.paper;
    if (paper_) {
        SetProblemText({});
    } else {
        SetProblemKey("pdf.print.unavailable", printer);
    }
    if (printCommand_) printCommand_->RaiseCanExecuteChanged();
    // When the back end returned no block, the previous one stays in place.
    if (refreshed.block) devMode_ = std::make_shared<const Block>(std::move(*refreshed.block));
    co_await RenderPreviewAsync();
}

QCoro::Task<> PrintDialogViewModel::RenderPreviewAsync() {
    QPointer<PrintDialogViewModel> self(this);
    const std::uint64_t generation = ++previewGeneration_;
    const std::vector<std::int32_t> pages = Pages();
    const std::optional<PaperGeometry> paper = paper_;
    // Nothing can be drawn without paper or pages, and a zero paper size would be a divisor below.
    // The generation has already been raised, so a rendering still under way cannot bring an old
    // image back.
    if (!paper || pages.empty() || paper->PhysicalWidth <= 0 || paper->PhysicalHeight <= 0) {
        ClearPreview();
        EndLoadingUnlessBusy();
        co_return;
    }
    SetIsLoading(true);
    // Device-independent pixels per device pixel.
    const double m = std::min(PreviewWidth / paper->PhysicalWidth, PreviewHeight / paper->PhysicalHeight);
    SetDouble(sheetWidth_, paper->PhysicalWidth * m, &PrintDialogViewModel::sheetWidthChanged);
    SetDouble(sheetHeight_, paper->PhysicalHeight * m, &PrintDialogViewModel::sheetHeightChanged);
    const QRectF area(paper->OffsetX * m, paper->OffsetY * m, paper->PrintableWidth * m,
                      paper->PrintableHeight * m);
    if (area != printableArea_) {
        printableArea_ = area;
        emit printableAreaChanged();
    }
    const auto count = static_cast<std::int64_t>(pages.size());
    const std::int32_t page =
        pages[static_cast<std::size_t>(std::clamp<std::int64_t>(previewPosition_, 0, count - 1))];
    const pdfengine::PdfPageSize size = sizes_[static_cast<std::size_t>(page)];
    // Placed in device pixels relative to the printable area; the paper's offsets are added below
    // to move it to the sheet's own origin.
    const PrintPlacement placement = PrintLayout::Place(paper->PrintableWidth, paper->PrintableHeight,
                                                        paper->Dpi, Scale(), size.Width, size.Height);
    // Summed as doubles: an overhanging page's left edge plus the offset may leave the 32-bit range.
    SetDouble(imageLeft_, (static_cast<double>(placement.Left) + paper->OffsetX) * m,
              &PrintDialogViewModel::imageLeftChanged);
    SetDouble(imageTop_, (static_cast<double>(placement.Top) + paper->OffsetY) * m,
              &PrintDialogViewModel::imageTopChanged);
    // Even a tiny page keeps one pixel, so the image never has an empty size.
    SetDouble(imageWidth_, std::max(1.0, placement.Width * m), &PrintDialogViewModel::imageWidthChanged);
    SetDouble(imageHeight_, std::max(1.0, placement.Height * m), &PrintDialogViewModel::imageHeightChanged);
    // Twice the size on screen, within the pixels the reader allows one page: an actual-size page far larger
    // than the sheet would otherwise ask for a bitmap of gigabytes, most of it outside the sheet.
    const auto [rw, rh] = PdfTabViewModel::CappedPixels(std::max(1, PrintLayout::Saturate(imageWidth_ * 2)),
                                                        std::max(1, PrintLayout::Saturate(imageHeight_ * 2)));
    // Read before the wait, so the bitmap matches the settings this preview began with.
    const bool gray = colorIndex_ == 1;
    try {
        // The empty stop token can never be triggered: an outdated rendering runs to its end and
        // is dropped by the generation test.
        auto rendering = render_(page, rw, rh, placement.QuarterTurns, std::stop_token());
        std::vector<std::uint8_t> pixels = co_await std::move(rendering);
        if (!self) co_return;
        if (generation == previewGeneration_) {
            SetPreview(PdfTabViewModel::ToBitmap(gray ? Grayscale(pixels) : std::move(pixels), rw, rh));
        }
    } catch (const pdfengine::PdfException& failure) {
        if (!self) co_return;
        if (generation == previewGeneration_) {
            SetProblemText(QString::fromStdString(failure.what()));
            ClearPreview();
        }
    } catch (const pdfengine::PdfWorkerException& failure) {
        if (!self) co_return;
        if (generation == previewGeneration_) {
            SetProblemText(QString::fromStdString(failure.what()));
            ClearPreview();
        }
    } catch (...) {
        if (self && generation == previewGeneration_) EndLoadingUnlessBusy();
        throw;
    }
    // The paths that reach this line have checked self after the wait. An outdated preview leaves
    // the busy bar to the newer one.
    if (generation == previewGeneration_) EndLoadingUnlessBusy();
}

void PrintDialogViewModel::EndLoadingUnlessBusy() {
    // A refresh still waiting for the driver keeps the busy bar; its own preview ends it.
    if (refreshesInFlight_ == 0 && !loading_) SetIsLoading(false);
}

// Lets the driver's dialog edit the current block. Without a printer or a block there is nothing
// to edit, and an empty result leaves the settings untouched.
QCoro::Task<> PrintDialogViewModel::PrinterProperties() {
    if (!selectedPrinter_ || !devMode_) co_return;
    const std::intptr_t owner = ownerHandle_ ? ownerHandle_() : 0;
    // The driver's dialog is modal over the window, so it runs here, on the UI thread.
    std::optional<Block> changed =
        backend_->ShowProperties(owner, selectedPrinter_->toStdString(), *devMode_);
    if (!changed) co_return;
    devMode_ = std::make_shared<const Block>(std::move(*changed));
    // The refresh writes the dialog's own choices over the block again; every other driver setting stays.
    Track(RefreshAsync());
    co_await Settled();
}

QCoro::Task<> PrintDialogViewModel::Print() {
    QPointer<PrintDialogViewModel> self(this);
    // The last change may still be writing into the driver block on the pool: the job takes the block
    // only once it holds what the dialog shows.
    co_await Settled();
    // Checked again after the wait, during which the dialog may have closed or the refresh may
    // have found the printer unavailable.
    if (!self || closed_ || !CanPrint()) co_return;
    // The job can share the block because it is const: a later change puts a new block in devMode_
    // and leaves this one alone. The result is set before the close is requested, so it is there
    // for whoever handles the signal.
    result_ = PrintJob{selectedPrinter_->toStdString(), devMode_,
                       std::make_shared<const std::vector<std::int32_t>>(Pages()), Scale()};
    emit CloseRequested();
}

// Closes without touching result_, which only Print fills in.
void PrintDialogViewModel::Cancel() {
    emit CloseRequested();
}

// ---- Preview ----

void PrintDialogViewModel::SetPreview(QImage image) {
    // A rendering may finish after the close; its bitmap is dropped so that the memory freed by
    // Release is not taken up again.
    if (closed_) return;
    // The old bitmap's pixels go with the last reference to them.
    previewImage_ = std::move(image);
    emit previewImageChanged();
}

void PrintDialogViewModel::ClearPreview() {
    if (previewImage_.isNull()) return;
    previewImage_ = QImage();
    emit previewImageChanged();
}

void PrintDialogViewModel::Release() {
    closed_ = true;
    ClearPreview();
}

void PrintDialogViewModel::OnClosed() {
    Release();
}

// Returns a copy with blue, green and red replaced by one weighted brightness and alpha kept. The
// weights add up to 256, so the shift by 8 divides by their sum: white stays 255, and pure red
// gives 77 * 255 >> 8 = 76.
std::vector<std::uint8_t> PrintDialogViewModel::Grayscale(const std::vector<std::uint8_t>& bgra) {
    std::vector<std::uint8_t> grey = bgra;
    // Rounded down to whole pixels, so the loop cannot read past the end: of 10 bytes, 8 are
    // converted and 2 stay as they were.
    const std::size_t whole = grey.size() / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        const unsigned value = (29u * grey[i] + 150u * grey[i + 1] + 77u * grey[i + 2]) >> 8;
        grey[i] = grey[i + 1] = grey[i + 2] = static_cast<std::uint8_t>(value);
    }
    return grey;
}

// ---- Small setters ----

void PrintDialogViewModel::SetIsLoading(bool value) {
    if (value == isLoading_) return;
    isLoading_ = value;
    emit isLoadingChanged();
}

// Keeps the key and its argument, so that RaiseTexts can build the message again when the texts
// change.
void PrintDialogViewModel::SetProblemKey(const char* key, const QString& argument) {
    problemKey_ = key;
    problemArgument_ = argument;
    ShowProblem(Format(key, argument));
}

void PrintDialogViewModel::SetProblemText(const QString& text) {
    // Dropping the key keeps a later change of texts from replacing this message with an older
    // one.
    problemKey_.clear();
    problemArgument_.clear();
    ShowProblem(text);
}

void PrintDialogViewModel::ShowProblem(const QString& text) {
    if (text == problem_) return;
    const bool had = HasProblem();
    problem_ = text;
    emit problemChanged();
    if (had != HasProblem()) emit hasProblemChanged();
    if (printCommand_) printCommand_->RaiseCanExecuteChanged();
}

// Stores a value and emits the signal passed in only when it differs, so a page turn with the same
// layout does not disturb the view's bindings.
void PrintDialogViewModel::SetDouble(double& field, double value, void (PrintDialogViewModel::*changed)()) {
    if (field == value) return;
    field = value;
    emit(this->*changed)();
}

// ---- Commands ----

Command* PrintDialogViewModel::PreviousPageCommand() {
    // Commands are made on first use and owned by this object. Until then the pointer is null,
    // which is why the setters test it before raising a change.
    if (!previousPageCommand_) {
        previousPageCommand_ =
            new Command([this](const QVariant&) { SetPreviewPosition(previewPosition_ - 1); },
                        [this](const QVariant&) { return previewPosition_ > 0; }, this);
    }
    return previousPageCommand_;
}

Command* PrintDialogViewModel::NextPageCommand() {
    if (!nextPageCommand_) {
        nextPageCommand_ =
            new Command([this](const QVariant&) { SetPreviewPosition(previewPosition_ + 1); },
                        [this](const QVariant&) {
                            // The size is made signed before 1 is subtracted: an empty list gives
                            // -1 and disables the command, where an unsigned size would wrap to a
                            // huge number.
                            return std::int64_t{previewPosition_} < std::int64_t(Pages().size()) - 1;
                        },
                        this);
    }
    return nextPageCommand_;
}

AsyncCommand* PrintDialogViewModel::PrinterPropertiesCommand() {
    // Has no condition of its own; PrinterProperties returns at once when there is no printer or
    // block.
    if (!printerPropertiesCommand_)
        printerPropertiesCommand_ =
            new AsyncCommand([this](QVariant) { return PrinterProperties(); }, {}, this);
    return printerPropertiesCommand_;
}

AsyncCommand* PrintDialogViewModel::PrintCommand() {
    if (!printCommand_) {
        printCommand_ = new AsyncCommand([this](QVariant) { return Print(); },
                                         [this](const QVariant&) { return CanPrint(); }, this);
    }
    return printCommand_;
}

Command* PrintDialogViewModel::CancelCommand() {
    if (!cancelCommand_) cancelCommand_ = new Command([this](const QVariant&) { Cancel(); }, {}, this);
    return cancelCommand_;
}

}  // namespace vantle::pdfvantle
