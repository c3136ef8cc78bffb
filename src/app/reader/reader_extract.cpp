// Extracting and splitting: pages of the selected tab's current document written to new files, the target
// pages as one file the user names, or the whole document as numbered parts in a folder. The tab, its undo
// list and its working copies are not touched; unsaved changes go into the new files.
#include <QFileInfo>
#include <QPointer>
#include <cmath>
#include <filesystem>

#include "app/file_names.h"
#include "app/reader/reader_page_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/errors.h"
#include "core/filesystem/output_path_resolver.h"
#include "core/filesystem/path_guard.h"
#include "engine/pdf_exception.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

using pdfengine::PdfError;
using pdfengine::PdfException;
using pdfengine::PdfPagePlan;

namespace {}  // namespace

// ---- Split settings ----

void ReaderPageViewModel::SetSplitMode(vantle::pdfvantle::SplitMode value) {
    // The signal is sent only for a real change, so a view that writes the same value back does
    // not set off another round.
    if (splitMode_ == value) return;
    splitMode_ = value;
    emit splitModeChanged();
}

void ReaderPageViewModel::SetSplitModeIndex(int value) {
    // An index outside the enum is ignored, for example the -1 a list reports when nothing is
    // selected. The upper bound relies on BeforeSelected being the last value of SplitMode, so a
    // mode added after it needs a new bound.
    if (value < 0 || value > static_cast<int>(vantle::pdfvantle::SplitMode::BeforeSelected)) return;
    SetSplitMode(static_cast<vantle::pdfvantle::SplitMode>(value));
}

void ReaderPageViewModel::SetSplit(bool on, vantle::pdfvantle::SplitMode mode) {
    // Only switching on counts. When one option replaces another, the "off" of the old one must
    // not disturb the mode set by the "on" of the new one.
    if (on) SetSplitMode(mode);
}

void ReaderPageViewModel::SetSplitSize(std::optional<double> value) {
    // NaN is not equal even to itself, so without this step the comparison below would see a
    // change each time and signal again and again.
    if (value && std::isnan(*value)) value.reset();
    if (splitSize_ == value) return;
    splitSize_ = value;
    emit splitSizeChanged();
}

void ReaderPageViewModel::SetSplitSizeValue(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    SetSplitSize(value.isValid() && !value.isNull() && ok ? std::optional<double>(number) : std::nullopt);
}

std::vector<QList<int>> ReaderPageViewModel::SplitGroups(const PdfTabViewModel& tab) const {
    return PagePlans::SplitGroups(tab.PageCount(), splitMode_, splitSize_, selectedPages_);
}

// ---- Extract and split ----

QCoro::Task<> ReaderPageViewModel::ExtractPages() {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    const std::optional<QString> path = co_await context_->Dialogs().SaveFileAsync(
        Text("pdf.org.extract.title"),
        QFileInfo(tab->Path()).completeBaseName() + QStringLiteral("-extract.pdf"), PdfFilters());
    if (!self || !tab || !path) co_return;
    // The pages are worked out after the picker closes, so a selection changed meanwhile is the
    // one that counts.
    const QList<int> pages = TargetPages(*tab);
    // The picker has asked before replacing a file.
    const std::optional<QString> written = co_await WritePagesAsync(tab, pages, *path, true);
    if (!self || !written) co_return;
    if (ShellViewModel* shell = context_->Shell())
        shell->NotifySaved(Format("pdf.org.saved", FileNameOf(*written)), *written,
                           Plural("pdf.org.pages", pages.size()));
}

QCoro::Task<> ReaderPageViewModel::Split() {
    QPointer<PdfTabViewModel> tab = selectedDocument_;
    if (!tab) co_return;
    QPointer<ReaderPageViewModel> self(this);
    const std::optional<QString> folder =
        co_await context_->Dialogs().OpenFolderAsync(Text("pdf.org.split.folder"));
    if (!self || !tab || !folder) co_return;
    co_await SplitToAsync(tab, *folder);
}

QCoro::Task<QStringList> ReaderPageViewModel::SplitToAsync(PdfTabViewModel* tab, QString folder) {
    QStringList written;
    if (tab == nullptr) co_return written;
    QPointer<ReaderPageViewModel> self(this);
    QPointer<PdfTabViewModel> guarded(tab);
    // The parts are fixed before the first write, so a change of mode, size or selection while
    // files are being written does not shift the later ones.
    const std::vector<QList<int>> parts = SplitGroups(*tab);
    const QString stem = QFileInfo(tab->Path()).completeBaseName();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // Part numbers count from 1 while k counts from 0: of three parts, the first is named with
        // 1 and 3.
        const QString name = QString::fromStdString(OutputPathResolver::SanitizeFileName(
            PagePlans::SplitPartName(stem, static_cast<int>(k) + 1, static_cast<int>(parts.size()))
                .toStdString()));
        QString target;
        try {
            // An existing file is never replaced: the part takes the next free name.
            target = QString::fromStdString(
                OutputPathResolver::Resolve(ToPath(folder) / ToPath(name), CollisionPolicy::AutoRename)
                    .Path.string());
        } catch (const IOException& e) {
            Notify(static_cast<int>(NotificationSeverity::Error), Format("pdf.org.saveFailed", name),
                   QString::fromUtf8(e.what()));
            // Parts already written stay on disk and are returned, but the closing notification is
            // left out. The same holds when WritePagesAsync fails for a part.
            co_return written;
        }
        if (!guarded) co_return written;
        // Overwriting is refused although the name was just found free: a file that appears under
        // it in between must not be replaced.
        const std::optional<QString> path = co_await WritePagesAsync(guarded, parts[k], target, false);
        if (!self || !path) co_return written;
        written.append(*path);
    }
    if (ShellViewModel* shell = context_->Shell())
        shell->NotifySavedFolder(Plural("pdf.org.splitDone", written.size()), folder, folder);
    co_return written;
}

QCoro::Task<std::optional<QString>> ReaderPageViewModel::WritePagesAsync(PdfTabViewModel* tab,
                                                                         QList<int> pages, QString path,
                                                                         bool overwrite) {
    if (tab == nullptr) co_return std::nullopt;
    // The opened file is never a target here, even if the user agreed to replace it in the picker.
    if (PathGuard::IsSameFile(ToPath(tab->Path()), ToPath(path))) {
        Warn(Text("pdf.org.sameFile.title"), Text("pdf.org.sameFile"));
        co_return std::nullopt;
    }
    std::vector<PdfPagePlan> plan;
    for (int page : pages) plan.push_back(PdfPagePlan{0, page, 0, 0, 0});
    // Counted now, because the plan is moved into the compose call and is no longer usable when
    // the result is checked.
    const int expected = static_cast<int>(plan.size());
    // The shared pointer keeps the source document alive if its tab goes away during the wait.
    const std::shared_ptr<RemotePdfDocument> source = tab->Document();
    QPointer<ReaderPageViewModel> self(this);
    SetBusyText(Text("pdf.org.working"));
    SetIsBusy(true);

    std::shared_ptr<RemotePdfDocument> opened;
    std::exception_ptr failure;
    try {
        std::vector<std::shared_ptr<RemotePdfDocument>> sources{source};
        const std::filesystem::path target = ToPath(path);
        co_await ComposeAsync(worker_, std::move(sources), std::move(plan), {}, target, overwrite);
        // Throwing leaves the try block at once, so that one place below does the tidying up; with
        // the page gone the exception is not reported.
        if (!self) throw OperationCanceledException();
        // A lone source is composed in place, keeping its protection: the file opens with its password.
        opened = co_await OpenAsync(worker_, path.toStdString(), source->Password());
        if (!self) throw OperationCanceledException();
        // The written file is opened again as a check: a plan of 3 pages must give a file that
        // reports 3 pages, otherwise the write counts as failed.
        if (opened->PageCount() != expected)
            throw PdfException(PdfError::InvalidFormat, Text("pdf.org.verifyFailed").toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    // The check's document is closed on success and on failure alike. This stands outside the
    // handler, where co_await is allowed, and before the test of self, so it also happens when the
    // page is gone.
    if (opened) co_await DisposeAsync(opened);
    if (!self) co_return std::nullopt;
    SetIsBusy(false);
    if (failure) {
        if (!IsWriteFailure(failure)) std::rethrow_exception(failure);
        NotifyFailure(Format("pdf.org.saveFailed", FileNameOf(path)), failure);
        co_return std::nullopt;
    }
    co_return path;
}

}  // namespace vantle::pdfvantle
