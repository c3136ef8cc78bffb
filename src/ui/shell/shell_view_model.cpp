/*
 * Builds the main window's model and keeps it in step with the settings, the job queue and the
 * language. The constructor takes pages and commands from the module, adds its own, subscribes and
 * then restores the last selection. From there on a selection change goes through SetSelectedPage
 * and a notice through Show, whatever started it. Qt parenting owns the pages, commands and
 * notices, while the lists refer to them by plain pointers. Settings and job signals arrive
 * queued, so their handlers read the current state afresh.
 */
#include "ui/shell/shell_view_model.h"

#include <QFileInfo>
#include <algorithm>

#include "common/errors.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"

namespace vantle {
namespace {

// Wraps an action that needs no argument; the command's parameter is dropped. The command gets no
// QObject parent, so the shared pointer alone decides how long it lives.
std::shared_ptr<Command> MakeCommand(std::function<void()> action) {
    return std::make_shared<Command>([action = std::move(action)](const QVariant&) { action(); });
}

// A null item counts as not contained, so the callers need no check of their own when no page is
// selected.
template <typename T>
bool Contains(const QObjectListModel& list, const T* item) {
    return item && list.Contains(item);
}

}  // namespace

// The order of the steps matters: the built-in commands reach into the palette and the settings
// page, the overrides need every command, and restoring needs the pages and groups.
ShellViewModel::ShellViewModel(VantleContext* context, std::shared_ptr<IUiTimerFactory> timers,
                               QObject* parent)
    : QObject(parent), context_(context), timers_(std::move(timers)) {
    if (!context_) throw ArgumentNullException("context");
    if (!timers_) timers_ = std::make_shared<QtUiTimerFactory>();
    logger_ = context_->CreateLogger<ShellViewModel>();
    // The context knows the shell before the module creates anything, so code run by CreatePages
    // can already find it there, though its page lists are still empty and its palette is still
    // null.
    context_->SetShell(this);

    QList<QObject*> pages;
    for (auto& page : context_->Module().CreatePages(*context_)) {
        if (!page) continue;
        // The parent is set before release, so the page has an owner at every moment. Null entries
        // from the module are skipped, both here and for the commands below.
        page->setParent(this);
        pages.append(page.release());
    }
    pages_.AppendRange(pages);

    for (QObject* item : pages_.Items()) {
        auto* page = static_cast<PageViewModel*>(item);
        if (!page->ShowInNavigation()) continue;
        NavigationGroup* group = nullptr;
        // Pages with an equal group key share a group, and groups stand in the order of their
        // first page: keys A, B, A give group A with pages 1 and 3, then group B with page 2. A
        // page hidden from navigation creates no group but stays in pages_, so it can still be
        // selected by id.
        for (QObject* existing : navigationGroups_.Items()) {
            auto* candidate = static_cast<NavigationGroup*>(existing);
            if (candidate->TitleKey() == page->NavigationGroupKey()) {
                group = candidate;
                break;
            }
        }
        if (!group) {
            group = new NavigationGroup(*this, page->NavigationGroupKey(), this);
            navigationGroups_.Append(group);
        }
        group->Pages()->Append(page);
    }

    jobsPage_ = new JobsPageViewModel(*context_, this);
    settingsPage_ = new SettingsPageViewModel(*context_, this);
    aboutPage_ = new AboutPageViewModel(*context_, this);
    footerPages_.AppendRange({jobsPage_, settingsPage_, aboutPage_});

    // The palette gets a function instead of a list because commands_ is still empty here; each
    // call returns the commands as they stand at that time.
    palette_ = new CommandPaletteViewModel([this] { return commands_; }, this);

    RegisterBuiltInCommands();
    for (auto& command : context_->Module().CreateCommands(*context_)) {
        if (!command) continue;
        command->setParent(this);
        commands_.push_back(command.release());
    }
    // Runs after the module's commands are in, so user overrides reach those as well as the
    // built-in ones.
    ApplyShortcutOverrides();

    // Settings saves and job updates may come from any thread; both are handled on this object's thread.
    // Queued connections, not a direct hop that posts: Qt drops what is still queued when this object goes,
    // while a direct call on a job's thread could still be posting to it as it is destroyed.
    connect(
        &context_->Settings(), &SettingsService::Changed, this,
        [this](const AppSettings&) { ApplyShortcutOverrides(); }, Qt::QueuedConnection);
    connect(
        &context_->Jobs(), &JobQueue::JobUpdated, this,
        [this](const JobSnapshot& snapshot) { OnJobUpdated(snapshot); }, Qt::QueuedConnection);
    localizerSubscription_ =
        std::make_unique<LocalizerSubscription>([this](std::string_view name) { OnLocalizerChanged(name); });

    // Comes late because it selects a page and thereby activates it, when the commands and
    // subscriptions are already in place.
    RestoreState();
    SetStatusText(Text("status.ready"));
}

// The subscription ends first, so no language notice runs into a shell that is being taken apart.
// The context's pointer is cleared only while it still names this shell, which leaves another
// shell registered since then in place.
ShellViewModel::~ShellViewModel() {
    localizerSubscription_.reset();
    if (context_ && context_->Shell() == this) context_->SetShell(nullptr);
}

// Uses the stored state only when the RestoreWorkspace setting is on and a state could be read;
// otherwise the sidebar is open, its width is 0 and the first page is selected. The stored window
// size and position are not applied here.
void ShellViewModel::RestoreState() {
    const std::optional<ShellState> state = context_->State().Get(StateKey, ShellJsonContext::ShellState());
    const bool restore = context_->Settings().Current().RestoreWorkspace;
    SetIsSidebarCollapsed(restore && state && state->SidebarCollapsed);
    SetSidebarWidth(restore && state ? state->SidebarWidth : 0.0);
    PageViewModel* candidate = nullptr;
    if (restore && state) {
        if (state->CollapsedGroups) {
            for (QObject* item : navigationGroups_.Items()) {
                auto* group = static_cast<NavigationGroup*>(item);
                // A group without a key cannot be matched to a stored name; CaptureState leaves it
                // out for the same reason.
                if (!group->TitleKey()) continue;
                const std::string key = group->TitleKey()->toStdString();
                const auto& collapsed = *state->CollapsedGroups;
                // Only collapses. Groups that are not listed keep the state they were built with,
                // and stored keys that no longer match a group have no effect.
                if (std::find(collapsed.begin(), collapsed.end(), key) != collapsed.end())
                    group->SetIsExpanded(false);
            }
        }
        if (state->SelectedPageId) {
            const QString id = QString::fromStdString(*state->SelectedPageId);
            for (PageViewModel* page : AllPages())
                if (page->Id() == id) {
                    candidate = page;
                    break;
                }
        }
    }
    // Reached without a candidate when nothing is restored or the stored id belongs to no page any
    // more. The settings page stands in for a module without pages, so the selection made here is
    // never null.
    if (!candidate) candidate = pages_.Count() > 0 ? pages_.At<PageViewModel>(0) : settingsPage_;
    SetSelectedPage(candidate);
}

// The new command is a child of the shell, and commands_ keeps a plain pointer to it. The order of
// the calls is the order of the list; ids are not checked for duplicates.
void ShellViewModel::AddCommand(const QString& id, const QString& titleKey, std::shared_ptr<Command> command,
                                std::optional<QString> defaultGesture) {
    commands_.push_back(new ShellCommand(id, titleKey, std::move(command), std::move(defaultGesture), this));
}

// Needs palette_ and settingsPage_ to exist, since both are dereferenced here. Commands that
// already exist as objects go through Borrow, and bare actions through MakeCommand.
void ShellViewModel::RegisterBuiltInCommands() {
    // PaletteGestureText looks this entry up by its id, so the two strings must change together.
    AddCommand("app.palette", "cmd.palette", Borrow(palette_->OpenCommand()), QStringLiteral("Ctrl+Shift+P"));
    AddCommand("app.sidebar", "cmd.sidebar", Borrow(ToggleSidebarCommand()), QStringLiteral("Ctrl+B"));
    AddCommand("app.fullscreen", "cmd.fullscreen", MakeCommand([this] { emit fullScreenToggleRequested(); }),
               QStringLiteral("F11"));
    AddCommand("app.notifications", "cmd.notifications", Borrow(ToggleNotificationCenterCommand()),
               std::nullopt);
    AddCommand("app.jobs", "cmd.jobs", Borrow(OpenJobsCommand()), QStringLiteral("Ctrl+J"));
    AddCommand("app.settings", "cmd.settings", MakeCommand([this] { SetSelectedPage(settingsPage_); }),
               QStringLiteral("Ctrl+OemComma"));
    AddCommand("app.about", "cmd.about", MakeCommand([this] { SetSelectedPage(aboutPage_); }), std::nullopt);
    AddCommand("jobs.cancelAll", "cmd.cancelAllJobs", MakeCommand([this] { context_->Jobs().CancelAll(); }),
               std::nullopt);
    // The logs folder is read at each run, not at registration, and the string is a local of the
    // coroutine, so it lives until the wait is over.
    AddCommand("app.logs", "cmd.openLogs", std::make_shared<AsyncCommand>([this](QVariant) -> QCoro::Task<> {
                   const QString folder = QString::fromStdString(context_->Paths().Logs().string());
                   auto opening = context_->Dialogs().OpenFolderInSystemAsync(folder);
                   co_await opening;
               }),
               std::nullopt);
    AddCommand("app.diagnostics", "cmd.exportDiagnostics", Borrow(settingsPage_->ExportDiagnosticsCommand()),
               std::nullopt);
    AddCommand("app.exit", "cmd.exit", MakeCommand([this] { RequestExit(); }), std::nullopt);
}

// Copies the pointers into a list of the base type that the QML property exposes. A list read
// earlier does not follow later changes, which is what commandsChanged is for.
QList<QObject*> ShellViewModel::CommandObjects() const {
    QList<QObject*> list;
    for (ShellCommand* command : commands_) list.append(command);
    return list;
}

// Main pages come first, and this order decides which page wins on equal ids and which is asked
// first at close. The casts rely on both lists holding nothing but pages.
std::vector<PageViewModel*> ShellViewModel::AllPages() const {
    std::vector<PageViewModel*> all;
    for (QObject* item : pages_.Items()) all.push_back(static_cast<PageViewModel*>(item));
    for (QObject* item : footerPages_.Items()) all.push_back(static_cast<PageViewModel*>(item));
    return all;
}

vantle::SensitiveClipboard& ShellViewModel::SensitiveClipboard() {
    if (!sensitiveClipboard_) {
        // The context owns its dialog service and outlives the shell.
        std::shared_ptr<IDialogService> dialogs(std::shared_ptr<void>(), &context_->Dialogs());
        // The lambda captures the context and reads the delay at each call, so a changed setting
        // counts without making the clipboard object again. The dialogs pointer above has an empty
        // owner, so releasing it deletes nothing.
        VantleContext* context = context_;
        sensitiveClipboard_ = new vantle::SensitiveClipboard(
            std::move(dialogs),
            [context] { return context->Settings().Current().SensitiveClipboardClearSeconds; }, this);
    }
    return *sensitiveClipboard_;
}

// The list is held by a QPointer: when its window destroys it, the pointer becomes null by itself
// and new toasts go to the main list again.
void ShellViewModel::SetActiveToasts(QObjectListModel* value) {
    if (activeToasts_ == value) return;
    activeToasts_ = value;
    emit activeToastsChanged();
}

// Like the other setters, it returns early on an equal value, which also keeps a two-way binding
// from sending the same change back and forth.
void ShellViewModel::SetStatusText(const QString& value) {
    if (statusText_ == value) return;
    statusText_ = value;
    emit statusTextChanged();
}

void ShellViewModel::SetAnnouncement(const QString& value) {
    if (announcement_ == value) return;
    announcement_ = value;
    emit announcementChanged();
}

// The field changes before the first signal, so every handler already reads the new page. The main
// and footer selections are both announced because a move between the two lists changes both. Null
// is accepted: it clears the selection, deactivates the previous page and adds nothing to the
// recent ids.
void ShellViewModel::SetSelectedPage(PageViewModel* page) {
    if (selectedPage_ == page) return;
    PageViewModel* previous = selectedPage_;
    selectedPage_ = page;
    emit selectedMainPageChanged();
    emit selectedFooterPageChanged();
    for (QObject* item : navigationGroups_.Items())
        static_cast<NavigationGroup*>(item)->RaiseSelectionChanged();
    if (page) {
        // Removing the id first keeps it in the list once: with [a, b, c], selecting c gives [c,
        // a, b]. A thirteenth distinct id pushes the oldest one out.
        recentPageIds_.removeOne(page->Id());
        recentPageIds_.prepend(page->Id());
        while (recentPageIds_.size() > MaxRecentPages) recentPageIds_.removeLast();
    }
    if (page) page->OnActivated();
    if (previous) previous->OnDeactivated();
    emit selectedPageChanged();
}

void ShellViewModel::SetIsSidebarCollapsed(bool value) {
    if (isSidebarCollapsed_ == value) return;
    isSidebarCollapsed_ = value;
    emit isSidebarCollapsedChanged();
}

void ShellViewModel::SetSidebarWidth(double value) {
    if (sidebarWidth_ == value) return;
    sidebarWidth_ = value;
    emit sidebarWidthChanged();
}

void ShellViewModel::SetIsNotificationCenterOpen(bool value) {
    if (isNotificationCenterOpen_ == value) return;
    isNotificationCenterOpen_ = value;
    emit isNotificationCenterOpenChanged();
}

// Made at the first read and owned by the shell. Later reads return the same object, as the
// CONSTANT property promises; the other command getters work alike.
Command* ShellViewModel::ToggleSidebarCommand() {
    if (!toggleSidebarCommand_)
        toggleSidebarCommand_ = new Command([this](const QVariant&) { ToggleSidebar(); }, {}, this);
    return toggleSidebarCommand_;
}

Command* ShellViewModel::ToggleNotificationCenterCommand() {
    if (!toggleNotificationCenterCommand_)
        toggleNotificationCenterCommand_ =
            new Command([this](const QVariant&) { ToggleNotificationCenter(); }, {}, this);
    return toggleNotificationCenterCommand_;
}

Command* ShellViewModel::ClearNotificationsCommand() {
    if (!clearNotificationsCommand_)
        clearNotificationsCommand_ = new Command([this](const QVariant&) { clearNotifications(); }, {}, this);
    return clearNotificationsCommand_;
}

// The item to dismiss arrives as the command's parameter. Anything that is not a NotificationItem
// casts to null, which dismissToast ignores.
Command* ShellViewModel::DismissToastCommand() {
    if (!dismissToastCommand_)
        dismissToastCommand_ = new Command(
            [this](const QVariant& item) {
                dismissToast(qobject_cast<NotificationItem*>(item.value<QObject*>()));
            },
            {}, this);
    return dismissToastCommand_;
}

Command* ShellViewModel::OpenJobsCommand() {
    if (!openJobsCommand_) openJobsCommand_ = new Command([this](const QVariant&) { OpenJobs(); }, {}, this);
    return openJobsCommand_;
}

QString ShellViewModel::ProductName() const {
    return QString::fromStdString(context_->Product().DisplayName);
}

// A product without a tagline key gives "" without a lookup. Otherwise the text is fetched at each
// read, so it follows the current language once taglineChanged is emitted.
QString ShellViewModel::Tagline() const {
    const std::string& key = context_->Product().TaglineKey;
    return key.empty() ? QString("") : QString::fromStdString(Localizer::Current()->Get(key));
}

// A name "Abc" with the tagline "Tools" gives "Abc - Tools". A key whose text is empty counts as
// no tagline and leaves the name alone.
QString ShellViewModel::WindowTitle() const {
    return HasTagline() ? ProductName() + QStringLiteral(" - ") + Tagline() : ProductName();
}

// Tries the product's own icon, then that of the first main page, then that of the settings page.
// A key that finds no icon falls through just like an empty key.
IconGeometry* ShellViewModel::ProductIcon() const {
    const std::string& key = context_->Product().IconResourceKey;
    if (!key.empty())
        if (IconGeometry* icon = FindIcon(QString::fromStdString(key))) return icon;
    IconGeometry* icon = pages_.Count() > 0 ? pages_.At<PageViewModel>(0)->Icon() : nullptr;
    return icon ? icon : settingsPage_->Icon();
}

QString ShellViewModel::PaletteGestureText() const {
    for (ShellCommand* command : commands_)
        if (command->Id() == u"app.palette") return command->GestureText();
    return QStringLiteral("");
}

bool ShellViewModel::IsRightToLeft() const {
    return context_->Localizer().IsRightToLeft();
}

// Null when the selected page is a footer page; SelectedFooterPage is its mirror. Both derive from
// the single selectedPage_ and hold no state of their own.
PageViewModel* ShellViewModel::SelectedMainPage() const {
    return Contains(pages_, selectedPage_) ? selectedPage_ : nullptr;
}

// Null is ignored: a sidebar list may write it back when the selection moves to the other list,
// and passing it on would clear the choice just made there.
void ShellViewModel::SetSelectedMainPage(PageViewModel* page) {
    if (page) SetSelectedPage(page);
}

PageViewModel* ShellViewModel::SelectedFooterPage() const {
    return Contains(footerPages_, selectedPage_) ? selectedPage_ : nullptr;
}

void ShellViewModel::SetSelectedFooterPage(PageViewModel* page) {
    if (page) SetSelectedPage(page);
}

QString ShellViewModel::JobsSummaryText() const {
    return activeJobCount_ <= 0 ? Text("jobs.none") : Plural("jobs.active", activeJobCount_);
}

void ShellViewModel::navigate(const QString& pageId) {
    for (PageViewModel* page : AllPages())
        if (page->Id() == pageId) {
            SetSelectedPage(page);
            return;
        }
}

// Takes the paths by value because the coroutine can outlive the caller's list. Footer pages are
// asked only when selected.
QCoro::Task<> ShellViewModel::HandleDroppedFilesAsync(QStringList paths) {
    if (paths.isEmpty()) co_return;
    if (PageViewModel* selected = selectedPage_) {
        auto asking = selected->HandleFilesDroppedAsync(paths);
        if (co_await asking) co_return;
    }
    // A copy, so a change to the page list during one of the waits below cannot disturb the loop.
    const QList<QObject*> pages = pages_.Items();
    for (QObject* item : pages) {
        auto* page = static_cast<PageViewModel*>(item);
        auto asking = page->HandleFilesDroppedAsync(paths);
        if (co_await asking) {
            // The page is selected only after it has taken the files, so pages that decline never
            // flash up.
            SetSelectedPage(page);
            co_return;
        }
    }
    Notify(NotificationSeverity::Warning, Text("drop.unsupported.title"), Text("drop.unsupported.message"));
}

QCoro::Task<bool> ShellViewModel::CanCloseAsync() {
    for (PageViewModel* page : AllPages()) {
        auto asking = page->CanCloseAsync();
        if (!co_await asking) {
            // Brings the refusing page into view and ends the round; later pages and the job
            // question are not reached.
            SetSelectedPage(page);
            co_return false;
        }
    }
    // Counted after the pages have answered, since their questions can take a while and jobs may
    // finish meanwhile. With none left the program closes without asking.
    const int active = context_->Jobs().ActiveCount();
    if (active < 1) co_return true;
    auto confirming =
        context_->Dialogs().ConfirmAsync(Text("exit.jobs.title"), Plural("exit.jobs.message", active),
                                         Text("exit.jobs.confirm"), Text("common.cancel"));
    const bool confirmed = co_await confirming;
    co_return confirmed;
}

// The counterpart of RestoreState. The window passes in its geometry, which the shell does not
// track; the rest comes from the shell's own fields.
ShellState ShellViewModel::CaptureState(int x, int y, bool maximized, double width, double height) const {
    ShellState state;
    if (selectedPage_) state.SelectedPageId = selectedPage_->Id().toStdString();
    state.SidebarCollapsed = isSidebarCollapsed_;
    state.Width = width;
    state.Height = height;
    state.X = x;
    state.Y = y;
    state.Maximized = maximized;
    state.SidebarWidth = sidebarWidth_;
    // Set even when no group is collapsed, so the stored state holds an empty list and not null.
    state.CollapsedGroups = std::vector<std::string>{};
    for (QObject* item : navigationGroups_.Items()) {
        auto* group = static_cast<NavigationGroup*>(item);
        if (!group->IsExpanded() && group->TitleKey())
            state.CollapsedGroups->push_back(group->TitleKey()->toStdString());
    }
    return state;
}

// Has no actions and is not sticky, so it leaves after the default time, except for an error, for
// which Show starts no timer.
void ShellViewModel::Notify(NotificationSeverity severity, const QString& title, const QString& message) {
    Show(new NotificationItem(severity, title, message, {}, this));
}

NotificationItem* ShellViewModel::Notify(NotificationSeverity severity, const QString& title,
                                         const QString& message, const QList<NotificationAction>& actions) {
    // The wrapped commands must name the item, which takes them at construction: they find it through a
    // holder filled right after.
    auto holder = std::make_shared<QPointer<NotificationItem>>();
    QList<NotificationAction> wrapped;
    for (int i = 0; i < actions.size(); ++i) {
        std::shared_ptr<Command> given = actions[i].GetCommand();
        // The given action runs first, then the toast goes; a null command leaves just the
        // closing. The holder keeps a QPointer, so the item and its commands do not keep each
        // other alive, and a click after the item's deletion skips the removal.
        auto command = std::make_shared<Command>([this, given, holder](const QVariant&) {
            if (given) given->Execute();
            if (*holder) RemoveToast(*holder, true);
        });
        wrapped.append(NotificationAction(actions[i].Text(), std::move(command), i == 0));
    }
    auto* item = new NotificationItem(severity, title, message, wrapped, this);
    *holder = item;
    Show(item, true);
    return item;
}

NotificationItem* ShellViewModel::NotifySaved(const QString& title, const QString& path,
                                              const QString& displayName) {
    // Only a null name is replaced: "/out/a.pdf" then shows as "a.pdf". An empty but non-null name
    // is used as it is.
    const QString message = displayName.isNull() ? QFileInfo(path).fileName() : displayName;
    VantleContext* context = context_;
    return ShowSaved(title, message, [context, path]() -> QCoro::Task<> {
        auto revealing = context->Dialogs().RevealFileInSystemAsync(path);
        co_await revealing;
    });
}

NotificationItem* ShellViewModel::NotifySavedFolder(const QString& title, const QString& folder,
                                                    const QString& label) {
    const QString message = label.isNull() ? folder : label;
    VantleContext* context = context_;
    // Captures the context and a copy of the folder, not the shell, so opening the folder depends
    // on no shell member.
    return ShowSaved(title, message, [context, folder]() -> QCoro::Task<> {
        auto opening = context->Dialogs().OpenFolderInSystemAsync(folder);
        co_await opening;
    });
}

// Shared by both saved notices. Unlike the wrapped actions of Notify, the button takes the toast
// away before it opens anything, so the toast does not linger while the system responds. An empty
// function leaves a button that only closes the toast.
NotificationItem* ShellViewModel::ShowSaved(const QString& title, const QString& message,
                                            std::function<QCoro::Task<>()> open) {
    auto holder = std::make_shared<QPointer<NotificationItem>>();
    auto command =
        std::make_shared<AsyncCommand>([this, holder, open = std::move(open)](QVariant) -> QCoro::Task<> {
            if (*holder) RemoveToast(*holder, true);
            if (!open) co_return;
            auto opening = open();
            co_await opening;
        });
    QList<NotificationAction> actions{
        NotificationAction(Text("notify.showInFolder"), std::move(command), true)};
    auto* item = new NotificationItem(NotificationSeverity::Success, title, message, actions, this);
    *holder = item;
    Show(item, false, SavedSeconds);
    return item;
}

// Each item enters the history first, newest at the front, and is logged when it is an error. Only
// then is it decided whether it also becomes a toast with an announcement, and whether a timer
// takes that toast away.
void ShellViewModel::Show(NotificationItem* item, bool sticky, std::chrono::seconds seconds) {
    if (!item) throw ArgumentNullException("item");
    // An item that already has a parent keeps it, and the trimming below then deletes it only if
    // that parent is this shell.
    if (!item->parent()) item->setParent(this);
    notifications_.Insert(0, item);
    while (notifications_.Count() > MaxNotifications) {
        auto* dropped = notifications_.At<NotificationItem>(notifications_.Count() - 1);
        notifications_.RemoveAt(notifications_.Count() - 1);
        // The item pushed out as number 101 is deleted only when no current toast list shows it.
        // deleteLater waits for the event loop, so code still using the item in this call is not
        // left with a dangling pointer.
        if (!toasts_.Contains(dropped) && !(activeToasts_ && activeToasts_->Contains(dropped)) &&
            dropped->parent() == this)
            dropped->deleteLater();
    }
    emit unreadNotificationsChanged();
    if (item->IsError())
        logger_.LogWarning("User-facing error: {Title}: {Message}", item->Title().toStdString(),
                           item->Message().toStdString());
    // With notifications switched off, anything but an error stops here: it stands in the history,
    // with no toast and no announcement. This holds for sticky items too.
    if (!context_->Settings().Current().ShowNotifications && !item->IsError()) return;
    // Remembers the list the toast goes into. If another window becomes active before the time is
    // up, the timer still removes the toast from the right list.
    QPointer<QObjectListModel> target = activeToasts_ ? activeToasts_.data() : &toasts_;
    target->Append(item);
    if (!item->Message().isEmpty())
        SetAnnouncement(Format("a11y.announce", item->SeverityText(), item->Title(), item->Message()));
    else
        SetAnnouncement(Format("a11y.announce.short", item->SeverityText(), item->Title()));
    if (item->IsError() || sticky) return;
    // Both the item and its list can be gone when the timer fires, for instance after the
    // secondary window closed; the guarded pointers then turn the callback into a no-op.
    QPointer<NotificationItem> guard(item);
    timers_->StartOneShot(seconds, this, [guard, target] {
        if (guard && target) target->Remove(guard);
    });
}

// Empties the history only; toasts on display stay until they are dismissed or time out.
void ShellViewModel::clearNotifications() {
    notifications_.Clear();
    emit unreadNotificationsChanged();
}

void ShellViewModel::dismissToast(NotificationItem* item) {
    if (item) toasts_.Remove(item);
}

// Where the toast sits depends on which list was active when it was shown, so the main list is
// tried first and then, if asked for, the active one.
void ShellViewModel::RemoveToast(NotificationItem* item, bool alsoActive) {
    toasts_.Remove(item);
    if (alsoActive && activeToasts_) activeToasts_->Remove(item);
}

// Works on its own copy of the overrides, so every command sees the same set. Both signals go out
// even when no gesture changed.
void ShellViewModel::ApplyShortcutOverrides() {
    const auto overrides = context_->Settings().Current().ShortcutOverrides;
    for (ShellCommand* command : commands_) command->ApplyOverride(overrides);
    emit commandsChanged();
    emit paletteGestureTextChanged();
}

// Runs from the event queue, so the snapshot may be older than the queue's present state. It feeds
// the jobs page and the notices, while count and progress are worked out anew from all jobs.
void ShellViewModel::OnJobUpdated(const JobSnapshot& snapshot) {
    jobsPage_->Apply(snapshot);
    int count = 0;
    double progress = 0;
    for (const JobSnapshot& job : context_->Jobs().Snapshot()) {
        if (job.IsFinished()) continue;
        ++count;
        progress += job.Progress;
    }
    // The plain average over unfinished jobs in percent: progress 0.25 and 0.75 give 1.0 / 2 * 100
    // = 50. A finishing job leaves the average, so the value can drop. Without unfinished jobs it
    // is 0, which also avoids dividing by zero.
    const double overall = count > 0 ? progress / count * 100.0 : 0.0;
    if (count != activeJobCount_) {
        activeJobCount_ = count;
        emit hasActiveJobsChanged();
        emit jobsSummaryTextChanged();
        emit activeJobCountChanged();
    }
    if (overall != overallJobProgress_) {
        overallJobProgress_ = overall;
        emit overallJobProgressChanged();
    }
    const QString displayName = QString::fromStdString(snapshot.Definition.DisplayName);
    // Failed and completed jobs raise a notice; any other state passes silently. A failure without
    // an error text gets an empty message, and Show then uses the short announcement.
    if (snapshot.State == JobState::Failed) {
        Notify(NotificationSeverity::Error, Format("jobs.failed.title", displayName),
               QString::fromStdString(snapshot.Error.value_or("")));
    } else if (snapshot.State == JobState::Completed) {
        const auto& folder = snapshot.Definition.OutputFolder;
        // A missing folder and an empty one are treated alike: a plain notice, since there is
        // nothing to open.
        if (folder && !folder->empty())
            NotifySavedFolder(Text("jobs.completed.title"), QString::fromStdString(*folder), displayName);
        else
            Notify(NotificationSeverity::Success, Text("jobs.completed.title"), displayName);
    }
}

// The texts are computed when read, so announcing them is enough to bring in the new language. The
// window title contains the tagline and is announced with it. Other property names are ignored.
void ShellViewModel::OnLocalizerChanged(std::string_view propertyName) {
    if (IsTextsChanged(propertyName)) {
        emit jobsSummaryTextChanged();
        emit taglineChanged();
        emit windowTitleChanged();
        // The palette and the menus show the commands' titles in the new language too.
        for (ShellCommand* command : commands_) command->RaiseTitleChanged();
    } else if (propertyName == "IsRightToLeft") {
        emit isRightToLeftChanged();
    }
}

}  // namespace vantle
