/*
 * Holds one notification, whose fields are set at construction and have no setters, and derives
 * its presentation from them. Text, style class and icon are each worked out from the severity on
 * every call, so a new severity needs a case in all three switches.
 */
#include "ui/shell/notification_item.h"

#include "ui/shell/culture_format.h"
#include "ui/shell/ui_text.h"

namespace vantle {

NotificationItem::NotificationItem(NotificationSeverity severity, QString title, QString message,
                                   QList<NotificationAction> actions, QObject* parent)
    : QObject(parent),
      actions_(std::move(actions)),
      severity_(severity),
      title_(std::move(title)),
      message_(std::move(message)),
      timestamp_(QDateTime::currentDateTime()) {}

// Wraps each action in a QVariant for QML, in order. The copies share ownership of their command,
// so it lives at least as long as the list.
QVariantList NotificationItem::ActionList() const {
    QVariantList list;
    for (const NotificationAction& action : actions_) list.append(QVariant::fromValue(action));
    return list;
}

QString NotificationItem::SeverityText() const {
    switch (severity_) {
        case NotificationSeverity::Success:
            return Text("severity.success");
        case NotificationSeverity::Warning:
            return Text("severity.warning");
        case NotificationSeverity::Error:
            return Text("severity.error");
        // Info lands here together with any value that has no case above.
        default:
            return Text("severity.info");
    }
}

QString NotificationItem::SeverityClass() const {
    switch (severity_) {
        case NotificationSeverity::Success:
            return QStringLiteral("success");
        case NotificationSeverity::Warning:
            return QStringLiteral("warning");
        case NotificationSeverity::Error:
            return QStringLiteral("error");
        default:
            return QStringLiteral("info");
    }
}

IconGeometry* NotificationItem::Icon() const {
    switch (severity_) {
        case NotificationSeverity::Success:
            return FindIcon(QStringLiteral("Icon.CheckCircle"));
        // Warnings and errors share an icon; the severity text and class tell them apart.
        case NotificationSeverity::Warning:
        case NotificationSeverity::Error:
            return FindIcon(QStringLiteral("Icon.AlertCircle"));
        default:
            return FindIcon(QStringLiteral("Icon.Info"));
    }
}

QString NotificationItem::TimeText() const {
    return FormatShortTime(timestamp_.time());
}

}  // namespace vantle
