// The offer to become the default application for the product's file type. Where the system can tell whether
// the program is the default and can show its default-apps settings, the offer is made once per run as a notice
// after a file was opened, the user's "Not now" is kept across runs (state "state.defaultApp"), and the
// settings page shows the current state. Without such a system (every Linux build) the model stays inert:
// nothing is available, nothing is offered, nothing is written.
//
// The context creates one on first use and keeps it for the life of the process. UI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "ui/shell/command.h"
#include "ui/shell/localizer_subscription.h"
#include "ui/shell/shell_state.h"

namespace vantle {

class VantleContext;

class DefaultAppViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The prompt's model comes from the context.")
    Q_PROPERTY(bool isDefault READ IsDefault NOTIFY isDefaultChanged)
    Q_PROPERTY(bool promptDismissed READ PromptDismissed NOTIFY promptDismissedChanged)
    Q_PROPERTY(bool isAvailable READ IsAvailable CONSTANT)
    Q_PROPERTY(bool isNotDefault READ IsNotDefault NOTIFY isNotDefaultChanged)
    Q_PROPERTY(bool showPrompt READ ShowPrompt NOTIFY showPromptChanged)
    Q_PROPERTY(QString fileType READ FileType CONSTANT)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(QString description READ Description NOTIFY descriptionChanged)
    Q_PROPERTY(QString statusText READ StatusText NOTIFY statusTextChanged)
    Q_PROPERTY(vantle::Command* makeDefaultCommand READ MakeDefaultCommand CONSTANT)
    Q_PROPERTY(vantle::Command* dismissCommand READ DismissCommand CONSTANT)

public:
    // The state store's name of the stored answer; the store puts "state." in front of it.
    static constexpr const char* StateKey = ShellJsonContext::DefaultAppStateName;

    // Reads the stored answer (no row, or one that cannot be read, counts as not dismissed), refreshes and
    // follows the interface language.
    explicit DefaultAppViewModel(VantleContext& context, QObject* parent = nullptr);

    bool IsDefault() const { return isDefault_; }
    bool PromptDismissed() const { return promptDismissed_; }
    // The file-association service supports default applications and the product names a file type.
    bool IsAvailable() const;
    bool IsNotDefault() const { return IsAvailable() && !isDefault_; }
    bool ShowPrompt() const { return IsAvailable() && !isDefault_ && !promptDismissed_; }
    // The product's file type (".pdf"), or "" when it has none.
    QString FileType() const;
    QString Title() const;
    QString Description() const;
    QString StatusText() const;

    Command* MakeDefaultCommand();
    Command* DismissCommand();

    // Asks the system again whether the program is the default application; never fails.
    void Refresh();
    // Offers, as a notice, to become the default application: at most once per run, only while the offer is
    // due and once the shell exists.
    void SuggestAfterOpening();
    // Opens the system's default-apps settings; an error notice when they cannot be opened.
    void MakeDefault();
    // Records the refusal, in memory and in the state store.
    void Dismiss();

signals:
    void isDefaultChanged();
    void promptDismissedChanged();
    void isNotDefaultChanged();
    void showPromptChanged();
    void titleChanged();
    void descriptionChanged();
    void statusTextChanged();

private:
    void SetIsDefault(bool value);
    void SetPromptDismissed(bool value);

    VantleContext* context_;
    bool suggested_ = false;
    bool isDefault_ = false;
    bool promptDismissed_ = false;
    Command* makeDefaultCommand_ = nullptr;
    Command* dismissCommand_ = nullptr;
    LocalizerSubscription subscription_;
};

}  // namespace vantle
