/*
 * Turns theme text into typed token values, turns those values into QVariants for QML, and stores
 * them by key. Shadow text is cut into items whose colours go through the colour parser; that
 * parser reports failure by an empty optional, which the shadow parser turns into a
 * FormatException. The dictionary keeps its entries in a vector and a hash from key to vector
 * position, and the two must change together, so that lookup goes by hash while iteration follows
 * insertion order.
 */
#include "ui/themes/resource_dictionary.h"

#include <QRegularExpression>
#include <QVariantMap>

#include "common/errors.h"

namespace vantle {

namespace {
QVariantMap ShadowMap(const BoxShadow& shadow) {
    return {{QStringLiteral("offsetX"), shadow.OffsetX},
            {QStringLiteral("offsetY"), shadow.OffsetY},
            {QStringLiteral("blur"), shadow.Blur},
            {QStringLiteral("spread"), shadow.Spread},
            {QStringLiteral("color"), shadow.Color}};
}

double ParseLength(const QString& text, const QString& whole) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) throw FormatException("Invalid box shadow: " + whole.toStdString());
    return value;
}
}  // namespace

// Splits at commas before anything else, so a colour cannot itself contain one. "0 4 12 0
// #40000000" gives offsets 0 and 4, blur 12, spread 0 and black at alpha 64 of 255.
BoxShadows BoxShadows::Parse(const QString& text) {
    const QString trimmed = text.trimmed();
    BoxShadows result;
    if (trimmed.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return result;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // The split keeps empty items, so empty text or a trailing comma yields an item with no parts
    // and throws.
    for (const QString& item : trimmed.split(QLatin1Char(','))) {
        const QStringList parts = item.trimmed().split(spaces, Qt::SkipEmptyParts);
        if (parts.size() != 5) throw FormatException("Invalid box shadow: " + text.toStdString());
        const std::optional<QColor> color = ParseColor(parts[4]);
        if (!color) throw FormatException("Invalid box shadow colour: " + text.toStdString());
        result.Shadows.push_back({ParseLength(parts[0], text), ParseLength(parts[1], text),
                                  ParseLength(parts[2], text), ParseLength(parts[3], text), *color});
    }
    return result;
}

QStringList FontFamily::Families() const {
    QStringList families;
    for (const QString& entry : Stack.split(QLatin1Char(','))) {
        QString name = entry.trimmed();
        if (name.startsWith(QLatin1String("fonts:"))) {
            const qsizetype hash = name.indexOf(QLatin1Char('#'));
            // A collection reference without "#" names no family and is dropped by the empty check
            // below. "fonts:Inter#Inter, serif" gives "Inter" and "serif".
            name = hash < 0 ? QString() : name.mid(hash + 1).trimmed();
        }
        if (!name.isEmpty()) families.append(name);
    }
    return families;
}

QVariant ToQmlValue(const TokenValue& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QColor>) {
                return v;
            } else if constexpr (std::is_same_v<T, SolidBrush>) {
                return v.Color;
            } else if constexpr (std::is_same_v<T, double>) {
                return v;
            } else if constexpr (std::is_same_v<T, Thickness>) {
                return QVariantMap{{QStringLiteral("left"), v.Left},
                                   {QStringLiteral("top"), v.Top},
                                   {QStringLiteral("right"), v.Right},
                                   {QStringLiteral("bottom"), v.Bottom}};
            } else if constexpr (std::is_same_v<T, CornerRadius>) {
                return QVariantMap{{QStringLiteral("topLeft"), v.TopLeft},
                                   {QStringLiteral("topRight"), v.TopRight},
                                   {QStringLiteral("bottomRight"), v.BottomRight},
                                   {QStringLiteral("bottomLeft"), v.BottomLeft}};
            } else if constexpr (std::is_same_v<T, BoxShadows>) {
                QVariantList list;
                for (const BoxShadow& shadow : v.Shadows) list.append(ShadowMap(shadow));
                return list;
            } else if constexpr (std::is_same_v<T, FontFamily>) {
                return v.Stack;
            } else {
                // Geometry is the one alternative left here. A type added to TokenValue needs its
                // own branch above, or it lands here and compiles only if it has a PathData
                // member.
                return v.PathData;
            }
        },
        value);
}

std::optional<QColor> ParseColor(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QColor color = QColor::fromString(text);
    if (!color.isValid()) return std::nullopt;
    return color;
}

void ResourceDictionary::Reserve(std::size_t count) {
    entries_.reserve(count);
    index_.reserve(static_cast<qsizetype>(count));
}

// Replacing a value leaves the key at its first position.
void ResourceDictionary::Set(const QString& key, TokenValue value) {
    if (const auto it = index_.constFind(key); it != index_.cend()) {
        entries_[*it].second = std::move(value);
        return;
    }
    // The size before the append is the position the new entry takes, so the insert into the index
    // has to come first.
    index_.insert(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
}

// The pointer leads into the vector: a later Set that adds a key may move the entries and leave it
// dangling.
const TokenValue* ResourceDictionary::Find(const QString& key) const {
    const auto it = index_.constFind(key);
    return it == index_.cend() ? nullptr : &entries_[*it].second;
}

}  // namespace vantle
