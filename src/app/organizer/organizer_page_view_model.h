// The organizer page: PDF files opened as sources, every page a card, the cards rearranged with unbounded undo
// and written as new files. One class whose members are grouped by area: sources, cards, thumbnails, the ribbon
// and starting over (organizer_page_view_model.cpp), arrangement, selection and undo
// (organizer_arrangement.cpp), save, extract and split (organizer_output.cpp), and page edits
// (organizer_page_edits.cpp). An input file is never written. Everything runs on the UI thread.
//
// While a write or an edit runs (`IsBusy`), nothing that changes the cards or their turns takes effect: an
// edit's positions, taken before it composes, must still name the same cards when its result arrives.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editing/page_edit_options.h"
#include "app/organizer/organizer_page.h"
#include "app/organizer/split_mode.h"
#include "engine/pdf_page_plan.h"
#include "engine/worker/pdf_worker_client.h"
#include "ui/shell/command.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/page_view_model.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle {
class VantleContext;
}

namespace vantle::pdfvantle {

class ReaderPageViewModel;

class OrganizerPageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The organizer comes from the product module.")
    Q_PROPERTY(vantle::QObjectListModel* pages READ Pages CONSTANT)
    Q_PROPERTY(bool hasPages READ HasPages NOTIFY pagesChanged)
    Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY pagesChanged)
    Q_PROPERTY(int selectedCount READ SelectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ HasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString summary READ Summary NOTIFY summaryChanged)
    Q_PROPERTY(QString signatureWarning READ SignatureWarning NOTIFY signatureWarningChanged)
    Q_PROPERTY(bool hasSignatureWarning READ HasSignatureWarning NOTIFY signatureWarningChanged)
    Q_PROPERTY(bool canSave READ CanSave NOTIFY canSaveChanged)
    Q_PROPERTY(QString editScope READ EditScope NOTIFY editScopeChanged)
    Q_PROPERTY(QString busyText READ BusyText NOTIFY busyTextChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isIdle READ IsIdle NOTIFY isBusyChanged)
    Q_PROPERTY(bool interleaveReverse READ InterleaveReverse WRITE SetInterleaveReverse NOTIFY
                   interleaveReverseChanged)
    Q_PROPERTY(int ribbonTab READ RibbonTab WRITE SetRibbonTab NOTIFY ribbonTabChanged)
    Q_PROPERTY(bool ribbonCollapsed READ RibbonCollapsed WRITE SetRibbonCollapsed NOTIFY ribbonCollapsedChanged)
    Q_PROPERTY(int splitMode READ SplitModeValue WRITE SetSplitModeValue NOTIFY splitModeChanged)
    Q_PROPERTY(bool splitEveryN READ SplitEveryN WRITE SetSplitEveryN NOTIFY splitModeChanged)
    Q_PROPERTY(bool splitEachPage READ SplitEachPage WRITE SetSplitEachPage NOTIFY splitModeChanged)
    Q_PROPERTY(bool splitBeforeSelected READ SplitBeforeSelected WRITE SetSplitBeforeSelected NOTIFY
                   splitModeChanged)
    Q_PROPERTY(QVariant splitSize READ SplitSizeValue WRITE SetSplitSizeValue NOTIFY splitSizeChanged)
    // The view hands over its window's device pixel ratio when it is shown; thumbnails render at that scale.
    Q_PROPERTY(double renderScaling READ RenderScaling WRITE SetRenderScaling)
    Q_PROPERTY(vantle::Command* addFilesCommand READ AddFilesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* clearCommand READ ClearCommand CONSTANT)
    Q_PROPERTY(vantle::Command* rotateRightCommand READ RotateRightCommand CONSTANT)
    Q_PROPERTY(vantle::Command* rotateLeftCommand READ RotateLeftCommand CONSTANT)
    Q_PROPERTY(vantle::Command* deleteCommand READ DeleteCommand CONSTANT)
    Q_PROPERTY(vantle::Command* duplicateCommand READ DuplicateCommand CONSTANT)
    Q_PROPERTY(vantle::Command* insertBlankCommand READ InsertBlankCommand CONSTANT)
    Q_PROPERTY(vantle::Command* reverseCommand READ ReverseCommand CONSTANT)
    Q_PROPERTY(vantle::Command* interleaveCommand READ InterleaveCommand CONSTANT)
    Q_PROPERTY(vantle::Command* moveLeftCommand READ MoveLeftCommand CONSTANT)
    Q_PROPERTY(vantle::Command* moveRightCommand READ MoveRightCommand CONSTANT)
    Q_PROPERTY(vantle::Command* selectAllCommand READ SelectAllCommand CONSTANT)
    Q_PROPERTY(vantle::Command* selectNoneCommand READ SelectNoneCommand CONSTANT)
    Q_PROPERTY(vantle::Command* undoCommand READ UndoCommand CONSTANT)
    Q_PROPERTY(vantle::Command* redoCommand READ RedoCommand CONSTANT)
    Q_PROPERTY(vantle::Command* saveAsCommand READ SaveAsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* extractSelectedCommand READ ExtractSelectedCommand CONSTANT)
    Q_PROPERTY(vantle::Command* splitCommand READ SplitCommand CONSTANT)
    Q_PROPERTY(vantle::Command* toggleRibbonCommand READ ToggleRibbonCommand CONSTANT)
    // Page edits
    Q_PROPERTY(vantle::pdfvantle::PageEditOptions* edit READ Edit CONSTANT)

public:
    // One arrangement: each card of the cards in order with its turns at that moment.
    using ArrangementState = std::vector<std::pair<OrganizerPage*, int>>;

    // Thumbnails are drawn for the cards the view shows and a screen on either side; until the view reports
    // what it shows, for this many cards from the first.
    static constexpr int InitialVisibleCards = 60;
    // Thumbnails of cards outside that window stay for this many cards, the least recently seen going first.
    static constexpr int MaxOffscreenThumbnails = 200;

    // A null context or worker is an ArgumentNullException; the reader may be null (nothing is opened after
    // Save as).
    OrganizerPageViewModel(VantleContext* context, std::shared_ptr<pdfengine::PdfWorkerClient> worker,
                           ReaderPageViewModel* reader, QObject* parent = nullptr);
    ~OrganizerPageViewModel() override;

    static QList<FileFilter> PdfFilter();

    // ---- Sources and cards ----
    const std::vector<OrganizerSource>& Sources() const { return sources_; }
    QObjectListModel* Pages() { return &pages_; }
    const QObjectListModel& Pages() const { return pages_; }
    OrganizerPage* PageAt(int index) const { return pages_.At<OrganizerPage>(index); }
    int PageCount() const { return pages_.Count(); }
    bool HasPages() const { return pages_.Count() > 0; }
    bool IsEmpty() const { return pages_.Count() == 0; }
    int SelectedCount() const;
    bool HasSelection() const { return SelectedCount() > 0; }
    // The sources the user added (not page-edit working copies), in opening order.
    std::vector<OrganizerSource> Originals() const;
    QString Summary() const;
    QString SignatureWarning() const;
    bool HasSignatureWarning() const { return !SignatureWarning().isEmpty(); }
    bool CanSave() const { return HasPages() && !IsBusy(); }
    QString EditScope() const;

    const QString& BusyText() const { return busyText_; }
    void SetBusyText(const QString& value);
    bool IsBusy() const { return busyCount_ > 0; }
    bool IsIdle() const { return !IsBusy(); }
    bool InterleaveReverse() const { return interleaveReverse_; }
    void SetInterleaveReverse(bool value);
    int RibbonTab() const { return ribbonTab_; }
    void SetRibbonTab(int value);
    bool RibbonCollapsed() const { return ribbonCollapsed_; }
    void SetRibbonCollapsed(bool value);
    double RenderScaling() const { return renderScaling_; }
    void SetRenderScaling(double value) { renderScaling_ = value > 0 ? value : 1.0; }

    // The body of AddFilesCommand: the picker, then AddFilesAsync.
    QCoro::Task<> AddFiles();
    // Opens and adds each file (each one undo step); true when at least one was added.
    QCoro::Task<bool> AddFilesAsync(QStringList paths, bool navigate, std::optional<QStringList> names = {});
    QCoro::Task<bool> HandleFilesDroppedAsync(QStringList paths) override;
    // Opens one file with up to three password prompts and appends it to the sources; none when it was not
    // opened (a notice says why, except for a cancelled prompt).
    QCoro::Task<std::optional<OrganizerSource>> OpenSourceAsync(QString path, std::optional<QString> name);
    QCoro::Task<> Clear();
    // Renumbers the cards and announces what depends on them.
    void Refresh();
    void OnLanguageChanged() override;
    void ToggleRibbon() { SetRibbonCollapsed(!ribbonCollapsed_); }

    // ---- Thumbnails ----
    // Brings the thumbnails of the cards in view up to date; one loop at a time, callers do not wait.
    QCoro::Task<> RenderThumbnailsAsync();
    // The view shows the cards first..last (indexes in Pages, inclusive).
    Q_INVOKABLE void SetVisibleRange(int first, int last);
    // Completes when no thumbnail loop runs (for tests and the benchmark).
    bool ThumbnailsRunning() const { return thumbnailsRunning_; }

    // ---- Arrangement, selection and undo ----
    std::vector<OrganizerPage*> Selected() const;
    std::vector<OrganizerPage*> SelectedOrAll() const;
    int InsertionIndex() const;
    Q_INVOKABLE void Click(vantle::pdfvantle::OrganizerPage* card, bool toggle, bool range);
    void SelectAll();
    void SelectNone();
    void RotateRight() { Rotate(1); }
    void RotateLeft() { Rotate(-1); }
    void Rotate(int quarterTurns);
    void Delete();
    void Duplicate();
    void InsertBlank();
    void Reverse();
    QCoro::Task<> Interleave();
    QCoro::Task<> InterleaveWithAsync(QString path);
    Q_INVOKABLE void MoveSelectedTo(int dropIndex);
    void MoveLeft();
    void MoveRight();
    ArrangementState State() const;
    void Snapshot();
    void Restore(const ArrangementState& state);
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    void Undo();
    void Redo();

    // ---- Save, extract and split ----
    SplitMode Mode() const { return splitMode_; }
    void SetSplitMode(SplitMode value);
    int SplitModeValue() const { return static_cast<int>(splitMode_); }
    void SetSplitModeValue(int value);
    bool SplitEveryN() const { return splitMode_ == SplitMode::EveryN; }
    void SetSplitEveryN(bool value);
    bool SplitEachPage() const { return splitMode_ == SplitMode::EachPage; }
    void SetSplitEachPage(bool value);
    bool SplitBeforeSelected() const { return splitMode_ == SplitMode::BeforeSelected; }
    void SetSplitBeforeSelected(bool value);
    const std::optional<double>& SplitSize() const { return splitSize_; }
    void SetSplitSize(std::optional<double> value);
    QVariant SplitSizeValue() const;
    void SetSplitSizeValue(const QVariant& value);

    QCoro::Task<> SaveAs();
    QCoro::Task<> ExtractSelected();
    QCoro::Task<> Split();
    std::vector<std::vector<OrganizerPage*>> SplitGroups() const;
    QCoro::Task<QStringList> SplitToAsync(QString folder, std::vector<std::vector<OrganizerPage*>> groups);
    // Writes the cards as a new PDF at path: none when refused (a source's own file) or failed (a notice says
    // why). The result is opened again to check its page count.
    QCoro::Task<std::optional<QString>> WriteAsync(std::vector<OrganizerPage*> pages, QString path,
                                                   bool overwriteAllowed);
    // The password a composed file of the plan opens with: the worker keeps the protection of a file whose
    // pages all come from one protected source, so that source's password; none otherwise.
    static std::optional<std::string> OutputPassword(const std::vector<OrganizerSource>& sources,
                                                     const std::vector<pdfengine::PdfPagePlan>& plan);

    // ---- Commands ----
    Command* AddFilesCommand();
    Command* ClearCommand();
    Command* RotateRightCommand();
    Command* RotateLeftCommand();
    Command* DeleteCommand();
    Command* DuplicateCommand();
    Command* InsertBlankCommand();
    Command* ReverseCommand();
    Command* InterleaveCommand();
    Command* MoveLeftCommand();
    Command* MoveRightCommand();
    Command* SelectAllCommand();
    Command* SelectNoneCommand();
    Command* UndoCommand();
    Command* RedoCommand();
    Command* SaveAsCommand();
    Command* ExtractSelectedCommand();
    Command* SplitCommand();
    Command* ToggleRibbonCommand();

    // ---- Page edits (organizer_page_edits.cpp) ----
    // Quiet deletion of a working copy: a missing file or a failure to delete is no error.
    static void TryDelete(const std::filesystem::path& path);
    // The edit tools' settings; the panel shows the scope as a sentence (the chosen cards are the selected ones,
    // or all).
    PageEditOptions* Edit() const { return edit_; }
    // Applies the tool on show to the selected cards (all when none is selected): the whole arrangement is
    // composed with the records into a working copy, which becomes an intermediate source, and the chosen cards
    // are replaced by cards of its pages as one undo step. False when nothing changed: no cards, busy, refused
    // settings (a warning was shown) or a failure (an error notice was shown; the arrangement is as it was).
    QCoro::Task<bool> ApplyEditAsync();

signals:
    void pagesChanged();
    void selectionChanged();
    void summaryChanged();
    void signatureWarningChanged();
    void canSaveChanged();
    void editScopeChanged();
    void busyTextChanged();
    void isBusyChanged();
    void interleaveReverseChanged();
    void ribbonTabChanged();
    void ribbonCollapsedChanged();
    void splitModeChanged();
    void splitSizeChanged();

private:
    // ---- Page edits (organizer_page_edits.cpp) ----
    // Sets up the edit tools; run once by the constructor.
    void InitEdit();
    // Hands the scope text and the busy state to the edit tools (and, after a language change, has them
    // raise their texts again).
    void SyncEdit(bool languageChanged);

    // Counts one more running write or edit; IsBusy holds until the last one ends.
    void EnterBusy(const QString& text);
    void LeaveBusy();
    // A new card owned by the page model until Clear.
    OrganizerPage* MakeCard(std::optional<OrganizerSource> source, int page, pdfengine::PdfPageSize size);
    OrganizerPage* MakeEditedCard(std::optional<OrganizerSource> source, int page, pdfengine::PdfPageSize size,
                                  const OrganizerPage& original);
    std::vector<OrganizerPage*> Cards() const;
    void ResetPages(const std::vector<OrganizerPage*>& cards);
    void RaiseUndoRedo();
    void Notify(int severity, const QString& title, const QString& message) const;
    void Warn(const QString& title, const QString& message) const;
    // Opens a file without adding it: a path inside the application's temp folder is copied to a file of the
    // organizer's own first (the reader deletes its working copies when they leave its undo list).
    QCoro::Task<std::optional<OrganizerSource>> OpenFileAsync(QString path, std::optional<QString> name);
    // The thumbnail window: the cards to draw, inclusive.
    std::pair<int, int> ThumbnailWindow() const;
    void ReleaseOffscreenThumbnails();
    Command* Lazy(std::shared_ptr<Command>& slot, std::function<std::shared_ptr<Command>()> make);

    VantleContext* context_;
    std::shared_ptr<pdfengine::PdfWorkerClient> worker_;
    QPointer<ReaderPageViewModel> reader_;
    std::vector<OrganizerSource> sources_;
    QObjectListModel pages_;
    // Every card made, until Clear.
    std::vector<std::unique_ptr<OrganizerPage>> cards_;
    // Copies of files of the application's temp folder that sources read from, deleted by Clear.
    std::vector<std::filesystem::path> ownCopies_;
    std::vector<ArrangementState> undo_;
    std::vector<ArrangementState> redo_;
    QPointer<OrganizerPage> lastClicked_;
    QString busyText_;
    int busyCount_ = 0;
    bool interleaveReverse_ = false;
    int ribbonTab_ = 0;
    bool ribbonCollapsed_ = false;
    double renderScaling_ = 1.0;
    SplitMode splitMode_ = SplitMode::EveryN;
    std::optional<double> splitSize_ = 1.0;
    bool thumbnailsRunning_ = false;
    bool thumbnailsAgain_ = false;
    std::optional<std::pair<int, int>> visible_;
    std::uint64_t seenClock_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Page edits
    PageEditOptions* edit_ = new PageEditOptions(this);

    std::shared_ptr<Command> addFilesCommand_, clearCommand_, rotateRightCommand_, rotateLeftCommand_,
        deleteCommand_, duplicateCommand_, insertBlankCommand_, reverseCommand_, interleaveCommand_,
        moveLeftCommand_, moveRightCommand_, selectAllCommand_, selectNoneCommand_, undoCommand_, redoCommand_,
        saveAsCommand_, extractSelectedCommand_, splitCommand_, toggleRibbonCommand_;
};

}  // namespace vantle::pdfvantle
