/*
 * Backs the start page by passing its actions on to the reader, the organizer, the shell or the
 * recent-items store, while keeping one list of its own: the recent files that exist on disk.
 * Signals from the reader and its document model come in through the connections made in the
 * constructor and go out as property notifications. The reader and the organizer are held weakly,
 * so each use checks them first and does nothing, or reports zero or false, once they are gone.
 * Commands are built on first access and then reused.
 */
#include "app/welcome/welcome_page_view_model.h"

#include <filesystem>
#include <system_error>

#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "common/errors.h"
#include "ui/pages/default_app_view_model.h"
#include "ui/shell/command_palette_view_model.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

WelcomePageViewModel::WelcomePageViewModel(VantleContext* context, ReaderPageViewModel* reader, QObject* parent)
    : PageViewModel(QStringLiteral("welcome"), QStringLiteral("page.welcome"), QStringLiteral("Icon.Home"),
                    parent),
      context_(context),
      reader_(reader) {
    if (context_ == nullptr) throw ArgumentNullException("context");
    if (reader == nullptr) throw ArgumentNullException("reader");
    // The open-documents properties are worked out on every read, so these connections have no
    // value to update and only need to announce a change.
    QObjectListModel* documents = reader->Documents();
    connect(documents, &QAbstractItemModel::rowsInserted, this, &WelcomePageViewModel::OnDocumentsChanged);
    connect(documents, &QAbstractItemModel::rowsRemoved, this, &WelcomePageViewModel::OnDocumentsChanged);
    connect(documents, &QAbstractItemModel::modelReset, this, &WelcomePageViewModel::OnDocumentsChanged);
    connect(reader, &ReaderPageViewModel::recentFilesChanged, this, &WelcomePageViewModel::RefreshRecent);
    // Fills the rows at once, since recentFilesChanged only reports later changes.
    RefreshRecent();
}

// Builds a new list on each read; whoever holds an earlier one learns of new rows only through
// recentFilesChanged.
QVariantList WelcomePageViewModel::RecentFilesList() const {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(recentFiles_.size()));
    for (const RecentFile& file : recentFiles_) list.append(QVariant::fromValue(file));
    return list;
}

void WelcomePageViewModel::RefreshRecent() {
    if (!reader_) return;
    std::vector<RecentFile> favorites;
    std::vector<RecentFile> others;
    for (const RecentItem& item : reader_->RecentFiles()) {
        std::error_code error;
        // The error_code overload returns false instead of throwing, so a path that is missing or
        // can't be examined is skipped and the loop goes on.
        if (!std::filesystem::is_regular_file(item.Path, error)) continue;
        // The limit counts only files that passed the disk check, so a missing one takes no slot:
        // with 3 favourites and 10 others, one of them missing, the first 8 of the remaining 9 are
        // kept and the page shows 11 rows.
        if (item.IsFavorite)
            favorites.emplace_back(item);
        else if (static_cast<int>(others.size()) < MaxOtherRecentFiles)
            others.emplace_back(item);
    }
    // Taken before the rows are replaced, to tell below whether the list went from empty to filled
    // or back: 0 to 3 rows emits hasRecentFilesChanged, 3 to 2 does not.
    const bool had = !recentFiles_.empty();
    recentFiles_ = std::move(favorites);
    recentFiles_.insert(recentFiles_.end(), others.begin(), others.end());
    emit recentFilesChanged();
    if (had != !recentFiles_.empty()) emit hasRecentFilesChanged();
}

void WelcomePageViewModel::ToggleFavorite(std::optional<RecentFile> item) {
    if (!item) return;
    // The new flag is the opposite of the one in the passed item, not of the one now in the store,
    // so repeating the call with the same old item sets the same value again.
    context_->RecentItems().SetFavorite(RecentItemsStore::FileKind, item->Item().Path, !item->IsFavorite());
    RefreshRecent();
}

bool WelcomePageViewModel::HasOpenDocuments() const {
    return reader_ && reader_->HasDocuments();
}

QString WelcomePageViewModel::OpenDocumentsText() const {
    const int count = reader_ ? reader_->Documents()->Count() : 0;
    return Plural("pdf.welcome.continue.text", count);
}

QString WelcomePageViewModel::Heading() const {
    return Format("welcome.heading", QString::fromStdString(context_->Module().Product().DisplayName));
}

QString WelcomePageViewModel::VersionText() const {
    return Format("about.version", QString::fromStdString(context_->Module().Product().VersionText()));
}

DefaultAppViewModel* WelcomePageViewModel::DefaultApp() const {
    return &context_->DefaultApp();
}

void WelcomePageViewModel::OnDocumentsChanged() {
    // Emitted on every change of the model without comparing, so going from 2 to 3 documents also
    // announces hasOpenDocuments although it stays true.
    emit hasOpenDocumentsChanged();
    emit openDocumentsTextChanged();
}

void WelcomePageViewModel::OnLanguageChanged() {
    emit headingChanged();
    emit versionTextChanged();
    emit openDocumentsTextChanged();
}

// ---- Actions ----

QCoro::Task<> WelcomePageViewModel::Open() {
    if (!reader_) co_return;
    // The cast is unchecked, so the reader's command must really be an AsyncCommand; awaiting it
    // makes this task end only when the reader's own command has ended.
    co_await static_cast<AsyncCommand*>(reader_->OpenCommand())->ExecuteAsync();
}

QCoro::Task<> WelcomePageViewModel::Organize() {
    // Null until SetOrganizer is called, and again once the organizer is destroyed.
    if (!organizer_) co_return;
    co_await static_cast<AsyncCommand*>(organizer_->AddFilesCommand())->ExecuteAsync();
}

QCoro::Task<> WelcomePageViewModel::Create() {
    if (!reader_) co_return;
    co_await static_cast<AsyncCommand*>(reader_->NewDocumentCommand())->ExecuteAsync();
}

QCoro::Task<> WelcomePageViewModel::OpenRecent(std::optional<RecentFile> item) {
    if (!item || !reader_) co_return;
    QStringList files;
    // The path was checked when the rows were last built and is not checked again here.
    files.append(item->Path());
    co_await reader_->OpenFilesAsync(std::move(files));
}

void WelcomePageViewModel::ContinueReading() {
    if (ShellViewModel* shell = context_->Shell(); shell != nullptr && reader_) shell->Navigate(reader_->Id());
}

void WelcomePageViewModel::ShowCommands() {
    if (ShellViewModel* shell = context_->Shell()) shell->Palette()->OpenCommand()->Execute();
}

QCoro::Task<bool> WelcomePageViewModel::HandleFilesDroppedAsync(QStringList paths) {
    if (!reader_) co_return false;
    co_return co_await reader_->HandleFilesDroppedAsync(std::move(paths));
}

// ---- Commands ----

AsyncCommand* WelcomePageViewModel::OpenCommand() {
    // The lambda holds a bare this; the command is a child of this object and is deleted with it.
    // Keeping the pointer gives the CONSTANT property the same command on every read.
    if (!openCommand_) openCommand_ = new AsyncCommand([this](QVariant) { return Open(); }, {}, this);
    return openCommand_;
}

AsyncCommand* WelcomePageViewModel::CreateCommand() {
    if (!createCommand_) createCommand_ = new AsyncCommand([this](QVariant) { return Create(); }, {}, this);
    return createCommand_;
}

AsyncCommand* WelcomePageViewModel::OpenRecentCommand() {
    if (!openRecentCommand_)
        openRecentCommand_ =
            new AsyncCommand([this](QVariant item) { return OpenRecent(RecentFile::From(item)); }, {}, this);
    return openRecentCommand_;
}

Command* WelcomePageViewModel::ToggleFavoriteCommand() {
    // RecentFile::From yields an optional, and ToggleFavorite returns at once when it is empty.
    if (!toggleFavoriteCommand_)
        toggleFavoriteCommand_ =
            new Command([this](const QVariant& item) { ToggleFavorite(RecentFile::From(item)); }, {}, this);
    return toggleFavoriteCommand_;
}

Command* WelcomePageViewModel::ContinueReadingCommand() {
    if (!continueReadingCommand_)
        continueReadingCommand_ = new Command([this](const QVariant&) { ContinueReading(); }, {}, this);
    return continueReadingCommand_;
}

Command* WelcomePageViewModel::ShowCommandsCommand() {
    if (!showCommandsCommand_)
        showCommandsCommand_ = new Command([this](const QVariant&) { ShowCommands(); }, {}, this);
    return showCommandsCommand_;
}

AsyncCommand* WelcomePageViewModel::OrganizeCommand() {
    if (!organizeCommand_) organizeCommand_ = new AsyncCommand([this](QVariant) { return Organize(); }, {}, this);
    return organizeCommand_;
}

}  // namespace vantle::pdfvantle
