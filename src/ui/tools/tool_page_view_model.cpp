/*
 * Drives a tool page: it builds modes and fields, runs the tool's work and carries out copying,
 * saving and clearing. Actions, samples and saves all pass through RunAsync(), which lets one run
 * in at a time and turns failures into the page's error text. The selected mode, the error and the
 * busy flag are the state these paths share. Results are set by the work itself; the page only
 * marks the mode as run. Factory methods create fields, and the caller places them in a mode's
 * lists, through which clearing, masking and refreshing reach them.
 */
#include "ui/tools/tool_page_view_model.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <new>

#include "common/errors.h"
#include "common/guid.h"
#include "core/filesystem/atomic_file_writer.h"
#include "core/filesystem/temp_file_manager.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle {

namespace {

// Read from the settings on each call, so a changed value counts the next time the banner is read.
int ClearSeconds(const VantleContext& context) {
    return context.Settings().Current().SensitiveClipboardClearSeconds;
}

// With 30 the banner names 30 seconds; with zero or less it uses the text for a clipboard that is
// not cleared.
QString BannerText(int seconds) {
    return seconds > 0 ? Format("tool.sensitive.banner", seconds) : vantle::Text("tool.sensitive.banner.noClear");
}

}  // namespace

// The context is kept by address and used throughout, so it must outlive the page.
ToolPageViewModel::ToolPageViewModel(VantleContext& context, QString id, QString titleKey, QString iconResourceKey,
                                     QString descriptionKey, QString categoryKey, bool isSensitive, QObject* parent)
    : PageViewModel(std::move(id), std::move(titleKey), std::move(iconResourceKey), parent),
      context_(&context),
      categoryKey_(std::move(categoryKey)),
      isSensitive_(isSensitive) {
    SetDescriptionKey(std::move(descriptionKey));
}

QString ToolPageViewModel::Category() const {
    return vantle::Text(categoryKey_);
}

void ToolPageViewModel::SetSelectedMode(ToolMode* mode) {
    if (selectedMode_ == mode) return;
    // The error belongs to the mode being left. Choosing the current mode again returns earlier
    // and keeps it.
    SetError(QString(""));
    selectedMode_ = mode;
    emit selectedModeChanged();
}

void ToolPageViewModel::SetSelectedModeIndex(int index) {
    // With three modes 0 to 2 are accepted. Anything else is ignored, including the -1 that Qt
    // views use for no selection.
    if (index < 0 || index >= modes_.Count()) return;
    SetSelectedMode(modes_.At<ToolMode>(index));
}

void ToolPageViewModel::SetError(const QString& value) {
    const QString text = value.isNull() ? QString("") : value;
    if (error_ == text) return;
    // Remembered before the change, so that going from one error to another announces the text but
    // not hasError.
    const bool had = HasError();
    error_ = text;
    emit errorChanged();
    if (had != HasError()) emit hasErrorChanged();
}

QString ToolPageViewModel::SensitiveBanner() const {
    return BannerText(ClearSeconds(*context_));
}

Command* ToolPageViewModel::ClearAllCommand() {
    if (!clearAllCommand_) clearAllCommand_ = new Command([this](const QVariant&) { ClearAll(); }, {}, this);
    return clearAllCommand_;
}

Command* ToolPageViewModel::BackToHubCommand() {
    if (!backToHubCommand_) backToHubCommand_ = new Command([this](const QVariant&) { BackToHub(); }, {}, this);
    return backToHubCommand_;
}

// Keys are compared, not translated titles, so the result does not depend on the language. With
// duplicate keys the first mode wins, and a missing key throws instead of returning null.
ToolMode* ToolPageViewModel::ModeOf(const QString& titleKey) const {
    for (QObject* item : modes_.Items()) {
        auto* mode = static_cast<ToolMode*>(item);
        if (mode->TitleKey() == titleKey) return mode;
    }
    throw InvalidOperationException("No mode has the title key " + titleKey.toStdString() + ".");
}

QString ToolPageViewModel::SampleFolder() const {
    // The time keeps the folders in order by name; the six characters of a new GUID tell apart
    // folders made within one second.
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'-' +
                         QString::fromStdString(Guid::NewGuid().ToStringN().substr(0, 6));
    const QString path =
        QDir(QString::fromStdString(context_->Temp().Root().string())).filePath(QStringLiteral("samples/") + name);
    // An existing folder (the same second and the same six digits) is no failure.
    if (!QDir().mkpath(path)) throw IOException("Could not create the folder " + path.toStdString() + ".");
    return path;
}

void ToolPageViewModel::SetIsBusy(bool value) {
    if (isBusy_ == value) return;
    isBusy_ = value;
    emit isBusyChanged();
}

// The function is taken by value on purpose: a lambda coroutine reads its captures from the
// closure, and this copy keeps the closure alive in the frame while the work is suspended.
QCoro::Task<> ToolPageViewModel::RunAsync(RunFunction work, bool markRun) {
    if (!work) throw ArgumentNullException("work");
    // A second run is dropped, not queued, and its task simply completes. Nothing suspends between
    // this test and setting the flag, so on the UI thread no other run can slip in.
    if (isBusy_) co_return;
    SetIsBusy(true);
    SetError(QString(""));
    try {
        // A work function may fail before it hands back its task; that is a failure of the run too.
        QCoro::Task<> running = work();
        co_await running;
        // Reached only when the work threw nothing, so a failed or cancelled run leaves the mode's
        // state as it was.
        if (markRun && selectedMode_) selectedMode_->SetHasRun(true);
    } catch (const std::bad_alloc&) {
        // Running out of memory is passed on to the caller instead of becoming an error text. The
        // flag is reset first, or the page would refuse every later run. This handler must stay
        // above the one for std::exception, its base class.
        SetIsBusy(false);
        throw;
    } catch (const OperationCanceledException&) {
        // Cancelling gets a fixed text of its own instead of the exception's message.
        SetError(vantle::Text("tool.cancelled"));
    } catch (const std::exception& failure) {
        SetError(DescribeError(failure));
    }
    SetIsBusy(false);
}

QString ToolPageViewModel::DescribeError(const std::exception& failure) const {
    return QString::fromUtf8(failure.what());
}

// The text is passed by value because the coroutine may suspend, and a reference to the caller's
// string might not last that long.
QCoro::Task<> ToolPageViewModel::CopyAsync(QString text, bool sensitive) {
    if (text.isEmpty()) co_return;
    ShellViewModel* shell = context_->Shell();
    if (!shell) co_return;
    vantle::SensitiveClipboard& clipboard = shell->SensitiveClipboard();
    auto copying = clipboard.CopyAsync(text, sensitive);
    co_await copying;
    const int seconds = clipboard.ClearAfterSeconds();
    // The countdown is mentioned only when it applies: a sensitive copy with 30 seconds names
    // them, while a plain copy, or a sensitive one with 0, gets the short message.
    shell->SetStatusText(sensitive && seconds > 0 ? Format("tool.copied.sensitive", seconds)
                                                  : vantle::Text("tool.copied"));
}

// Asks first and writes last: confirmation for a sensitive text, then the target, then the write.
// Declining or closing either dialog ends the call with no error and no status text.
QCoro::Task<> ToolPageViewModel::SaveOutputAsync(OutputField* output) {
    if (!output) throw ArgumentNullException("output");
    IDialogService& dialogs = context_->Dialogs();
    if (output->IsSensitive()) {
        auto asking = dialogs.ConfirmAsync(vantle::Text("tool.save.sensitive.title"),
                                           vantle::Text("tool.save.sensitive.message"),
                                           vantle::Text("tool.save.sensitive.confirm"), vantle::Text("common.cancel"));
        if (!co_await asking) co_return;
    }
    auto picking = dialogs.SaveFileAsync(output->Label(), output->SaveName().value_or(QStringLiteral("output.txt")),
                                         output->SaveFilters());
    const std::optional<QString> path = co_await picking;
    if (!path) co_return;
    const QString target = *path;
    QPointer<OutputField> field(output);
    // Writing as a page run sets the busy flag and shows a failed write as the page's error.
    auto running = RunAsync(
        [this, field, target]() -> QCoro::Task<> {
            // Copied as UTF-8 before the write can suspend, so a later change of the field does
            // not affect what is written.
            const std::string text = field ? field->Text().toStdString() : std::string();
            auto writing = AtomicFileWriter::WriteAllTextAsync(target.toStdString(), text, true);
            co_await writing;
            if (ShellViewModel* shell = context_->Shell())
                shell->SetStatusText(Format("tool.saved", QFileInfo(target).fileName()));
        },
        true);
    co_await running;
}

// Goes through every mode, not just the selected one, and empties inputs as well as outputs.
// Resetting the run flag brings the empty text back.
void ToolPageViewModel::ClearAll() {
    for (QObject* item : modes_.Items()) {
        auto* mode = static_cast<ToolMode*>(item);
        for (ToolField* field : mode->AllFields()) field->Clear();
        mode->SetHasRun(false);
    }
    SetError(QString(""));
    if (ShellViewModel* shell = context_->Shell()) shell->SetStatusText(vantle::Text("tool.cleared"));
}

// A page without a parent stays where it is.
void ToolPageViewModel::BackToHub() {
    if (!ParentPageId()) return;
    if (ShellViewModel* shell = context_->Shell()) shell->Navigate(*ParentPageId());
}

void ToolPageViewModel::OnActivated() {
    // The clearing time may have been changed in the settings while the page was not active, so
    // the banner is read again.
    emit sensitiveBannerChanged();
    emit hasParentChanged();
}

// Hides secrets again when the page is left, in unselected modes too, so coming back does not show
// them at once. The texts themselves are kept.
void ToolPageViewModel::OnDeactivated() {
    for (QObject* item : modes_.Items()) {
        for (ToolField* field : static_cast<ToolMode*>(item)->AllFields()) {
            // The cast gives null for other kinds of field, which are then passed over.
            if (auto* output = qobject_cast<OutputField*>(field)) output->SetIsRevealed(false);
            if (auto* text = qobject_cast<TextField*>(field)) text->SetIsRevealed(false);
        }
    }
}

// These texts are looked up whenever they are read, so the signals suffice. Each mode passes the
// refresh on to its fields and actions.
void ToolPageViewModel::OnLanguageChanged() {
    emit categoryChanged();
    emit sensitiveBannerChanged();
    for (QObject* item : modes_.Items()) static_cast<ToolMode*>(item)->Refresh();
}

ToolMode* ToolPageViewModel::Mode(const QString& titleKey, std::optional<QString> emptyKey) {
    auto* mode = new ToolMode(titleKey, this);
    // Set before the mode enters the list, because setting the key emits no signal.
    mode->SetEmptyKey(std::move(emptyKey));
    modes_.Append(mode);
    emit hasModesChanged();
    // The first mode created becomes the selected one. It is already in the list by then, so
    // handlers of the selection can find it.
    if (!selectedMode_) SetSelectedMode(mode);
    return mode;
}

// Creates and configures the field but puts it in no mode; the caller adds it to the inputs. The
// same goes for the other field factories below.
TextField* ToolPageViewModel::Text(const QString& labelKey, std::optional<QString> hintKey, bool multiline,
                                   bool mono, bool secret, std::optional<QString> placeholderKey, double minHeight,
                                   bool loadFromFile, TextField::GeneratorFunction generator) {
    auto* field = new TextField(*this, labelKey, std::move(hintKey));
    field->SetIsMultiline(multiline);
    field->SetIsMono(mono);
    field->SetIsSecret(secret);
    field->SetPlaceholderKey(std::move(placeholderKey));
    field->SetMinHeight(minHeight);
    field->SetCanLoadFile(loadFromFile);
    if (generator) field->SetGenerator(std::move(generator));
    return field;
}

ChoiceField* ToolPageViewModel::Choice(const QString& labelKey, const QList<ToolChoice*>& options,
                                       std::optional<QString> hintKey) {
    return new ChoiceField(*this, labelKey, std::move(hintKey), options);
}

ToggleField* ToolPageViewModel::Toggle(const QString& labelKey, bool on, std::optional<QString> hintKey) {
    auto* field = new ToggleField(*this, labelKey, std::move(hintKey));
    field->SetIsOn(on);
    return field;
}

NumberField* ToolPageViewModel::Number(const QString& labelKey, std::optional<double> value, double minimum,
                                       double maximum, std::optional<QString> hintKey, double increment) {
    auto* field = new NumberField(*this, labelKey, std::move(hintKey), value, minimum, maximum);
    field->SetIncrement(increment);
    return field;
}

PathField* ToolPageViewModel::PathInput(const QString& labelKey, PathKind kind, std::optional<QString> hintKey,
                                        std::optional<QList<FileFilter>> filters,
                                        PathField::SuggestNameFunction suggestName) {
    auto* field = new PathField(*this, labelKey, std::move(hintKey), kind);
    field->SetFilters(std::move(filters));
    field->SetSuggestName(std::move(suggestName));
    return field;
}

OutputField* ToolPageViewModel::Output(const QString& labelKey, bool sensitive, bool multiline, bool mono,
                                       std::optional<QString> saveName, double minHeight,
                                       std::optional<QString> hintKey) {
    auto* field = new OutputField(*this, labelKey, std::move(hintKey));
    // The options are set before the field is handed out, because the CONSTANT properties behind
    // them announce no later change.
    field->SetIsSensitive(sensitive);
    field->SetIsMultiline(multiline);
    field->SetIsMono(mono);
    field->SetSaveName(std::move(saveName));
    field->SetMinHeight(minHeight);
    return field;
}

NoteField* ToolPageViewModel::Note(const QString& textKey, ToolSeverity severity) {
    return new NoteField(*this, textKey, severity);
}

ListField* ToolPageViewModel::List(const QString& labelKey, std::optional<QString> hintKey) {
    return new ListField(*this, labelKey, std::move(hintKey));
}

ToolAction* ToolPageViewModel::Action(const QString& labelKey, const QString& iconKey, RunFunction run,
                                      bool primary) {
    // The command has no parent here since the action takes it over. It keeps its own copy of the
    // function, so it can be run again and again.
    auto* command = new AsyncCommand([this, run](QVariant) { return RunAsync(run, true); });
    return new ToolAction(labelKey, iconKey, command, primary, this);
}

// Unlike Action(), adds the button to the mode itself, so its place depends on when this is
// called.
ToolAction* ToolPageViewModel::Sample(ToolMode* mode, RunFunction fill) {
    if (!mode) throw ArgumentNullException("mode");
    // Filling in a sample is not a run: with false the mode keeps showing its empty text. The busy
    // flag and the error handling apply all the same.
    auto* command = new AsyncCommand([this, fill](QVariant) { return RunAsync(fill, false); });
    auto* action = new ToolAction(QStringLiteral("tool.sample"), QStringLiteral("Icon.Sparkle"), command, false, this);
    mode->Actions()->Append(action);
    return action;
}

ToolAction* ToolPageViewModel::Sample(ToolMode* mode, std::function<void()> fill) {
    // The co_return makes the lambda a coroutine, so an exception from the plain function is
    // stored in the task and RunAsync() reports it like any other failure.
    return Sample(mode, RunFunction([fill]() -> QCoro::Task<> {
                      fill();
                      co_return;
                  }));
}

}  // namespace vantle
