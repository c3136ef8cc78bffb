/*
 * Stores the resources in layers and answers lookups from them. Setters change one layer and emit
 * a signal: entryChanged names a single key, while themeChanged means that any key may now differ.
 * Resolve walks own entries, registered theme dictionaries and design tokens in that order, and
 * FollowDesktop feeds the light or dark preference that decides what the Default variant means.
 */
#include "ui/themes/theme_resources.h"

#include <QDBusConnection>
#include <QSet>

#include "ui/themes/desktop_appearance.h"

namespace vantle {

namespace {
// Each variant in the chain may lack a dictionary, or have one without the key; both cases move on
// to the parent. For HighContrast the keys tried are "HighContrast", then "Dark". The pointer
// returned refers into the map.
const TokenValue* FindInChain(const std::map<QString, ResourceDictionary>& dictionaries, const QString& key,
                              const ThemeVariant& variant) {
    for (const ThemeVariant* v = &variant; v != nullptr; v = v->InheritVariant()) {
        const auto it = dictionaries.find(v->Key());
        if (it == dictionaries.end()) continue;
        if (const TokenValue* value = it->second.Find(key)) return value;
    }
    return nullptr;
}
}  // namespace

ThemeResources& ThemeResources::Application() {
    // Held by pointer and never deleted, so no destructor runs for it during static teardown at
    // exit.
    static ThemeResources* instance = [] {
        auto* resources = new ThemeResources();
        resources->FollowDesktop(QDBusConnection::sessionBus());
        return resources;
    }();
    return *instance;
}

// The tokens are held by reference, not copied, so the dictionary passed in must outlive this
// object.
ThemeResources::ThemeResources(const TokenDictionary& tokens, QObject* parent)
    : QObject(parent), tokens_(tokens) {}

ThemeResources::~ThemeResources() = default;

void ThemeResources::SetEntry(const QString& key, TokenValue value) {
    entries_.Set(key, std::move(value));
    emit entryChanged(key);
}

const TokenValue* ThemeResources::Entry(const QString& key) const {
    return entries_.Find(key);
}

void ThemeResources::SetThemeDictionary(const ThemeVariant& variant, ResourceDictionary dictionary) {
    // Keyed by the variant's key alone, so two variants with equal keys share one slot and the
    // later dictionary replaces the earlier.
    themeDictionaries_.insert_or_assign(variant.Key(), std::move(dictionary));
    emit themeChanged();
}

const ResourceDictionary* ThemeResources::ThemeDictionary(const ThemeVariant& variant) const {
    const auto it = themeDictionaries_.find(variant.Key());
    return it == themeDictionaries_.end() ? nullptr : &it->second;
}

void ThemeResources::SetRequestedThemeVariant(const ThemeVariant& variant) {
    // The key is copied before the change because the actual variant is computed from requested_.
    // Going from Default to Light on a light desktop changes the request but not the result, so no
    // signal is sent.
    const QString before = ActualThemeVariant().Key();
    requested_ = variant;
    if (ActualThemeVariant().Key() != before) emit themeChanged();
}

const ThemeVariant& ThemeResources::ActualThemeVariant() const {
    if (requested_ == ThemeVariant::Default())
        return platformDark_ ? ThemeVariant::Dark() : ThemeVariant::Light();
    return requested_;
}

void ThemeResources::SetPlatformPrefersDark(bool dark) {
    if (dark == platformDark_) return;
    const QString before = ActualThemeVariant().Key();
    platformDark_ = dark;
    // Under an explicitly requested variant the preference is only remembered, and takes effect
    // once Default is requested again.
    if (ActualThemeVariant().Key() != before) emit themeChanged();
}

void ThemeResources::FollowDesktop(const QDBusConnection& connection) {
    delete desktop_;
    desktop_ = new DesktopAppearance(connection, this);
    connect(desktop_, &DesktopAppearance::prefersDarkChanged, this, &ThemeResources::SetPlatformPrefersDark);
    // The signal reports changes only, so the current preference is read once here, after
    // connecting.
    SetPlatformPrefersDark(desktop_->PrefersDark());
}

std::optional<TokenValue> ThemeResources::Resolve(const QString& key, const ThemeVariant& variant) const {
    if (const TokenValue* value = entries_.Find(key)) return *value;
    if (const TokenValue* value = FindInChain(themeDictionaries_, key, variant)) return *value;
    if (const TokenValue* value = tokens_.Root.Find(key)) return *value;
    if (const TokenValue* value = FindInChain(tokens_.ThemeDictionaries, key, variant)) return *value;
    return std::nullopt;
}

QStringList ThemeResources::Keys() const {
    // Keys come in order of first appearance; the set only filters out repeats. This is not the
    // order of precedence that Resolve uses.
    QStringList keys;
    QSet<QString> seen;
    const auto add = [&](const ResourceDictionary& dictionary) {
        for (const auto& [key, value] : dictionary.Entries()) {
            if (!seen.contains(key)) {
                seen.insert(key);
                keys.append(key);
            }
        }
    };
    add(tokens_.Root);
    for (const auto& [variant, dictionary] : tokens_.ThemeDictionaries) add(dictionary);
    for (const auto& [variant, dictionary] : themeDictionaries_) add(dictionary);
    add(entries_);
    return keys;
}

}  // namespace vantle
