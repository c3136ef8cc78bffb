// The product's start page: a greeting with the product's name and version, the ways in (continue reading,
// open), the recent files with the favourites pinned on top, and a few shortcuts. It owns no documents:
// every action goes to the reader or the shell. Everything runs on the UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "app/recent_file.h"
#include "ui/pages/default_app_view_model.h"
#include "ui/shell/command.h"
#include "ui/shell/page_view_model.h"

namespace vantle {
class VantleContext;
}  // namespace vantle

namespace vantle::pdfvantle {

class OrganizerPageViewModel;
class ReaderPageViewModel;

class WelcomePageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The welcome page comes from the product module.")
    Q_PROPERTY(QVariantList recentFiles READ RecentFilesList NOTIFY recentFilesChanged)
    Q_PROPERTY(bool hasRecentFiles READ HasRecentFiles NOTIFY hasRecentFilesChanged)
    Q_PROPERTY(bool hasNoRecentFiles READ HasNoRecentFiles NOTIFY hasRecentFilesChanged)
    Q_PROPERTY(bool hasOpenDocuments READ HasOpenDocuments NOTIFY hasOpenDocumentsChanged)
    Q_PROPERTY(QString openDocumentsText READ OpenDocumentsText NOTIFY openDocumentsTextChanged)
    Q_PROPERTY(QString heading READ Heading NOTIFY headingChanged)
    Q_PROPERTY(QString versionText READ VersionText NOTIFY versionTextChanged)
    Q_PROPERTY(vantle::DefaultAppViewModel* defaultApp READ DefaultApp CONSTANT)
    Q_PROPERTY(vantle::Command* openCommand READ OpenCommand CONSTANT)
    Q_PROPERTY(vantle::Command* createCommand READ CreateCommand CONSTANT)
    Q_PROPERTY(vantle::Command* openRecentCommand READ OpenRecentCommand CONSTANT)
    Q_PROPERTY(vantle::Command* toggleFavoriteCommand READ ToggleFavoriteCommand CONSTANT)
    Q_PROPERTY(vantle::Command* continueReadingCommand READ ContinueReadingCommand CONSTANT)
    Q_PROPERTY(vantle::Command* showCommandsCommand READ ShowCommandsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* organizeCommand READ OrganizeCommand CONSTANT)

public:
    // Favourites are always listed; of the other recent files at most this many.
    static constexpr int MaxOtherRecentFiles = 8;

    // A null context or reader is an ArgumentNullException.
    WelcomePageViewModel(VantleContext* context, ReaderPageViewModel* reader, QObject* parent = nullptr);

    // The rows: the reader's recent files that still exist on disk, favourites first.
    const std::vector<RecentFile>& RecentFiles() const { return recentFiles_; }
    QVariantList RecentFilesList() const;
    bool HasRecentFiles() const { return !recentFiles_.empty(); }
    bool HasNoRecentFiles() const { return recentFiles_.empty(); }
    bool HasOpenDocuments() const;
    QString OpenDocumentsText() const;
    QString Heading() const;
    QString VersionText() const;
    DefaultAppViewModel* DefaultApp() const;

    AsyncCommand* OpenCommand();
    AsyncCommand* CreateCommand();
    AsyncCommand* OpenRecentCommand();
    Command* ToggleFavoriteCommand();
    Command* ContinueReadingCommand();
    Command* ShowCommandsCommand();
    AsyncCommand* OrganizeCommand();

    // The organizer page, set by the product module; the organize action does nothing without it.
    OrganizerPageViewModel* Organizer() const { return organizer_; }
    void SetOrganizer(OrganizerPageViewModel* value) { organizer_ = value; }
    // The organizer's add-files command: pick PDF files and add them to the organizer.
    QCoro::Task<> Organize();

    // Rebuilds the rows from the reader's recent files; nothing is removed from the store.
    void RefreshRecent();
    // Flips the favourite flag of the item's stored entry, then rebuilds the rows.
    void ToggleFavorite(std::optional<RecentFile> item);
    QCoro::Task<> Open();
    // The reader's new-document command: the create dialog, then the new PDF in a tab.
    QCoro::Task<> Create();
    QCoro::Task<> OpenRecent(std::optional<RecentFile> item);
    void ContinueReading();
    void ShowCommands();

    void OnActivated() override { RefreshRecent(); }
    QCoro::Task<bool> HandleFilesDroppedAsync(QStringList paths) override;
    void OnLanguageChanged() override;

signals:
    void recentFilesChanged();
    void hasRecentFilesChanged();
    void hasOpenDocumentsChanged();
    void openDocumentsTextChanged();
    void headingChanged();
    void versionTextChanged();

private:
    void OnDocumentsChanged();

    VantleContext* context_;
    QPointer<ReaderPageViewModel> reader_;
    std::vector<RecentFile> recentFiles_;
    AsyncCommand* openCommand_ = nullptr;
    AsyncCommand* createCommand_ = nullptr;
    AsyncCommand* openRecentCommand_ = nullptr;
    Command* toggleFavoriteCommand_ = nullptr;
    Command* continueReadingCommand_ = nullptr;
    Command* showCommandsCommand_ = nullptr;
    QPointer<OrganizerPageViewModel> organizer_;
    AsyncCommand* organizeCommand_ = nullptr;
};

}  // namespace vantle::pdfvantle
