// The batch page's model: the files of a batch, the action with its settings, the steps of a workflow and the
// saved workflows, and the watching of one folder. A start queues one background job of kind "pdf.batch" for
// all files; a watched folder queues one per arriving file. Passwords stay in PdfBatchSecrets, never in a
// payload. Everything runs on the UI thread; the watcher's callback only posts to it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "app/batch/pdf_batch_payload.h"
#include "app/batch/workflow_store.h"
#include "app/ocr/ocr_store.h"
#include "ui/shell/command.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/page_view_model.h"
#include "ui/shell/qobject_list_model.h"

namespace vantle {
// Naming the class is enough here because the page only keeps a pointer to it. Code that calls
// into the context, as batch_page_watching.cpp does, includes its header itself.
class VantleContext;
}  // namespace vantle

namespace vantle::pdfvantle {

// Incomplete in this header, although watcher_ is a unique_ptr to it. The page's destructor
// therefore has to be defined in a source file that includes folder_watcher.h, since unique_ptr
// needs the complete type to delete it.
class FolderWatcher;
class OcrLanguageOption;

// One file of the batch, as it was accepted.
class BatchFile final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Files come from the batch page.")
    Q_PROPERTY(QString path READ Path CONSTANT)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString folder READ Folder CONSTANT)
    Q_PROPERTY(QString size READ Size CONSTANT)

public:
    // Explicit, so a plain QString never turns into a BatchFile by accident. The path is taken by
    // value and is the only state a file has; name, folder and size are worked out from it.
    explicit BatchFile(QString path, QObject* parent = nullptr);
    const QString& Path() const { return path_; }
    QString Name() const;
    // "" when the path has no folder part.
    QString Folder() const;
    // Read from disk on every read; "" when the file is gone.
    QString Size() const;

private:
    // Has no setter, which is what lets the path, name and folder properties be CONSTANT: QML may
    // read them once and keep the result.
    QString path_;
};

// One step of a workflow as the page lists it.
class WorkflowStep final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Steps come from the batch page.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString detail READ Detail CONSTANT)
    Q_PROPERTY(bool hasDetail READ HasDetail CONSTANT)

public:
    // Takes the settings by value and moves them in, so a step is a snapshot: later edits of the
    // page's settings do not reach it. To change a step, it has to be replaced by a new one.
    explicit WorkflowStep(PdfBatchPayload settings, QObject* parent = nullptr)
        : QObject(parent), settings_(std::move(settings)) {}
    // Refers into the step, so the reference is good only while the step lives. StartWatching
    // copies each step's settings before it first suspends, and a caller that keeps them longer
    // has to do the same.
    const PdfBatchPayload& Settings() const { return settings_; }
    QString Title() const;
    QString Detail() const;
    // Builds the whole detail text on each call just to see whether it is empty, so the flag
    // cannot disagree with the text.
    bool HasDetail() const { return !Detail().isEmpty(); }

private:
    PdfBatchPayload settings_;
};


// Derived values such as HasSteps, IsStamp and WatchStatus are computed on every read and share
// the NOTIFY signal of the state they come from. Code that changes that state must emit the
// signal, or QML keeps showing the old derived value. The list models are CONSTANT because the
// model objects stay the same while their rows change, so a new row alone does not refresh flags
// such as hasFiles.
class BatchPageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The batch page comes from the product module.")
    // ---- Files, action and settings ----
    Q_PROPERTY(vantle::QObjectListModel* files READ Files CONSTANT)
    Q_PROPERTY(QObject* selectedFile READ SelectedFileObject WRITE SetSelectedFileObject NOTIFY selectedFileChanged)
    Q_PROPERTY(bool hasFiles READ HasFiles NOTIFY filesChanged)
    Q_PROPERTY(bool hasNoFiles READ HasNoFiles NOTIFY filesChanged)
    Q_PROPERTY(QString summary READ Summary NOTIFY filesChanged)
    Q_PROPERTY(int actionIndex READ ActionIndex WRITE SetActionIndex NOTIFY actionIndexChanged)
    Q_PROPERTY(bool isCompress READ IsCompress NOTIFY actionIndexChanged)
    Q_PROPERTY(bool isProtect READ IsProtect NOTIFY actionIndexChanged)
    Q_PROPERTY(bool isRemovePassword READ IsRemovePassword NOTIFY actionIndexChanged)
    Q_PROPERTY(bool isImages READ IsImages NOTIFY actionIndexChanged)
    Q_PROPERTY(bool isStamp READ IsStamp NOTIFY actionIndexChanged)
    Q_PROPERTY(bool isWatermark READ IsWatermark NOTIFY actionIndexChanged)
    Q_PROPERTY(bool isOcr READ IsOcr NOTIFY actionIndexChanged)
    Q_PROPERTY(QString actionNote READ ActionNote NOTIFY actionIndexChanged)
    Q_PROPERTY(QString ocrExecutable READ OcrExecutableText NOTIFY ocrExecutableChanged)
    Q_PROPERTY(bool ocrMissing READ OcrMissing NOTIFY ocrExecutableChanged)
    Q_PROPERTY(vantle::QObjectListModel* ocrLanguages READ OcrLanguages CONSTANT)
    Q_PROPERTY(int level READ Level WRITE SetLevel NOTIFY levelChanged)
    Q_PROPERTY(bool removeMetadata READ RemoveMetadata WRITE SetRemoveMetadata NOTIFY removeMetadataChanged)
    Q_PROPERTY(QString openPassword READ OpenPassword WRITE SetOpenPassword NOTIFY openPasswordChanged)
    Q_PROPERTY(QString permissionsPassword READ PermissionsPassword WRITE SetPermissionsPassword
                   NOTIFY permissionsPasswordChanged)
    Q_PROPERTY(int printIndex READ PrintIndex WRITE SetPrintIndex NOTIFY printIndexChanged)
    Q_PROPERTY(bool allowCopy READ AllowCopy WRITE SetAllowCopy NOTIFY allowCopyChanged)
    Q_PROPERTY(bool allowEdit READ AllowEdit WRITE SetAllowEdit NOTIFY allowEditChanged)
    Q_PROPERTY(QString inputPassword READ InputPassword WRITE SetInputPassword NOTIFY inputPasswordChanged)
    Q_PROPERTY(int imageFormat READ ImageFormat WRITE SetImageFormat NOTIFY imageFormatChanged)
    Q_PROPERTY(int resolutionIndex READ ResolutionIndex WRITE SetResolutionIndex NOTIFY resolutionIndexChanged)
    Q_PROPERTY(QString stampText READ StampText WRITE SetStampText NOTIFY stampTextChanged)
    Q_PROPERTY(int positionIndex READ PositionIndex WRITE SetPositionIndex NOTIFY positionIndexChanged)
    Q_PROPERTY(QVariant fontSize READ FontSizeValue WRITE SetFontSizeValue NOTIFY fontSizeChanged)
    Q_PROPERTY(QString outputFolder READ OutputFolder WRITE SetOutputFolder NOTIFY outputFolderChanged)
    Q_PROPERTY(QString suffix READ Suffix WRITE SetSuffix NOTIFY suffixChanged)
    Q_PROPERTY(int existingIndex READ ExistingIndex WRITE SetExistingIndex NOTIFY existingIndexChanged)
    Q_PROPERTY(QString problem READ Problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ HasProblem NOTIFY problemChanged)
    // ---- Workflows ----
    Q_PROPERTY(vantle::QObjectListModel* steps READ Steps CONSTANT)
    Q_PROPERTY(bool hasSteps READ HasSteps NOTIFY stepsChanged)
    Q_PROPERTY(bool hasNoSteps READ HasNoSteps NOTIFY stepsChanged)
    Q_PROPERTY(vantle::QObjectListModel* workflows READ Workflows CONSTANT)
    Q_PROPERTY(bool hasWorkflows READ HasWorkflows NOTIFY workflowsChanged)
    Q_PROPERTY(QObject* selectedWorkflow READ SelectedWorkflowObject WRITE SetSelectedWorkflowObject
                   NOTIFY selectedWorkflowChanged)
    // ---- Watching ----
    Q_PROPERTY(QString watchFolder READ WatchFolder WRITE SetWatchFolder NOTIFY watchFolderChanged)
    Q_PROPERTY(int intervalMinutes READ IntervalMinutes WRITE SetIntervalMinutes NOTIFY intervalMinutesChanged)
    Q_PROPERTY(bool isWatching READ IsWatching NOTIFY isWatchingChanged)
    Q_PROPERTY(bool isNotWatching READ IsNotWatching NOTIFY isWatchingChanged)
    Q_PROPERTY(QString watchStatus READ WatchStatus NOTIFY isWatchingChanged)
    Q_PROPERTY(QStringList watchLog READ WatchLog NOTIFY watchLogChanged)
    // ---- Commands ----
    Q_PROPERTY(vantle::Command* chooseTesseractCommand READ ChooseTesseractCommand CONSTANT)
    Q_PROPERTY(vantle::Command* addFilesFromDialogCommand READ AddFilesFromDialogCommand CONSTANT)
    Q_PROPERTY(vantle::Command* addFolderCommand READ AddFolderCommand CONSTANT)
    Q_PROPERTY(vantle::Command* removeCommand READ RemoveCommand CONSTANT)
    Q_PROPERTY(vantle::Command* clearCommand READ ClearCommand CONSTANT)
    Q_PROPERTY(vantle::Command* chooseFolderCommand READ ChooseFolderCommand CONSTANT)
    Q_PROPERTY(vantle::Command* startCommand READ StartCommand CONSTANT)
    Q_PROPERTY(vantle::Command* openOutputCommand READ OpenOutputCommand CONSTANT)
    Q_PROPERTY(vantle::Command* addStepCommand READ AddStepCommand CONSTANT)
    Q_PROPERTY(vantle::Command* removeStepCommand READ RemoveStepCommand CONSTANT)
    Q_PROPERTY(vantle::Command* moveStepUpCommand READ MoveStepUpCommand CONSTANT)
    Q_PROPERTY(vantle::Command* clearStepsCommand READ ClearStepsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* saveWorkflowCommand READ SaveWorkflowCommand CONSTANT)
    Q_PROPERTY(vantle::Command* deleteWorkflowCommand READ DeleteWorkflowCommand CONSTANT)
    Q_PROPERTY(vantle::Command* chooseWatchFolderCommand READ ChooseWatchFolderCommand CONSTANT)
    Q_PROPERTY(vantle::Command* startWatchingCommand READ StartWatchingCommand CONSTANT)
    Q_PROPERTY(vantle::Command* stopWatchingCommand READ StopWatchingCommand CONSTANT)

public:
    // Enqueue puts the newest line first and then cuts from the end, so with 50 lines present the
    // 51st arrival pushes out the oldest one.
    static constexpr int MaxWatchLogLines = 50;
    // Only the starting value of stampText_. It is converted with fromLatin1, so it must stay
    // within Latin-1; other characters would come out garbled.
    static constexpr const char* DefaultStampText = "{n} / {total}";

    // A null context is an ArgumentNullException. Loads the saved workflows and resumes a saved watch.
    explicit BatchPageViewModel(VantleContext* context, QObject* parent = nullptr);
    ~BatchPageViewModel() override;
    // Stops a running watcher; neither IsWatching nor "watch.json" change.
    void Dispose();

    // ==== Files, action and settings (batch_page.cpp) ====
    QObjectListModel* Files() const { return files_; }
    // Null when nothing is selected, and also once the selected file object has been deleted,
    // because the member is a QPointer. Callers have to check it.
    BatchFile* SelectedFile() const { return selectedFile_; }
    void SetSelectedFile(BatchFile* value);
    QObject* SelectedFileObject() const { return selectedFile_; }
    // QML can only hand over a QObject. The cast gives null for null and for an object of another
    // type, so both clear the selection instead of storing a wrong pointer.
    void SetSelectedFileObject(QObject* value) { SetSelectedFile(qobject_cast<BatchFile*>(value)); }
    bool HasFiles() const { return files_->Count() > 0; }
    bool HasNoFiles() const { return !HasFiles(); }
    QString Summary() const;

    // The raw choice of the view. Code that has to know the action asks Action(), which the Is...
    // flags below all go through, so the mapping from index to action has one place.
    int ActionIndex() const { return actionIndex_; }
    void SetActionIndex(int value);
    PdfBatchAction Action() const;
    bool IsCompress() const { return Action() == PdfBatchAction::Compress; }
    bool IsProtect() const { return Action() == PdfBatchAction::Protect; }
    bool IsRemovePassword() const { return Action() == PdfBatchAction::RemovePassword; }
    bool IsImages() const { return Action() == PdfBatchAction::ExportImages; }
    // True for two actions: page numbers and watermark share the stamp settings. With Watermark
    // chosen both IsStamp and IsWatermark are true; with PageNumbers only IsStamp is.
    bool IsStamp() const { return Action() == PdfBatchAction::PageNumbers || IsWatermark(); }
    bool IsWatermark() const { return Action() == PdfBatchAction::Watermark; }
    bool IsOcr() const { return Action() == PdfBatchAction::Ocr; }
    QString ActionNote() const;

    // nullopt means there is no executable, which is what OcrMissing tests. The text for QML
    // flattens nullopt to an empty string, so a view should ask ocrMissing and not compare the
    // text.
    const std::optional<QString>& OcrExecutable() const { return ocrExecutable_; }
    void SetOcrExecutable(std::optional<QString> value);
    QString OcrExecutableText() const { return ocrExecutable_.value_or(QString()); }
    bool OcrMissing() const { return !ocrExecutable_.has_value(); }
    QObjectListModel* OcrLanguages() const { return ocrLanguages_; }

    int Level() const { return level_; }
    void SetLevel(int value);
    bool RemoveMetadata() const { return removeMetadata_; }
    void SetRemoveMetadata(bool value);
    const QString& OpenPassword() const { return openPassword_; }
    void SetOpenPassword(const QString& value);
    const QString& PermissionsPassword() const { return permissionsPassword_; }
    void SetPermissionsPassword(const QString& value);
    int PrintIndex() const { return printIndex_; }
    void SetPrintIndex(int value);
    bool AllowCopy() const { return allowCopy_; }
    void SetAllowCopy(bool value);
    bool AllowEdit() const { return allowEdit_; }
    void SetAllowEdit(bool value);
    const QString& InputPassword() const { return inputPassword_; }
    void SetInputPassword(const QString& value);
    int ImageFormat() const { return imageFormat_; }
    void SetImageFormat(int value);
    int ResolutionIndex() const { return resolutionIndex_; }
    void SetResolutionIndex(int value);
    const QString& StampText() const { return stampText_; }
    void SetStampText(const QString& value);
    int PositionIndex() const { return positionIndex_; }
    void SetPositionIndex(int value);
    // nullopt is a valid state meaning that no size is set, and it differs from 0. Callers must
    // check before dereferencing.
    std::optional<double> FontSize() const { return fontSize_; }
    void SetFontSize(std::optional<double> value);
    // Carries the optional into QML: 10.0 becomes a number, while nullopt becomes an invalid
    // QVariant, which QML sees as undefined.
    QVariant FontSizeValue() const { return fontSize_ ? QVariant(*fontSize_) : QVariant(); }
    void SetFontSizeValue(const QVariant& value);
    const QString& OutputFolder() const { return outputFolder_; }
    void SetOutputFolder(const QString& value);
    const QString& Suffix() const { return suffix_; }
    void SetSuffix(const QString& value);
    int ExistingIndex() const { return existingIndex_; }
    void SetExistingIndex(int value);

    // The first input problem, or "".
    QString Problem() const;
    // Runs the full check each time, so it always matches Problem(). The view learns of a change
    // only through problemChanged, so that signal is due whenever an input of the check changes.
    bool HasProblem() const { return !Problem().isEmpty(); }
    bool HasSelectedFile() const { return selectedFile_ != nullptr; }
    bool CanStart() const;

    // A new store over the data folder on every read.
    OcrStore OcrFiles() const;
    WorkflowStore Store() const;

    AsyncCommand* ChooseTesseractCommand();
    AsyncCommand* AddFilesFromDialogCommand();
    AsyncCommand* AddFolderCommand();
    Command* RemoveCommand();
    Command* ClearCommand();
    AsyncCommand* ChooseFolderCommand();
    Command* StartCommand();
    AsyncCommand* OpenOutputCommand();

    // Takes PDFs that exist and are not listed yet (paths compared exactly), in order; then gives an empty
    // output folder its default beside the first file.
    void AddFiles(const QStringList& paths);
    QCoro::Task<> ChooseTesseract();
    QCoro::Task<> AddFilesFromDialog();
    QCoro::Task<> AddFolder();
    void Remove();
    void Clear();
    QCoro::Task<> ChooseFolder();
    void Start();
    QCoro::Task<> OpenOutput();
    // Always takes the drop; folders give their PDFs in the order the file system lists them.
    QCoro::Task<bool> HandleFilesDroppedAsync(QStringList paths) override;
    void LoadOcr();
    // Turns the page's current settings into one payload and leaves the page unchanged.
    // StartWatching calls it with no inputs, an empty folder, an empty key and no steps to get a
    // template; Enqueue later fills in the file, the output folder and the rest for each arrival.
    PdfBatchPayload BuildPayload(std::vector<std::string> inputs, std::string outputFolder, std::string key,
                                 std::optional<std::vector<PdfBatchPayload>> steps) const;
    // The "*.pdf" files directly in the folder (case-sensitive match), in listing order.
    static QStringList PdfsIn(const QString& folder);

    // ==== Workflows (batch_page_workflows.cpp) ====
    QObjectListModel* Steps() const { return steps_; }
    // Also decides what a watch runs: with at least one step listed the steps are used, otherwise
    // the current settings serve as a single step.
    bool HasSteps() const { return steps_->Count() > 0; }
    bool HasNoSteps() const { return !HasSteps(); }
    QObjectListModel* Workflows() const { return workflows_; }
    bool HasWorkflows() const { return workflows_->Count() > 0; }
    // Points into the saved workflows that workflowItems_ owns, so it must not be deleted by a
    // caller. It is null when nothing is selected or the object has gone.
    SavedWorkflow* SelectedWorkflow() const { return selectedWorkflow_; }
    void SetSelectedWorkflow(SavedWorkflow* value);
    QObject* SelectedWorkflowObject() const { return selectedWorkflow_; }
    // As with files, an object that is not a SavedWorkflow counts as no selection.
    void SetSelectedWorkflowObject(QObject* value) { SetSelectedWorkflow(qobject_cast<SavedWorkflow*>(value)); }

    bool CanAddStep() const;
    // An empty workflow cannot be saved. Since the answer hangs on the step count alone, the save
    // command needs refreshing whenever steps are added, removed or cleared.
    bool CanSaveWorkflow() const { return HasSteps(); }
    void AddStep();
    void RemoveStep(WorkflowStep* step);
    void MoveStepUp(WorkflowStep* step);
    void ClearSteps();
    QCoro::Task<> SaveWorkflow();
    // The name is taken by value on purpose: a coroutine keeps its own copy of a value parameter
    // across suspensions, whereas a reference could outlive the caller's string.
    QCoro::Task<> SaveWorkflowAsAsync(QString name);
    QCoro::Task<> DeleteWorkflow();

    Command* AddStepCommand();
    Command* RemoveStepCommand();
    Command* MoveStepUpCommand();
    Command* ClearStepsCommand();
    AsyncCommand* SaveWorkflowCommand();
    AsyncCommand* DeleteWorkflowCommand();

    // ==== Watching (batch_page_watching.cpp) ====
    const QString& WatchFolder() const { return watchFolder_; }
    void SetWatchFolder(const QString& value);
    int IntervalMinutes() const { return intervalMinutes_; }
    // Accepts whatever the view sends, without a range check. StartWatching limits the number to 1
    // through 1440, and Watch then writes the limited value back here.
    void SetIntervalMinutes(int value);
    bool IsWatching() const { return isWatching_; }
    bool IsNotWatching() const { return !isWatching_; }
    QString WatchStatus() const;
    const QStringList& WatchLog() const { return watchLog_; }

    bool CanStartWatching() const;
    QCoro::Task<> ChooseWatchFolder();
    // Checks and saves the watch before running it; a refused start changes neither the file nor a
    // running watcher.
    QCoro::Task<> StartWatching();
    QCoro::Task<> StopWatching();
    // Runs a watch from complete settings without checking or saving them. Settings that come from
    // elsewhere than StartWatching must already have a usable folder and interval.
    void Watch(const WatchSettings& settings);
    // Needs settings whose workflow is present and has at least one step, because it reads the
    // last step without a check. It must run on the UI thread, as it changes the log and emits a
    // signal.
    void Enqueue(const WatchSettings& settings, const QString& file);

    AsyncCommand* ChooseWatchFolderCommand();
    AsyncCommand* StartWatchingCommand();
    AsyncCommand* StopWatchingCommand();

signals:
    void selectedFileChanged();
    void filesChanged();
    // Refreshes nine properties at once: the index, the seven Is... flags and the note.
    void actionIndexChanged();
    void ocrExecutableChanged();
    void levelChanged();
    void removeMetadataChanged();
    void openPasswordChanged();
    void permissionsPasswordChanged();
    void printIndexChanged();
    void allowCopyChanged();
    void allowEditChanged();
    void inputPasswordChanged();
    void imageFormatChanged();
    void resolutionIndexChanged();
    void stampTextChanged();
    void positionIndexChanged();
    void fontSizeChanged();
    void outputFolderChanged();
    void suffixChanged();
    void existingIndexChanged();
    void problemChanged();
    void stepsChanged();
    void workflowsChanged();
    void selectedWorkflowChanged();
    void watchFolderChanged();
    void intervalMinutesChanged();
    // Also the signal for watchStatus, whose text contains the folder and the interval. Both must
    // be in place before this is emitted.
    void isWatchingChanged();
    void watchLogChanged();

private:
    void OnActionIndexChanged(int value);
    void OnOcrLanguageChanged();
    // The problem changed: tell the view and the commands that depend on it.
    void AnnounceProblem();
    void InitWorkflows();
    void OnSelectedWorkflowChanged(SavedWorkflow* value);
    // Private because the flag alone starts or stops nothing. Watch sets it after creating the
    // watcher, and StopWatching clears it after Dispose.
    void SetIsWatching(bool value);
    // Commands are created on first use, so a setter may run before the view has asked for one. A
    // null command is skipped because there is no button state to refresh yet.
    static void Raise(Command* command) {
        if (command) command->RaiseCanExecuteChanged();
    }

    // A plain pointer used throughout the page's life for dialogs, jobs and the shell, so the
    // context has to outlive the page.
    VantleContext* context_;
    // Members are destroyed in reverse order of declaration, so this one would go after the log,
    // the selection and the settings below. That is why the watcher has to be stopped explicitly,
    // before member destruction begins.
    std::unique_ptr<FolderWatcher> watcher_;
    // The four models are read without null checks, for example by HasFiles and HasSteps, so the
    // constructor has to create them before anything asks.
    QObjectListModel* files_;
    QObjectListModel* ocrLanguages_;
    QObjectListModel* steps_;
    QObjectListModel* workflows_;
    QStringList watchLog_;
    SavedWorkflowList workflowItems_;  // owns what Workflows lists

    // A QPointer turns null by itself when the file object is deleted, but emits nothing. Code
    // that removes the selected file has to announce the change.
    QPointer<BatchFile> selectedFile_;
    int actionIndex_ = 0;
    std::optional<QString> ocrExecutable_;
    int level_ = 1;
    bool removeMetadata_ = false;
    QString openPassword_ = QStringLiteral("");
    QString permissionsPassword_ = QStringLiteral("");
    int printIndex_ = 0;
    bool allowCopy_ = true;
    bool allowEdit_ = true;
    QString inputPassword_ = QStringLiteral("");
    int imageFormat_ = 0;
    int resolutionIndex_ = 1;
    QString stampText_ = QString::fromLatin1(DefaultStampText);
    int positionIndex_ = 5;
    std::optional<double> fontSize_ = 10.0;
    QString outputFolder_ = QStringLiteral("");
    QString suffix_ = QStringLiteral("");
    // Applies to batches started by hand. Watched files ignore this choice, since Enqueue always
    // sets Skip.
    int existingIndex_ = 0;
    // Its name is stored with a watch when one starts; without a selection the stored name is
    // empty.
    QPointer<SavedWorkflow> selectedWorkflow_;
    QString watchFolder_ = QStringLiteral("");
    int intervalMinutes_ = 5;
    // Tells whether a watch is meant to be on, not whether watcher_ exists: after Dispose alone it
    // can still be true.
    bool isWatching_ = false;

    AsyncCommand* chooseTesseractCommand_ = nullptr;
    AsyncCommand* addFilesFromDialogCommand_ = nullptr;
    AsyncCommand* addFolderCommand_ = nullptr;
    Command* removeCommand_ = nullptr;
    Command* clearCommand_ = nullptr;
    AsyncCommand* chooseFolderCommand_ = nullptr;
    Command* startCommand_ = nullptr;
    AsyncCommand* openOutputCommand_ = nullptr;
    Command* addStepCommand_ = nullptr;
    Command* removeStepCommand_ = nullptr;
    Command* moveStepUpCommand_ = nullptr;
    Command* clearStepsCommand_ = nullptr;
    AsyncCommand* saveWorkflowCommand_ = nullptr;
    AsyncCommand* deleteWorkflowCommand_ = nullptr;
    // Null until the accessor first runs. The accessor passes the page as parent, so Qt deletes
    // the command together with it.
    AsyncCommand* chooseWatchFolderCommand_ = nullptr;
    AsyncCommand* startWatchingCommand_ = nullptr;
    AsyncCommand* stopWatchingCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
