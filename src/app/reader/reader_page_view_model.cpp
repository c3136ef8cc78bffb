// The reader's construction, its observable page state and its end.
#include "app/reader/reader_page_view_model.h"

#include <QTimer>

#include "common/errors.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

// The null checks sit in the body, after the initializer list, so a refused construction leaves no
// subscription behind. A secondary reader gets the same set-up as the primary one except the
// posted session restore.
ReaderPageViewModel::ReaderPageViewModel(VantleContext* context, std::shared_ptr<PdfWorkerClient> worker,
                                         bool secondary, QObject* parent)
    : PageViewModel(QStringLiteral("reader"), QStringLiteral("page.reader"),
                    QStringLiteral("Icon.FileDocument"), parent),
      context_(context),
      worker_(std::move(worker)),
      isSecondary_(secondary),
      documents_(new QObjectListModel(this)) {
    if (context_ == nullptr) throw ArgumentNullException("context");
    // Tests the member, not the parameter: the parameter was moved from in the initializer list
    // and is null by now.
    if (!worker_) throw ArgumentNullException("worker");
    logger_ = context_->CreateLogger<ReaderPageViewModel>();

    // Inserting, removing, moving and resetting all end in one handler, because the stored session
    // keeps the order of the tabs as well as their number.
    connect(documents_, &QAbstractItemModel::rowsInserted, this, &ReaderPageViewModel::OnDocumentsChanged);
    connect(documents_, &QAbstractItemModel::rowsRemoved, this, &ReaderPageViewModel::OnDocumentsChanged);
    connect(documents_, &QAbstractItemModel::rowsMoved, this, &ReaderPageViewModel::OnDocumentsChanged);
    connect(documents_, &QAbstractItemModel::modelReset, this, &ReaderPageViewModel::OnDocumentsChanged);

    // The handler runs on the thread that made the request, with the worker's gate held: it may only log.
    restartSubscription_ = worker_->SubscribeWorkerRestarted(
        [logger = logger_] { logger.LogWarning("PDF worker restarted after it stopped unexpectedly"); });

    LoadRibbon();
    SubscribeMarkStyle();
    edit_->SetShowScopeChoice(true);
    InitEditing();

    // The zero timer runs the restore from the event loop, once the constructor has returned. With
    // this as its context object, the call is dropped if the reader is destroyed first.
    if (!isSecondary_) {
        QTimer::singleShot(0, this, [this] { StartUiTask(RestoreSessionAsync()); });
    }
}

ReaderPageViewModel::~ReaderPageViewModel() {
    worker_->UnsubscribeWorkerRestarted(restartSubscription_);
    // The id stays 0 until a subscription is made, so a reader that never made one has nothing to
    // undo here.
    if (openFilesSubscription_ != 0) context_->UnsubscribeOpenFilesRequested(openFilesSubscription_);
}

void ReaderPageViewModel::OnDocumentsChanged() {
    emit hasDocumentsChanged();
    SaveSession();
}

void ReaderPageViewModel::Notify(int severity, const QString& title, const QString& message) const {
    if (ShellViewModel* shell = context_->Shell())
        shell->Notify(static_cast<NotificationSeverity>(severity), title, message);
}

// Null when the context's dialogs are another implementation than DialogService.
QWindow* ReaderPageViewModel::DialogOwner() const {
    auto* dialogs = dynamic_cast<DialogService*>(&context_->Dialogs());
    return dialogs != nullptr ? dialogs->Owner() : nullptr;
}

// The field changes before anything else runs, so the calls below already see the new tab;
// selectedDocumentChanged comes last, when the search text has followed. With no tab the search
// text becomes empty.
void ReaderPageViewModel::SetSelectedDocument(PdfTabViewModel* value) {
    if (selectedDocument_ == value) return;
    selectedDocument_ = value;
    SetSearchText(value != nullptr ? value->LastQuery() : QString());
    OnSelectedDocumentChanges();
    RaiseCommands(CommandTrigger::SelectedDocument);
    if (value != nullptr && showOutlinePanel_) StartUiTask(value->LoadOutlineAsync());
    if (showCommentsPanel_) StartUiTask(LoadCommentsAsync());
    SaveSession();
    emit selectedDocumentChanged();
}

void ReaderPageViewModel::SetShowThumbnails(bool value) {
    if (showThumbnails_ == value) return;
    showThumbnails_ = value;
    emit showThumbnailsChanged();
}

void ReaderPageViewModel::SetShowProperties(bool value) {
    if (showProperties_ == value) return;
    showProperties_ = value;
    emit showPropertiesChanged();
}

void ReaderPageViewModel::SetSearchText(const QString& value) {
    if (searchText_ == value) return;
    searchText_ = value;
    emit searchTextChanged();
}

void ReaderPageViewModel::SetMatchCase(bool value) {
    if (matchCase_ == value) return;
    matchCase_ = value;
    // Searches again only in a tab that has been searched before, and with the box's present text
    // rather than the tab's last query.
    if (selectedDocument_ != nullptr && !selectedDocument_->LastQuery().isEmpty())
        StartUiTask(selectedDocument_->SearchAsync(searchText_.trimmed(), matchCase_));
    emit matchCaseChanged();
}

void ReaderPageViewModel::SetShowOutlinePanel(bool value) {
    if (showOutlinePanel_ == value) return;
    showOutlinePanel_ = value;
    // ShowThumbnailsPanel() is computed from the outline and comments flags, so its change is
    // announced here too.
    emit showThumbnailsPanelChanged();
    if (value) {
        SetShowCommentsPanel(false);
        SetShowThumbnails(true);
        if (selectedDocument_ != nullptr) StartUiTask(selectedDocument_->LoadOutlineAsync());
    }
    emit showOutlinePanelChanged();
}

// No field backs this value. With the outline open, true clears that flag, both flags are then
// false and ShowThumbnailsPanel() reads true; SetShowOutlinePanel sends the signal.
void ReaderPageViewModel::SetShowThumbnailsPanel(bool value) {
    if (!value) return;
    SetShowOutlinePanel(false);
    SetShowCommentsPanel(false);
}

}  // namespace vantle::pdfvantle
