// Token values and the dictionaries that hold them.
#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

namespace vantle {

// A solid-colour brush: opacity 1, any translucency in the colour's alpha.
struct SolidBrush {
    QColor Color;
    bool operator==(const SolidBrush&) const = default;
};

// Left, top, right, bottom.
struct Thickness {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const Thickness&) const = default;
};

// Top-left, top-right, bottom-right, bottom-left.
struct CornerRadius {
    double TopLeft = 0, TopRight = 0, BottomRight = 0, BottomLeft = 0;
    bool operator==(const CornerRadius&) const = default;
};

struct BoxShadow {
    double OffsetX = 0, OffsetY = 0, Blur = 0, Spread = 0;
    QColor Color;
    bool operator==(const BoxShadow&) const = default;
};

// A list of shadows; "none" is the empty list.
struct BoxShadows {
    std::vector<BoxShadow> Shadows;
    bool operator==(const BoxShadows&) const = default;

    // "<x> <y> <blur> <spread> <colour>" items separated by commas, or "none". Throws FormatException.
    static BoxShadows Parse(const QString& text);
};

// A comma-separated list of family names, tried in order.
struct FontFamily {
    QString Stack;
    bool operator==(const FontFamily&) const = default;

    // The names as the font system knows them: trimmed, empty names dropped, and a reference into a font
    // collection ("fonts:Inter#Inter") reduced to the family after "#" ("Inter"), the name Debian's package
    // installs it under.
    QStringList Families() const;
};

// Vector path data in a 24 by 24 box.
struct Geometry {
    QString PathData;
    bool operator==(const Geometry&) const = default;
};

using TokenValue =
    std::variant<QColor, SolidBrush, double, Thickness, CornerRadius, BoxShadows, FontFamily, Geometry>;

// The value as QML sees it in Theme.tokens: a colour for colours and brushes, a number, a map with left, top,
// right, bottom or topLeft, topRight, bottomRight, bottomLeft, a list of shadow maps (offsetX, offsetY, blur,
// spread, color), the family text, the path text.
QVariant ToQmlValue(const TokenValue& value);

// The colour parser of the theme: #RRGGBB, #AARRGGBB (alpha first), #RGB and the SVG colour names. nullopt
// for anything else; it never throws.
std::optional<QColor> ParseColor(const QString& text);

// Keys mapped to values, in the order they were first added; Set adds a key or replaces its value.
class ResourceDictionary {
public:
    void Reserve(std::size_t count);
    void Set(const QString& key, TokenValue value);
    const TokenValue* Find(const QString& key) const;
    bool Contains(const QString& key) const { return index_.contains(key); }
    std::size_t Count() const { return entries_.size(); }
    const std::vector<std::pair<QString, TokenValue>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<QString, TokenValue>> entries_;
    QHash<QString, std::size_t> index_;
};

}  // namespace vantle
