// The settings page: every application setting as choice lists, switches and a number box, each change saved
// at once through the settings service and applied to the running program; the theme and accent follow at
// once. Its data actions export and import the settings file, restore the defaults, delete all data, open the
// data folder, back up the database and export a diagnostic report (also the shell's "app.diagnostics").
//
// The page shows what is stored: every save comes back through the service's Changed, which posts a reload to
// the UI thread; while the page copies a record into its properties (the loading flag) nothing is saved or
// applied. The choice lists are QObjects owned by the page and replaced whole when they are rebuilt (at
// construction and on a language change). UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/settings/app_settings.h"
#include "ui/pages/default_app_view_model.h"
#include "ui/shell/command.h"
#include "ui/shell/page_view_model.h"
#include "ui/themes/theme_catalog.h"

namespace vantle {

class VantleContext;

// One theme card: the theme it selects, its localized name and its six preview colours.
class ThemeChoice final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Choices come from the settings page.")
    Q_PROPERTY(int value READ ValueNumber CONSTANT)
    Q_PROPERTY(QString label READ Label CONSTANT)
    Q_PROPERTY(QColor windowBrush READ WindowBrush CONSTANT)
    Q_PROPERTY(QColor sidebarBrush READ SidebarBrush CONSTANT)
    Q_PROPERTY(QColor surfaceBrush READ SurfaceBrush CONSTANT)
    Q_PROPERTY(QColor textBrush READ TextBrush CONSTANT)
    Q_PROPERTY(QColor secondaryTextBrush READ SecondaryTextBrush CONSTANT)
    Q_PROPERTY(QColor accentBrush READ AccentBrush CONSTANT)

public:
    ThemeChoice(ThemePreference value, QString label, ThemePreview preview, QObject* parent = nullptr);

    ThemePreference Value() const { return value_; }
    int ValueNumber() const { return static_cast<int>(value_); }
    const QString& Label() const { return label_; }
    const ThemePreview& Preview() const { return preview_; }
    QColor WindowBrush() const { return window_; }
    QColor SidebarBrush() const { return sidebar_; }
    QColor SurfaceBrush() const { return surface_; }
    QColor TextBrush() const { return text_; }
    QColor SecondaryTextBrush() const { return secondaryText_; }
    QColor AccentBrush() const { return accent_; }
    Q_INVOKABLE QString toString() const { return label_; }

private:
    ThemePreference value_;
    QString label_;
    ThemePreview preview_;
    QColor window_, sidebar_, surface_, text_, secondaryText_, accent_;
};

// One accent swatch: "" for the automatic accent, else "#RRGGBB".
class AccentChoice final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Choices come from the settings page.")
    Q_PROPERTY(QString value READ Value CONSTANT)
    Q_PROPERTY(QString label READ Label CONSTANT)
    Q_PROPERTY(QColor brush READ Brush CONSTANT)
    Q_PROPERTY(bool isAutomatic READ IsAutomatic CONSTANT)

public:
    AccentChoice(QString value, QString label, QColor brush, QObject* parent = nullptr);

    const QString& Value() const { return value_; }
    const QString& Label() const { return label_; }
    QColor Brush() const { return brush_; }
    bool IsAutomatic() const { return value_.isEmpty(); }
    Q_INVOKABLE QString toString() const { return label_; }

private:
    QString value_;
    QString label_;
    QColor brush_;
};

// A value with its display label: a culture name for languages, seconds for the clipboard delays. Two choices
// are equal when value and label are.
class Choice final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Choices come from the settings page.")
    Q_PROPERTY(QVariant value READ Value CONSTANT)
    Q_PROPERTY(QString label READ Label CONSTANT)

public:
    Choice(QVariant value, QString label, QObject* parent = nullptr);

    const QVariant& Value() const { return value_; }
    const QString& Label() const { return label_; }
    bool Equals(const Choice& other) const { return value_ == other.value_ && label_ == other.label_; }
    Q_INVOKABLE QString toString() const { return label_; }

private:
    QVariant value_;
    QString label_;
};

class SettingsPageViewModel final : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages come from the shell.")
    Q_PROPERTY(QList<QObject*> themes READ ThemeObjects NOTIFY themesChanged)
    Q_PROPERTY(QList<QObject*> accents READ AccentObjects NOTIFY accentsChanged)
    Q_PROPERTY(QList<QObject*> languages READ LanguageObjects NOTIFY languagesChanged)
    Q_PROPERTY(QList<QObject*> clipboardClearChoices READ ClipboardClearObjects NOTIFY
                   clipboardClearChoicesChanged)
    Q_PROPERTY(vantle::ThemeChoice* selectedTheme READ SelectedTheme WRITE SetSelectedTheme NOTIFY
                   selectedThemeChanged)
    Q_PROPERTY(vantle::AccentChoice* selectedAccent READ SelectedAccent WRITE SetSelectedAccent NOTIFY
                   selectedAccentChanged)
    Q_PROPERTY(QString customAccent READ CustomAccent WRITE SetCustomAccent NOTIFY customAccentChanged)
    Q_PROPERTY(vantle::Choice* selectedLanguage READ SelectedLanguage WRITE SetSelectedLanguage NOTIFY
                   selectedLanguageChanged)
    // A number, or null for an empty box.
    Q_PROPERTY(QVariant maxConcurrentJobs READ MaxConcurrentJobsValue WRITE SetMaxConcurrentJobsValue NOTIFY
                   maxConcurrentJobsChanged)
    Q_PROPERTY(QString defaultOutputFolder READ DefaultOutputFolder WRITE SetDefaultOutputFolder NOTIFY
                   defaultOutputFolderChanged)
    Q_PROPERTY(bool showNotifications READ ShowNotifications WRITE SetShowNotifications NOTIFY
                   showNotificationsChanged)
    Q_PROPERTY(vantle::Choice* selectedClipboardClear READ SelectedClipboardClear WRITE SetSelectedClipboardClear
                   NOTIFY selectedClipboardClearChanged)
    Q_PROPERTY(bool restoreWorkspace READ RestoreWorkspace WRITE SetRestoreWorkspace NOTIFY
                   restoreWorkspaceChanged)
    Q_PROPERTY(bool hardwareAcceleration READ HardwareAcceleration WRITE SetHardwareAcceleration NOTIFY
                   hardwareAccelerationChanged)
    Q_PROPERTY(bool dataWipePending READ DataWipePending NOTIFY dataWipePendingChanged)
    Q_PROPERTY(bool customAccentInvalid READ CustomAccentInvalid NOTIFY customAccentInvalidChanged)
    Q_PROPERTY(QColor effectiveAccentBrush READ EffectiveAccentBrush NOTIFY effectiveAccentBrushChanged)
    Q_PROPERTY(bool hardwareAccelerationRestartNeeded READ HardwareAccelerationRestartNeeded NOTIFY
                   hardwareAccelerationRestartNeededChanged)
    Q_PROPERTY(QString concurrencyHint READ ConcurrencyHint NOTIFY concurrencyHintChanged)
    Q_PROPERTY(QString outputFolderText READ OutputFolderText NOTIFY outputFolderTextChanged)
    Q_PROPERTY(QString dataFolder READ DataFolder CONSTANT)
    Q_PROPERTY(vantle::DefaultAppViewModel* defaultApp READ DefaultApp CONSTANT)
    Q_PROPERTY(vantle::Command* browseOutputFolderCommand READ BrowseOutputFolderCommand CONSTANT)
    Q_PROPERTY(vantle::Command* clearOutputFolderCommand READ ClearOutputFolderCommand CONSTANT)
    Q_PROPERTY(vantle::Command* exportSettingsCommand READ ExportSettingsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* importSettingsCommand READ ImportSettingsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* restoreDefaultsCommand READ RestoreDefaultsCommand CONSTANT)
    Q_PROPERTY(vantle::Command* deleteAllDataCommand READ DeleteAllDataCommand CONSTANT)
    Q_PROPERTY(vantle::Command* openDataFolderCommand READ OpenDataFolderCommand CONSTANT)
    Q_PROPERTY(vantle::Command* backupDatabaseCommand READ BackupDatabaseCommand CONSTANT)
    Q_PROPERTY(vantle::Command* exportDiagnosticsCommand READ ExportDiagnosticsCommand CONSTANT)

public:
    // The seconds a copied secret may stay on the clipboard, besides "never" (0).
    static constexpr int ClipboardDelays[] = {15, 30, 60, 120};

    // Builds the lists, shows the current settings and follows every later save.
    explicit SettingsPageViewModel(VantleContext& context, QObject* parent = nullptr);
    ~SettingsPageViewModel() override;

    const std::vector<ThemeChoice*>& Themes() const { return themes_; }
    const std::vector<AccentChoice*>& Accents() const { return accents_; }
    const std::vector<Choice*>& Languages() const { return languages_; }
    const std::vector<Choice*>& ClipboardClearChoices() const { return clipboardClearChoices_; }
    QList<QObject*> ThemeObjects() const;
    QList<QObject*> AccentObjects() const;
    QList<QObject*> LanguageObjects() const;
    QList<QObject*> ClipboardClearObjects() const;

    ThemeChoice* SelectedTheme() const { return selectedTheme_; }
    void SetSelectedTheme(ThemeChoice* value);
    AccentChoice* SelectedAccent() const { return selectedAccent_; }
    void SetSelectedAccent(AccentChoice* value);
    const QString& CustomAccent() const { return customAccent_; }
    void SetCustomAccent(const QString& value);
    Choice* SelectedLanguage() const { return selectedLanguage_; }
    void SetSelectedLanguage(Choice* value);
    const std::optional<double>& MaxConcurrentJobs() const { return maxConcurrentJobs_; }
    // Saved truncated toward zero (clamped into 32 bits first); nothing counts as 0, automatic.
    void SetMaxConcurrentJobs(std::optional<double> value);
    QVariant MaxConcurrentJobsValue() const;
    void SetMaxConcurrentJobsValue(const QVariant& value);
    const QString& DefaultOutputFolder() const { return defaultOutputFolder_; }
    void SetDefaultOutputFolder(const QString& value);
    bool ShowNotifications() const { return showNotifications_; }
    void SetShowNotifications(bool value);
    Choice* SelectedClipboardClear() const { return selectedClipboardClear_; }
    void SetSelectedClipboardClear(Choice* value);
    bool RestoreWorkspace() const { return restoreWorkspace_; }
    void SetRestoreWorkspace(bool value);
    bool HardwareAcceleration() const { return hardwareAcceleration_; }
    void SetHardwareAcceleration(bool value);
    bool DataWipePending() const { return dataWipePending_; }

    bool CustomAccentInvalid() const;
    QColor EffectiveAccentBrush() const;
    bool HardwareAccelerationRestartNeeded() const;
    QString ConcurrencyHint() const;
    QString OutputFolderText() const;
    QString DataFolder() const;
    DefaultAppViewModel* DefaultApp() const;

    AsyncCommand* BrowseOutputFolderCommand();
    Command* ClearOutputFolderCommand();
    AsyncCommand* ExportSettingsCommand();
    AsyncCommand* ImportSettingsCommand();
    AsyncCommand* RestoreDefaultsCommand();
    AsyncCommand* DeleteAllDataCommand();
    AsyncCommand* OpenDataFolderCommand();
    AsyncCommand* BackupDatabaseCommand();
    AsyncCommand* ExportDiagnosticsCommand();

    void OnActivated() override;
    void OnLanguageChanged() override;

signals:
    void themesChanged();
    void accentsChanged();
    void languagesChanged();
    void clipboardClearChoicesChanged();
    void selectedThemeChanged();
    void selectedAccentChanged();
    void customAccentChanged();
    void selectedLanguageChanged();
    void maxConcurrentJobsChanged();
    void defaultOutputFolderChanged();
    void showNotificationsChanged();
    void selectedClipboardClearChanged();
    void restoreWorkspaceChanged();
    void hardwareAccelerationChanged();
    void dataWipePendingChanged();
    void customAccentInvalidChanged();
    void effectiveAccentBrushChanged();
    void hardwareAccelerationRestartNeededChanged();
    void concurrencyHintChanged();
    void outputFolderTextChanged();

private:
    QCoro::Task<> BrowseOutputFolderAsync();
    QCoro::Task<> ExportSettingsAsync();
    QCoro::Task<> ImportSettingsAsync();
    QCoro::Task<> ImportFileAsync(std::filesystem::path file);
    QCoro::Task<> RestoreDefaultsAsync();
    QCoro::Task<> DeleteAllDataAsync();
    QCoro::Task<> OpenDataFolderAsync();
    QCoro::Task<> BackupDatabaseAsync();
    QCoro::Task<> BackupAndReportAsync();
    QCoro::Task<> ExportDiagnosticsAsync();
    void BuildChoices();
    void BuildAppearanceChoices();
    void LoadFrom(const AppSettings& settings);
    void LoadAppearance(const AppSettings& settings);
    void Save(const std::function<void(AppSettings&)>& change);
    void ApplyAppearance();
    void ApplyGlobal(const AppSettings& settings);
    void SetDataWipePending(bool value);
    void ShowSuccess(const char* titleKey);
    // Awaits the action; a done key shows a success notice, and input-output, access, data and database
    // failures become an error notice with their message.
    QCoro::Task<> RunAsync(std::function<QCoro::Task<>()> action, const char* doneKey);
    AsyncCommand* MakeAsync(AsyncCommand*& slot, QCoro::Task<> (SettingsPageViewModel::*body)());
    template <typename T>
    void Replace(std::vector<T*>& list, std::vector<T*> items);

    VantleContext* context_;
    bool loading_ = false;
    std::vector<ThemeChoice*> themes_;
    std::vector<AccentChoice*> accents_;
    std::vector<Choice*> languages_;
    std::vector<Choice*> clipboardClearChoices_;
    // The stored clipboard delay when no listed entry has it; owned here, not listed.
    Choice* unlistedClipboardClear_ = nullptr;
    ThemeChoice* selectedTheme_ = nullptr;
    AccentChoice* selectedAccent_ = nullptr;
    QString customAccent_ = QStringLiteral("");
    Choice* selectedLanguage_ = nullptr;
    std::optional<double> maxConcurrentJobs_;
    QString defaultOutputFolder_ = QStringLiteral("");
    bool showNotifications_ = false;
    Choice* selectedClipboardClear_ = nullptr;
    bool restoreWorkspace_ = false;
    bool hardwareAcceleration_ = false;
    bool dataWipePending_ = false;
    Command* clearOutputFolderCommand_ = nullptr;
    AsyncCommand* browseOutputFolderCommand_ = nullptr;
    AsyncCommand* exportSettingsCommand_ = nullptr;
    AsyncCommand* importSettingsCommand_ = nullptr;
    AsyncCommand* restoreDefaultsCommand_ = nullptr;
    AsyncCommand* deleteAllDataCommand_ = nullptr;
    AsyncCommand* openDataFolderCommand_ = nullptr;
    AsyncCommand* backupDatabaseCommand_ = nullptr;
    AsyncCommand* exportDiagnosticsCommand_ = nullptr;
};

}  // namespace vantle
