/*
 * Builds the rows of the version list, loads the selected version and records what the user chose.
 * A selection starts LoadAsync, which takes a new generation number and compares it after each
 * await, so a superseded load stops before it writes anything more. items_ and rows_ hold the same
 * versions in the same order and have to change together. Restore and OpenCopy both go through
 * Choose, which waits for the bytes before it sets action_ and asks the window to close.
 */
#include "app/reader/pdf_history_dialog_view_model.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <filesystem>
#include <string_view>

#include "common/errors.h"
#include "core/async.h"
#include "ui/shell/culture_format.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

// The stored ids of every reason the reader records.
constexpr std::array<std::string_view, 4> KnownReasons = {"opened", "change", "saved", "before-restore"};

// What a load survives and shows in the summary line: a snapshot that is gone, cannot be read or is no
// gzip. The message is empty for anything else, which passes on.
QString LoadFailureMessage(const std::exception_ptr& failure) {
    // Rethrowing is how the type behind an exception_ptr is found out. An empty result makes
    // LoadAsync pass the failure on, so a listed exception without a message passes on too.
    try {
        std::rethrow_exception(failure);
    } catch (const IOException& e) {
        return QString::fromUtf8(e.what());
    } catch (const UnauthorizedAccessException& e) {
        return QString::fromUtf8(e.what());
    } catch (const InvalidDataException& e) {
        return QString::fromUtf8(e.what());
    } catch (const std::filesystem::filesystem_error& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

// The job owns its copy of the entry and a share of the store, so it can finish even when the
// model is destroyed meanwhile.
QCoro::Task<std::string> LoadBytesAsync(std::shared_ptr<FileHistoryStore> store, HistoryEntry entry) {
    return RunOnPool(
        [store = std::move(store), entry = std::move(entry)] { return store->LoadBytes(entry); });
}

QCoro::Task<> DeleteAsync(std::shared_ptr<FileHistoryStore> store, HistoryEntry entry) {
    return RunOnPool([store = std::move(store), entry = std::move(entry)] { store->Delete(entry); });
}

}  // namespace

PdfHistoryDialogViewModel::PdfHistoryDialogViewModel(const PdfVersionHistory& history, QString title,
                                                     std::string currentHash, int currentPages,
                                                     std::int64_t currentSize,
                                                     std::vector<HistoryEntry> versions,
                                                     PreviewFunction preview, QObject* parent)
    : DialogViewModel(parent),
      store_(history.Store()),
      title_(std::move(title)),
      preview_(std::move(preview)),
      currentPages_(currentPages),
      currentSize_(currentSize) {
    // The check reads the member because the parameter has already been moved from.
    if (!preview_) throw ArgumentNullException("preview");
    QList<QObject*> rows;
    for (HistoryEntry& entry : versions) {
        PdfHistoryItemViewModel item;
        item.TimeText = FormatTime(entry.Time);
        item.ReasonText = ReasonText(entry.Reason);
        item.SizeText = FormatSize(entry.Size);
        item.IsCurrent = entry.Hash == currentHash;
        // The entry is moved last: the texts and the hash comparison above still read it.
        item.Entry = std::move(entry);
        // The row takes a copy, so the item can be moved into items_ afterwards. The model is the
        // row's parent.
        rows.append(new PdfHistoryRow(item, this));
        items_.push_back(std::move(item));
    }
    rows_.Reset(rows);

    // With no versions at all the index stays -1 and no load starts.
    const auto first = std::find_if(items_.begin(), items_.end(), [](const auto& i) { return !i.IsCurrent; });
    if (first != items_.end()) {
        SetSelectedIndex(static_cast<int>(first - items_.begin()));
    } else if (!items_.empty()) {
        SetSelectedIndex(0);
    }
}

PdfHistoryDialogViewModel::~PdfHistoryDialogViewModel() = default;

QString PdfHistoryDialogViewModel::CountText() const {
    return Plural("pdf.history.count", static_cast<std::int64_t>(items_.size()));
}

void PdfHistoryDialogViewModel::SetSelectedIndex(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
    // Choosing the selected row again does not load it a second time.
    if (index == selectedIndex_) return;
    SetSelected(index);
    // The item is passed by value, so the coroutine keeps its own copy when the selection or the
    // list changes during the load.
    StartUiTask(LoadAsync(selectedItem_));
}

// Checks neither the range nor whether the index is new, and starts no load; callers do that.
// Delete relies on this to put another version under an unchanged index.
void PdfHistoryDialogViewModel::SetSelected(int index) {
    selectedIndex_ = index;
    if (index < 0) {
        selectedItem_.reset();
    } else {
        // A copy rather than a reference, so erasing from items_ leaves the selection valid.
        selectedItem_ = items_[static_cast<std::size_t>(index)];
    }
    emit selectedItemChanged();
    RaiseActions();
}

QVariantList PdfHistoryDialogViewModel::PreviewPageList() const {
    QVariantList pages;
    pages.reserve(previewPages_.size());
    for (const QImage& page : previewPages_) pages.append(QVariant::fromValue(page));
    return pages;
}

void PdfHistoryDialogViewModel::SetCompareSummary(const QString& value) {
    if (compareSummary_ == value) return;
    compareSummary_ = value;
    emit compareSummaryChanged();
}

void PdfHistoryDialogViewModel::SetIsLoading(bool value) {
    if (isLoading_ == value) return;
    isLoading_ = value;
    emit isLoadingChanged();
}

void PdfHistoryDialogViewModel::ClearPreview() {
    if (previewPages_.isEmpty()) return;
    previewPages_.clear();
    emit previewPagesChanged();
}

void PdfHistoryDialogViewModel::ReleasePreview() {
    ClearPreview();
}

void PdfHistoryDialogViewModel::OnClosed() {
    // A load still on its way finds a newer generation and drops what it brings.
    ++generation_;
    // The superseded load returns before it would switch the flag off, so it is done here.
    // selectedBytes_ is kept, since the reader takes the bytes after the window has closed.
    SetIsLoading(false);
    ReleasePreview();
}

// ---- Commands ----

void PdfHistoryDialogViewModel::RaiseActions() {
    // The commands are made when first asked for, so some may still be null.
    for (AsyncCommand* command : {restoreCommand_, openCopyCommand_, deleteCommand_})
        if (command != nullptr) command->RaiseCanExecuteChanged();
}

AsyncCommand* PdfHistoryDialogViewModel::RestoreCommand() {
    if (restoreCommand_ == nullptr) {
        restoreCommand_ = new AsyncCommand([this](QVariant) { return Restore(); },
                                           [this](const QVariant&) { return CanAct(); }, this);
    }
    return restoreCommand_;
}

AsyncCommand* PdfHistoryDialogViewModel::OpenCopyCommand() {
    if (openCopyCommand_ == nullptr) {
        openCopyCommand_ = new AsyncCommand([this](QVariant) { return OpenCopy(); },
                                            [this](const QVariant&) { return CanAct(); }, this);
    }
    return openCopyCommand_;
}

AsyncCommand* PdfHistoryDialogViewModel::DeleteCommand() {
    if (deleteCommand_ == nullptr) {
        deleteCommand_ = new AsyncCommand([this](QVariant) { return Delete(); },
                                          [this](const QVariant&) { return CanAct(); }, this);
    }
    return deleteCommand_;
}

Command* PdfHistoryDialogViewModel::CloseCommand() {
    if (closeCommand_ == nullptr) closeCommand_ = new Command([this](const QVariant&) { Close(); }, {}, this);
    return closeCommand_;
}

// ---- Loading ----

QCoro::Task<> PdfHistoryDialogViewModel::LoadAsync(std::optional<PdfHistoryItemViewModel> item) {
    // Taken even when there is no item, so clearing the selection also supersedes a load under
    // way. Example: version A starts as 1 and B as 2; when A's bytes arrive, 1 no longer equals 2
    // and they are dropped.
    const std::uint64_t generation = ++generation_;
    ClearPreview();
    // Reset before the first await, so that Choose cannot hand over the bytes of the previously
    // selected version.
    selectedBytes_.reset();
    if (!item) {
        SetCompareSummary(QStringLiteral(""));
        SetIsLoading(false);
        co_return;
    }
    SetIsLoading(true);

    // The model may be destroyed during an await. The guard pointer is therefore tested before
    // generation_ is read, and no member may be touched after an await until current() has said
    // yes.
    QPointer<PdfHistoryDialogViewModel> self(this);
    auto current = [&self, generation] { return self && self->generation_ == generation; };
    std::exception_ptr failure;
    try {
        std::string bytes = co_await LoadBytesAsync(store_, item->Entry);
        if (!current()) co_return;
        const auto length = static_cast<std::int64_t>(bytes.size());
        // Stored before the preview is awaited: EnsureLoadedAsync then sees that the bytes are
        // there and waits for the preview instead of loading again. The preview function gets the
        // other copy.
        selectedBytes_ = bytes;
        std::optional<PdfVersionPreview> preview = co_await preview_(std::move(bytes));
        // A superseded load's pictures go with it.
        if (!current()) co_return;

        if (preview && !preview->Pages.isEmpty()) {
            previewPages_ = preview->Pages;
            emit previewPagesChanged();
        }
        // Being the current version decides first, so that summary appears even when there is no
        // preview.
        if (item->IsCurrent) {
            SetCompareSummary(Text("pdf.history.same"));
        } else if (preview) {
            SetCompareSummary(Format("pdf.history.compare", Plural("pdf.org.pages", preview->PageCount),
                                     FormatSize(length), Plural("pdf.org.pages", currentPages_),
                                     FormatSize(currentSize_)));
        } else {
            SetCompareSummary(Text("pdf.history.noPreview"));
        }
    } catch (...) {
        // Kept for later, so that the generation check below also drops the failure of a
        // superseded load.
        failure = std::current_exception();
    }
    if (!current()) co_return;
    SetIsLoading(false);
    if (failure) {
        const QString message = LoadFailureMessage(failure);
        if (message.isEmpty()) std::rethrow_exception(failure);
        selectedBytes_.reset();
        SetCompareSummary(Format("pdf.history.loadFailed", message));
    }
}

QCoro::Task<> PdfHistoryDialogViewModel::EnsureLoadedAsync() {
    if (!selectedItem_) co_return;
    // No bytes means that an earlier load failed or that they are still on their way; in the
    // second case this load supersedes the one that is running.
    if (!selectedBytes_) {
        co_await LoadAsync(selectedItem_);
        co_return;
    }
    // The bytes are there and the preview may still be on its way: the dialog closes once it has come.
    QPointer<PdfHistoryDialogViewModel> self(this);
    while (self && isLoading_) co_await qCoro(this, &PdfHistoryDialogViewModel::isLoadingChanged);
}

QCoro::Task<> PdfHistoryDialogViewModel::Choose(PdfHistoryAction action) {
    QPointer<PdfHistoryDialogViewModel> self(this);
    co_await EnsureLoadedAsync();
    // Without bytes, as after a failed load, the dialog stays open and action_ is untouched.
    if (!self || !selectedBytes_) co_return;
    action_ = action;
    emit CloseRequested();
}

QCoro::Task<> PdfHistoryDialogViewModel::Delete() {
    if (!selectedItem_) co_return;
    // A copy, because the selection can change while the file is being deleted.
    const PdfHistoryItemViewModel item = *selectedItem_;
    QPointer<PdfHistoryDialogViewModel> self(this);
    co_await DeleteAsync(store_, item.Entry);
    if (!self) co_return;

    // Searched again by value after the await, since positions may have shifted or the row may be
    // gone.
    const auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end()) co_return;
    const int index = static_cast<int>(found - items_.begin());
    // Erased here before the row leaves the view's list: a view that answers the removal by
    // setting an index has it checked against the shortened list.
    items_.erase(found);
    QObject* row = rows_.At(index);
    rows_.RemoveAt(index);
    // Deferred deletion keeps the row alive for handlers that are still running.
    row->deleteLater();
    emit itemsChanged();

    const int count = static_cast<int>(items_.size());
    // Of three versions, deleting index 2 gives min(2, 1) = 1, the new last row; deleting index 0
    // gives 0, the former second row.
    const int next = count == 0 ? -1 : std::min(index, count - 1);
    // A view may have moved its selection with the removal already; the row now at the deleted one's index
    // is another version even when the index stays.
    const bool chosen =
        next >= 0 && selectedIndex_ == next && selectedItem_ == items_[static_cast<std::size_t>(next)];
    if (!chosen) {
        // SetSelectedIndex would return early when the index is unchanged, so the selection is
        // replaced directly. With next at -1 this clears it, and the load then empties the
        // summary.
        SetSelected(next);
        StartUiTask(LoadAsync(selectedItem_));
    }
}

// ---- Formatting ----

QString PdfHistoryDialogViewModel::ReasonText(const std::string& reason) {
    // Only known ids are turned into a text key; an unknown one never reaches the lookup.
    if (std::find(KnownReasons.begin(), KnownReasons.end(), reason) == KnownReasons.end())
        return QString::fromStdString(reason);
    return Text(("pdf.history.reason." + reason).c_str());
}

QDateTime PdfHistoryDialogViewModel::LocalTime(UtcTime time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
}

QString PdfHistoryDialogViewModel::FormatTime(UtcTime time, QDateTime now) {
    const QDateTime local = LocalTime(time);
    // Calendar days in local time count, not spans of 24 hours: at 00:10 a version from 23:50 is
    // already yesterday's. A date after today gets the full date and time.
    const QDate today = (now.isValid() ? now : QDateTime::currentDateTime()).toLocalTime().date();
    if (local.date() == today) return Format("pdf.history.today", FormatShortTime(local.time()));
    if (local.date() == today.addDays(-1))
        return Format("pdf.history.yesterday", FormatShortTime(local.time()));
    return FormatShortDateTime(local);
}

QString PdfHistoryDialogViewModel::FormatSize(std::int64_t bytes) {
    constexpr std::int64_t mebibyte = 1024 * 1024;
    // Integer division rounds down: 500 bytes give 0, raised to 1 KB, and 1048575 bytes give 1023
    // KB.
    if (bytes < mebibyte) return FormatCount(std::max<std::int64_t>(1, bytes / 1024)) + QStringLiteral(" KB");
    // One decimal with the culture's group separators.
    return FormatLocale().toString(static_cast<double>(bytes) / 1024.0 / 1024.0, 'f', 1) +
           QStringLiteral(" MB");
}

}  // namespace vantle::pdfvantle
