// The reader page: the open documents as tabs, the selected tab, the search box, the side panels, and how the
// page drives the selected tab. One class whose members are grouped by area: construction
// (reader_page_view_model.cpp), documents and tabs: opening, closing, the tab menu and the wrappers over the
// selected tab (reader_documents.cpp), the session and the ribbon state (reader_session.cpp), reader
// windows with the page's close question (reader_windows.cpp), the command table with its re-evaluation rules
// (reader_commands.cpp), and document changes: the busy state, page selection and targets, the change
// pipeline, undo and redo, and version snapshots (reader_changes.cpp).
//
// The primary reader is the shell's page; a secondary reader backs a window of its own that a tab was moved
// to. Both share the context and the worker client, so a moved document stays open in the same worker. Only
// the primary reader restores and stores the session. Everything runs on the UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editing/page_edit_options.h"
#include "app/reader/comment_item.h"
#include "app/reader/field_box.h"
#include "app/reader/field_draft.h"
#include "app/reader/mark_style.h"
#include "app/reader/mark_tool.h"
#include "app/organizer/split_mode.h"
#include "app/ocr/ocr_store.h"
#include "app/reader/pdf_history_dialog_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/pdf_version_history.h"
#include "app/reader/reader_page_plans.h"
#include "app/reader/stamp_choice.h"
#include "app/reader/text_draft.h"
#include "app/reader/text_style.h"
#include "app/recent_file.h"
#include "app/signing/hand_signature.h"
#include "app/signing/signature_store.h"
#include "core/diagnostics/logging.h"
#include "engine/conversion/pdf_export.h"
#include "engine/conversion/pdf_image_export.h"
#include "engine/creation/pdf_create_request.h"
#include "engine/ocr/pdf_ocr_runner.h"
#include "engine/operations/pdf_security.h"
#include "engine/pdf_content.h"
#include "engine/pdf_form_field.h"
#include "engine/writing/pdf_field_spec.h"
#include "engine/pdf_page_edit.h"
#include "engine/pdf_page_plan.h"
#include "engine/signing/pdf_certificate.h"
#include "engine/signing/pdf_signing_types.h"
#include "engine/worker/pdf_worker_client.h"
#include "storage/state_store.h"
#include "ui/shell/command.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/page_view_model.h"
#include "ui/shell/qobject_list_model.h"

class QWindow;

namespace vantle {
class VantleContext;
}

namespace vantle::pdfvantle {

class OutlineNode;

class ReaderPageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The reader comes from the product module.")
    // Documents and tabs
    Q_PROPERTY(vantle::QObjectListModel* documents READ Documents CONSTANT)
    Q_PROPERTY(vantle::pdfvantle::PdfTabViewModel* selectedDocument READ SelectedDocument WRITE
                   SetSelectedDocument NOTIFY selectedDocumentChanged)
    Q_PROPERTY(bool hasDocuments READ HasDocuments NOTIFY hasDocumentsChanged)
    Q_PROPERTY(bool hasNoDocuments READ HasNoDocuments NOTIFY hasDocumentsChanged)
    Q_PROPERTY(bool hasSelection READ HasSelection NOTIFY selectedDocumentChanged)
    Q_PROPERTY(bool showThumbnails READ ShowThumbnails WRITE SetShowThumbnails NOTIFY showThumbnailsChanged)
    Q_PROPERTY(bool showProperties READ ShowProperties WRITE SetShowProperties NOTIFY showPropertiesChanged)
    Q_PROPERTY(QString searchText READ SearchText WRITE SetSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool matchCase READ MatchCase WRITE SetMatchCase NOTIFY matchCaseChanged)
    Q_PROPERTY(
        bool showOutlinePanel READ ShowOutlinePanel WRITE SetShowOutlinePanel NOTIFY showOutlinePanelChanged)
    Q_PROPERTY(bool showThumbnailsPanel READ ShowThumbnailsPanel WRITE SetShowThumbnailsPanel NOTIFY
                   showThumbnailsPanelChanged)
    Q_PROPERTY(QVariantList recentFiles READ RecentFilesList NOTIFY recentFilesChanged)
    // Session and ribbon
    Q_PROPERTY(int ribbonTab READ RibbonTab WRITE SetRibbonTab NOTIFY ribbonTabChanged)
    Q_PROPERTY(
        bool ribbonCollapsed READ RibbonCollapsed WRITE SetRibbonCollapsed NOTIFY ribbonCollapsedChanged)
    // Windows
    Q_PROPERTY(bool isSecondary READ IsSecondary CONSTANT)
    // Commands (reader_commands.cpp): one object each, made on first read and kept.
    Q_PROPERTY(vantle::Command* openCommand READ OpenCommand CONSTANT)
    Q_PROPERTY(vantle::Command* closeCurrentCommand READ CloseCurrentCommand CONSTANT)
    Q_PROPERTY(vantle::Command* goToPageCommand READ GoToPageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* searchCommand READ SearchCommand CONSTANT)
    Q_PROPERTY(vantle::Command* findNextCommand READ FindNextCommand CONSTANT)
    Q_PROPERTY(vantle::Command* copyCommand READ CopyCommand CONSTANT)
    Q_PROPERTY(vantle::Command* selectPageCommand READ SelectPageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* closeAllCommand READ CloseAllCommand CONSTANT)
    Q_PROPERTY(vantle::Command* zoomInCommand READ ZoomInCommand CONSTANT)
    Q_PROPERTY(vantle::Command* zoomOutCommand READ ZoomOutCommand CONSTANT)
    Q_PROPERTY(vantle::Command* actualSizeCommand READ ActualSizeCommand CONSTANT)
    Q_PROPERTY(vantle::Command* fitWidthCommand READ FitWidthCommand CONSTANT)
    Q_PROPERTY(vantle::Command* fitPageCommand READ FitPageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* rotateClockwiseCommand READ RotateClockwiseCommand CONSTANT)
    Q_PROPERTY(vantle::Command* rotateCounterclockwiseCommand READ RotateCounterclockwiseCommand CONSTANT)
    Q_PROPERTY(vantle::Command* nextPageCommand READ NextPageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* previousPageCommand READ PreviousPageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* firstPageCommand READ FirstPageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* lastPageCommand READ LastPageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* toggleThumbnailsCommand READ ToggleThumbnailsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* togglePropertiesCommand READ TogglePropertiesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* findPreviousCommand READ FindPreviousCommand CONSTANT)
    Q_PROPERTY(vantle::Command* clearSearchCommand READ ClearSearchCommand CONSTANT)
    Q_PROPERTY(vantle::Command* showBookmarksCommand READ ShowBookmarksCommand CONSTANT)
    Q_PROPERTY(vantle::Command* organizeCurrentCommand READ OrganizeCurrentCommand CONSTANT)
    Q_PROPERTY(vantle::Command* toggleSinglePageCommand READ ToggleSinglePageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* presentCommand READ PresentCommand CONSTANT)
    Q_PROPERTY(vantle::Command* toggleRibbonCommand READ ToggleRibbonCommand CONSTANT)
    Q_PROPERTY(vantle::Command* closeCommand READ CloseCommand CONSTANT)
    Q_PROPERTY(vantle::Command* closeOthersCommand READ CloseOthersCommand CONSTANT)
    Q_PROPERTY(vantle::Command* closeToTheRightCommand READ CloseToTheRightCommand CONSTANT)
    Q_PROPERTY(vantle::Command* copyTabPathCommand READ CopyTabPathCommand CONSTANT)
    Q_PROPERTY(vantle::Command* revealTabCommand READ RevealTabCommand CONSTANT)
    Q_PROPERTY(vantle::Command* togglePinCommand READ TogglePinCommand CONSTANT)
    Q_PROPERTY(vantle::Command* showTabPropertiesCommand READ ShowTabPropertiesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* openInNewWindowCommand READ OpenInNewWindowCommand CONSTANT)
    Q_PROPERTY(vantle::Command* openRecentCommand READ OpenRecentCommand CONSTANT)
    Q_PROPERTY(vantle::Command* openBookmarkCommand READ OpenBookmarkCommand CONSTANT)
    Q_PROPERTY(vantle::Command* undoEditCommand READ UndoEditCommand CONSTANT)
    Q_PROPERTY(vantle::Command* redoEditCommand READ RedoEditCommand CONSTANT)
    Q_PROPERTY(vantle::Command* useToolCommand READ UseToolCommand CONSTANT)
    Q_PROPERTY(vantle::Command* highlightCommand READ HighlightCommand CONSTANT)
    Q_PROPERTY(vantle::Command* underlineCommand READ UnderlineCommand CONSTANT)
    Q_PROPERTY(vantle::Command* strikeOutCommand READ StrikeOutCommand CONSTANT)
    Q_PROPERTY(vantle::Command* duplicateMarkCommand READ DuplicateMarkCommand CONSTANT)
    Q_PROPERTY(vantle::Command* deleteMarkCommand READ DeleteMarkCommand CONSTANT)
    Q_PROPERTY(vantle::Command* showHistoryCommand READ ShowHistoryCommand CONSTANT)
    Q_PROPERTY(vantle::Command* recognizeTextCommand READ RecognizeTextCommand CONSTANT)
    Q_PROPERTY(vantle::Command* signWithCertificateCommand READ SignWithCertificateCommand CONSTANT)
    Q_PROPERTY(vantle::Command* showSignaturesCommand READ ShowSignaturesCommand CONSTANT)
    // Document changes
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isIdle READ IsIdle NOTIFY isBusyChanged)
    Q_PROPERTY(QString busyText READ BusyText NOTIFY busyTextChanged)
    Q_PROPERTY(QList<int> selectedPages READ SelectedPages NOTIFY selectedPagesChanged)
    Q_PROPERTY(QString targetText READ TargetText NOTIFY targetTextChanged)
    Q_PROPERTY(bool canUndo READ CanUndo NOTIFY editStateChanged)
    Q_PROPERTY(bool canRedo READ CanRedo NOTIFY editStateChanged)
    Q_PROPERTY(bool isModified READ IsModified NOTIFY editStateChanged)
    // Marks
    Q_PROPERTY(vantle::pdfvantle::MarkToolNs::MarkTool tool READ Tool WRITE SetTool NOTIFY toolChanged)
    Q_PROPERTY(bool isTextTool READ IsTextTool WRITE SetIsTextTool NOTIFY isTextToolChanged)
    Q_PROPERTY(vantle::pdfvantle::MarkStyle* markStyle READ Style CONSTANT)
    Q_PROPERTY(bool hasSelectedMark READ HasSelectedMark NOTIFY selectedMarkChanged)
    Q_PROPERTY(bool canEditSelectedMark READ CanEditSelectedMark NOTIFY selectedMarkChanged)
    Q_PROPERTY(bool isTextBoxSelected READ IsTextBoxSelected NOTIFY selectedMarkChanged)
    Q_PROPERTY(bool isSizedTextBoxSelected READ IsSizedTextBoxSelected NOTIFY selectedMarkChanged)
    Q_PROPERTY(bool hasSelectedItem READ HasSelectedItem NOTIFY selectedItemChanged)
    Q_PROPERTY(vantle::Command* rotatePagesRightCommand READ RotatePagesRightCommand CONSTANT)
    Q_PROPERTY(vantle::Command* rotatePagesLeftCommand READ RotatePagesLeftCommand CONSTANT)
    Q_PROPERTY(vantle::Command* deletePagesCommand READ DeletePagesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* duplicatePagesCommand READ DuplicatePagesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* movePagesUpCommand READ MovePagesUpCommand CONSTANT)
    Q_PROPERTY(vantle::Command* movePagesDownCommand READ MovePagesDownCommand CONSTANT)
    Q_PROPERTY(vantle::Command* reversePagesCommand READ ReversePagesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* insertBlankPageCommand READ InsertBlankPageCommand CONSTANT)
    Q_PROPERTY(vantle::Command* selectAllPagesCommand READ SelectAllPagesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* insertFromFileCommand READ InsertFromFileCommand CONSTANT)
    Q_PROPERTY(vantle::Command* combineFilesCommand READ CombineFilesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* insertImagesCommand READ InsertImagesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* replacePagesCommand READ ReplacePagesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* interleaveCommand READ InterleaveCommand CONSTANT)
    Q_PROPERTY(vantle::Command* extractPagesCommand READ ExtractPagesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* splitCommand READ SplitCommand CONSTANT)
    Q_PROPERTY(vantle::Command* saveAsCommand READ SaveAsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* saveTabAsCommand READ SaveTabAsCommand CONSTANT)
    // Pages, inserting, splitting
    Q_PROPERTY(bool interleaveReverse READ InterleaveReverse WRITE SetInterleaveReverse NOTIFY interleaveReverseChanged)
    Q_PROPERTY(int splitMode READ SplitModeIndex WRITE SetSplitModeIndex NOTIFY splitModeChanged)
    Q_PROPERTY(bool splitEveryN READ SplitEveryN WRITE SetSplitEveryN NOTIFY splitModeChanged)
    Q_PROPERTY(bool splitEachPage READ SplitEachPage WRITE SetSplitEachPage NOTIFY splitModeChanged)
    Q_PROPERTY(bool splitBeforeSelected READ SplitBeforeSelected WRITE SetSplitBeforeSelected NOTIFY splitModeChanged)
    // None (an undefined value) counts as 1.
    Q_PROPERTY(QVariant splitSize READ SplitSizeValue WRITE SetSplitSizeValue NOTIFY splitSizeChanged)
    // Text boxes and notes
    Q_PROPERTY(vantle::pdfvantle::TextStyle* textStyle READ GetTextStyle CONSTANT)
    Q_PROPERTY(vantle::pdfvantle::TextDraft* textDraft READ GetTextDraft NOTIFY textDraftChanged)
    Q_PROPERTY(bool hasTextDraft READ HasTextDraft NOTIFY textDraftChanged)
    Q_PROPERTY(vantle::Command* addTextDraftCommand READ AddTextDraftCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelTextDraftCommand READ CancelTextDraftCommand CONSTANT)
    Q_PROPERTY(vantle::Command* editMarkCommand READ EditMarkCommand CONSTANT)
    Q_PROPERTY(vantle::Command* addTextHereCommand READ AddTextHereCommand CONSTANT)
    Q_PROPERTY(vantle::Command* addNoteHereCommand READ AddNoteHereCommand CONSTANT)
    Q_PROPERTY(vantle::Command* fitTextBoxCommand READ FitTextBoxCommand CONSTANT)
    Q_PROPERTY(vantle::Command* toggleTextBorderCommand READ ToggleTextBorderCommand CONSTANT)
    // Comments
    Q_PROPERTY(vantle::QObjectListModel* comments READ Comments CONSTANT)
    Q_PROPERTY(bool showCommentsPanel READ ShowCommentsPanel WRITE SetShowCommentsPanel NOTIFY
                   showCommentsPanelChanged)
    Q_PROPERTY(bool hasComments READ HasComments NOTIFY hasCommentsChanged)
    Q_PROPERTY(bool hasNoComments READ HasNoComments NOTIFY hasCommentsChanged)
    Q_PROPERTY(QString commentCount READ CommentCount NOTIFY commentCountChanged)
    Q_PROPERTY(vantle::pdfvantle::CommentItem* selectedComment READ SelectedComment WRITE SetSelectedComment
                   NOTIFY selectedCommentChanged)
    Q_PROPERTY(vantle::Command* showCommentsCommand READ ShowCommentsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* replyToCommentCommand READ ReplyToCommentCommand CONSTANT)
    Q_PROPERTY(vantle::Command* deleteCommentCommand READ DeleteCommentCommand CONSTANT)
    // Document tools
    Q_PROPERTY(vantle::Command* compareWithCommand READ CompareWithCommand CONSTANT)
    Q_PROPERTY(vantle::Command* exportAsCommand READ ExportAsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* newDocumentCommand READ NewDocumentCommand CONSTANT)
    Q_PROPERTY(vantle::Command* printCommand READ PrintCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelPrintCommand READ CancelPrintCommand CONSTANT)
    Q_PROPERTY(vantle::Command* printTabCommand READ PrintTabCommand CONSTANT)
    Q_PROPERTY(bool isPrinting READ IsPrinting NOTIFY isPrintingChanged)
    Q_PROPERTY(QString printStatus READ PrintStatus NOTIFY printStatusChanged)
    // Report, redaction, protection, compression and page pictures
    Q_PROPERTY(vantle::Command* inspectCommand READ InspectCommand CONSTANT)
    Q_PROPERTY(vantle::Command* redactTextCommand READ RedactTextCommand CONSTANT)
    Q_PROPERTY(vantle::Command* applyRedactionsCommand READ ApplyRedactionsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* removeHiddenInfoCommand READ RemoveHiddenInfoCommand CONSTANT)
    Q_PROPERTY(vantle::Command* protectDocumentCommand READ ProtectDocumentCommand CONSTANT)
    Q_PROPERTY(vantle::Command* removeProtectionCommand READ RemoveProtectionCommand CONSTANT)
    Q_PROPERTY(vantle::Command* compressCommand READ CompressCommand CONSTANT)
    Q_PROPERTY(vantle::Command* exportImagesCommand READ ExportImagesCommand CONSTANT)
    // Forms
    Q_PROPERTY(bool hasSelectedField READ HasSelectedField NOTIFY selectedFieldChanged)
    Q_PROPERTY(vantle::pdfvantle::FieldDraft* fieldDraft READ GetFieldDraft NOTIFY fieldDraftChanged)
    Q_PROPERTY(bool hasFieldDraft READ HasFieldDraft NOTIFY fieldDraftChanged)
    Q_PROPERTY(bool highlightFields READ HighlightFields WRITE SetHighlightFields NOTIFY highlightFieldsChanged)
    Q_PROPERTY(bool isEditingFields READ IsEditingFields WRITE SetIsEditingFields NOTIFY isEditingFieldsChanged)
    Q_PROPERTY(bool hasForm READ HasForm NOTIFY hasFormChanged)
    Q_PROPERTY(vantle::Command* fillSelectedFieldCommand READ FillSelectedFieldCommand CONSTANT)
    Q_PROPERTY(vantle::Command* cancelFieldDraftCommand READ CancelFieldDraftCommand CONSTANT)
    Q_PROPERTY(vantle::Command* clearFormCommand READ ClearFormCommand CONSTANT)
    Q_PROPERTY(vantle::Command* flattenCommand READ FlattenCommand CONSTANT)
    // Form data and design
    Q_PROPERTY(vantle::Command* exportFormDataCommand READ ExportFormDataCommand CONSTANT)
    Q_PROPERTY(vantle::Command* importFormDataCommand READ ImportFormDataCommand CONSTANT)
    Q_PROPERTY(vantle::Command* fieldPropertiesCommand READ FieldPropertiesCommand CONSTANT)
    Q_PROPERTY(vantle::Command* resizeFieldCommand READ ResizeFieldCommand CONSTANT)
    Q_PROPERTY(vantle::Command* duplicateFieldCommand READ DuplicateFieldCommand CONSTANT)
    // Page edit tools
    Q_PROPERTY(vantle::pdfvantle::PageEditOptions* edit READ Edit CONSTANT)
    Q_PROPERTY(vantle::Command* openEditToolCommand READ OpenEditToolCommand CONSTANT)
    // Content editing and links
    Q_PROPERTY(bool isEditingContent READ IsEditingContent WRITE SetIsEditingContent NOTIFY isEditingContentChanged)
    Q_PROPERTY(bool hasSelectedContent READ HasSelectedContent NOTIFY selectedContentChanged)
    Q_PROPERTY(bool isTextContentSelected READ IsTextContentSelected NOTIFY selectedContentChanged)
    Q_PROPERTY(bool isImageContentSelected READ IsImageContentSelected NOTIFY selectedContentChanged)
    Q_PROPERTY(bool hasSelectedLink READ HasSelectedLink NOTIFY selectedLinkChanged)
    Q_PROPERTY(vantle::Command* editContentTextCommand READ EditContentTextCommand CONSTANT)
    Q_PROPERTY(vantle::Command* replaceContentImageCommand READ ReplaceContentImageCommand CONSTANT)
    // Stamps and hand signatures
    Q_PROPERTY(QVariantList stamps READ StampList CONSTANT)
    Q_PROPERTY(QVariantList savedSignatures READ SavedSignatureList NOTIFY savedSignaturesChanged)
    Q_PROPERTY(bool hasSavedSignatures READ HasSavedSignatures NOTIFY hasSavedSignaturesChanged)
    Q_PROPERTY(vantle::Command* useStampCommand READ UseStampCommand CONSTANT)
    Q_PROPERTY(vantle::Command* chooseStampPictureCommand READ ChooseStampPictureCommand CONSTANT)
    Q_PROPERTY(vantle::Command* createSignatureCommand READ CreateSignatureCommand CONSTANT)
    Q_PROPERTY(vantle::Command* useSignatureCommand READ UseSignatureCommand CONSTANT)
    Q_PROPERTY(vantle::Command* forgetSignatureCommand READ ForgetSignatureCommand CONSTANT)

public:
    using PdfWorkerClient = pdfengine::PdfWorkerClient;
    using RemotePdfDocument = pdfengine::RemotePdfDocument;

    // ---- Session and ribbon records ----
    struct SessionTab {
        std::string Path;
        std::int32_t Page = 1;
        double Zoom = 1.0;
        FitMode Fit = FitMode::Width;
        std::int32_t Rotation = 0;
        bool Pinned = false;

        bool operator==(const SessionTab&) const = default;
    };
    struct Session {
        std::vector<SessionTab> Tabs;
        std::int32_t Selected = 0;

        bool operator==(const Session&) const = default;
    };
    struct RibbonState {
        std::int32_t Tab = 0;
        bool Collapsed = false;

        bool operator==(const RibbonState&) const = default;
    };

    static constexpr const char* SessionKey = "pdf.session";
    static constexpr const char* RibbonStateKey = "pdf.ribbon";
    // Recent files kept besides the favourites.
    static constexpr int RecentLimit = 20;
    // Password prompts for one file before its open failure is shown.
    static constexpr int MaxPasswordAttempts = 3;
    // The ribbon tabs a stored state may bring back: Home to Tools.
    static constexpr int MaxRestoredRibbonTab = 3;

    // ---- Picker filters ----
    static const QList<FileFilter>& OpenFilters();
    static const QList<FileFilter>& PdfFilters();

    // ---- Construction ----
    // The primary reader (secondary false) posts its start-up: the session restore, the start-up files and
    // the subscription to later open requests. A null context or worker is an ArgumentNullException.
    ReaderPageViewModel(VantleContext* context, std::shared_ptr<PdfWorkerClient> worker, bool secondary,
                        QObject* parent = nullptr);
    ~ReaderPageViewModel() override;

    VantleContext& Context() const { return *context_; }
    const std::shared_ptr<PdfWorkerClient>& Worker() const { return worker_; }

    // ---- Documents and tabs ----
    QObjectListModel* Documents() const { return documents_; }
    PdfTabViewModel* Tab(int index) const { return documents_->At<PdfTabViewModel>(index); }
    PdfTabViewModel* SelectedDocument() const { return selectedDocument_; }
    void SetSelectedDocument(PdfTabViewModel* value);
    bool HasDocuments() const { return documents_->Count() > 0; }
    bool HasNoDocuments() const { return documents_->Count() == 0; }
    bool HasSelection() const { return selectedDocument_ != nullptr; }
    bool ShowThumbnails() const { return showThumbnails_; }
    void SetShowThumbnails(bool value);
    bool ShowProperties() const { return showProperties_; }
    void SetShowProperties(bool value);
    const QString& SearchText() const { return searchText_; }
    void SetSearchText(const QString& value);
    bool MatchCase() const { return matchCase_; }
    void SetMatchCase(bool value);
    bool ShowOutlinePanel() const { return showOutlinePanel_; }
    void SetShowOutlinePanel(bool value);
    bool ShowThumbnailsPanel() const { return !showOutlinePanel_ && !showCommentsPanel_; }
    // True turns the other panels off; false changes nothing.
    void SetShowThumbnailsPanel(bool value);
    // The recent items of kind "file".
    std::vector<RecentItem> RecentFiles() const;
    QVariantList RecentFilesList() const { return RecentFile::ToList(RecentFiles()); }

    // Opening.
    QCoro::Task<> Open();
    // True when at least one file ended with its tab open (new or already there); then the shell shows the
    // reader. Word, Excel and PowerPoint files open as new PDFs made from them. Files open one after the other; a failure is shown and never stops the files after it.
    QCoro::Task<bool> OpenFilesAsync(QStringList files);
    // Takes the dropped paths that end in ".pdf" in any letter case and the Word, Excel and PowerPoint files.
    QCoro::Task<bool> HandleFilesDroppedAsync(QStringList paths) override;
    QCoro::Task<> OpenRecent(std::optional<RecentFile> item);
    // The tab showing the file (an open one is selected and left at its page), or null when the file did not
    // open; the failure has been shown then, except for a protected file when no person asked for it. page:
    // 1-based.
    QCoro::Task<PdfTabViewModel*> OpenPathAsync(QString path, std::optional<int> page, bool interactive);
    // The user's text for a failure to open a file.
    static QString Describe(const std::exception& failure);

    // Closing and the tab menu.
    QCoro::Task<> Close(PdfTabViewModel* tab);
    QCoro::Task<> CloseCurrent() { return Close(selectedDocument_); }
    QCoro::Task<> CloseOthers(PdfTabViewModel* tab);
    QCoro::Task<> CloseToTheRight(PdfTabViewModel* tab);
    QCoro::Task<> CloseAll();
    // Closes the tabs one by one and stops at the first close that leaves the number of tabs as it was.
    QCoro::Task<> CloseManyAsync(QList<PdfTabViewModel*> tabs);
    void TogglePin(PdfTabViewModel* tab);
    QCoro::Task<> CopyTabPath(PdfTabViewModel* tab);
    QCoro::Task<> RevealTab(PdfTabViewModel* tab);
    void ShowTabProperties(PdfTabViewModel* tab);

    // Driving the selected tab; nothing without one.
    void ZoomIn();
    void ZoomOut();
    void ActualSize();
    void FitWidth();
    void FitPage();
    void RotateClockwise();
    void RotateCounterclockwise();
    void NextPage();
    void PreviousPage();
    void FirstPage();
    void LastPage();
    QCoro::Task<> GoToPage();
    void GoToPageText(const QString& text);
    void ToggleSinglePage();
    QCoro::Task<> SelectPage();
    void FindPrevious();
    void ClearSearch();
    QCoro::Task<> Search();
    QCoro::Task<> FindNext();
    void OpenBookmark(const OutlineNode* node);

    // Page-level operations.
    void ToggleThumbnails() { SetShowThumbnails(!showThumbnails_); }
    void ToggleProperties() { SetShowProperties(!showProperties_); }
    void ShowBookmarks() { SetShowOutlinePanel(true); }
    void FocusSearch() { emit searchFocusRequested(); }
    void Present();
    void OrganizeCurrent();
    QCoro::Task<> Copy();

    // ---- Session and ribbon ----
    int RibbonTab() const { return ribbonTab_; }
    void SetRibbonTab(int value);
    bool RibbonCollapsed() const { return ribbonCollapsed_; }
    void SetRibbonCollapsed(bool value);
    void ToggleRibbon() { SetRibbonCollapsed(!ribbonCollapsed_); }
    // Stores the tabs under "pdf.session"; nothing before the start-up restore has run (so never in a
    // secondary reader).
    void SaveSession();
    void LoadRibbon();
    void SaveRibbon();
    // The primary reader's start-up: the stored tabs (when the settings ask for them), the start-up files,
    // then later open requests, then the session stored again.
    QCoro::Task<> RestoreSessionAsync();
    bool IsSessionLoaded() const { return sessionLoaded_; }
    // The start-up has run to its end.
    bool IsStartupDone() const { return startupDone_; }

    // ---- Windows ----
    bool IsSecondary() const { return isSecondary_; }
    bool CanOpenInNewWindow(PdfTabViewModel* tab) const;
    void OpenInNewWindow(PdfTabViewModel* tab);
    // The new secondary reader holding the tab, or null when the tab is not one of this reader's. The new
    // reader is a child of this one until its window is gone.
    ReaderPageViewModel* MoveToNewReader(PdfTabViewModel* tab);
    // The readers this one made for windows of their own and that are still there.
    QList<ReaderPageViewModel*> SecondaryReaders() const;
    // Closes every tab, pinned ones too; false as soon as one stays open.
    QCoro::Task<bool> CloseWindowAsync();
    // The primary reader asks about the modified tabs of every reader window, its own first; true lets the
    // application close.
    QCoro::Task<bool> CanCloseAsync() override;
    void OnLanguageChanged() override;

    // ---- Commands (reader_commands.cpp) ----
    // What makes the view ask a group of commands again whether they can run.
    enum class CommandTrigger {
        SelectedDocument,
        EditState,
        IsPrinting,
        SelectedField,
        FormState,
        SelectedMark,
        SelectedContent,
        SelectedLink,
        TextDraft,
        IsBusy,
    };
    // The command of a table row by its property name ("ZoomInCommand"), made on first use and kept, so every
    // read hands out the same object; null for a name the table does not hold. A palette row shares it.
    std::shared_ptr<vantle::Command> SharedCommand(std::string_view name);
    vantle::Command* CommandNamed(std::string_view name) { return SharedCommand(name).get(); }
    // The property names of the table's commands, in table order.
    static std::vector<std::string_view> CommandNames();
    // The kind of value the named command hands its method ("Tab", "Text", "Stamp", ...); empty for a command
    // without a parameter or a name that is no command.
    static std::string_view CommandParameter(std::string_view name);
    // The commands the trigger re-evaluates, by property name; names of commands not built yet are skipped.
    static const std::vector<std::string_view>& CommandsRaisedBy(CommandTrigger trigger);
    // Announces a new can-execute state on every command of the trigger that exists already (the others
    // have no binding to tell).
    void RaiseCommands(CommandTrigger trigger);

    // Predicates of the commands.
    bool CanUndoEdit() const;
    bool CanRedoEdit() const;
    bool CanUseForm() const;
    bool CanFlatten() const;
    bool CanUseTools() const;
    bool CanDeleteMark() const { return HasSelectedItem(); }

    vantle::Command* OpenCommand() { return CommandNamed("OpenCommand"); }
    vantle::Command* CloseCurrentCommand() { return CommandNamed("CloseCurrentCommand"); }
    vantle::Command* GoToPageCommand() { return CommandNamed("GoToPageCommand"); }
    vantle::Command* SearchCommand() { return CommandNamed("SearchCommand"); }
    vantle::Command* FindNextCommand() { return CommandNamed("FindNextCommand"); }
    vantle::Command* CopyCommand() { return CommandNamed("CopyCommand"); }
    vantle::Command* SelectPageCommand() { return CommandNamed("SelectPageCommand"); }
    vantle::Command* CloseAllCommand() { return CommandNamed("CloseAllCommand"); }
    vantle::Command* ZoomInCommand() { return CommandNamed("ZoomInCommand"); }
    vantle::Command* ZoomOutCommand() { return CommandNamed("ZoomOutCommand"); }
    vantle::Command* ActualSizeCommand() { return CommandNamed("ActualSizeCommand"); }
    vantle::Command* FitWidthCommand() { return CommandNamed("FitWidthCommand"); }
    vantle::Command* FitPageCommand() { return CommandNamed("FitPageCommand"); }
    vantle::Command* RotateClockwiseCommand() { return CommandNamed("RotateClockwiseCommand"); }
    vantle::Command* RotateCounterclockwiseCommand() { return CommandNamed("RotateCounterclockwiseCommand"); }
    vantle::Command* NextPageCommand() { return CommandNamed("NextPageCommand"); }
    vantle::Command* PreviousPageCommand() { return CommandNamed("PreviousPageCommand"); }
    vantle::Command* FirstPageCommand() { return CommandNamed("FirstPageCommand"); }
    vantle::Command* LastPageCommand() { return CommandNamed("LastPageCommand"); }
    vantle::Command* ToggleThumbnailsCommand() { return CommandNamed("ToggleThumbnailsCommand"); }
    vantle::Command* TogglePropertiesCommand() { return CommandNamed("TogglePropertiesCommand"); }
    vantle::Command* FindPreviousCommand() { return CommandNamed("FindPreviousCommand"); }
    vantle::Command* ClearSearchCommand() { return CommandNamed("ClearSearchCommand"); }
    vantle::Command* ShowBookmarksCommand() { return CommandNamed("ShowBookmarksCommand"); }
    vantle::Command* OrganizeCurrentCommand() { return CommandNamed("OrganizeCurrentCommand"); }
    vantle::Command* ToggleSinglePageCommand() { return CommandNamed("ToggleSinglePageCommand"); }
    vantle::Command* PresentCommand() { return CommandNamed("PresentCommand"); }
    vantle::Command* ToggleRibbonCommand() { return CommandNamed("ToggleRibbonCommand"); }
    vantle::Command* CloseCommand() { return CommandNamed("CloseCommand"); }
    vantle::Command* CloseOthersCommand() { return CommandNamed("CloseOthersCommand"); }
    vantle::Command* CloseToTheRightCommand() { return CommandNamed("CloseToTheRightCommand"); }
    vantle::Command* CopyTabPathCommand() { return CommandNamed("CopyTabPathCommand"); }
    vantle::Command* RevealTabCommand() { return CommandNamed("RevealTabCommand"); }
    vantle::Command* TogglePinCommand() { return CommandNamed("TogglePinCommand"); }
    vantle::Command* ShowTabPropertiesCommand() { return CommandNamed("ShowTabPropertiesCommand"); }
    vantle::Command* OpenInNewWindowCommand() { return CommandNamed("OpenInNewWindowCommand"); }
    vantle::Command* OpenRecentCommand() { return CommandNamed("OpenRecentCommand"); }
    vantle::Command* OpenBookmarkCommand() { return CommandNamed("OpenBookmarkCommand"); }
    vantle::Command* UndoEditCommand() { return CommandNamed("UndoEditCommand"); }
    vantle::Command* RedoEditCommand() { return CommandNamed("RedoEditCommand"); }
    vantle::Command* UseToolCommand() { return CommandNamed("UseToolCommand"); }
    vantle::Command* HighlightCommand() { return CommandNamed("HighlightCommand"); }
    vantle::Command* UnderlineCommand() { return CommandNamed("UnderlineCommand"); }
    vantle::Command* StrikeOutCommand() { return CommandNamed("StrikeOutCommand"); }
    vantle::Command* DuplicateMarkCommand() { return CommandNamed("DuplicateMarkCommand"); }
    vantle::Command* DeleteMarkCommand() { return CommandNamed("DeleteMarkCommand"); }
    vantle::Command* RotatePagesRightCommand() { return CommandNamed("RotatePagesRightCommand"); }
    vantle::Command* RotatePagesLeftCommand() { return CommandNamed("RotatePagesLeftCommand"); }
    vantle::Command* DeletePagesCommand() { return CommandNamed("DeletePagesCommand"); }
    vantle::Command* DuplicatePagesCommand() { return CommandNamed("DuplicatePagesCommand"); }
    vantle::Command* MovePagesUpCommand() { return CommandNamed("MovePagesUpCommand"); }
    vantle::Command* MovePagesDownCommand() { return CommandNamed("MovePagesDownCommand"); }
    vantle::Command* ReversePagesCommand() { return CommandNamed("ReversePagesCommand"); }
    vantle::Command* InsertBlankPageCommand() { return CommandNamed("InsertBlankPageCommand"); }
    vantle::Command* SelectAllPagesCommand() { return CommandNamed("SelectAllPagesCommand"); }
    vantle::Command* InsertFromFileCommand() { return CommandNamed("InsertFromFileCommand"); }
    vantle::Command* CombineFilesCommand() { return CommandNamed("CombineFilesCommand"); }
    vantle::Command* InsertImagesCommand() { return CommandNamed("InsertImagesCommand"); }
    vantle::Command* ReplacePagesCommand() { return CommandNamed("ReplacePagesCommand"); }
    vantle::Command* InterleaveCommand() { return CommandNamed("InterleaveCommand"); }
    vantle::Command* ExtractPagesCommand() { return CommandNamed("ExtractPagesCommand"); }
    vantle::Command* SplitCommand() { return CommandNamed("SplitCommand"); }
    vantle::Command* SaveAsCommand() { return CommandNamed("SaveAsCommand"); }
    vantle::Command* SaveTabAsCommand() { return CommandNamed("SaveTabAsCommand"); }
    vantle::Command* ShowHistoryCommand() { return CommandNamed("ShowHistoryCommand"); }
    vantle::Command* RecognizeTextCommand() { return CommandNamed("RecognizeTextCommand"); }

    // ---- Document changes ----
    using PdfPagePlan = pdfengine::PdfPagePlan;
    using PdfEditList = pdfengine::PdfEditList;

    // A change, a step, a save or a page writer runs. Only changes and steps test it.
    bool IsBusy() const { return isBusy_; }
    void SetIsBusy(bool value);
    bool IsIdle() const { return !isBusy_; }
    const QString& BusyText() const { return busyText_; }
    void SetBusyText(const QString& value);

    // Pages selected in the selected tab's thumbnails: 0-based, distinct, ascending.
    const QList<int>& SelectedPages() const { return selectedPages_; }
    // Stores the pages distinct and ascending and announces them and the target text; the view's thumbnail
    // selection is not asked to follow.
    void SetSelectedPages(QList<int> pages);
    // The pages a page command applies to: the selection when every page of it lies in the tab, else the
    // current page alone. Never empty.
    QList<int> TargetPages(const PdfTabViewModel& tab) const;
    // The unchanged plan of the tab: every page of its document in order, unturned.
    static std::vector<PdfPagePlan> Identity(const PdfTabViewModel& tab);
    // The target pages as the ribbon names them; empty without a selected tab.
    QString TargetText() const;

    // Composes the tab's document (source 0) and the extra documents (sources 1, 2, ...) by the plan with the
    // edits into a new working copy in the temp folder and puts a tab over it in the tab's place. True when
    // the tab now shows the working copy; false when another change runs (nothing is shown), when the change
    // failed (an error notice was shown and the working copy is gone) or when the tab left meanwhile. The
    // extra documents are closed in every case. goToPage is 1-based; select, when given, becomes the page
    // selection and the view is asked to show it.
    QCoro::Task<bool> ChangeAsync(PdfTabViewModel* tab, std::vector<PdfPagePlan> plan, PdfEditList edits,
                                  std::vector<std::shared_ptr<RemotePdfDocument>> extra,
                                  std::optional<int> goToPage, std::optional<QList<int>> select,
                                  bool keepScroll);
    // Puts a new tab over the document in the tab's place, with the tab's view and path, and the given undo
    // list (the tab's own when null). False when the tab is no longer in this reader: then the new tab and
    // its document are closed and nothing else changes.
    QCoro::Task<bool> ReplaceAsync(PdfTabViewModel* tab, std::shared_ptr<RemotePdfDocument> document,
                                   int page, std::shared_ptr<EditHistory> history, bool keepScroll);
    // Announces the undo state of the selected tab.
    void RaiseEditState();
    // A working copy in its tab's place and on its undo list: it joins the file's versions (a file of the app's
    // own keeps none), and the modified and undo states are announced.
    void AnnounceWorkingCopy(PdfTabViewModel* replacement, const QString& userFile,
                             const std::filesystem::path& working);

    bool CanUndo() const;
    bool CanRedo() const;
    bool IsModified() const;
    QCoro::Task<> UndoEdit() { return StepAsync(true); }
    QCoro::Task<> RedoEdit() { return StepAsync(false); }
    // Swaps the selected tab to the previous or next file of its undo list; nothing while busy or when there
    // is no such file.
    QCoro::Task<> StepAsync(bool back);

    // The reader's versions of documents, made on first use.
    PdfVersionHistory& VersionHistory();
    // The path lies in the application's temp folder (documents made or converted here, opened versions).
    bool IsAppFile(const QString& path) const;

    // ---- Marks (reader_marks.cpp) ----
    // The active tool. Another tool than Select clears the mark selection.
    MarkTool Tool() const { return tool_; }
    void SetTool(MarkTool value);
    // The ribbon's text toggle: on exactly while the text-box tool is active.
    bool IsTextTool() const { return isTextTool_; }
    void SetIsTextTool(bool value);
    // A tool toggle: back to Select when the tool is already active, else that tool.
    void UseTool(MarkTool tool) { SetTool(tool_ == tool ? MarkTool::Select : tool); }
    // The style of new marks and of the selected mark; lives as long as the reader. A change of a colour,
    // the width or the fill restyles the selected own mark at once (one change).
    MarkStyle* Style() const { return markStyle_; }
    // Items are placed on the page as the file shows it: true without a tab or while the selected tab's view
    // is not turned; otherwise the user is told to turn it back, and false.
    bool ViewIsUpright();

    // The selected mark, a snapshot of the page's marks; null for none.
    const std::shared_ptr<pdfengine::PdfMark>& SelectedMark() const { return selectedMark_; }
    bool HasSelectedMark() const { return selectedMark_ != nullptr; }
    // Something the delete command removes is selected: a mark, a form field, a page object or a link.
    bool HasSelectedItem() const {
        return HasSelectedMark() || HasSelectedField() || HasSelectedContent() || HasSelectedLink();
    }
    // An own text box or note is selected (its text can be opened).
    bool CanEditSelectedMark() const;
    bool IsTextBoxSelected() const;
    // An own text box of a fixed width or height is selected.
    bool IsSizedTextBoxSelected() const;
    // Selects the mark on the page and frames it, showing its style without writing it back; null clears
    // the mark selection.
    void SelectMark(PdfPageViewModel* page, std::shared_ptr<pdfengine::PdfMark> mark);
    // Selects the mark under the point (view units); a miss clears the selection. True when a mark was found.
    QCoro::Task<bool> SelectMarkAtAsync(PdfPageViewModel* page, double x, double y);
    // The selection of a right-click: the mark under the point, or none on a miss. True only when a form
    // field was selected, which comes with form design; a mark's menu is the page's own.
    QCoro::Task<bool> SelectItemAtAsync(PdfPageViewModel* page, double x, double y);
    void ClearMarkSelection();
    // Puts the selected mark's frame back over it after the view changed (zoom, turn, a cancelled drag).
    void RefreshMarkFrame();
    // Applies the edits to the selected tab's document as one change (all pages kept, the view where it was)
    // and then selects the mark with the id on the page, when one is named. True when the change was made.
    QCoro::Task<bool> SaveMarksAsync(PdfEditList edits, int page, std::optional<std::string> selectId);
    // Adds a mark of this user (a new id unless it has one), selected afterwards.
    QCoro::Task<bool> AddMarkAsync(pdfengine::PdfMark mark);
    // Moves the selected mark by an offset in view units (a foreign mark by its box alone); it stays selected.
    // Moves under one view unit are dropped.
    QCoro::Task<bool> MoveSelectedMarkAsync(double dx, double dy);
    // Gives the selected own mark the box of a frame in view units (a text box: its wrap width and least
    // height from the anchor); frames under three view units are dropped.
    QCoro::Task<bool> ResizeSelectedMarkAsync(MarkFrame frame);
    // Deletes the selected mark, own or foreign; undo brings it back.
    QCoro::Task<bool> DeleteMarkAsync();
    QCoro::Task<> DeleteMark();
    // Adds a copy of the selected own mark (not text markup) 10 points below it, or right of it when there is
    // no room below; the copy is selected afterwards.
    QCoro::Task<bool> DuplicateMarkAsync();
    QCoro::Task<> DuplicateMark();
    // A finished drawing gesture of the tool that was active when it began, its points in view units in
    // drawing order: an ink stroke, a line, an arrow, a rectangle, an ellipse or a redaction area in the
    // current style, selected afterwards. Gestures too small for a mark add nothing; so do tools that draw no
    // mark.
    QCoro::Task<bool> AddDrawnMarkAsync(PdfPageViewModel* page, MarkTool tool, std::vector<QPointF> points);
    // Marks the selected text of the selected tab with the tool's kind (highlight unless underline or
    // strike-out): one mark per page in one change, selected only when there is one.
    QCoro::Task<bool> MarkSelectedTextAsync(MarkTool tool);
    // Marks the selected text when the selected tab has some, else toggles the tool.
    QCoro::Task<> MarkupOrToolAsync(MarkTool tool);
    QCoro::Task<> Highlight() { return MarkupOrToolAsync(MarkTool::Highlight); }
    QCoro::Task<> Underline() { return MarkupOrToolAsync(MarkTool::Underline); }
    QCoro::Task<> StrikeOut() { return MarkupOrToolAsync(MarkTool::StrikeOut); }
    // Gives the selected own mark the current style as one change when its colour, fill or width differ;
    // text boxes and pictures keep theirs.
    QCoro::Task<bool> RestyleSelectedMarkAsync();
    // The page's marks, read from the worker once per page view model; a page whose marks cannot be read has
    // none (not reported, not asked again).
    QCoro::Task<std::vector<std::shared_ptr<pdfengine::PdfMark>>> MarksOfAsync(PdfPageViewModel* page);
    // The topmost mark under a point of the page in view units, five view units of slack; null for none.
    QCoro::Task<std::shared_ptr<pdfengine::PdfMark>> MarkAtAsync(PdfPageViewModel* page, double x, double y);
    // Whether a point of the page (PDF points) lies on the mark, allowing tolerance points: text markup by
    // its quadrilaterals, strokes by their lines (widened by half the stroke), every other kind by its box.
    static bool Hits(const pdfengine::PdfMark& mark, double x, double y, double tolerance);
    // A freehand path thinned: the first point, then each point at least the tolerance (Manhattan distance)
    // from the last one kept; a path that keeps only its first point gets its last one too, so a dot stays a
    // stroke. points must not be empty.
    static std::vector<QPointF> Simplify(const std::vector<QPointF>& points, double tolerance);
    // The distance from a point to the segment between two points (to the start when they coincide).
    static double SegmentDistance(double px, double py, double x1, double y1, double x2, double y2);
    // ---- Page operations (reader_pages.cpp) ----
    // Each changes the selected tab's pages through the change pipeline; false without a selected tab, when
    // nothing is to be done, when refused or after a reported failure.
    QCoro::Task<bool> RotatePagesAsync(int quarterTurns);
    QCoro::Task<bool> DeletePagesAsync();
    QCoro::Task<bool> DuplicatePagesAsync();
    QCoro::Task<bool> MovePagesAsync(int places);
    // The thumbnails dropped before the page at index (the page count: at the end).
    QCoro::Task<bool> MovePagesToAsync(int index);
    QCoro::Task<bool> ReversePagesAsync();
    QCoro::Task<bool> InsertBlankPageAsync();
    void SelectAllPages();
    QCoro::Task<> RotatePagesRight();
    QCoro::Task<> RotatePagesLeft();
    QCoro::Task<> DeletePages();
    QCoro::Task<> DuplicatePages();
    QCoro::Task<> MovePagesUp();
    QCoro::Task<> MovePagesDown();
    QCoro::Task<> ReversePages();
    QCoro::Task<> InsertBlankPage();

    // ---- Inserting, replacing, interleaving and combining (reader_pages.cpp) ----
    bool InterleaveReverse() const { return interleaveReverse_; }
    void SetInterleaveReverse(bool value);
    static const QList<FileFilter>& ImageFilters();
    // One document per path, in order, opened in the worker with password prompts; none when one failed (its
    // failure was shown) or a prompt was cancelled, and then nothing stays open. The caller owns the documents.
    QCoro::Task<std::optional<std::vector<std::shared_ptr<RemotePdfDocument>>>> OpenSourcesAsync(
        QStringList paths);
    // All pages of the files after the last target page, or at the end.
    QCoro::Task<bool> InsertFilesAsync(QStringList paths, bool atEnd);
    // One page per picture after the last target page, on paper of that page's size turned to each picture.
    QCoro::Task<bool> InsertImagesAsync(QStringList images);
    // The target pages replaced by pages of the file; no range text asks which.
    QCoro::Task<bool> ReplacePagesWithAsync(QString path, std::optional<QString> range);
    QCoro::Task<bool> InterleaveWithAsync(QString path);
    QCoro::Task<> InsertFromFile();
    QCoro::Task<> CombineFiles();
    QCoro::Task<> InsertImages();
    QCoro::Task<> ReplacePages();
    QCoro::Task<> Interleave();

    // ---- Save as and closing (reader_save.cpp) ----
    QCoro::Task<> SaveAs();
    // Asks for the target and saves there; true when the tab was saved.
    QCoro::Task<bool> SaveAsAsync(PdfTabViewModel* tab);
    // Copies the tab's working copy to path, checks it and makes the tab one of the saved file with a fresh
    // undo list. False when path is the tab's own file or the save failed (the failure was shown).
    QCoro::Task<bool> SaveToAsync(PdfTabViewModel* tab, QString path);
    QCoro::Task<> SaveTabAs(PdfTabViewModel* tab);
    // The name the save picker offers: "-edited" for a changed tab, "-copy" for an unchanged one, the bare
    // name for a document never saved.
    static QString SuggestedSaveName(const PdfTabViewModel& tab);
    // A failure a change, a restore, a save, a page writer or an organizer edit reports and survives (engine,
    // worker, file access and other input/output failures); anything else passes on to the caller.
    static bool IsWriteFailure(const std::exception_ptr& failure);
    // Asks about a modified tab's unsaved changes (Save as…, Don't save, Cancel); true lets it close.
    QCoro::Task<bool> ConfirmCloseAsync(PdfTabViewModel* tab);

    // ---- Extracting and splitting (reader_extract.cpp) ----
    vantle::pdfvantle::SplitMode SplitMode() const { return splitMode_; }
    void SetSplitMode(vantle::pdfvantle::SplitMode value);
    int SplitModeIndex() const { return static_cast<int>(splitMode_); }
    void SetSplitModeIndex(int value);
    bool SplitEveryN() const { return splitMode_ == vantle::pdfvantle::SplitMode::EveryN; }
    bool SplitEachPage() const { return splitMode_ == vantle::pdfvantle::SplitMode::EachPage; }
    bool SplitBeforeSelected() const { return splitMode_ == vantle::pdfvantle::SplitMode::BeforeSelected; }
    void SetSplitEveryN(bool on) { SetSplit(on, vantle::pdfvantle::SplitMode::EveryN); }
    void SetSplitEachPage(bool on) { SetSplit(on, vantle::pdfvantle::SplitMode::EachPage); }
    void SetSplitBeforeSelected(bool on) { SetSplit(on, vantle::pdfvantle::SplitMode::BeforeSelected); }
    // Selects the rule when on; off changes nothing (a radio button's binding).
    void SetSplit(bool on, vantle::pdfvantle::SplitMode mode);
    std::optional<double> SplitSize() const { return splitSize_; }
    void SetSplitSize(std::optional<double> value);
    QVariant SplitSizeValue() const { return splitSize_ ? QVariant(*splitSize_) : QVariant(); }
    void SetSplitSizeValue(const QVariant& value);
    QCoro::Task<> ExtractPages();
    QCoro::Task<> Split();
    // The parts of the tab by the split settings, as lists of pages.
    std::vector<QList<int>> SplitGroups(const PdfTabViewModel& tab) const;
    // Writes the parts into the folder as "name-partN.pdf", never over an existing file; the paths written,
    // which stop at the first part that failed.
    QCoro::Task<QStringList> SplitToAsync(PdfTabViewModel* tab, QString folder);
    // Composes the pages of the tab's current document into a new file at path and checks it; the path, or
    // none after a refusal or a reported failure.
    QCoro::Task<std::optional<QString>> WritePagesAsync(PdfTabViewModel* tab, QList<int> pages, QString path,
                                                        bool overwrite);
    // ---- Version history (reader_history.cpp) ----
    // The most pages a version's preview shows, and the box each is fitted into (pixels).
    static constexpr int PreviewPageCount = 6;
    static constexpr int PreviewBoxWidth = 360;
    static constexpr int PreviewBoxHeight = 520;

    // The history dialog for the selected tab, then the user's choice; nothing without a tab or for a
    // document in the temp folder (made or converted here, an opened version), which has no history.
    QCoro::Task<> ShowHistory();
    // The dialog's model for the tab, or null for a document in the temp folder.
    QCoro::Task<std::unique_ptr<PdfHistoryDialogViewModel>> CreateHistoryDialogAsync(PdfTabViewModel* tab);
    // The dialog's model for the tab (the selected one when null): its versions, newest first, marked
    // against the document as it is now. Failures to list the versions pass to the caller.
    QCoro::Task<std::unique_ptr<PdfHistoryDialogViewModel>> Create(PdfTabViewModel* tab);
    // Pictures of the first pages of a version, opened with the password (the one of the tab's document,
    // whose versions keep its protection); none when it cannot be opened or rendered. No file is left.
    QCoro::Task<std::optional<PdfVersionPreview>> PreviewAsync(std::string bytes,
                                                               std::optional<std::string> password = {});
    // Carries out the closed dialog's choice for the tab: restore the version (once the document as it is
    // is kept as a version) or open it as a copy in a new tab.
    QCoro::Task<> ApplyHistoryActionAsync(PdfTabViewModel* tab, const PdfHistoryDialogViewModel& model);
    // Puts the version's bytes into the tab as a new working copy and one undo step. False when the bytes
    // do not open (an error notice was shown) or the tab left meanwhile; then nothing is kept and no file is
    // left.
    QCoro::Task<bool> RestoreAsync(PdfTabViewModel* tab, std::string bytes);

    // ---- Text recognition (reader_ocr.cpp) ----
    // The OCR settings and added language models (data, "pdf", "ocr"), made on first use.
    const OcrStore& OcrFiles();
    // The OCR dialog over the selected tab's document, then its result as a change; nothing without a tab
    // or while a change runs.
    QCoro::Task<> RecognizeText();
    // Puts the recognized text layers into the tab's document as one change and tells the outcome. False
    // when nothing was added or the change did not happen.
    QCoro::Task<bool> ApplyOcrAsync(PdfTabViewModel* tab, pdfengine::OcrRunResult result);

    // The window the tool dialogs open over: the dialog service's owner, or none.
    QWindow* DialogOwner() const;

    // ---- Text boxes and notes (reader_text.cpp) ----
    // Where the last right-click on a page happened (view units); the add-text and add-note commands place
    // their draft there.
    struct PagePoint {
        QPointer<PdfPageViewModel> Page;
        double X = 0;
        double Y = 0;
    };
    const std::optional<PagePoint>& MenuPoint() const { return menuPoint_; }
    void SetMenuPoint(std::optional<PagePoint> value) { menuPoint_ = std::move(value); }
    // The style of new text boxes; lives as long as the reader.
    TextStyle* GetTextStyle() const { return textStyle_; }
    // The text box or note being typed; at most one per reader. Setting another one moves it to its page.
    TextDraft* GetTextDraft() const { return textDraft_; }
    bool HasTextDraft() const { return textDraft_ != nullptr; }
    void SetTextDraft(TextDraft* value);
    // Opens an empty draft at a view point of a page of the selected tab, after the open draft was added or
    // dropped. False when that failed, the page is not the selected tab's, or the view is turned.
    QCoro::Task<bool> StartTextAsync(PdfPageViewModel* page, bool isNote, double x, double y);
    // Opens a draft over an own text box or note with its text (a text box's style becomes the text style).
    QCoro::Task<bool> EditMarkTextAsync(PdfPageViewModel* page, std::shared_ptr<const pdfengine::PdfMark> mark);
    QCoro::Task<> EditMark();
    bool CanEditMark() const { return CanEditSelectedMark(); }
    // Adds the open draft when it holds more than white space, else drops it. True unless its save failed or
    // was refused; the draft is then shown again with its text (unless another one was opened meanwhile).
    QCoro::Task<bool> CommitOrCancelDraftAsync();
    // Starts CommitOrCancelDraftAsync without awaiting it (the tool hooks).
    void CommitOrCancelDraft();
    // Saves one mark as one change; select: the mark is selected again afterwards.
    QCoro::Task<bool> SaveMarkAsync(pdfengine::PdfMark mark, bool select);
    // Turns the draft into a mark and saves it: a new one selected afterwards, an edited one replaced.
    QCoro::Task<bool> AddTextAsync(TextDraft* draft);
    QCoro::Task<> AddTextDraft();
    bool CanAddDraft() const;
    // Closes the draft; nothing is saved.
    void CancelTextDraft() { SetTextDraft(nullptr); }
    QCoro::Task<> AddTextHere();
    QCoro::Task<> AddNoteHere();
    // A selected own text box: back to the size of its text, or its border switched.
    QCoro::Task<> FitTextBox();
    QCoro::Task<> ToggleTextBorder();

    vantle::Command* AddTextDraftCommand() { return CommandNamed("AddTextDraftCommand"); }
    vantle::Command* CancelTextDraftCommand() { return CommandNamed("CancelTextDraftCommand"); }
    vantle::Command* EditMarkCommand() { return CommandNamed("EditMarkCommand"); }
    vantle::Command* AddTextHereCommand() { return CommandNamed("AddTextHereCommand"); }
    vantle::Command* AddNoteHereCommand() { return CommandNamed("AddNoteHereCommand"); }
    vantle::Command* FitTextBoxCommand() { return CommandNamed("FitTextBoxCommand"); }
    vantle::Command* ToggleTextBorderCommand() { return CommandNamed("ToggleTextBorderCommand"); }

    // ---- Comments (reader_comments.cpp) ----
    // One row per mark of the selected document, in page order.
    QObjectListModel* Comments() const { return comments_; }
    bool ShowCommentsPanel() const { return showCommentsPanel_; }
    // Showing the panel hides the bookmarks and loads the comments.
    void SetShowCommentsPanel(bool value);
    void ShowComments() { SetShowCommentsPanel(true); }
    bool HasComments() const { return hasComments_; }
    bool HasNoComments() const { return !hasComments_; }
    QString CommentCount() const;
    CommentItem* SelectedComment() const { return selectedComment_; }
    // Another row opens its comment.
    void SetSelectedComment(CommentItem* value);
    // Reads every page's marks of the selected tab from the worker and puts the rows in place, unless another
    // tab was selected meanwhile. A failed read keeps the rows there are.
    QCoro::Task<> LoadCommentsAsync();
    // Goes to the row's page and selects its mark there.
    QCoro::Task<> OpenCommentAsync(QPointer<CommentItem> item);
    // Asks for a reply to the row's mark and adds it.
    QCoro::Task<> ReplyToComment(QPointer<CommentItem> item);
    // Adds a reply by this user to an own mark; blank replies are not saved.
    QCoro::Task<bool> AddReplyAsync(std::shared_ptr<const pdfengine::PdfMark> mark, QString text);
    QCoro::Task<> DeleteComment(QPointer<CommentItem> item);

    vantle::Command* ShowCommentsCommand() { return CommandNamed("ShowCommentsCommand"); }
    vantle::Command* ReplyToCommentCommand() { return CommandNamed("ReplyToCommentCommand"); }
    vantle::Command* DeleteCommentCommand() { return CommandNamed("DeleteCommentCommand"); }

    // ---- Document tools (reader_tools.cpp) ----
    // What a tool runs: writes its output PDF at the tool temp path it is handed.
    using ToolRun = std::function<QCoro::Task<>(std::filesystem::path temp)>;
    // Runs a tool that writes a new PDF: the busy text while it runs, the output in a fresh temp file that is
    // then placed at target, the saved notice with the done title. An engine, worker, file access or other
    // input/output failure becomes the "That did not work" notice with its message and leaves no temp file;
    // other failures pass on. The busy flag is set and cleared without being tested.
    QCoro::Task<> RunToolAsync(QString busyText, ToolRun run, QString target, QString doneTitle);
    // Copies the finished file source over target in one rename (an existing target is replaced only once
    // the copy is complete), then deletes source, also when the copy failed; the failure passes on.
    static QCoro::Task<> PlaceAsync(std::filesystem::path source, std::filesystem::path target);
    // The suggested name of a tool output: the tab's file name without folder and extension, "-", the text of
    // the suffix key, ".pdf".
    static QString Suggest(const PdfTabViewModel& tab, const char* suffixKey);
    // Hands the selected tab's working copy (its unsaved changes included) to whoever listens on
    // compareRequested; nothing without a tab or a listener.
    void CompareWith();
    // Gives the native handle of the window that shows the reader (0 while it is in none): the owner of the
    // print dialogs of the platforms that have them. The view that shows the reader sets it; empty before.
    using OwnerHandleFunction = std::function<qintptr()>;
    const OwnerHandleFunction& OwnerHandle() const { return ownerHandle_; }
    void SetOwnerHandle(OwnerHandleFunction value) { ownerHandle_ = std::move(value); }

    vantle::Command* CompareWithCommand() { return CommandNamed("CompareWithCommand"); }

    // ---- Export, office files and new documents (reader_export.cpp) ----
    // The save picker's filter of each export extension (".docx", ".xlsx", ...).
    static const std::map<QString, QList<FileFilter>>& ExportFilters();
    // The export dialog over the selected tab (starting at the format, Word when none), then the save picker,
    // then the export.
    QCoro::Task<> ExportAs(std::optional<pdfengine::PdfExportFormat> format);
    // Converts the tab's working copy (pages 0-based, empty for all) into the file at path and tells the
    // outcome; null when it failed (the notice has been shown).
    QCoro::Task<std::optional<pdfengine::PdfExportResult>> ExportToAsync(PdfTabViewModel* tab,
                                                                         pdfengine::PdfExportFormat format,
                                                                         std::vector<std::int32_t> pages,
                                                                         QString path);
    // A Word, Excel or PowerPoint file converted into a new PDF in a new tab; null when that failed.
    QCoro::Task<PdfTabViewModel*> OpenOfficeAsync(QString path);
    // Writes the PDF of the request into a folder of its own in the temp folder, named by the title (blank:
    // "Untitled"), and opens it as a new tab that asks to be saved when closed; null when that failed.
    QCoro::Task<PdfTabViewModel*> CreateDocumentAsync(pdfengine::PdfCreateRequest request, QString name);
    // The create-PDF dialog, then its document in a new tab.
    QCoro::Task<> NewDocument();

    vantle::Command* ExportAsCommand() { return CommandNamed("ExportAsCommand"); }
    vantle::Command* NewDocumentCommand() { return CommandNamed("NewDocumentCommand"); }

    // ---- Printing (reader_print.cpp) ----
    // Printing reaches no printer on this platform: the command says so, or that the document forbids it.
    QCoro::Task<> Print();
    bool CanPrint() const { return !isPrinting_; }
    bool IsPrinting() const { return isPrinting_; }
    const QString& PrintStatus() const { return printStatus_; }
    // Runs the running job's cancel action; there is none on this platform.
    void CancelPrint();
    // Selects the tab and runs the print command.
    QCoro::Task<> PrintTab(PdfTabViewModel* tab);
    // Prints the tab's pages; on this platform false at once.
    QCoro::Task<bool> PrintAsync(PdfTabViewModel* tab);

    vantle::Command* PrintCommand() { return CommandNamed("PrintCommand"); }
    vantle::Command* CancelPrintCommand() { return CommandNamed("CancelPrintCommand"); }
    vantle::Command* PrintTabCommand() { return CommandNamed("PrintTabCommand"); }

    // ---- Document report, extraction, check and repair (reader_report.cpp) ----
    // The tab's file name without folder and extension, fit to start the names of the files a tool writes.
    static QString OutputStem(const PdfTabViewModel& tab);
    // The report of the selected tab's document in its dialog, whose actions keep working on that tab.
    QCoro::Task<> Inspect();
    // Runs an extraction tool ("extract-images", "extract-attachments") into a new folder named by the folder
    // key under the parent (asked for when none), never into an existing one; the written paths, empty when
    // nothing was written (no folder is left then), the user cancelled or the tool failed (shown).
    QCoro::Task<QStringList> ExtractAsync(PdfTabViewModel* tab, QString toolName, const char* folderKey,
                                          const char* doneKey, std::optional<QString> parent);
    // The structure check of the tab's working copy, opened with its password; none after a shown failure.
    QCoro::Task<std::optional<pdfengine::PdfStructureCheck>> CheckStructureAsync(PdfTabViewModel* tab);
    // Saves a repaired copy of the working copy at target (asked for when none); true when it was saved.
    QCoro::Task<bool> RepairAsync(PdfTabViewModel* tab, std::optional<QString> target);

    // ---- Redaction and hidden information (reader_redaction.cpp) ----
    // Asks for a text and marks every place it occurs for redaction.
    QCoro::Task<> RedactText();
    // One Redact mark per found rectangle (any case), added as one change; the number of marks, 0 when none
    // was added.
    QCoro::Task<int> MarkTextForRedactionAsync(PdfTabViewModel* tab, QString text);
    QCoro::Task<> ApplyRedactions();
    // After a confirmation that counts them, removes the content under every Redact mark of the tab for good
    // as one change; true when applied.
    QCoro::Task<bool> ApplyRedactionsAsync(PdfTabViewModel* tab);
    QCoro::Task<> RemoveHiddenInfo();
    // After a confirmation, strips properties, metadata, attached files, scripts and automatic actions as one
    // change; true when removed.
    QCoro::Task<bool> RemoveHiddenInfoAsync(PdfTabViewModel* tab);

    // ---- Protection, compression and page pictures (reader_protect.cpp) ----
    // Each writes a new file from the selected tab's working copy; nothing without a tab.
    QCoro::Task<> ProtectDocument();
    QCoro::Task<> RemoveProtection();
    QCoro::Task<> Compress();
    QCoro::Task<> ExportImages();
    // Saves the requested pages as pictures into the folder, named from the tab's file name; the written
    // paths, empty after a shown failure.
    QCoro::Task<QStringList> ExportImagesToAsync(PdfTabViewModel* tab, pdfengine::PdfImageExportRequest request,
                                                 QString folder);

    vantle::Command* InspectCommand() { return CommandNamed("InspectCommand"); }
    vantle::Command* RedactTextCommand() { return CommandNamed("RedactTextCommand"); }
    vantle::Command* ApplyRedactionsCommand() { return CommandNamed("ApplyRedactionsCommand"); }
    vantle::Command* RemoveHiddenInfoCommand() { return CommandNamed("RemoveHiddenInfoCommand"); }
    vantle::Command* ProtectDocumentCommand() { return CommandNamed("ProtectDocumentCommand"); }
    vantle::Command* RemoveProtectionCommand() { return CommandNamed("RemoveProtectionCommand"); }
    vantle::Command* CompressCommand() { return CommandNamed("CompressCommand"); }
    vantle::Command* ExportImagesCommand() { return CommandNamed("ExportImagesCommand"); }
    // ---- Certificate signing (reader_signing.cpp) ----
    // The dialog's choices that stay until the next signing dialog: long-term validation data after signing,
    // and the chain certificates handed to the signer with the signing certificate.
    bool AddValidationDataOnSign() const { return addValidationDataOnSign_; }
    void SetAddValidationDataOnSign(bool value) { addValidationDataOnSign_ = value; }
    const std::vector<pdfengine::PdfCertificate>& SigningChain() const { return signingChain_; }
    void SetSigningChain(std::vector<pdfengine::PdfCertificate> value) { signingChain_ = std::move(value); }
    // How validation data asks OCSP responders and fetches revocation lists; the revocation client's fetch
    // unless replaced.
    const pdfengine::PdfFetchFunction& RevocationFetch() const { return revocationFetch_; }
    void SetRevocationFetch(pdfengine::PdfFetchFunction value) { revocationFetch_ = std::move(value); }
    // The command: the signing dialog, then a visible signature waits for its click, an invisible one signs
    // the page shown at once. A document whose permissions forbid changes is refused before the dialog.
    QCoro::Task<> SignWithCertificate();
    // Arms the Signature tool with the certificate; an older pending certificate is let go.
    void BeginCertificatePlacing(pdfengine::PdfCertificate certificate, QString reason, QString location);
    bool HasPendingCertificate() const { return pendingCertificate_.has_value(); }
    // Lets go of the pending certificate, if any.
    void ReleasePendingCertificate() { pendingCertificate_.reset(); }
    // The click of a pending certificate (view units of the page): a text box saying who signs, then the
    // signature over it; two undo steps. False with nothing pending, on a turned view (the certificate stays
    // pending) or when either step did not happen.
    QCoro::Task<bool> PlaceCertificateSignatureAsync(PdfPageViewModel* page, double x, double y);
    // Signs the tab's working copy into a new working copy in its place, one undo step. False while another
    // change runs (nothing shown), after a failure (an error notice; the tab, its undo list and the temp
    // folder as before) or when the tab left meanwhile.
    QCoro::Task<bool> SignDocumentAsync(PdfTabViewModel* tab, pdfengine::PdfCertificate certificate,
                                        pdfengine::PdfSignRequest request);
    // Checks the selected tab's signatures offline and lists them; a notice when there are none.
    QCoro::Task<> ShowSignatures();
    // The notice of a document opened with signatures in it, with the action that checks them; it stays.
    void NotifySignatures(int count);
    // The text of a visible signature's box: who signs, when, and the reason when there is one.
    static QString CertificateStampText(const QString& signer, const QDateTime& when, const QString& reason);
    vantle::Command* SignWithCertificateCommand() { return CommandNamed("SignWithCertificateCommand"); }
    vantle::Command* ShowSignaturesCommand() { return CommandNamed("ShowSignaturesCommand"); }
    // ---- Forms: filling (reader_forms.cpp) ----
    using PdfFormField = pdfengine::PdfFormField;
    // The selected field (its frame can be dragged; the field commands act on it); none for none.
    const std::optional<PdfFormField>& SelectedField() const { return selectedField_; }
    bool HasSelectedField() const { return selectedField_.has_value(); }
    // The page that shows the selected field's frame; null without a selected field.
    PdfPageViewModel* FieldPage() const { return fieldPage_; }
    bool CanEditField() const { return HasSelectedField(); }
    // The open field editor; at most one per reader. Setting another one moves it to its page.
    FieldDraft* GetFieldDraft() const { return fieldDraft_; }
    bool HasFieldDraft() const { return fieldDraft_ != nullptr; }
    void SetFieldDraft(FieldDraft* value);
    // "Show fields": outlines over the fields of every page.
    bool HighlightFields() const { return highlightFields_; }
    void SetHighlightFields(bool value);
    // Form design mode: on, it takes the Select tool, shows the fields and writes an open editor; every
    // change clears the field selection and redraws the outlines.
    bool IsEditingFields() const { return isEditingFields_; }
    void SetIsEditingFields(bool value);
    // A tab is selected and its document has a form.
    bool HasForm() const { return CanUseForm(); }

    // The page's fields, read from the worker once per page view model (none asked for a document without a
    // form; a page whose fields cannot be read has none, not reported), with their outlines shown.
    QCoro::Task<std::vector<PdfFormField>> FieldsOfAsync(PdfPageViewModel* page);
    // Every field of the selected tab's document, all pages read afresh; none without a tab. Worker failures
    // pass to the caller.
    QCoro::Task<std::vector<PdfFormField>> AllFieldsAsync();
    // Rebuilds the page's outlines from its fields (none while "Show fields" is off).
    void ShowFieldBoxes(PdfPageViewModel* page);
    // ShowFieldBoxes on every page of the selected tab whose fields are read.
    void RefreshFieldBoxes();
    // The field's tooltip, else its name.
    static QString FieldLabel(const PdfFormField& field);
    // The frame of the field's widget on the page, in view units, with handles.
    static MarkFrame FieldFrame(const PdfTabViewModel& tab, const PdfPageViewModel& page, const PdfFormField& field);
    // The topmost field (not a push button) whose widget holds the view point, edges included; none for none.
    QCoro::Task<std::optional<PdfFormField>> FieldAtAsync(PdfPageViewModel* page, double x, double y);
    // Selects the field on the page and frames it; no page or no field clears the field selection. The mark
    // selection is cleared either way.
    void SelectField(PdfPageViewModel* page, std::optional<PdfFormField> field);
    QCoro::Task<bool> SelectFieldAtAsync(PdfPageViewModel* page, double x, double y);
    // A click on a field: a check box toggles, a radio button turns on, a text or choice field opens its
    // editor; read-only and signature fields tell why nothing happens. False for buttons and unknown kinds.
    QCoro::Task<bool> ActivateFieldAsync(PdfPageViewModel* page, PdfFormField field);
    // Closes the editor and writes its value when it changed; openNext: then the next fillable field opens.
    // A value the change refuses or fails to write reopens the editor with the typed text, unless another
    // editor was opened meanwhile. False when a write was refused or failed.
    QCoro::Task<bool> CommitFieldDraftAsync(bool openNext = false);
    // Starts CommitFieldDraftAsync without awaiting it (the hooks that close the editor).
    void CommitFieldDraft() { StartFieldCommit(false); }
    // The editor's keys and a picked choice: the commit, not awaited.
    Q_INVOKABLE void commitFieldDraft(bool openNext) { StartFieldCommit(openNext); }
    void StartFieldCommit(bool openNext);
    // Closes the editor; nothing is written.
    void CancelFieldDraft() { SetFieldDraft(nullptr); }
    // Opens the first fillable field after the current one in reading order (bands of 4 points from the top,
    // then left to right), on this page or a later one; nothing after the last.
    QCoro::Task<> OpenNextFieldAsync(PdfFormField current);
    // The fillable fields of a page in the order Tab visits them.
    static std::vector<PdfFormField> FillOrder(const std::vector<PdfFormField>& fields);
    // Field values as one change of the selected tab; true when it was made.
    QCoro::Task<bool> FillAsync(PdfEditList edits);
    QCoro::Task<> FillSelectedField();
    // Empties the text fields and unticks the check boxes (not read-only ones), as one change.
    QCoro::Task<> ClearForm();
    // After a question: fields and annotations become page content, as one change.
    QCoro::Task<> Flatten();
    // Announces whether there is a form and the commands that depend on it.
    void RaiseFormState();

    vantle::Command* FillSelectedFieldCommand() { return CommandNamed("FillSelectedFieldCommand"); }
    vantle::Command* CancelFieldDraftCommand() { return CommandNamed("CancelFieldDraftCommand"); }
    vantle::Command* ClearFormCommand() { return CommandNamed("ClearFormCommand"); }
    vantle::Command* FlattenCommand() { return CommandNamed("FlattenCommand"); }

    // ---- Forms: design (reader_form_design.cpp) ----
    // Called by the drawing, move, resize and delete operations of the marks.
    // A new field of the field tool's kind from a drawing gesture (view units), after its properties dialog.
    QCoro::Task<bool> CreateFieldAsync(PdfPageViewModel* page, MarkTool tool, std::vector<QPointF> points);
    // Moves or resizes the selected field to the frame (view units of its page).
    QCoro::Task<bool> PlaceSelectedFieldAsync(MarkFrame frame);
    QCoro::Task<bool> DeleteSelectedFieldAsync();
    // The names of every field of the selected tab's document; none without a tab or without a form.
    QCoro::Task<QSet<QString>> FieldNamesAsync();
    // The properties dialog of the selected field; accepted, the field is changed and selected again.
    QCoro::Task<> FieldProperties();
    // Replaces a field's definition as one change and selects the field again (the page is not used).
    QCoro::Task<bool> SaveFieldAsync(PdfPageViewModel* page, PdfFormField field, pdfengine::PdfFieldSpec spec);
    // Asks for the selected field's exact size in points; its top-left corner stays.
    QCoro::Task<> ResizeField();
    QCoro::Task<bool> ResizeSelectedFieldAsync(double width, double height);
    // A copy of the selected field beside it: a new name, or the same group with a value of its own.
    QCoro::Task<> DuplicateField();
    vantle::Command* FieldPropertiesCommand() { return CommandNamed("FieldPropertiesCommand"); }
    vantle::Command* ResizeFieldCommand() { return CommandNamed("ResizeFieldCommand"); }
    vantle::Command* DuplicateFieldCommand() { return CommandNamed("DuplicateFieldCommand"); }

    // ---- Forms: data files (reader_form_data.cpp; the formats are form_data.h) ----
    // Saves the form's values as JSON, or as XFDF for a path ending in .xfdf.
    QCoro::Task<> ExportFormData();
    // Fills the form from a picked JSON, XFDF or XML file as one change.
    QCoro::Task<> ImportFormData();
    // The import of one file: a file that cannot be read is an error notice and leaves the document alone;
    // true when the form was filled.
    QCoro::Task<bool> ImportFormDataAsync(QString path);
    vantle::Command* ExportFormDataCommand() { return CommandNamed("ExportFormDataCommand"); }
    vantle::Command* ImportFormDataCommand() { return CommandNamed("ImportFormDataCommand"); }
    // ---- Page edit tools (reader_edit.cpp) ----
    // The ribbon tab that holds the page edit tools.
    static constexpr int EditRibbonTab = 5;
    // The settings shared with the edit panel; the reader offers the scope choice.
    PageEditOptions* Edit() const { return edit_; }
    // Gives the settings their apply command and the label of the selected-pages scope; once, by the constructor.
    void InitEditing();
    // "Selected pages (n)", n at least 1: with nothing selected the current page is the target.
    void UpdateSelectedPagesText();
    // Applies the tool on show to the scope's pages of the selected tab as one change. False without a tab, for
    // a range that does not parse or settings that are refused (a warning was shown), or when the change did
    // not happen.
    QCoro::Task<bool> ApplyEditAsync();
    // Opens a page edit tool by its number as text (clamped to the tools) for the selected pages: the Edit tab
    // of the ribbon is shown and the view is asked to open the tool. Nothing without a tab or a whole number.
    void OpenEditTool(const QString& text);
    void ChooseTool(int index) { edit_->SetToolIndex(index); }
    vantle::Command* OpenEditToolCommand() { return CommandNamed("OpenEditToolCommand"); }

    // ---- Content editing and links (reader_content.cpp) ----
    // The mode in which presses with the Select tool choose the page's own text, pictures and links. Turning
    // it on chooses Select and ends form design; either way the selection is cleared.
    bool IsEditingContent() const { return isEditingContent_; }
    void SetIsEditingContent(bool value);
    const std::optional<pdfengine::PdfContentObject>& SelectedContent() const { return selectedContent_; }
    const std::optional<pdfengine::PdfLinkInfo>& SelectedLink() const { return selectedLink_; }
    // The page of the selected object or link; null without one.
    PdfPageViewModel* ContentPage() const { return contentPage_; }
    bool HasSelectedContent() const { return selectedContent_.has_value(); }
    bool HasSelectedLink() const { return selectedLink_.has_value(); }
    bool IsTextContentSelected() const { return selectedContent_ && selectedContent_->Kind == "text"; }
    bool IsImageContentSelected() const { return selectedContent_ && selectedContent_->Kind == "image"; }
    bool CanEditContentText() const { return IsTextContentSelected(); }
    bool CanReplaceContentImage() const { return IsImageContentSelected(); }
    // Drops the selected object or link and its frame.
    void ClearContentSelection();
    // Selects the link, else the text or picture, under a point of the page (view units). Links win over
    // objects; objects are found with 2 points of slack, the smallest first. True when something was selected;
    // a worker failure selects nothing, silently.
    QCoro::Task<bool> SelectContentAtAsync(PdfPageViewModel* page, double x, double y);
    // The edit of the selected object: its page, index and bounds as listed, so that the worker refuses it
    // when the page changed meanwhile.
    std::shared_ptr<pdfengine::PdfContentEdit> ContentEdit(pdfengine::PdfContentAction action) const;
    // Moves the selected object by an offset in view units (under one view unit in all: nothing).
    QCoro::Task<bool> MoveSelectedContentAsync(double dx, double dy);
    // Removes the selected link, else the selected object.
    QCoro::Task<bool> DeleteSelectedContentAsync();
    // Asks for the new text of the selected text object and applies it.
    QCoro::Task<> EditContentText();
    // Gives the text object its trimmed new text: in its own font when the font has the letters, in Helvetica
    // when every letter is Latin-1 (with a notice), else only a warning. Empty text does nothing.
    QCoro::Task<bool> SetContentTextAsync(PdfPageViewModel* page, pdfengine::PdfContentObject content, QString text);
    // Asks for a picture file and puts it in the selected picture's place.
    QCoro::Task<> ReplaceContentImage();
    // Pictures over 30 MiB are refused before anything is sent; the worker judges the rest.
    QCoro::Task<bool> ReplaceContentImageWithAsync(QString path);
    static constexpr qint64 MaxContentPictureBytes = 30LL * 1024 * 1024;
    // Adds a web or e-mail link over the area dragged on the page (view units; the first and last point
    // count). A null address asks for one; a bare host gets "https://", a bare e-mail address "mailto:".
    QCoro::Task<bool> AddLinkAsync(PdfPageViewModel* page, std::vector<QPointF> points,
                                   std::optional<QString> address);
    // The address as it is stored: unchanged with a scheme ("://" or "mailto:"), else with "mailto:" when it
    // holds an @, else with "https://".
    static QString CompleteLinkAddress(const QString& address);
    vantle::Command* EditContentTextCommand() { return CommandNamed("EditContentTextCommand"); }
    vantle::Command* ReplaceContentImageCommand() { return CommandNamed("ReplaceContentImageCommand"); }
    // ---- Stamps (reader_stamps.cpp) ----
    // The largest picture file a picture stamp takes (a file of exactly this size is taken), and the longest
    // side it keeps; a larger picture is scaled down once, when it is chosen.
    static constexpr std::int64_t StampPictureMaxBytes = 20971520;
    static constexpr int StampPictureMaxSide = 1600;
    // The picture kinds the engine reads, as for inserted pictures.
    static const QList<FileFilter>& StampPictureFilter() { return ImageFilters(); }
    // A picture file as a picture stamp carries it.
    struct StampPicture {
        bool Usable = false;
        std::vector<std::uint8_t> Bytes;
        int Width = 0;
        int Height = 0;
    };
    // The six ready-made stamps, in menu order.
    static std::vector<StampChoice> ReadyMadeStamps();
    const std::vector<StampChoice>& Stamps() const { return stamps_; }
    QVariantList StampList() const;
    // The stamp mark waiting for its click, or none.
    const std::optional<pdfengine::PdfMark>& PendingStamp() const { return pendingStamp_; }
    // Arms the ready-made stamp, its word taken now; none does nothing.
    void UseStamp(std::optional<StampChoice> choice);
    // Asks for a picture and arms it as a stamp; a file that is no usable picture is a warning.
    QCoro::Task<> ChooseStampPicture();
    // Reads a picture file for a stamp: the file's own bytes when its longer side is at most
    // StampPictureMaxSide, else a PNG scaled down to that side. Not usable for a file over
    // StampPictureMaxBytes, over the picture mark's pixel limit by its header (nothing is decoded then),
    // that does not decode or cannot be read. Touches nothing shared: it runs on a pool thread.
    static StampPicture ReadStampPicture(const std::filesystem::path& path);
    // Arms the placing tool with the stamp mark; whatever was pending is dropped.
    void BeginPlacingStamp(pdfengine::PdfMark mark);
    // Places the pending stamp with its top-left corner at a view point of the page, as one change; the
    // stamp is selected afterwards. False, and the stamp stays armed, without one or on a turned view.
    QCoro::Task<bool> PlaceStampAsync(PdfPageViewModel* page, double x, double y);
    vantle::Command* UseStampCommand() { return CommandNamed("UseStampCommand"); }
    vantle::Command* ChooseStampPictureCommand() { return CommandNamed("ChooseStampPictureCommand"); }

    // ---- Hand signatures (reader_signatures.cpp) ----
    // The store of the saved signatures, made on first use over the data folder's "pdf".
    const SignatureStore& SignatureFiles();
    // The saved signatures, newest first; read from the store by LoadSignatures.
    const std::vector<HandSignature>& SavedSignatures() const { return savedSignatures_; }
    QVariantList SavedSignatureList() const;
    bool HasSavedSignatures() const { return hasSavedSignatures_; }
    // Reads the saved signatures once; the sign menu calls it each time it opens.
    void LoadSignatures();
    Q_INVOKABLE void loadSignatures() { LoadSignatures(); }
    // The signature waiting for its click, or none.
    const std::optional<HandSignature>& PendingSignature() const { return pendingSignature_; }
    // The create-signature dialog; its signature is saved first (when asked) and then armed.
    QCoro::Task<> CreateSignature();
    // Arms a saved signature; none does nothing.
    void UseSignature(std::optional<HandSignature> signature);
    // Removes a saved signature (by its id) from the list and the store; an armed one stays armed.
    QCoro::Task<> ForgetSignature(std::optional<HandSignature> signature);
    // Arms the placing tool with the hand signature; whatever was pending is dropped.
    void BeginPlacing(HandSignature signature);
    // The click of the placing tool at a view point of the page: a waiting certificate signature first,
    // else the pending stamp, else the pending hand signature. True when it was placed.
    QCoro::Task<bool> PlaceSignatureAsync(PdfPageViewModel* page, double x, double y);
    // The mark a hand signature becomes at a view point of the page; none for a drawing without a point.
    // page: the clicked page of the tab, whose geometry is known.
    static std::optional<pdfengine::PdfMark> SignatureMark(const HandSignature& signature,
                                                           const PdfTabViewModel& tab,
                                                           const PdfPageViewModel& page, double x, double y);
    vantle::Command* CreateSignatureCommand() { return CommandNamed("CreateSignatureCommand"); }
    vantle::Command* UseSignatureCommand() { return CommandNamed("UseSignatureCommand"); }
    vantle::Command* ForgetSignatureCommand() { return CommandNamed("ForgetSignatureCommand"); }

    // ---- For the view ----
    Q_INVOKABLE void open();
    Q_INVOKABLE void close(vantle::pdfvantle::PdfTabViewModel* tab);
    Q_INVOKABLE void togglePin(vantle::pdfvantle::PdfTabViewModel* tab) { TogglePin(tab); }
    Q_INVOKABLE void openRecent(const QVariant& item);
    Q_INVOKABLE void openInNewWindow(vantle::pdfvantle::PdfTabViewModel* tab) { OpenInNewWindow(tab); }

signals:
    void selectedDocumentChanged();
    void toolChanged();
    void isTextToolChanged();
    void selectedMarkChanged();
    void hasDocumentsChanged();
    void showThumbnailsChanged();
    void showPropertiesChanged();
    void searchTextChanged();
    void matchCaseChanged();
    void showOutlinePanelChanged();
    void showThumbnailsPanelChanged();
    void recentFilesChanged();
    void ribbonTabChanged();
    void ribbonCollapsedChanged();
    // The view is asked to focus its search box.
    void searchFocusRequested();
    // The organizer takes the working file (with the name to show).
    void organizeRequested(const QString& workingPath, const QString& fileName);
    // The view opens the presentation window for the tab.
    void presentationRequested(vantle::pdfvantle::PdfTabViewModel* tab);
    // The view opens a window for the new secondary reader.
    void newWindowRequested(vantle::pdfvantle::ReaderPageViewModel* reader);
    void isBusyChanged();
    void busyTextChanged();
    void selectedPagesChanged();
    void targetTextChanged();
    // CanUndo, CanRedo and IsModified may have changed.
    void editStateChanged();
    // The view selects these pages in its thumbnail list again.
    void selectionRestoreRequested(const QList<int>& pages);
    void interleaveReverseChanged();
    void splitModeChanged();
    void splitSizeChanged();
    void textDraftChanged();
    void showCommentsPanelChanged();
    void hasCommentsChanged();
    void commentCountChanged();
    void selectedCommentChanged();
    // Document tools: the compare page takes the working copy's path.
    void compareRequested(const QString& path);
    void isPrintingChanged();
    void printStatusChanged();
    void selectedFieldChanged();
    void fieldDraftChanged();
    void highlightFieldsChanged();
    void isEditingFieldsChanged();
    void hasFormChanged();
    // The view gives the keyboard focus to the open field editor.
    void fieldDraftFocusRequested();
    // HasSelectedItem may have changed.
    void selectedItemChanged();
    // The view opens the panel of the page edit tool (a PageTool number).
    void editToolRequested(int tool);
    void isEditingContentChanged();
    void selectedContentChanged();
    void selectedLinkChanged();
    void savedSignaturesChanged();
    void hasSavedSignaturesChanged();

private:
    // Construction
    void OnDocumentsChanged();
    void Notify(int severity, const QString& title, const QString& message) const;

    // Documents
    QCoro::Task<std::shared_ptr<RemotePdfDocument>> OpenDocumentAsync(QString path, bool interactive);
    PdfTabViewModel* AddTab(std::shared_ptr<RemotePdfDocument> document);
    // What a tab of this reader calls with its failures: an error notification.
    PdfTabViewModel::ErrorReporter TabReporter();
    void RememberRecent(const QString& path, bool interactive);
    // Removes the tab and selects its neighbour (the one now at its index, else the last) when it was
    // selected or nothing was.
    void RemoveTab(PdfTabViewModel* tab);

    // Session
    void OnOpenFilesRequested(const std::vector<std::string>& files);
    std::optional<Session> ReadSession();

    // Windows
    void ForgetSecondary(QObject* reader);

    // Forms: the zoom or the view's turn of a tab with fields changed.
    void OnFieldViewChanged();

    // Marks
    // The style's own settings (not the values computed from them) restyle the selected mark.
    void SubscribeMarkStyle();

    // Document changes
    // The selected tab changed: its page selection is emptied, its undo state announced, and the target
    // text follows its current page.
    void OnSelectedDocumentChanges();
    // Announces the target text when it reads differently.
    void RaiseTargetText();
    // Runs a page plan on the selected tab through the change pipeline.
    QCoro::Task<bool> ChangePagesAsync(PdfTabViewModel* tab, PagePlan plan,
                                       std::vector<std::shared_ptr<RemotePdfDocument>> extra = {});
    void Warn(const QString& title, const QString& message) const;
    // The one other file of a replacement or an interleaving, opened with the prompts; null when it did not
    // open, a prompt was cancelled or the tab left meanwhile (it is closed again then).
    QCoro::Task<std::shared_ptr<RemotePdfDocument>> OpenOtherAsync(QString path, QPointer<PdfTabViewModel> tab);
    // Asks the open picker for files and hands a non-empty choice on.
    QCoro::Task<> WithPickedFilesAsync(QString title, bool many, QList<FileFilter> filters,
                                       std::function<QCoro::Task<bool>(QStringList)> then);
    // The error notice with the failure's message, which stays.
    void NotifyFailure(const QString& title, const std::exception_ptr& failure);
    // Shows a failure of a change or a step: the error notice with the failure's message, which stays.
    void NotifyEditFailed(const std::exception_ptr& failure);
    // ReplaceAsync with the new tab as its result, or null when the tab had left.
    QCoro::Task<PdfTabViewModel*> PutInPlaceAsync(PdfTabViewModel* tab,
                                                  std::shared_ptr<RemotePdfDocument> document, int page,
                                                  std::shared_ptr<EditHistory> history, bool keepScroll);

    VantleContext* context_;
    std::shared_ptr<PdfWorkerClient> worker_;
    bool isSecondary_;
    Logger logger_;
    std::uint64_t restartSubscription_ = 0;
    int openFilesSubscription_ = 0;

    QObjectListModel* documents_;
    QPointer<PdfTabViewModel> selectedDocument_;
    MarkTool tool_ = MarkTool::Select;
    bool isTextTool_ = false;
    MarkStyle* markStyle_ = new MarkStyle(this);
    std::shared_ptr<pdfengine::PdfMark> selectedMark_;
    // The page of the selected mark; its tab's zoom and turn reframe the mark.
    QPointer<PdfPageViewModel> markPage_;
    QMetaObject::Connection markZoom_;
    QMetaObject::Connection markTurn_;
    // Set while the selected mark's style is shown, so that showing it is not applied back to the mark.
    bool loadingStyle_ = false;
    bool showThumbnails_ = true;
    bool showProperties_ = false;
    QString searchText_;
    bool matchCase_ = false;
    bool showOutlinePanel_ = false;

    int ribbonTab_ = 0;
    bool ribbonCollapsed_ = false;
    bool sessionLoaded_ = false;
    bool ribbonLoaded_ = false;
    bool startupDone_ = false;

    QList<QPointer<ReaderPageViewModel>> secondaries_;

    std::map<std::string_view, std::shared_ptr<vantle::Command>, std::less<>> commands_;

    bool isBusy_ = false;
    QString busyText_;
    QList<int> selectedPages_;
    QString targetText_;
    QMetaObject::Connection currentPageConnection_;
    // Shared with the readers of the windows this one made, so that all snapshots form one queue.
    std::shared_ptr<PdfVersionHistory> versionHistory_;

    bool interleaveReverse_ = false;
    vantle::pdfvantle::SplitMode splitMode_ = vantle::pdfvantle::SplitMode::EveryN;
    std::optional<double> splitSize_ = 1.0;
    // The tab a save put in each saved tab's place, so closing the saved tab closes that one.
    std::map<const PdfTabViewModel*, QPointer<PdfTabViewModel>> savedAs_;
    std::optional<OcrStore> ocrFiles_;
    // Text boxes and notes
    TextStyle* textStyle_ = new TextStyle(this);
    QPointer<TextDraft> textDraft_;
    QMetaObject::Connection draftText_;
    // Drafts closed while their save runs: kept, so that a failed save can show them again.
    QList<QPointer<TextDraft>> savingDrafts_;
    std::optional<PagePoint> menuPoint_;

    // Comments
    QObjectListModel* comments_ = new QObjectListModel(this);
    bool showCommentsPanel_ = false;
    bool hasComments_ = false;
    QPointer<CommentItem> selectedComment_;

    // Document tools
    OwnerHandleFunction ownerHandle_;
    bool isPrinting_ = false;
    QString printStatus_;
    // Cancels the running print job; only a platform's print path sets it.
    std::function<void()> cancelPrint_;
    // Certificate signing
    struct PendingCertificate {
        pdfengine::PdfCertificate Certificate;
        QString Reason;
        QString Location;
    };
    std::optional<PendingCertificate> pendingCertificate_;
    // The time-stamp server of the last signing dialog; null when no time stamp was asked for.
    QString timestampServer_;
    bool addValidationDataOnSign_ = false;
    std::vector<pdfengine::PdfCertificate> signingChain_;
    pdfengine::PdfFetchFunction revocationFetch_ = DefaultRevocationFetch();
    static pdfengine::PdfFetchFunction DefaultRevocationFetch();
    // Forms
    std::optional<pdfengine::PdfFormField> selectedField_;
    QPointer<PdfPageViewModel> fieldPage_;
    QMetaObject::Connection fieldZoom_;
    QMetaObject::Connection fieldTurn_;
    QPointer<FieldDraft> fieldDraft_;
    bool highlightFields_ = false;
    bool isEditingFields_ = false;
    // The last radio group a field was created in through this reader: the next radio button joins it.
    std::optional<QString> lastRadioGroup_;
    // Page edit tools
    PageEditOptions* edit_ = new PageEditOptions(this);
    // Content editing
    void SetContentSelection(PdfPageViewModel* page, std::optional<pdfengine::PdfContentObject> content,
                             std::optional<pdfengine::PdfLinkInfo> link);
    bool isEditingContent_ = false;
    std::optional<pdfengine::PdfContentObject> selectedContent_;
    std::optional<pdfengine::PdfLinkInfo> selectedLink_;
    QPointer<PdfPageViewModel> contentPage_;
    QMetaObject::Connection contentZoom_;
    QMetaObject::Connection contentTurn_;
    // Stamps and hand signatures: at most one of the pending stamp, the pending signature and a waiting
    // certificate is set.
    std::vector<StampChoice> stamps_ = ReadyMadeStamps();
    std::optional<pdfengine::PdfMark> pendingStamp_;
    std::optional<SignatureStore> signatureFiles_;
    std::vector<HandSignature> savedSignatures_;
    bool hasSavedSignatures_ = false;
    bool signaturesLoaded_ = false;
    std::optional<HandSignature> pendingSignature_;
    void SetHasSavedSignatures(bool value);
};

// How the reader's state records travel as JSON: camelCase names in the records' member order, every member
// written (compact, not indented), "fit" by name and read by name or number; missing members keep their
// defaults and unknown ones are skipped. A value of the wrong kind fails the whole read.
struct PdfVantleJsonContext {
    static const JsonContract<ReaderPageViewModel::Session>& Session();
    static const JsonContract<ReaderPageViewModel::SessionTab>& SessionTab();
    static const JsonContract<ReaderPageViewModel::RibbonState>& RibbonState();
};

}  // namespace vantle::pdfvantle
