// The interface font stack of each language: Inter for Latin letters, then fonts of the language's script,
// then common Latin system fonts.
#pragma once

#include <QString>
#include <optional>

namespace vantle {

class ThemeResources;

class UiFonts {
public:
    // Inter as the font collection reference the stack keeps; the font system knows it as "Inter"
    // (FontFamily::Families).
    static constexpr const char* Latin = "fonts:Inter#Inter";
    static constexpr const char* Tail = "Segoe UI Variable Text, Segoe UI, SF Pro Text, Ubuntu, sans-serif";

    // Latin + ", " + the prefix of the culture's first subtag ("ja", "zh", "ko", "ar"; none for any other) +
    // Tail. Never throws.
    static QString StackFor(const std::optional<QString>& cultureName);

    // Writes StackFor(cultureName) as "Vantle.UiFont" into the application's own entries, so that it holds
    // under every variant and reaches every window at once. Throws ArgumentNullException ("app").
    static void Apply(ThemeResources* app, const std::optional<QString>& cultureName);
};

}  // namespace vantle
