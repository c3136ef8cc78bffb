// Every screen the shell window can show in its content area is a page. The shell owns the pages, selects
// one at a time and is the only caller of their virtual operations. Pages shown in the sidebar are gathered
// into navigation groups, one per group key, in the order of their first pages.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "localization/localizer.h"
#include "ui/shell/command.h"
#include "ui/shell/localizer_subscription.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/themes/icon_geometry.h"

namespace vantle {

class ShellViewModel;

class PageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages come from the shell.")
    Q_PROPERTY(QString id READ Id CONSTANT)
    Q_PROPERTY(QString titleKey READ TitleKey CONSTANT)
    Q_PROPERTY(QString iconResourceKey READ IconResourceKey CONSTANT)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(vantle::IconGeometry* icon READ Icon CONSTANT)
    Q_PROPERTY(QString description READ Description NOTIFY descriptionChanged)
    Q_PROPERTY(bool showInNavigation READ ShowInNavigation CONSTANT)

public:
    ~PageViewModel() override;

    const QString& Id() const { return id_; }
    const QString& TitleKey() const { return titleKey_; }
    const QString& IconResourceKey() const { return iconResourceKey_; }
    QString Title() const;
    // The shared geometry of the icon key; null when the key names no icon.
    IconGeometry* Icon() const;
    // The process-wide localizer, for the pages' own texts.
    static Localizer& L() { return *Localizer::Current(); }

    // Plain settings, read by the shell after the page is made; no change notices.
    const std::optional<QString>& NavigationGroupKey() const { return navigationGroupKey_; }
    void SetNavigationGroupKey(std::optional<QString> value) { navigationGroupKey_ = std::move(value); }
    bool ShowInNavigation() const { return showInNavigation_; }
    void SetShowInNavigation(bool value) { showInNavigation_ = value; }
    const std::optional<QString>& ParentPageId() const { return parentPageId_; }
    void SetParentPageId(std::optional<QString> value) { parentPageId_ = std::move(value); }
    const std::optional<QString>& CatalogCategoryKey() const { return catalogCategoryKey_; }
    void SetCatalogCategoryKey(std::optional<QString> value) { catalogCategoryKey_ = std::move(value); }
    const std::optional<QString>& DescriptionKey() const { return descriptionKey_; }
    void SetDescriptionKey(std::optional<QString> value) { descriptionKey_ = std::move(value); }
    // "" without a description key.
    QString Description() const;

    QString ToString() const { return Title(); }

    // The page has just become the selected page.
    virtual void OnActivated() {}
    // The page has just stopped being the selected page.
    virtual void OnDeactivated() {}
    // True when the page took the dropped files.
    virtual QCoro::Task<bool> HandleFilesDroppedAsync(QStringList paths);
    // True when the page lets the application close; it may ask the user or save first.
    virtual QCoro::Task<bool> CanCloseAsync();
    // Called after the page has announced its new title and description.
    virtual void OnLanguageChanged() {}

signals:
    void titleChanged();
    void descriptionChanged();

protected:
    PageViewModel(QString id, QString titleKey, QString iconResourceKey, QObject* parent = nullptr);

private:
    void OnLocalizerChanged(std::string_view propertyName);

    QString id_;
    QString titleKey_;
    QString iconResourceKey_;
    std::optional<QString> navigationGroupKey_;
    bool showInNavigation_ = true;
    std::optional<QString> parentPageId_;
    std::optional<QString> catalogCategoryKey_;
    std::optional<QString> descriptionKey_;
    LocalizerSubscription subscription_;
};

class NavigationGroup final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Navigation groups come from the shell.")
    Q_PROPERTY(QString titleKey READ TitleKeyText CONSTANT)
    Q_PROPERTY(bool hasTitle READ HasTitle CONSTANT)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(vantle::QObjectListModel* pages READ Pages CONSTANT)
    Q_PROPERTY(bool isExpanded READ IsExpanded WRITE SetIsExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(QString toggleLabel READ ToggleLabel NOTIFY toggleLabelChanged)
    Q_PROPERTY(vantle::PageViewModel* selected READ Selected WRITE SetSelected NOTIFY selectedChanged)
    Q_PROPERTY(vantle::Command* toggleCommand READ ToggleCommand CONSTANT)

public:
    NavigationGroup(ShellViewModel& shell, std::optional<QString> titleKey, QObject* parent = nullptr);

    const std::optional<QString>& TitleKey() const { return titleKey_; }
    QString TitleKeyText() const { return titleKey_.value_or(QString()); }
    bool HasTitle() const { return titleKey_.has_value(); }
    // The group without a key is titled with "shell.workspace".
    QString Title() const;
    QObjectListModel* Pages() { return &pages_; }
    const QObjectListModel& Pages() const { return pages_; }
    bool IsExpanded() const { return isExpanded_; }
    void SetIsExpanded(bool value);
    QString ToggleLabel() const;
    // The shell's selected page when the group holds it, else the group's page named by its parent id.
    PageViewModel* Selected() const;
    // Null is ignored: a list that clears its selection never deselects the page.
    void SetSelected(PageViewModel* page);
    Command* ToggleCommand();

    void Toggle() { SetIsExpanded(!isExpanded_); }
    void RaiseSelectionChanged() { emit selectedChanged(); }
    QString ToString() const { return Title(); }

signals:
    void titleChanged();
    void isExpandedChanged();
    void toggleLabelChanged();
    void selectedChanged();

private:
    ShellViewModel* shell_;
    std::optional<QString> titleKey_;
    QObjectListModel pages_;
    bool isExpanded_ = true;
    Command* toggleCommand_ = nullptr;
    LocalizerSubscription subscription_;
};

}  // namespace vantle
