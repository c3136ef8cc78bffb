// A named action of the main window, reached through its keyboard shortcut and through the command palette.
// Its gesture in force comes from the user's shortcut overrides, else from its default gesture.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/shell/command.h"
#include "ui/shell/key_gesture.h"

namespace vantle {

class ShellCommand final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shell commands come from the shell.")
    Q_PROPERTY(QString id READ Id CONSTANT)
    Q_PROPERTY(QString titleKey READ TitleKey CONSTANT)
    Q_PROPERTY(vantle::Command* command READ CommandObject CONSTANT)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(QString gestureText READ GestureText NOTIFY gestureChanged)
    Q_PROPERTY(QKeySequence sequence READ Sequence NOTIFY gestureChanged)

public:
    // A null command is an ArgumentNullException naming "command".
    ShellCommand(QString id, QString titleKey, std::shared_ptr<Command> command,
                 std::optional<QString> defaultGesture, QObject* parent = nullptr);

    const QString& Id() const { return id_; }
    const QString& TitleKey() const { return titleKey_; }
    Command* CommandObject() const { return command_.get(); }
    const std::optional<QString>& DefaultGesture() const { return defaultGesture_; }
    const std::optional<KeyGesture>& Gesture() const { return gesture_; }
    void SetGesture(std::optional<KeyGesture> gesture);
    QString Title() const;
    // "" without a gesture.
    QString GestureText() const { return gesture_ ? gesture_->DisplayText() : QString(""); }
    // Empty without a gesture.
    QKeySequence Sequence() const { return gesture_ ? gesture_->Sequence() : QKeySequence(); }

    // The override stored under Id, else the default gesture. A blank text leaves the command without a
    // shortcut, even one with a default; a text that does not parse falls back to the default gesture.
    void ApplyOverride(const std::map<std::string, std::string>& overrides);
    // Runs the command when it can execute now; false otherwise.
    bool TryExecute();

    // Announces a title change (the shell calls it when the texts change).
    void RaiseTitleChanged() { emit titleChanged(); }

signals:
    void titleChanged();
    void gestureChanged();

private:
    QString id_;
    QString titleKey_;
    std::shared_ptr<Command> command_;
    std::optional<QString> defaultGesture_;
    std::optional<KeyGesture> gesture_;
};

}  // namespace vantle
