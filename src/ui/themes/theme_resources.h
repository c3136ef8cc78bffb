// The application's resources as the theme code sees them: entries that hold under every variant, theme
// dictionaries registered per variant, the requested variant, and the design tokens behind them.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "ui/themes/design_tokens.h"
#include "ui/themes/resource_dictionary.h"
#include "ui/themes/theme_variant.h"

class QDBusConnection;

namespace vantle {

class DesktopAppearance;

// Resolves a key under the actual variant V in this order, each step only when the one before found nothing:
//   1. the application's own entries (the accent, the interface font);
//   2. the application's theme dictionary of V, then those of V's ancestors, nearest first (the named
//   themes);
//   3. the root part of the design tokens;
//   4. the token theme dictionary of V, then those of V's ancestors (HighContrast and the dark named themes
//      fall back to Dark, the light ones to Light);
//   5. nothing: the toolkit's own look applies.
// The actual variant is the requested one, except that Default stands for Light or Dark as the desktop
// prefers (light when it says nothing).
//
// Lives on the UI thread; every change is announced at once, so QML bindings follow without a reload.
class ThemeResources : public QObject {
    Q_OBJECT
public:
    // The program's resources, created on first use on the UI thread. The desktop's light or dark preference
    // is read from the XDG desktop portal on the session bus and followed while the program runs.
    static ThemeResources& Application();

    explicit ThemeResources(const TokenDictionary& tokens = DesignTokens(), QObject* parent = nullptr);
    ~ThemeResources() override;

    // The application's own entries: adds the key or replaces its value.
    void SetEntry(const QString& key, TokenValue value);
    const TokenValue* Entry(const QString& key) const;

    // Adds or replaces the application's theme dictionary of a variant.
    void SetThemeDictionary(const ThemeVariant& variant, ResourceDictionary dictionary);
    const ResourceDictionary* ThemeDictionary(const ThemeVariant& variant) const;
    std::size_t ThemeDictionaryCount() const { return themeDictionaries_.size(); }

    void SetRequestedThemeVariant(const ThemeVariant& variant);
    const ThemeVariant& RequestedThemeVariant() const { return requested_; }
    const ThemeVariant& ActualThemeVariant() const;

    // The desktop's preference, which decides what Default stands for.
    void SetPlatformPrefersDark(bool dark);
    bool PlatformPrefersDark() const { return platformDark_; }
    // Reads the preference from the desktop portal on the connection and follows its changes.
    void FollowDesktop(const QDBusConnection& connection);

    std::optional<TokenValue> Resolve(const QString& key) const { return Resolve(key, ActualThemeVariant()); }
    std::optional<TokenValue> Resolve(const QString& key, const ThemeVariant& variant) const;

    // Every key any dictionary in scope knows, each once: the token root, the token theme dictionaries, the
    // application's theme dictionaries and entries.
    QStringList Keys() const;

    const TokenDictionary& Tokens() const { return tokens_; }

signals:
    // An application entry was written.
    void entryChanged(const QString& key);
    // The actual variant changed or a theme dictionary was replaced: any key may resolve differently.
    void themeChanged();

private:
    const TokenDictionary& tokens_;
    ResourceDictionary entries_;
    std::map<QString, ResourceDictionary> themeDictionaries_;  // by variant key
    ThemeVariant requested_ = ThemeVariant::Default();
    bool platformDark_ = false;
    DesktopAppearance* desktop_ = nullptr;
};

}  // namespace vantle
