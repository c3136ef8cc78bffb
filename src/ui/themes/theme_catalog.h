// The nine themes a user can choose, their previews, the named themes' palettes and the accent presets.
#pragma once

#include <QHashFunctions>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/settings/app_settings.h"
#include "ui/themes/resource_dictionary.h"
#include "ui/themes/theme_variant.h"

namespace vantle {

class ThemeResources;

// The six colours of a theme card, each #RRGGBB.
struct ThemePreview {
    QString Window;
    QString Sidebar;
    QString Surface;
    QString Text;
    QString SecondaryText;
    QString Accent;

    bool operator==(const ThemePreview&) const = default;
    QString ToString() const;
};

size_t qHash(const ThemePreview& preview, size_t seed = 0);

// A named theme's palette: resource keys (ordinal) to colour texts (#RRGGBB or #AARRGGBB), in order.
class ThemePalette {
public:
    explicit ThemePalette(std::vector<std::pair<QString, QString>> entries = {})
        : entries_(std::move(entries)) {}
    const std::vector<std::pair<QString, QString>>& Entries() const { return entries_; }
    const QString* Find(const QString& key) const;
    bool Contains(const QString& key) const { return Find(key) != nullptr; }
    std::size_t Count() const { return entries_.size(); }

private:
    std::vector<std::pair<QString, QString>> entries_;
};

struct VantleThemeDefinition {
    ThemePreference Id = ThemePreference::System;
    QString NameKey;
    ThemeVariant Variant = ThemeVariant::Default();
    bool IsDark = false;
    std::optional<QString> Accent;
    ThemePreview Preview;
    std::shared_ptr<const ThemePalette> Colors;  // ThemeCatalog::None() for the built-in themes

    bool IsNamed() const { return Colors && Colors->Count() > 0; }

    // Fields in order; the variants by key, the palettes by identity.
    bool operator==(const VantleThemeDefinition& other) const;
    QString ToString() const;
};

// Over the fields that equality compares, the palette by identity.
size_t qHash(const VantleThemeDefinition& definition, size_t seed = 0);

class ThemeCatalog {
public:
    // In Id order: System, Light, Dark, HighContrast, Nord, SolarizedLight, SolarizedDark, Midnight, Paper.
    static const std::vector<VantleThemeDefinition>& All();
    static const std::vector<QString>& AccentPresets();
    static const std::shared_ptr<const ThemePalette>& None();

    static const ThemeVariant& NordVariant();
    static const ThemeVariant& SolarizedLightVariant();
    static const ThemeVariant& SolarizedDarkVariant();
    static const ThemeVariant& MidnightVariant();
    static const ThemeVariant& PaperVariant();

    // The definition with the id; System for a value that matches none.
    static const VantleThemeDefinition& Get(ThemePreference id);
    // The named theme of the variant, or nullptr (also for the toolkit's variants and HighContrast).
    static const VantleThemeDefinition* ForVariant(const ThemeVariant* variant);

    // Installs one theme dictionary per named theme into the application's resources: the palette as brushes
    // and seven control brushes derived from it. Calling it again replaces the five dictionaries. Throws
    // ArgumentNullException ("app") without resources.
    static void Register(ThemeResources* app);
    // The theme dictionary Register installs for a named theme.
    static ResourceDictionary BuildDictionary(const VantleThemeDefinition& definition);
};

}  // namespace vantle
