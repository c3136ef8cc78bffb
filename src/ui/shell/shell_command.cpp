/*
 * Joins a command with its title key and keyboard gesture. ApplyOverride picks the gesture from
 * the user's overrides or the default, and SetGesture announces it only when it differs.
 */
#include "ui/shell/shell_command.h"

#include "common/errors.h"
#include "ui/shell/ui_text.h"

namespace vantle {

ShellCommand::ShellCommand(QString id, QString titleKey, std::shared_ptr<Command> command,
                           std::optional<QString> defaultGesture, QObject* parent)
    : QObject(parent),
      id_(std::move(id)),
      titleKey_(std::move(titleKey)),
      command_(std::move(command)),
      defaultGesture_(std::move(defaultGesture)) {
    if (!command_) throw ArgumentNullException("command");
}

void ShellCommand::SetGesture(std::optional<KeyGesture> gesture) {
    if (gesture_ == gesture) return;
    gesture_ = std::move(gesture);
    emit gestureChanged();
}

QString ShellCommand::Title() const {
    return Text(titleKey_);
}

void ShellCommand::ApplyOverride(const std::map<std::string, std::string>& overrides) {
    const auto found = overrides.find(id_.toStdString());
    // An override that is present but blank leaves the command without a gesture, while a missing
    // one brings the default back.
    const std::optional<QString> text = found != overrides.end()
                                            ? std::optional<QString>(QString::fromStdString(found->second))
                                            : defaultGesture_;
    std::optional<KeyGesture> gesture;
    if (text && !text->trimmed().isEmpty()) {
        try {
            gesture = KeyGesture::Parse(*text);
        } catch (const ArgumentException&) {
            // An override that cannot be parsed falls back to the default; if that fails too, the
            // gesture stays empty.
            if (defaultGesture_) {
                try {
                    gesture = KeyGesture::Parse(*defaultGesture_);
                } catch (const ArgumentException&) {
                }
            }
        }
    }
    SetGesture(std::move(gesture));
}

bool ShellCommand::TryExecute() {
    // False tells the caller that the command was not run, for instance so that a key press can go
    // elsewhere.
    if (!command_->CanExecute()) return false;
    command_->Execute();
    return true;
}

}  // namespace vantle
