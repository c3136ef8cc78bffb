/*
 * Combines the system's answer on the default application with the user's stored refusal to decide
 * whether the offer is due. Refresh fetches the answer, and SuggestAfterOpening calls it before
 * testing ShowPrompt, so the decision rests on a fresh value. The notice's two actions run
 * MakeDefault and Dismiss. The setters change a field and announce the properties computed from
 * it, which keeps bound views in step.
 */
#include "ui/pages/default_app_view_model.h"

#include "ui/shell/shell_state.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/ui_text.h"
#include "ui/shell/vantle_context.h"

namespace vantle {

DefaultAppViewModel::DefaultAppViewModel(VantleContext& context, QObject* parent)
    : QObject(parent), context_(&context), subscription_([this](std::string_view name) {
          if (name != "CultureName") return;
          emit titleChanged();
          emit descriptionChanged();
          emit statusTextChanged();
      }) {
    const auto state = context.State().Get(StateKey, ShellJsonContext::DefaultAppState());
    // Assigned directly rather than through the setter: nothing can be connected to this object's
    // signals during its construction.
    promptDismissed_ = state && state->PromptDismissed;
    Refresh();
}

bool DefaultAppViewModel::IsAvailable() const {
    return context_->FileAssociations().IsSupported() && !context_->Product().DefaultFileType.empty();
}

QString DefaultAppViewModel::FileType() const {
    return QString::fromStdString(context_->Product().DefaultFileType);
}

QString DefaultAppViewModel::Title() const {
    return Format("defaultApp.title", FileType());
}

QString DefaultAppViewModel::Description() const {
    return Format("defaultApp.desc", FileType(), QString::fromStdString(context_->Product().DisplayName));
}

// The two texts take different arguments: product name, then file type when the program is the
// default, and the file type alone otherwise.
QString DefaultAppViewModel::StatusText() const {
    if (isDefault_)
        return Format("defaultApp.isDefault", QString::fromStdString(context_->Product().DisplayName), FileType());
    return Format("defaultApp.notDefault", FileType());
}

Command* DefaultAppViewModel::MakeDefaultCommand() {
    if (!makeDefaultCommand_)
        makeDefaultCommand_ = new Command([this](const QVariant&) { MakeDefault(); }, {}, this);
    return makeDefaultCommand_;
}

Command* DefaultAppViewModel::DismissCommand() {
    if (!dismissCommand_) dismissCommand_ = new Command([this](const QVariant&) { Dismiss(); }, {}, this);
    return dismissCommand_;
}

void DefaultAppViewModel::Refresh() {
    bool isDefault = false;
    if (IsAvailable()) {
        // Asking the system is best effort: a failed query means "not the default".
        try {
            isDefault = context_->FileAssociations().IsDefault(context_->Product().DefaultFileType);
        } catch (const std::exception&) {
            isDefault = false;
        }
    }
    SetIsDefault(isDefault);
}

void DefaultAppViewModel::SuggestAfterOpening() {
    Refresh();
    if (suggested_ || !ShowPrompt()) return;
    ShellViewModel* shell = context_->Shell();
    // Without a shell (start-up) the offer stays due for a later opening.
    if (!shell) return;
    // Set before Notify, so a call arriving while the notice is being shown stops at the check
    // above.
    suggested_ = true;
    const QList<NotificationAction> actions{
        NotificationAction(Text("defaultApp.action"), Borrow(MakeDefaultCommand())),
        NotificationAction(Text("defaultApp.notNow"), Borrow(DismissCommand()))};
    shell->Notify(NotificationSeverity::Info,
                  Format("defaultApp.ask", FileType(), QString::fromStdString(context_->Product().DisplayName)),
                  Description(), actions);
}

// A true result means only that the settings opened. isDefault_ stays as it was until a later
// Refresh asks the system again.
void DefaultAppViewModel::MakeDefault() {
    if (context_->FileAssociations().OpenDefaultAppSettings()) return;
    if (ShellViewModel* shell = context_->Shell())
        shell->Notify(NotificationSeverity::Error, Text("defaultApp.failed"), QStringLiteral(""));
}

// Memory comes first, so ShowPrompt is already false when the store is written; the constructor
// reads the stored value in the next run.
void DefaultAppViewModel::Dismiss() {
    SetPromptDismissed(true);
    context_->State().Set(StateKey, DefaultAppState{true}, ShellJsonContext::DefaultAppState());
}

// The field is set before the signals because their handlers read the getters back. An unchanged
// answer returns early, so repeated calls to Refresh do not make views update for nothing.
void DefaultAppViewModel::SetIsDefault(bool value) {
    if (isDefault_ == value) return;
    isDefault_ = value;
    emit isDefaultChanged();
    emit statusTextChanged();
    emit showPromptChanged();
    emit isNotDefaultChanged();
}

void DefaultAppViewModel::SetPromptDismissed(bool value) {
    if (promptDismissed_ == value) return;
    promptDismissed_ = value;
    emit promptDismissedChanged();
    emit showPromptChanged();
}

}  // namespace vantle
