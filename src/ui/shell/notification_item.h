// One message to the user outside a dialog: a severity, a title, an optional message and optional action
// buttons. The shell keeps the run's notifications and shows each new one as a toast (see ShellViewModel).
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include "ui/shell/command.h"
#include "ui/themes/icon_geometry.h"

namespace vantle {

namespace NotificationSeverityNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(NotificationSeverity)
enum class NotificationSeverity { Info = 0, Success = 1, Warning = 2, Error = 3 };
Q_ENUM_NS(NotificationSeverity)
}  // namespace NotificationSeverityNs
using NotificationSeverityNs::NotificationSeverity;

// An action button of a notification. Equal when text, command (the same object) and primacy are equal.
class NotificationAction {
    Q_GADGET
    Q_PROPERTY(QString text READ Text CONSTANT)
    Q_PROPERTY(vantle::Command* command READ CommandObject CONSTANT)
    Q_PROPERTY(bool isPrimary READ IsPrimary CONSTANT)

public:
    NotificationAction() = default;
    NotificationAction(QString text, std::shared_ptr<Command> command, bool isPrimary = false)
        : text_(std::move(text)), command_(std::move(command)), isPrimary_(isPrimary) {}

    const QString& Text() const { return text_; }
    const std::shared_ptr<Command>& GetCommand() const { return command_; }
    Command* CommandObject() const { return command_.get(); }
    bool IsPrimary() const { return isPrimary_; }

    bool operator==(const NotificationAction& other) const {
        return text_ == other.text_ && command_ == other.command_ && isPrimary_ == other.isPrimary_;
    }

private:
    QString text_;
    std::shared_ptr<Command> command_;
    bool isPrimary_ = false;
};

class NotificationItem final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Notifications come from the shell.")
    Q_PROPERTY(QVariantList actions READ ActionList CONSTANT)
    Q_PROPERTY(bool hasActions READ HasActions CONSTANT)
    Q_PROPERTY(vantle::NotificationSeverityNs::NotificationSeverity severity READ Severity CONSTANT)
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString message READ Message CONSTANT)
    Q_PROPERTY(QDateTime timestamp READ Timestamp CONSTANT)
    Q_PROPERTY(QString severityText READ SeverityText CONSTANT)
    Q_PROPERTY(QString severityClass READ SeverityClass CONSTANT)
    Q_PROPERTY(vantle::IconGeometry* iconGeometry READ Icon CONSTANT)
    Q_PROPERTY(bool isError READ IsError CONSTANT)
    Q_PROPERTY(bool isWarning READ IsWarning CONSTANT)
    Q_PROPERTY(bool isSuccess READ IsSuccess CONSTANT)
    Q_PROPERTY(bool isInfo READ IsInfo CONSTANT)
    Q_PROPERTY(QString timeText READ TimeText CONSTANT)

public:
    // The timestamp is the local time of construction. A null message stays null.
    NotificationItem(NotificationSeverity severity, QString title, QString message,
                     QList<NotificationAction> actions = {}, QObject* parent = nullptr);

    const QList<NotificationAction>& Actions() const { return actions_; }
    QVariantList ActionList() const;
    bool HasActions() const { return !actions_.isEmpty(); }
    NotificationSeverity Severity() const { return severity_; }
    const QString& Title() const { return title_; }
    const QString& Message() const { return message_; }
    const QDateTime& Timestamp() const { return timestamp_; }
    QString SeverityText() const;
    QString SeverityClass() const;
    IconGeometry* Icon() const;
    bool IsError() const { return severity_ == NotificationSeverity::Error; }
    bool IsWarning() const { return severity_ == NotificationSeverity::Warning; }
    bool IsSuccess() const { return severity_ == NotificationSeverity::Success; }
    bool IsInfo() const { return severity_ == NotificationSeverity::Info; }
    // The short time pattern of the format culture.
    QString TimeText() const;

private:
    QList<NotificationAction> actions_;
    NotificationSeverity severity_;
    QString title_;
    QString message_;
    QDateTime timestamp_;
};

}  // namespace vantle

Q_DECLARE_METATYPE(vantle::NotificationAction)
