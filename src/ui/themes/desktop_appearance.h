// The desktop's light or dark preference, from the XDG desktop portal
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance" "color-scheme").
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace vantle {

// Light until the portal says otherwise: 1 ("prefer dark") means dark; 0, 2, any other value, a value of
// another type, an error, a missing portal or one that never answers mean light. The first reading asks
// ReadOne and, when that fails (a portal that lacks it), Read (whose answer wraps the value in nested
// variants); afterwards the portal's SettingChanged signal is followed. Nothing here throws or blocks.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* Service = "org.freedesktop.portal.Desktop";
    static constexpr const char* Path = "/org/freedesktop/portal/desktop";
    static constexpr const char* Interface = "org.freedesktop.portal.Settings";
    static constexpr const char* Namespace = "org.freedesktop.appearance";
    static constexpr const char* Key = "color-scheme";

    // Starts reading at once when the connection is connected.
    explicit DesktopAppearance(const QDBusConnection& connection, QObject* parent = nullptr);

    bool PrefersDark() const { return dark_; }

    // 1 as an unsigned or signed 32-bit integer, after unwrapping nested variants.
    static bool IsDarkScheme(const QVariant& value);

signals:
    void prefersDarkChanged(bool dark);
    // The first reading has ended, with an answer or without one.
    void initialReadFinished();

private slots:
    void OnSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void Ask(const char* method);
    void OnAnswer(QDBusPendingCallWatcher* watcher, bool readOne);
    void SetDark(bool dark);

    QDBusConnection connection_;
    bool dark_ = false;
    bool changedSinceAsked_ = false;
};

}  // namespace vantle
