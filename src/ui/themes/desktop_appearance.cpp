#include "ui/themes/desktop_appearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace vantle {

namespace {
// A portal that has not answered by then counts as silent; the preference stays light meanwhile anyway.
constexpr int AnswerTimeoutMs = 5000;

QVariant Unwrap(QVariant value) {
    // Read answers v(v(u)); a broken portal could nest deeper, so unwrap as long as there is a variant.
    for (int depth = 0; depth < 8 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}
}  // namespace

DesktopAppearance::DesktopAppearance(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), connection_(connection) {
    if (!connection_.isConnected()) {
        QMetaObject::invokeMethod(this, &DesktopAppearance::initialReadFinished, Qt::QueuedConnection);
        return;
    }
    // Only the portal's current owner is heard. QtDBus finds the slot by its exact normalized signature, and
    // its parameter types by name, which knows QDBusVariant only once it is registered.
    qRegisterMetaType<QDBusVariant>();
    // clang-format off
    connection_.connect(QString::fromLatin1(Service), QString::fromLatin1(Path), QString::fromLatin1(Interface),
                        QStringLiteral("SettingChanged"), this, SLOT(OnSettingChanged(QString,QString,QDBusVariant)));
    // clang-format on
    Ask("ReadOne");
}

bool DesktopAppearance::IsDarkScheme(const QVariant& wrapped) {
    const QVariant value = Unwrap(wrapped);
    if (value.metaType() == QMetaType::fromType<uint>()) return value.toUInt() == 1;
    if (value.metaType() == QMetaType::fromType<int>()) return value.toInt() == 1;
    return false;
}

void DesktopAppearance::Ask(const char* method) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QString::fromLatin1(Interface), QString::fromLatin1(method));
    message << QString::fromLatin1(Namespace) << QString::fromLatin1(Key);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, AnswerTimeoutMs), this);
    const bool readOne = qstrcmp(method, "ReadOne") == 0;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, readOne](QDBusPendingCallWatcher* w) { OnAnswer(w, readOne); });
}

void DesktopAppearance::OnAnswer(QDBusPendingCallWatcher* watcher, bool readOne) {
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // A portal older than ReadOne answers UnknownMethod: ask the older Read instead (after any other
        // failure too, which Read then meets in the same way).
        if (readOne) {
            Ask("Read");
            return;
        }
        emit initialReadFinished();
        return;
    }
    // A change signalled while the question was on its way is newer than the answer.
    if (!changedSinceAsked_ && !reply.arguments().isEmpty())
        SetDark(IsDarkScheme(reply.arguments().constFirst()));
    emit initialReadFinished();
}

void DesktopAppearance::OnSettingChanged(const QString& nameSpace, const QString& key,
                                         const QDBusVariant& value) {
    if (nameSpace != QLatin1String(Namespace) || key != QLatin1String(Key)) return;
    changedSinceAsked_ = true;
    SetDark(IsDarkScheme(value.variant()));
}

void DesktopAppearance::SetDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit prefersDarkChanged(dark);
}

}  // namespace vantle
