// The version history dialog's model: the kept versions of one PDF, newest first, a preview of the first
// pages of the chosen version with a one-line comparison to the document as it is now, and the user's choice
// (restore the version, open it as a copy, or nothing). Deleting a version happens here; restoring and
// opening are the reader's, once the dialog has closed, from Action and SelectedBytes.
//
// Each change of the selection starts a load (the snapshot's bytes on a pool thread, then the preview); a
// newer load supersedes an older one, whose late results are dropped. Everything else runs on the UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/reader/pdf_version_history.h"
#include "core/filesystem/file_history_store.h"
#include "ui/shell/command.h"
#include "ui/shell/dialog_window.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle::pdfvantle {

enum class PdfHistoryAction { None = 0, Restore = 1, OpenCopy = 2 };

// One row of the list, with its texts in the interface language and culture of the moment it was made.
struct PdfHistoryItemViewModel {
    HistoryEntry Entry;
    QString TimeText;
    QString ReasonText;
    QString SizeText;
    // The version's hash is that of the document as it is now.
    bool IsCurrent = false;

    bool operator==(const PdfHistoryItemViewModel&) const = default;
};

// What the reader's preview function makes of a version: its page count and pictures of its first pages
// (at most six).
struct PdfVersionPreview {
    int PageCount = 0;
    QList<QImage> Pages;

    bool operator==(const PdfVersionPreview&) const = default;
};

// A row as QML reads it.
class PdfHistoryRow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("History rows come from the history dialog's model.")
    Q_PROPERTY(QString timeText READ TimeText CONSTANT)
    Q_PROPERTY(QString reasonText READ ReasonText CONSTANT)
    Q_PROPERTY(QString sizeText READ SizeText CONSTANT)
    Q_PROPERTY(bool isCurrent READ IsCurrent CONSTANT)

public:
    explicit PdfHistoryRow(PdfHistoryItemViewModel item, QObject* parent = nullptr)
        : QObject(parent), item_(std::move(item)) {}

    const PdfHistoryItemViewModel& Item() const { return item_; }
    const QString& TimeText() const { return item_.TimeText; }
    const QString& ReasonText() const { return item_.ReasonText; }
    const QString& SizeText() const { return item_.SizeText; }
    bool IsCurrent() const { return item_.IsCurrent; }

private:
    PdfHistoryItemViewModel item_;
};

class PdfHistoryDialogViewModel final : public DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The history dialog's model comes from the reader.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* items READ Items CONSTANT)
    Q_PROPERTY(bool hasItems READ HasItems NOTIFY itemsChanged)
    Q_PROPERTY(QString countText READ CountText NOTIFY itemsChanged)
    Q_PROPERTY(int selectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY selectedItemChanged)
    Q_PROPERTY(bool hasSelection READ HasSelection NOTIFY selectedItemChanged)
    Q_PROPERTY(QVariantList previewPages READ PreviewPageList NOTIFY previewPagesChanged)
    Q_PROPERTY(QString compareSummary READ CompareSummary NOTIFY compareSummaryChanged)
    Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(vantle::AsyncCommand* restoreCommand READ RestoreCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* openCopyCommand READ OpenCopyCommand CONSTANT)
    Q_PROPERTY(vantle::AsyncCommand* deleteCommand READ DeleteCommand CONSTANT)
    Q_PROPERTY(vantle::Command* closeCommand READ CloseCommand CONSTANT)

public:
    // A version's bytes → its preview, or none when it cannot be shown.
    using PreviewFunction = std::function<QCoro::Task<std::optional<PdfVersionPreview>>(std::string bytes)>;

    // Lists the versions in the given order (newest first) and selects the first one that is not the
    // document as it is now, else the first, and starts loading it. currentHash: "" when the document could
    // not be read (then no row is current).
    PdfHistoryDialogViewModel(const PdfVersionHistory& history, QString title, std::string currentHash,
                              int currentPages, std::int64_t currentSize, std::vector<HistoryEntry> versions,
                              PreviewFunction preview, QObject* parent = nullptr);
    ~PdfHistoryDialogViewModel() override;

    const QString& Title() const { return title_; }
    QObjectListModel* Items() { return &rows_; }
    const std::vector<PdfHistoryItemViewModel>& ItemList() const { return items_; }
    bool HasItems() const { return !items_.empty(); }
    QString CountText() const;
    // -1 for none.
    int SelectedIndex() const { return selectedIndex_; }
    // Any index outside the list selects none.
    void SetSelectedIndex(int index);
    const std::optional<PdfHistoryItemViewModel>& SelectedItem() const { return selectedItem_; }
    bool HasSelection() const { return selectedItem_.has_value(); }
    const QList<QImage>& PreviewPages() const { return previewPages_; }
    QVariantList PreviewPageList() const;
    const QString& CompareSummary() const { return compareSummary_; }
    bool IsLoading() const { return isLoading_; }
    const std::optional<std::string>& SelectedBytes() const { return selectedBytes_; }
    PdfHistoryAction Action() const { return action_; }

    AsyncCommand* RestoreCommand();
    AsyncCommand* OpenCopyCommand();
    AsyncCommand* DeleteCommand();
    Command* CloseCommand();

    // Loads the item's bytes and preview into the dialog; none empties it.
    QCoro::Task<> LoadAsync(std::optional<PdfHistoryItemViewModel> item);
    // Waits until the selected version's bytes are there: loads it again when they are not, and waits for
    // a preview still on its way when they are.
    QCoro::Task<> EnsureLoadedAsync();
    QCoro::Task<> Restore() { return Choose(PdfHistoryAction::Restore); }
    QCoro::Task<> OpenCopy() { return Choose(PdfHistoryAction::OpenCopy); }
    // Deletes the selected version's snapshot (no question asked) and selects the row that takes its place.
    // A delete that fails passes to the caller and the row stays.
    QCoro::Task<> Delete();
    void Close() { emit CloseRequested(); }
    // Empties the preview; a load still on its way shows nothing any more.
    void ReleasePreview();
    void OnClosed() override;

    // A stored time in this machine's zone.
    static QDateTime LocalTime(UtcTime time);
    // The text of a stored reason: the known ids by their key, any other as it is.
    static QString ReasonText(const std::string& reason);
    // "Today 2:05 PM", "Yesterday 9:05 AM", else the culture's short date and time; now: the local moment
    // the days count from (the current one when invalid).
    static QString FormatTime(UtcTime time, QDateTime now = {});
    // Whole KB (at least 1) below one MiB, else MB with one decimal.
    static QString FormatSize(std::int64_t bytes);

signals:
    void itemsChanged();
    void selectedItemChanged();
    void previewPagesChanged();
    void compareSummaryChanged();
    void isLoadingChanged();

private:
    QCoro::Task<> Choose(PdfHistoryAction action);
    void SetSelected(int index);
    void SetCompareSummary(const QString& value);
    void SetIsLoading(bool value);
    void ClearPreview();
    void RaiseActions();
    bool CanAct() const { return selectedItem_.has_value(); }

    std::shared_ptr<FileHistoryStore> store_;
    QString title_;
    PreviewFunction preview_;
    int currentPages_;
    std::int64_t currentSize_;

    std::vector<PdfHistoryItemViewModel> items_;
    QObjectListModel rows_;
    int selectedIndex_ = -1;
    std::optional<PdfHistoryItemViewModel> selectedItem_;
    QList<QImage> previewPages_;
    QString compareSummary_ = QStringLiteral("");
    bool isLoading_ = false;
    std::optional<std::string> selectedBytes_;
    PdfHistoryAction action_ = PdfHistoryAction::None;
    std::uint64_t generation_ = 0;

    AsyncCommand* restoreCommand_ = nullptr;
    AsyncCommand* openCopyCommand_ = nullptr;
    AsyncCommand* deleteCommand_ = nullptr;
    Command* closeCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
