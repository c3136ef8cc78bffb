// The model of the main window. It owns every page and selects the one the content area shows, builds the
// sidebar's navigation groups and the footer pages, holds the shell commands and the command palette, the
// notifications and toasts, the summary of unfinished background jobs, the status text and the sidebar
// state, and answers the window's two questions: which page takes dropped files, and may the program close.
// It restores its part of the shell state when it is built; the window stores it at close (CaptureState).
//
// UI thread only. Job updates and settings saves may arrive on other threads; they are posted to the UI
// thread. The localizer's notices are handled where they are raised, which is the UI thread (the context
// posts culture switches there).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/diagnostics/logging.h"
#include "ui/pages/platform_pages.h"
#include "ui/shell/command.h"
#include "ui/shell/command_palette_view_model.h"
#include "ui/shell/localizer_subscription.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/page_view_model.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/shell/sensitive_clipboard.h"
#include "ui/shell/shell_command.h"
#include "ui/shell/shell_state.h"
#include "ui/shell/ui_timer.h"
#include "ui/shell/vantle_context.h"

namespace vantle {

class ShellViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell comes from the host.")
    Q_PROPERTY(QList<QObject*> commands READ CommandObjects NOTIFY commandsChanged)
    Q_PROPERTY(vantle::QObjectListModel* pages READ Pages CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* navigationGroups READ NavigationGroups CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* footerPages READ FooterPages CONSTANT)
    Q_PROPERTY(vantle::JobsPageViewModel* jobsPage READ JobsPage CONSTANT)
    Q_PROPERTY(vantle::SettingsPageViewModel* settingsPage READ SettingsPage CONSTANT)
    Q_PROPERTY(vantle::AboutPageViewModel* aboutPage READ AboutPage CONSTANT)
    Q_PROPERTY(vantle::CommandPaletteViewModel* palette READ Palette CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* toasts READ Toasts CONSTANT)
    Q_PROPERTY(vantle::QObjectListModel* activeToasts READ ActiveToasts WRITE SetActiveToasts NOTIFY
                   activeToastsChanged)
    Q_PROPERTY(vantle::QObjectListModel* notifications READ Notifications CONSTANT)
    Q_PROPERTY(double minSidebarWidth READ MinSidebarWidthValue CONSTANT)
    Q_PROPERTY(double maxSidebarWidth READ MaxSidebarWidthValue CONSTANT)
    Q_PROPERTY(QString statusText READ StatusText WRITE SetStatusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString announcement READ Announcement NOTIFY announcementChanged)
    Q_PROPERTY(vantle::PageViewModel* selectedPage READ SelectedPage WRITE SetSelectedPage NOTIFY
                   selectedPageChanged)
    Q_PROPERTY(bool isSidebarCollapsed READ IsSidebarCollapsed WRITE SetIsSidebarCollapsed NOTIFY
                   isSidebarCollapsedChanged)
    Q_PROPERTY(double sidebarWidth READ SidebarWidth WRITE SetSidebarWidth NOTIFY sidebarWidthChanged)
    Q_PROPERTY(bool isNotificationCenterOpen READ IsNotificationCenterOpen WRITE SetIsNotificationCenterOpen
                   NOTIFY isNotificationCenterOpenChanged)
    Q_PROPERTY(int activeJobCount READ ActiveJobCount NOTIFY activeJobCountChanged)
    Q_PROPERTY(double overallJobProgress READ OverallJobProgress NOTIFY overallJobProgressChanged)
    Q_PROPERTY(vantle::Command* toggleSidebarCommand READ ToggleSidebarCommand CONSTANT)
    Q_PROPERTY(vantle::Command* toggleNotificationCenterCommand READ ToggleNotificationCenterCommand CONSTANT)
    Q_PROPERTY(vantle::Command* clearNotificationsCommand READ ClearNotificationsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* dismissToastCommand READ DismissToastCommand CONSTANT)
    Q_PROPERTY(vantle::Command* openJobsCommand READ OpenJobsCommand CONSTANT)
    Q_PROPERTY(QString productName READ ProductName CONSTANT)
    Q_PROPERTY(QString tagline READ Tagline NOTIFY taglineChanged)
    Q_PROPERTY(bool hasTagline READ HasTagline NOTIFY taglineChanged)
    Q_PROPERTY(QString windowTitle READ WindowTitle NOTIFY windowTitleChanged)
    Q_PROPERTY(vantle::IconGeometry* productIcon READ ProductIcon CONSTANT)
    Q_PROPERTY(QString paletteGestureText READ PaletteGestureText NOTIFY paletteGestureTextChanged)
    Q_PROPERTY(bool isRightToLeft READ IsRightToLeft NOTIFY isRightToLeftChanged)
    Q_PROPERTY(vantle::PageViewModel* selectedMainPage READ SelectedMainPage WRITE SetSelectedMainPage NOTIFY
                   selectedMainPageChanged)
    Q_PROPERTY(vantle::PageViewModel* selectedFooterPage READ SelectedFooterPage WRITE SetSelectedFooterPage
                   NOTIFY selectedFooterPageChanged)
    Q_PROPERTY(bool hasActiveJobs READ HasActiveJobs NOTIFY hasActiveJobsChanged)
    Q_PROPERTY(QString jobsSummaryText READ JobsSummaryText NOTIFY jobsSummaryTextChanged)
    Q_PROPERTY(int unreadNotifications READ UnreadNotifications NOTIFY unreadNotificationsChanged)

public:
    static constexpr const char* StateKey = "shell";
    static constexpr double MinSidebarWidth = 180.0;
    static constexpr double MaxSidebarWidth = 440.0;
    static constexpr int MaxNotifications = 100;
    static constexpr int MaxRecentPages = 12;
    static constexpr std::chrono::seconds NotifySeconds{6};
    static constexpr std::chrono::seconds SavedSeconds{12};

    // Builds everything in order: pages, groups, footer pages, palette, commands, subscriptions, restored
    // state, selection. A null context is an ArgumentNullException naming "context"; failures of the module's
    // CreatePages or CreateCommands pass on. timers: the one-shot timers of the toasts (Qt's when null).
    explicit ShellViewModel(VantleContext* context, std::shared_ptr<IUiTimerFactory> timers = nullptr,
                            QObject* parent = nullptr);
    ~ShellViewModel() override;

    VantleContext& Context() const { return *context_; }
    const std::vector<ShellCommand*>& Commands() const { return commands_; }
    QList<QObject*> CommandObjects() const;
    QObjectListModel* Pages() { return &pages_; }
    QObjectListModel* NavigationGroups() { return &navigationGroups_; }
    QObjectListModel* FooterPages() { return &footerPages_; }
    // Pages followed by FooterPages.
    std::vector<PageViewModel*> AllPages() const;
    JobsPageViewModel* JobsPage() const { return jobsPage_; }
    SettingsPageViewModel* SettingsPage() const { return settingsPage_; }
    AboutPageViewModel* AboutPage() const { return aboutPage_; }
    CommandPaletteViewModel* Palette() const { return palette_; }
    // Made at the first read over the context's current dialog service.
    vantle::SensitiveClipboard& SensitiveClipboard();
    QObjectListModel* Toasts() { return &toasts_; }
    // When set, new toasts go there instead of Toasts (a secondary window while it is active).
    QObjectListModel* ActiveToasts() const { return activeToasts_; }
    void SetActiveToasts(QObjectListModel* value);
    QObjectListModel* Notifications() { return &notifications_; }
    double MinSidebarWidthValue() const { return MinSidebarWidth; }
    double MaxSidebarWidthValue() const { return MaxSidebarWidth; }
    const QString& StatusText() const { return statusText_; }
    void SetStatusText(const QString& value);
    const QString& Announcement() const { return announcement_; }

    PageViewModel* SelectedPage() const { return selectedPage_; }
    // Ids of the pages selected since start, most recent first, at most MaxRecentPages; memory only.
    const QStringList& RecentPageIds() const { return recentPageIds_; }
    // Activates the new page before it deactivates the previous one; both before the change is announced.
    void SetSelectedPage(PageViewModel* page);
    bool IsSidebarCollapsed() const { return isSidebarCollapsed_; }
    void SetIsSidebarCollapsed(bool value);
    double SidebarWidth() const { return sidebarWidth_; }
    void SetSidebarWidth(double value);
    bool IsNotificationCenterOpen() const { return isNotificationCenterOpen_; }
    void SetIsNotificationCenterOpen(bool value);
    int ActiveJobCount() const { return activeJobCount_; }
    double OverallJobProgress() const { return overallJobProgress_; }

    Command* ToggleSidebarCommand();
    Command* ToggleNotificationCenterCommand();
    Command* ClearNotificationsCommand();
    Command* DismissToastCommand();
    Command* OpenJobsCommand();

    QString ProductName() const;
    QString Tagline() const;
    bool HasTagline() const { return !Tagline().isEmpty(); }
    QString WindowTitle() const;
    IconGeometry* ProductIcon() const;
    QString PaletteGestureText() const;
    bool IsRightToLeft() const;
    PageViewModel* SelectedMainPage() const;
    void SetSelectedMainPage(PageViewModel* page);
    PageViewModel* SelectedFooterPage() const;
    void SetSelectedFooterPage(PageViewModel* page);
    bool HasActiveJobs() const { return activeJobCount_ > 0; }
    QString JobsSummaryText() const;
    int UnreadNotifications() const { return notifications_.Count(); }

    // Selects the first page of AllPages with the id (exact comparison); an unknown id changes nothing.
    Q_INVOKABLE void navigate(const QString& pageId);
    void Navigate(const QString& pageId) { navigate(pageId); }
    void OpenJobs() { SetSelectedPage(jobsPage_); }
    void ToggleSidebar() { SetIsSidebarCollapsed(!isSidebarCollapsed_); }
    void ToggleNotificationCenter() { SetIsNotificationCenterOpen(!isNotificationCenterOpen_); }
    // Asks the window to close (the settings page does after a data-wipe request).
    void RequestExit() { emit exitRequested(); }

    // Offers the files to the selected page, then to every main page in order; a warning when none takes
    // them.
    QCoro::Task<> HandleDroppedFilesAsync(QStringList paths);
    // Asks every page in turn (the first that refuses is selected), then confirms while jobs are unfinished.
    QCoro::Task<bool> CanCloseAsync();
    ShellState CaptureState(int x, int y, bool maximized, double width, double height) const;

    // A toast of 6 seconds without actions.
    void Notify(NotificationSeverity severity, const QString& title, const QString& message);
    // Sticky, with the actions wrapped so that running one also takes the toast away; the first is primary.
    NotificationItem* Notify(NotificationSeverity severity, const QString& title, const QString& message,
                             const QList<NotificationAction>& actions);
    // A success notice with "Show in folder" revealing the file; the file name when displayName is null.
    NotificationItem* NotifySaved(const QString& title, const QString& path, const QString& displayName = {});
    // The same opening a folder; the folder path when label is null.
    NotificationItem* NotifySavedFolder(const QString& title, const QString& folder,
                                        const QString& label = {});
    NotificationItem* ShowSaved(const QString& title, const QString& message,
                                std::function<QCoro::Task<>()> open);
    // The common path of every notification; the shell owns the item from here on.
    void Show(NotificationItem* item, bool sticky = false, std::chrono::seconds seconds = NotifySeconds);
    Q_INVOKABLE void clearNotifications();
    void ClearNotifications() { clearNotifications(); }
    // Takes the item off the main toast list; it stays in Notifications.
    Q_INVOKABLE void dismissToast(vantle::NotificationItem* item);
    void DismissToast(NotificationItem* item) { dismissToast(item); }

    // Applies the settings' shortcut overrides to every command, then announces "commands".
    void ApplyShortcutOverrides();

signals:
    void commandsChanged();
    void activeToastsChanged();
    void statusTextChanged();
    void announcementChanged();
    void selectedPageChanged();
    void isSidebarCollapsedChanged();
    void sidebarWidthChanged();
    void isNotificationCenterOpenChanged();
    void activeJobCountChanged();
    void overallJobProgressChanged();
    void taglineChanged();
    void windowTitleChanged();
    void paletteGestureTextChanged();
    void isRightToLeftChanged();
    void selectedMainPageChanged();
    void selectedFooterPageChanged();
    void hasActiveJobsChanged();
    void jobsSummaryTextChanged();
    void unreadNotificationsChanged();
    void fullScreenToggleRequested();
    void exitRequested();

private:
    void RegisterBuiltInCommands();
    void AddCommand(const QString& id, const QString& titleKey, std::shared_ptr<Command> command,
                    std::optional<QString> defaultGesture);
    void OnJobUpdated(const JobSnapshot& snapshot);
    void OnLocalizerChanged(std::string_view propertyName);
    void RestoreState();
    void SetAnnouncement(const QString& value);
    void RemoveToast(NotificationItem* item, bool alsoActive);

    VantleContext* context_;
    Logger logger_;
    std::shared_ptr<IUiTimerFactory> timers_;
    std::vector<ShellCommand*> commands_;
    QObjectListModel pages_;
    QObjectListModel navigationGroups_;
    QObjectListModel footerPages_;
    JobsPageViewModel* jobsPage_ = nullptr;
    SettingsPageViewModel* settingsPage_ = nullptr;
    AboutPageViewModel* aboutPage_ = nullptr;
    CommandPaletteViewModel* palette_ = nullptr;
    vantle::SensitiveClipboard* sensitiveClipboard_ = nullptr;
    QObjectListModel toasts_;
    QPointer<QObjectListModel> activeToasts_;
    QObjectListModel notifications_;
    QString statusText_ = QStringLiteral("");
    QString announcement_ = QStringLiteral("");
    PageViewModel* selectedPage_ = nullptr;
    QStringList recentPageIds_;
    bool isSidebarCollapsed_ = false;
    double sidebarWidth_ = 0;
    bool isNotificationCenterOpen_ = false;
    int activeJobCount_ = 0;
    double overallJobProgress_ = 0;
    Command* toggleSidebarCommand_ = nullptr;
    Command* toggleNotificationCenterCommand_ = nullptr;
    Command* clearNotificationsCommand_ = nullptr;
    Command* dismissToastCommand_ = nullptr;
    Command* openJobsCommand_ = nullptr;
    std::unique_ptr<LocalizerSubscription> localizerSubscription_;
};

}  // namespace vantle
