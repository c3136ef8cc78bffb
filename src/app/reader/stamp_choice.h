// One ready-made stamp of the stamp menu: the key of its word in the string table and its colour. The word
// is looked up on every read, so the menu follows the UI language; the brush is made once, at full opacity,
// and paints the menu entry. The reader arms a stamp with UseStampCommand and a value of this type.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

class StampChoice {
    Q_GADGET
    QML_VALUE_TYPE(stampChoice)
    Q_PROPERTY(QString key READ Key CONSTANT)
    Q_PROPERTY(quint32 color READ Color CONSTANT)
    Q_PROPERTY(QString text READ Text CONSTANT)
    Q_PROPERTY(QColor brush READ Brush CONSTANT)

public:
    StampChoice() = default;
    StampChoice(QString key, std::uint32_t color)
        : key_(std::move(key)), color_(color), brush_(QColor::fromRgba(color | 0xFF000000u)) {}

    const QString& Key() const { return key_; }
    std::uint32_t Color() const { return color_; }
    // The word in the current UI language.
    QString Text() const { return vantle::Text(key_); }
    const QColor& Brush() const { return brush_; }

    // Deconstruction into (Key, Color).
    template <std::size_t I>
    auto get() const {
        if constexpr (I == 0)
            return key_;
        else
            return color_;
    }

    // The key compares ordinally.
    bool operator==(const StampChoice& other) const {
        return key_.compare(other.key_, Qt::CaseSensitive) == 0 && color_ == other.color_ &&
               brush_ == other.brush_;
    }

    // The value a view handed over; none for an empty value or one of another type.
    static std::optional<StampChoice> From(const QVariant& value) {
        if (value.metaType() != QMetaType::fromType<StampChoice>()) return std::nullopt;
        return value.value<StampChoice>();
    }

private:
    QString key_;
    std::uint32_t color_ = 0;
    QColor brush_;
};

}  // namespace vantle::pdfvantle

template <>
struct std::tuple_size<vantle::pdfvantle::StampChoice> : std::integral_constant<std::size_t, 2> {};
template <>
struct std::tuple_element<0, vantle::pdfvantle::StampChoice> {
    using type = QString;
};
template <>
struct std::tuple_element<1, vantle::pdfvantle::StampChoice> {
    using type = std::uint32_t;
};
