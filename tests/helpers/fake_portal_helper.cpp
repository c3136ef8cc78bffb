// A stand-in for the XDG desktop portal's Settings interface, in a process of its own on the session bus, as
// the real portal is (desktop_portal_test).
//
//   fake_portal_helper <current|old|silent> <value>
//
// current answers ReadOne; old knows only Read (its answer wraps the value in one more variant); silent takes
// every call and never answers. A value is "u:1" (unsigned), "i:1" (signed), "t:1" (64 bits), "s:text" or
// "b:true". Prints "ready" once it owns the portal's name and "asked" for every call. Each line on its input
// is a change to announce: "<value>" for the colour scheme, "other <value>" for another key of the namespace.
// Ends when its input ends.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QVariant>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

QVariant ParseValue(const std::string& text) {
    const QString value = QString::fromStdString(text.size() > 2 ? text.substr(2) : std::string());
    switch (text.empty() ? '?' : text[0]) {
        case 'u':
            return QVariant::fromValue(value.toUInt());
        case 'i':
            return QVariant::fromValue(value.toInt());
        case 't':
            return QVariant::fromValue(value.toULongLong());
        case 'b':
            return QVariant::fromValue(value == QLatin1String("true"));
        default:
            return QVariant::fromValue(value);
    }
}

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    FakePortalSettings(std::string kind, QVariant colorScheme)
        : kind_(std::move(kind)), colorScheme_(std::move(colorScheme)) {}

    void Announce(const std::string& line) {
        const bool other = line.rfind("other ", 0) == 0;
        const QVariant value = ParseValue(other ? line.substr(6) : line);
        if (!other) colorScheme_ = value;
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                            other ? QStringLiteral("contrast") : QStringLiteral("color-scheme"),
                            QDBusVariant(value));
    }

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key) {
        Say("asked");
        if (kind_ == "old") {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method 'ReadOne'"));
            return {};
        }
        return Answer(nameSpace, key, colorScheme_);
    }

    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        Say("asked");
        return Answer(nameSpace, key, QVariant::fromValue(QDBusVariant(colorScheme_)));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QDBusVariant Answer(const QString& nameSpace, const QString& key, const QVariant& value) {
        if (kind_ == "silent") {
            setDelayedReply(true);
            return {};
        }
        if (nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Not found"));
            return {};
        }
        return QDBusVariant(value);
    }

    std::string kind_;
    QVariant colorScheme_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_portal_helper <current|old|silent> <value>\n");
        return 2;
    }
    FakePortalSettings portal(argv[1], ParseValue(argv[2]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal_helper: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    Say("ready");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            portal.Announce(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    });
    return QCoreApplication::exec();
}

#include "fake_portal_helper.moc"
