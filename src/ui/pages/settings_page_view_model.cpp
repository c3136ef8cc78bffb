/*
 * Turns the stored settings record into bindable page state and turns edits back into saves. An
 * edit reaches a setter, which updates the member, signals, and calls Save with a small change to
 * a fresh copy of the record; the service's Changed signal then queues a LoadFrom that runs the
 * same setters with loading_ set, so nothing is saved again. Selections are pointers into the
 * choice lists, so the lists must be built before a record is loaded. Anything computed from the
 * stored record has to be signalled after the save. The data actions are coroutines that check
 * through a QPointer that the page still exists after a wait.
 */
#include "ui/pages/settings_page_view_model.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <limits>

#include "common/errors.h"
#include "core/async.h"
#include "core/diagnostics/diagnostic_report.h"
#include "storage/sqlite.h"
#include "ui/pages/default_app_view_model.h"
#include "ui/shell/notification_item.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"
#include "ui/shell/vantle_rendering.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle {

namespace fs = std::filesystem;

namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

fs::path PathOf(const QString& text) {
    return fs::path(text.toStdString());
}

// Both string types hold UTF-16, so the units are taken over unchanged. The ICU buffer need not
// end in a zero, hence the explicit length.
QString ToQString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// "Deutsch (German)": the culture's name in its own language and in English, as ICU knows them.
QString LanguageLabel(const std::string& culture) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(culture, status);
    // A tag that ICU cannot parse still gets an entry, labelled with the tag itself.
    if (U_FAILURE(status) || locale.isBogus()) return FromStd(culture);
    icu::UnicodeString native;
    icu::UnicodeString english;
    locale.getDisplayName(locale, native);
    locale.getDisplayName(icu::Locale::getEnglish(), english);
    return ToQString(native) + QStringLiteral(" (") + ToQString(english) + QStringLiteral(")");
}

// The stored number of parallel jobs from the box's value: cut toward zero after the value was brought into
// the 32-bit range (converting a double outside it would be undefined); no value is 0, automatic.
int TruncatedJobs(const std::optional<double>& value) {
    if (!value || std::isnan(*value)) return 0;
    // Cutting happens after clamping: 3.9 gives 3, -2.7 gives -2, and 1e12 is first brought down
    // to 2147483647.
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(std::trunc(std::clamp(*value, low, high)));
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QList<FileFilter>& JsonFilter() {
    static const QList<FileFilter> filters{{QStringLiteral("JSON"), {QStringLiteral("*.json")}}};
    return filters;
}

const QList<FileFilter>& ZipFilter() {
    static const QList<FileFilter> filters{{QStringLiteral("ZIP"), {QStringLiteral("*.zip")}}};
    return filters;
}

// QML reads the lists as QObject pointers, so each entry is upcast into a new list. The entries
// themselves are shared and still belong to the page.
template <typename T>
QList<QObject*> Objects(const std::vector<T*>& items) {
    QList<QObject*> list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (T* item : items) list.append(item);
    return list;
}

// Forces the colour opaque. QColor reads eight hex digits as alpha first, so "#80FF8800" comes out
// as a solid "#FF8800".
QColor ColorOf(const QString& text) {
    QColor color(text);
    color.setAlpha(255);
    return color;
}

}  // namespace

// The colours are converted once here and read from preview_, not from the moved-from parameter.
// That relies on preview_ being declared before them in the class, since members are initialised
// in declaration order.
ThemeChoice::ThemeChoice(ThemePreference value, QString label, ThemePreview preview, QObject* parent)
    : QObject(parent),
      value_(value),
      label_(std::move(label)),
      preview_(std::move(preview)),
      window_(ColorOf(preview_.Window)),
      sidebar_(ColorOf(preview_.Sidebar)),
      surface_(ColorOf(preview_.Surface)),
      text_(ColorOf(preview_.Text)),
      secondaryText_(ColorOf(preview_.SecondaryText)),
      accent_(ColorOf(preview_.Accent)) {
    // Keeps the QML engine's garbage collector from deleting an entry that script code has
    // touched; the page deletes it, either in Replace or as its parent.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// The brush is passed in rather than derived from the value, because the automatic entry has no
// colour text of its own.
AccentChoice::AccentChoice(QString value, QString label, QColor brush, QObject* parent)
    : QObject(parent), value_(std::move(value)), label_(std::move(label)), brush_(brush) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// The variant keeps the type it was given, a string for a culture and an int for seconds; LoadFrom
// and the setters read it back with toString and toInt.
Choice::Choice(QVariant value, QString label, QObject* parent)
    : QObject(parent), value_(std::move(value)), label_(std::move(label)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// Keeps a pointer to the context, which must therefore outlive the page. The lists come first
// because LoadFrom picks its selections from them.
SettingsPageViewModel::SettingsPageViewModel(VantleContext& context, QObject* parent)
    : PageViewModel(QStringLiteral("settings"), QStringLiteral("page.settings"), QStringLiteral("Icon.Settings"),
                    parent),
      context_(&context) {
    BuildChoices();
    LoadFrom(context.Settings().Current());
    // A save may come from any thread and from anywhere in the program; the page shows what was stored.
    connect(
        &context.Settings(), &SettingsService::Changed, this,
        [this](const AppSettings& settings) { LoadFrom(settings); }, Qt::QueuedConnection);
}

// The choices and commands have the page as their QObject parent and are deleted with it.
SettingsPageViewModel::~SettingsPageViewModel() = default;

QList<QObject*> SettingsPageViewModel::ThemeObjects() const {
    return Objects(themes_);
}

QList<QObject*> SettingsPageViewModel::AccentObjects() const {
    return Objects(accents_);
}

QList<QObject*> SettingsPageViewModel::LanguageObjects() const {
    return Objects(languages_);
}

QList<QObject*> SettingsPageViewModel::ClipboardClearObjects() const {
    return Objects(clipboardClearChoices_);
}

// Swaps in a new list. The selection members still point at old entries at this moment, and the
// language and clipboard setters compare against the old one, so those entries have to survive
// until control returns to the event loop.
template <typename T>
void SettingsPageViewModel::Replace(std::vector<T*>& list, std::vector<T*> items) {
    // The old entries may still be bound until the views have taken the new list.
    for (T* old : list) old->deleteLater();
    list = std::move(items);
}

// The labels are translated when an entry is made, so a language change needs new entries rather
// than a refresh of the old ones. Callers must load a record afterwards to move the selections
// onto the new entries.
void SettingsPageViewModel::BuildChoices() {
    BuildAppearanceChoices();

    std::vector<Choice*> languages;
    // Must stay the first entry: LoadFrom falls back to the front of the list when the stored
    // culture is not offered.
    languages.push_back(new Choice(QStringLiteral(""), Text("language.system"), this));
    const auto& localizer = *Localizer::Current();
    for (const std::string& culture : localizer.AvailableCultures()) {
        QString label = LanguageLabel(culture);
        // A translation that has not been reviewed is still offered, but its label marks it as a
        // preview.
        if (!localizer.IsReviewed(culture)) label = Format("language.preview", label);
        languages.push_back(new Choice(FromStd(culture), label, this));
    }
    languages.push_back(new Choice(FromStd(std::string(Localizer::PseudoCulture)), Text("language.pseudo"), this));

    std::vector<Choice*> delays;
    // Zero stands for never clearing; with the delays that follow, the list offers 0, 15, 30, 60
    // and 120 seconds.
    delays.push_back(new Choice(0, Text("settings.clipboard.never"), this));
    for (int seconds : ClipboardDelays)
        delays.push_back(new Choice(seconds, FromStd(localizer.Format("settings.clipboard.seconds", seconds)), this));

    Replace(languages_, std::move(languages));
    Replace(clipboardClearChoices_, std::move(delays));
    // Signalled only after the lists were swapped, so a view that reads them in response gets the
    // new entries.
    emit clipboardClearChoicesChanged();
    emit themesChanged();
    emit languagesChanged();
}

void SettingsPageViewModel::BuildAppearanceChoices() {
    std::vector<ThemeChoice*> themes;
    for (const VantleThemeDefinition& definition : ThemeCatalog::All())
        themes.push_back(new ThemeChoice(definition.Id, Text(definition.NameKey), definition.Preview, this));
    Replace(themes_, std::move(themes));

    const QString productAccent = FromStd(context_->Product().AccentColor);
    // The automatic swatch shows the colour that choosing it would give: the current record is
    // copied, its own accent removed, and the effective accent worked out from the rest, with the
    // product's accent as the fallback.
    AppSettings automatic = context_->Settings().Current();
    automatic.AccentColor.clear();
    std::vector<AccentChoice*> accents;
    accents.push_back(new AccentChoice(QStringLiteral(""), Text("settings.accent.auto"),
                                       ColorOf(ThemeManager::EffectiveAccent(&automatic, productAccent)
                                                   .value_or(productAccent)),
                                       this));
    for (const QString& preset : ThemeCatalog::AccentPresets())
        accents.push_back(new AccentChoice(preset, Format("settings.accent.color", preset), ColorOf(preset), this));
    Replace(accents_, std::move(accents));
    emit accentsChanged();
}

// Copies a record into the page through the ordinary setters, so the change signals are sent only
// for values that differ. The flag makes Save and ApplyAppearance return at once; without it every
// load would write the settings again.
void SettingsPageViewModel::LoadFrom(const AppSettings& settings) {
    loading_ = true;
    LoadAppearance(settings);

    // Starts from the first entry, the system language, so an unknown culture still leaves
    // something selected.
    Choice* language = languages_.empty() ? nullptr : languages_.front();
    const QString culture = FromStd(settings.Language);
    for (Choice* choice : languages_)
        if (choice->Value().toString().compare(culture, Qt::CaseInsensitive) == 0) {
            language = choice;
            break;
        }
    SetSelectedLanguage(language);

    SetMaxConcurrentJobs(static_cast<double>(settings.MaxConcurrentJobs));
    SetDefaultOutputFolder(FromStd(settings.DefaultOutputFolder));
    SetShowNotifications(settings.ShowNotifications);

    const int seconds = settings.SensitiveClipboardClearSeconds;
    // A stored delay need not be one of the offered ones. With 45 seconds no entry matches, and a
    // separate choice outside the list carries the value, so the page shows it instead of claiming
    // another delay.
    Choice* delay = nullptr;
    for (Choice* choice : clipboardClearChoices_)
        if (choice->Value().toInt() == seconds) {
            delay = choice;
            break;
        }
    if (!delay) {
        const QString label = FromStd(Localizer::Current()->Format("settings.clipboard.seconds", seconds));
        // The extra choice is reused while its seconds and label still fit, so that a reload does
        // not change the selection for nothing. After a language change the label differs and a
        // new one is made.
        if (!unlistedClipboardClear_ || unlistedClipboardClear_->Value().toInt() != seconds ||
            unlistedClipboardClear_->Label() != label) {
            // Deleted later, not now: it may still be the selected choice, which
            // SetSelectedClipboardClear reads for its comparison below.
            if (unlistedClipboardClear_) unlistedClipboardClear_->deleteLater();
            unlistedClipboardClear_ = new Choice(seconds, label, this);
        }
        delay = unlistedClipboardClear_;
    }
    SetSelectedClipboardClear(delay);

    SetRestoreWorkspace(settings.RestoreWorkspace);
    SetHardwareAcceleration(settings.HardwareAcceleration);
    // Also ends the loading state that OnLanguageChanged began before it rebuilt the lists.
    loading_ = false;
}

// Called by LoadFrom with the loading flag set, so the setters neither save nor repaint the
// program.
void SettingsPageViewModel::LoadAppearance(const AppSettings& settings) {
    ThemeChoice* theme = nullptr;
    for (ThemeChoice* choice : themes_)
        if (choice->Value() == settings.Theme) {
            theme = choice;
            break;
        }
    SetSelectedTheme(theme);
    // Stays null when the stored colour is not among the swatches; then no swatch is selected and
    // the colour shows only in the custom accent text.
    AccentChoice* accent = nullptr;
    const QString stored = FromStd(settings.AccentColor);
    for (AccentChoice* choice : accents_)
        if (choice->Value().compare(stored, Qt::CaseInsensitive) == 0) {
            accent = choice;
            break;
        }
    SetSelectedAccent(accent);
    SetCustomAccent(stored);
    // Sent on every load, because the effective accent is computed from the stored record and can
    // change without either selection changing.
    emit effectiveAccentBrushChanged();
}

// The change is applied to a copy of the record as it is stored now, so an edit of one field keeps
// what was saved elsewhere in the others. It runs before this method returns, which is why callers
// may capture locals by reference.
void SettingsPageViewModel::Save(const std::function<void(AppSettings&)>& change) {
    if (loading_) return;
    const AppSettings current = context_->Settings().Current();
    AppSettings changed = current;
    change(changed);
    // Compared before normalisation: a value the service would bring back to the stored one is still written
    // once.
    if (changed == current) return;
    context_->Settings().Save(changed);
}

// Reads the stored record, not the page's members, so setters call it after Save. Without an
// application object only the signal is sent.
void SettingsPageViewModel::ApplyAppearance() {
    if (loading_) return;
    if (QGuiApplication::instance()) {
        const AppSettings current = context_->Settings().Current();
        ThemeManager::ApplyAppearance(&ThemeResources::Application(), &current,
                                      FromStd(context_->Product().AccentColor));
    }
    emit effectiveAccentBrushChanged();
}

// Import and restore need this because LoadFrom updates only the page: under the loading flag its
// setters do not get as far as ApplyAppearance.
void SettingsPageViewModel::ApplyGlobal(const AppSettings& settings) {
    if (QGuiApplication::instance()) ThemeManager::Apply(&ThemeResources::Application(), settings.Theme);
}

void SettingsPageViewModel::SetSelectedTheme(ThemeChoice* value) {
    if (selectedTheme_ == value) return;
    selectedTheme_ = value;
    emit selectedThemeChanged();
    // A null selection is shown but has nothing to store, so the saved theme stays.
    if (!value || loading_) return;
    const ThemePreference theme = value->Value();
    Save([theme](AppSettings& s) { s.Theme = theme; });
    ApplyAppearance();
}

void SettingsPageViewModel::SetSelectedAccent(AccentChoice* value) {
    if (selectedAccent_ == value) return;
    selectedAccent_ = value;
    emit selectedAccentChanged();
    if (!value || loading_) return;
    const std::string accent = value->Value().toStdString();
    Save([&accent](AppSettings& s) { s.AccentColor = accent; });
    // The text is set directly, because going through SetCustomAccent would save and apply the
    // same colour a second time.
    if (customAccent_ != value->Value()) {
        customAccent_ = value->Value();
        emit customAccentChanged();
        emit customAccentInvalidChanged();
    }
    ApplyAppearance();
}

// Any text is kept and shown, so a colour can be typed character by character, but only a complete
// one is saved. If "#ff8800" is accepted, "#FF8800" is stored, and the reload after the save puts
// that spelling into the box and selects a matching swatch.
void SettingsPageViewModel::SetCustomAccent(const QString& value) {
    if (customAccent_ == value) return;
    customAccent_ = value;
    emit customAccentChanged();
    emit customAccentInvalidChanged();
    if (loading_ || !AppSettings::IsHexColor(value.toStdString())) return;
    const std::string accent = value.toUpper().toStdString();
    Save([&accent](AppSettings& s) { s.AccentColor = accent; });
    ApplyAppearance();
}

void SettingsPageViewModel::SetSelectedLanguage(Choice* value) {
    if (selectedLanguage_ == value) return;
    // After a rebuild the same language is a different object. An equal value and label mean that
    // only the pointer moved, so the views are told but nothing is saved.
    const bool same = value && selectedLanguage_ && value->Equals(*selectedLanguage_);
    selectedLanguage_ = value;
    emit selectedLanguageChanged();
    if (!value || same) return;
    const std::string language = value->Value().toString().toStdString();
    Save([&language](AppSettings& s) { s.Language = language; });
}

void SettingsPageViewModel::SetMaxConcurrentJobs(std::optional<double> value) {
    // NaN is unequal even to itself, so the comparison below would see a change on every call if
    // it were kept.
    if (value && std::isnan(*value)) value.reset();
    if (maxConcurrentJobs_ == value) return;
    maxConcurrentJobs_ = value;
    emit maxConcurrentJobsChanged();
    // The box keeps the typed number for the moment while the whole number is stored: 2.7 is saved
    // as 2, and the queued reload then shows the stored value.
    const int jobs = TruncatedJobs(value);
    Save([jobs](AppSettings& s) { s.MaxConcurrentJobs = jobs; });
    // Comes after the save because the hint reads the stored record.
    emit concurrencyHintChanged();
}

QVariant SettingsPageViewModel::MaxConcurrentJobsValue() const {
    return maxConcurrentJobs_ ? QVariant(*maxConcurrentJobs_) : QVariant();
}

// Null and anything that does not convert to a number, such as "abc", count as an empty box, which
// is saved as 0.
void SettingsPageViewModel::SetMaxConcurrentJobsValue(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    SetMaxConcurrentJobs(value.isNull() || !ok ? std::nullopt : std::optional<double>(number));
}

void SettingsPageViewModel::SetDefaultOutputFolder(const QString& value) {
    if (defaultOutputFolder_ == value) return;
    defaultOutputFolder_ = value;
    emit defaultOutputFolderChanged();
    // The display text is derived from the folder, with a translated phrase in place of an empty
    // one, so it changes along with it.
    emit outputFolderTextChanged();
    const std::string folder = value.toStdString();
    Save([&folder](AppSettings& s) { s.DefaultOutputFolder = folder; });
}

void SettingsPageViewModel::SetShowNotifications(bool value) {
    if (showNotifications_ == value) return;
    showNotifications_ = value;
    emit showNotificationsChanged();
    Save([value](AppSettings& s) { s.ShowNotifications = value; });
}

void SettingsPageViewModel::SetSelectedClipboardClear(Choice* value) {
    if (selectedClipboardClear_ == value) return;
    // As with the language, an equal choice from a rebuilt list replaces the pointer without a
    // save.
    const bool same = value && selectedClipboardClear_ && value->Equals(*selectedClipboardClear_);
    selectedClipboardClear_ = value;
    emit selectedClipboardClearChanged();
    if (!value || same) return;
    const int seconds = value->Value().toInt();
    Save([seconds](AppSettings& s) { s.SensitiveClipboardClearSeconds = seconds; });
}

void SettingsPageViewModel::SetRestoreWorkspace(bool value) {
    if (restoreWorkspace_ == value) return;
    restoreWorkspace_ = value;
    emit restoreWorkspaceChanged();
    Save([value](AppSettings& s) { s.RestoreWorkspace = value; });
}

void SettingsPageViewModel::SetHardwareAcceleration(bool value) {
    if (hardwareAcceleration_ == value) return;
    hardwareAcceleration_ = value;
    emit hardwareAccelerationChanged();
    Save([value](AppSettings& s) { s.HardwareAcceleration = value; });
    // The restart notice compares this switch with the running renderer, so it has to be read
    // again after each change.
    emit hardwareAccelerationRestartNeededChanged();
}

void SettingsPageViewModel::SetDataWipePending(bool value) {
    if (dataWipePending_ == value) return;
    dataWipePending_ = value;
    emit dataWipePendingChanged();
}

// Applies the test by which SetCustomAccent decides to save, so a text marked here is one that was
// not stored. An empty box is not marked.
bool SettingsPageViewModel::CustomAccentInvalid() const {
    return !customAccent_.isEmpty() && !AppSettings::IsHexColor(customAccent_.toStdString());
}

// Worked out from the stored record on each read, so a half-typed custom accent does not affect
// it.
QColor SettingsPageViewModel::EffectiveAccentBrush() const {
    const AppSettings current = context_->Settings().Current();
    const QString productAccent = FromStd(context_->Product().AccentColor);
    return ColorOf(ThemeManager::EffectiveAccent(&current, productAccent).value_or(productAccent));
}

// Compares the wish with what the renderer reports, so switching away and back again clears the
// notice.
bool SettingsPageViewModel::HardwareAccelerationRestartNeeded() const {
    return hardwareAcceleration_ != VantleRendering::HardwareAccelerated();
}

QString SettingsPageViewModel::ConcurrencyHint() const {
    return FromStd(Localizer::Current()->Format("settings.concurrency.hint", QThread::idealThreadCount(),
                                                context_->Settings().Current().EffectiveMaxConcurrentJobs()));
}

QString SettingsPageViewModel::OutputFolderText() const {
    return defaultOutputFolder_.isEmpty() ? Text("settings.output.next") : defaultOutputFolder_;
}

QString SettingsPageViewModel::DataFolder() const {
    return FromStd(context_->Paths().Root().string());
}

DefaultAppViewModel* SettingsPageViewModel::DefaultApp() const {
    return &context_->DefaultApp();
}

// Reloading also drops text that was never saved, such as an unfinished custom accent.
void SettingsPageViewModel::OnActivated() {
    context_->DefaultApp().Refresh();
    LoadFrom(context_->Settings().Current());
}

void SettingsPageViewModel::OnLanguageChanged() {
    // Set before the rebuild, because bound views may answer the list signals by writing a
    // selection back, which must not be saved as the user's choice. LoadFrom clears it.
    loading_ = true;
    BuildChoices();
    LoadFrom(context_->Settings().Current());
    // LoadFrom signals the hint only when the number of jobs changes, but its wording changes with
    // the language.
    emit concurrencyHintChanged();
}

void SettingsPageViewModel::ShowSuccess(const char* titleKey) {
    if (ShellViewModel* shell = context_->Shell())
        shell->Show(new NotificationItem(NotificationSeverity::Success, Text(titleKey), QStringLiteral("")));
}

// The action is taken by value and so lives in the coroutine frame through the wait. The done key
// is kept as a bare pointer, so pass a string literal. Exceptions of other types are not caught
// here and pass on to the awaiting caller.
QCoro::Task<> SettingsPageViewModel::RunAsync(std::function<QCoro::Task<>()> action, const char* doneKey) {
    QPointer<SettingsPageViewModel> self(this);
    // Holds the message past the handlers, so that the page is touched only after the check that
    // it still exists. If it is gone, neither success nor failure is shown.
    std::optional<QString> failure;
    try {
        auto running = action();
        co_await running;
    } catch (const IOException& error) {
        failure = QString::fromUtf8(error.what());
    } catch (const fs::filesystem_error& error) {
        failure = QString::fromUtf8(error.what());
    } catch (const UnauthorizedAccessException& error) {
        failure = QString::fromUtf8(error.what());
    } catch (const InvalidDataException& error) {
        failure = QString::fromUtf8(error.what());
    } catch (const SqliteException& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (failure) {
        if (ShellViewModel* shell = context_->Shell())
            shell->Notify(NotificationSeverity::Error, Text("error.operation.title"), *failure);
        co_return;
    }
    if (doneKey) ShowSuccess(doneKey);
}

QCoro::Task<> SettingsPageViewModel::BrowseOutputFolderAsync() {
    // The page can be destroyed while the dialog is open, so its members may be used after the
    // wait only if this pointer is still set.
    QPointer<SettingsPageViewModel> self(this);
    auto choosing = context_->Dialogs().OpenFolderAsync(Text("settings.output.choose"));
    const std::optional<QString> folder = co_await choosing;
    if (self && folder) SetDefaultOutputFolder(*folder);
}

QCoro::Task<> SettingsPageViewModel::ExportSettingsAsync() {
    QPointer<SettingsPageViewModel> self(this);
    auto choosing = context_->Dialogs().SaveFileAsync(
        Text("settings.export"), FromStd(context_->Product().Id) + QStringLiteral("-settings.json"), JsonFilter());
    const std::optional<QString> path = co_await choosing;
    if (!self || !path) co_return;
    // The action gets the service and the path directly and does not depend on the page while the
    // export runs.
    SettingsService* settings = &context_->Settings();
    const fs::path target = PathOf(*path);
    auto running = RunAsync([settings, target] { return settings->ExportAsync(target); }, "settings.export.done");
    co_await running;
}

QCoro::Task<> SettingsPageViewModel::ImportSettingsAsync() {
    QPointer<SettingsPageViewModel> self(this);
    auto choosing = context_->Dialogs().OpenFilesAsync(Text("settings.import"), false, JsonFilter());
    const QStringList files = co_await choosing;
    // An empty list means that no file was chosen, and first() below needs at least one.
    if (!self || files.isEmpty()) co_return;
    auto running = RunAsync([this, target = PathOf(files.first())] { return ImportFileAsync(target); },
                            "settings.import.done");
    co_await running;
}

// The path is taken by value because the coroutine may outlast the caller's argument. Failures are
// left to RunAsync, which also shows the success notice.
QCoro::Task<> SettingsPageViewModel::ImportFileAsync(fs::path file) {
    QPointer<SettingsPageViewModel> self(this);
    auto importing = context_->Settings().ImportAsync(std::move(file));
    const AppSettings imported = co_await importing;
    if (!self) co_return;
    ApplyGlobal(imported);
    LoadFrom(imported);
}

QCoro::Task<> SettingsPageViewModel::RestoreDefaultsAsync() {
    QPointer<SettingsPageViewModel> self(this);
    auto asking = context_->Dialogs().ConfirmAsync(Text("settings.reset"), Text("settings.reset.confirm"),
                                                   Text("settings.reset"), Text("common.cancel"));
    const bool confirmed = co_await asking;
    if (!self || !confirmed) co_return;
    // Written even when nothing differs, and every field goes back, also those the page does not show.
    context_->Settings().Save(AppSettings{});
    // Read back from the service rather than assumed, so the theme and the page follow what was
    // actually stored.
    const AppSettings current = context_->Settings().Current();
    ApplyGlobal(current);
    LoadFrom(current);
    ShowSuccess("settings.reset.done");
}

// Deletes nothing itself: after the confirmation it files a wipe request with the context and asks
// the shell to exit.
QCoro::Task<> SettingsPageViewModel::DeleteAllDataAsync() {
    QPointer<SettingsPageViewModel> self(this);
    auto asking = context_->Dialogs().ConfirmAsync(Text("settings.wipe.title"),
                                                   Format("settings.wipe.confirm", DataFolder()),
                                                   Text("settings.wipe.action"), Text("common.cancel"));
    const bool confirmed = co_await asking;
    if (!self || !confirmed) co_return;
    try {
        context_->RequestDataWipe();
    } catch (const IOException& error) {
        if (ShellViewModel* shell = context_->Shell())
            shell->Notify(NotificationSeverity::Error, Text("settings.wipe.failed"), QString::fromUtf8(error.what()));
        // If the request fails, the program keeps running and the wipe is not marked as pending.
        co_return;
    }
    SetDataWipePending(true);
    ShowSuccess("settings.wipe.done");
    // Last, so that the pending flag and the notice are set before the exit begins.
    if (ShellViewModel* shell = context_->Shell()) shell->RequestExit();
}

QCoro::Task<> SettingsPageViewModel::OpenDataFolderAsync() {
    // Nothing of the page is used after this wait, so no check on its lifetime is needed.
    auto opening = context_->Dialogs().OpenFolderInSystemAsync(DataFolder());
    co_await opening;
}

QCoro::Task<> SettingsPageViewModel::BackupDatabaseAsync() {
    // No done key, because BackupAndReportAsync shows its own notice with the path of the new
    // file.
    auto running = RunAsync([this] { return BackupAndReportAsync(); }, nullptr);
    co_await running;
}

QCoro::Task<> SettingsPageViewModel::BackupAndReportAsync() {
    QPointer<SettingsPageViewModel> self(this);
    // The database pointer and the folder are fetched here, on the UI thread, so the work on the
    // pool does not reach through the page or the context.
    const VantleDatabase* database = &context_->Database();
    const fs::path folder = context_->Paths().Backups();
    auto backup = [database, folder] { return database->Backup(folder); };
    auto backingUp = RunOnPool(backup);
    const fs::path file = co_await backingUp;
    if (!self) co_return;
    if (ShellViewModel* shell = context_->Shell())
        shell->NotifySaved(Text("settings.backup.done"), FromStd(file.string()));
}

QCoro::Task<> SettingsPageViewModel::ExportDiagnosticsAsync() {
    QPointer<SettingsPageViewModel> self(this);
    // Digits and the Gregorian calendar whatever the interface language.
    const QString name = FromStd(context_->Product().Id) + QStringLiteral("-diagnostics-") +
                         QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd-HHmm")) +
                         QStringLiteral(".zip");
    auto choosing = context_->Dialogs().SaveFileAsync(Text("settings.diagnostics.export"), name, ZipFilter());
    const std::optional<QString> path = co_await choosing;
    if (!self || !path) co_return;
    // The action holds its own copies of the paths and the product, so building the report does
    // not need the page.
    auto running = RunAsync(
        [paths = context_->Paths(), target = PathOf(*path), product = context_->Product()] {
            return DiagnosticReport::CreateAsync(paths, target, product);
        },
        "settings.diagnostics.done");
    co_await running;
}

// Creates the command on first request and keeps it in the slot, so later reads return the same
// object, as the constant properties promise. The page is its parent, so the captured pointer does
// not outlive the page's ownership of the command.
AsyncCommand* SettingsPageViewModel::MakeAsync(AsyncCommand*& slot, QCoro::Task<> (SettingsPageViewModel::*body)()) {
    if (!slot) slot = new AsyncCommand([this, body](QVariant) { return (this->*body)(); }, {}, this);
    return slot;
}

AsyncCommand* SettingsPageViewModel::BrowseOutputFolderCommand() {
    return MakeAsync(browseOutputFolderCommand_, &SettingsPageViewModel::BrowseOutputFolderAsync);
}

// Goes through the setter, so clearing the folder is saved and signalled like any other edit.
Command* SettingsPageViewModel::ClearOutputFolderCommand() {
    if (!clearOutputFolderCommand_)
        clearOutputFolderCommand_ =
            new Command([this](const QVariant&) { SetDefaultOutputFolder(QStringLiteral("")); }, {}, this);
    return clearOutputFolderCommand_;
}

AsyncCommand* SettingsPageViewModel::ExportSettingsCommand() {
    return MakeAsync(exportSettingsCommand_, &SettingsPageViewModel::ExportSettingsAsync);
}

AsyncCommand* SettingsPageViewModel::ImportSettingsCommand() {
    return MakeAsync(importSettingsCommand_, &SettingsPageViewModel::ImportSettingsAsync);
}

AsyncCommand* SettingsPageViewModel::RestoreDefaultsCommand() {
    return MakeAsync(restoreDefaultsCommand_, &SettingsPageViewModel::RestoreDefaultsAsync);
}

AsyncCommand* SettingsPageViewModel::DeleteAllDataCommand() {
    return MakeAsync(deleteAllDataCommand_, &SettingsPageViewModel::DeleteAllDataAsync);
}

AsyncCommand* SettingsPageViewModel::OpenDataFolderCommand() {
    return MakeAsync(openDataFolderCommand_, &SettingsPageViewModel::OpenDataFolderAsync);
}

AsyncCommand* SettingsPageViewModel::BackupDatabaseCommand() {
    return MakeAsync(backupDatabaseCommand_, &SettingsPageViewModel::BackupDatabaseAsync);
}

AsyncCommand* SettingsPageViewModel::ExportDiagnosticsCommand() {
    return MakeAsync(exportDiagnosticsCommand_, &SettingsPageViewModel::ExportDiagnosticsAsync);
}

}  // namespace vantle
