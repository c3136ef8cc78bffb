// The colour tone of each named icon, given to path icons as a style class ("tone-blue") that the style sheet
// turns into the tone's brush. No view names a tone: once installed, every VIcon gets its class whenever its
// geometry changes.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace vantle {

class IconGeometry;
class VIcon;

class IconTones {
public:
    static constexpr const char* Blue = "blue";
    static constexpr const char* Green = "green";
    static constexpr const char* Red = "red";
    static constexpr const char* Amber = "amber";
    static constexpr const char* Purple = "purple";
    static constexpr const char* Teal = "teal";
    static constexpr const char* Orange = "orange";
    static constexpr const char* Pink = "pink";

    // Icon name (the key without "Icon.") -> tone, 101 entries in map order; names compare case-sensitively.
    static const std::vector<std::pair<QString, QString>>& Map();
    // "tone-" + each distinct tone of Map, in order of first appearance.
    static const QStringList& Classes();

    // The tone of this very geometry object: only the shared geometry of a named icon has one; a geometry
    // parsed anew from the same path data has none.
    static std::optional<QString> ToneOf(const IconGeometry* geometry);
    // Gives the icon the class of its geometry's tone and removes every other tone class; other classes stay.
    static void Apply(VIcon* icon);
    // Hooks Apply to every icon's geometry change; later calls do nothing.
    static void Install();
    static bool IsInstalled();
};

}  // namespace vantle
