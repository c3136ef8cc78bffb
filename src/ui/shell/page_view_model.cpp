/*
 * Implements the shell's pages and the groups that list them. Both store text keys and look the
 * text up on each read, so a language change only needs change signals to make QML read again. The
 * selection belongs to the shell: a group works out its own selected page from it and passes
 * selection requests back.
 */
#include "ui/shell/page_view_model.h"

#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"

namespace vantle {

PageViewModel::PageViewModel(QString id, QString titleKey, QString iconResourceKey, QObject* parent)
    : QObject(parent),
      id_(std::move(id)),
      titleKey_(std::move(titleKey)),
      iconResourceKey_(std::move(iconResourceKey)),
      subscription_([this](std::string_view name) { OnLocalizerChanged(name); }) {}

PageViewModel::~PageViewModel() = default;

QString PageViewModel::Title() const {
    return Text(titleKey_);
}

IconGeometry* PageViewModel::Icon() const {
    return FindIcon(iconResourceKey_);
}

QString PageViewModel::Description() const {
    return descriptionKey_ ? Text(*descriptionKey_) : QString("");
}

QCoro::Task<bool> PageViewModel::HandleFilesDroppedAsync(QStringList) {
    co_return false;
}

QCoro::Task<bool> PageViewModel::CanCloseAsync() {
    co_return true;
}

// Signals go out first, so bindings can already read the new texts when the page's own hook runs.
void PageViewModel::OnLocalizerChanged(std::string_view propertyName) {
    if (!IsTextsChanged(propertyName)) return;
    emit titleChanged();
    emit descriptionChanged();
    OnLanguageChanged();
}

NavigationGroup::NavigationGroup(ShellViewModel& shell, std::optional<QString> titleKey, QObject* parent)
    : QObject(parent),
      shell_(&shell),
      titleKey_(std::move(titleKey)),
      subscription_([this](std::string_view name) {
          if (!IsTextsChanged(name)) return;
          emit titleChanged();
          // The toggle label contains the title, so it changes with the language too.
          emit toggleLabelChanged();
      }) {}

QString NavigationGroup::Title() const {
    return Text(titleKey_.value_or(QStringLiteral("shell.workspace")));
}

void NavigationGroup::SetIsExpanded(bool value) {
    if (isExpanded_ == value) return;
    // Stored before the signals, so handlers that read the label or state get the new value.
    isExpanded_ = value;
    emit toggleLabelChanged();
    emit isExpandedChanged();
}

QString NavigationGroup::ToggleLabel() const {
    return Format(isExpanded_ ? "shell.section.collapse" : "shell.section.expand", Title());
}

PageViewModel* NavigationGroup::Selected() const {
    PageViewModel* selected = shell_->SelectedPage();
    if (!selected) return nullptr;
    if (pages_.Contains(selected)) return selected;
    if (!selected->ParentPageId()) return nullptr;
    // The open page is not listed here, so its parent stands in: a page whose parent id is "a"
    // marks page "a". The cast requires that pages_ holds only PageViewModel objects.
    for (QObject* item : pages_.Items()) {
        auto* page = static_cast<PageViewModel*>(item);
        if (page->Id() == *selected->ParentPageId()) return page;
    }
    return nullptr;
}

void NavigationGroup::SetSelected(PageViewModel* page) {
    // Compares with the shell's page, not with Selected(), so choosing the parent entry while its
    // child page is open still goes through.
    if (!page || page == shell_->SelectedPage()) return;
    shell_->SetSelectedPage(page);
}

Command* NavigationGroup::ToggleCommand() {
    // Created on first use and owned by the group as its QObject parent; later calls return the
    // same object.
    if (!toggleCommand_) toggleCommand_ = new Command([this](const QVariant&) { Toggle(); }, {}, this);
    return toggleCommand_;
}

}  // namespace vantle
