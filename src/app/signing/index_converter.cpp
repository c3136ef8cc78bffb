/*
 * Matches an integer against a number written as text, in both directions: both go through
 * ParseParameter, so a parameter that does not parse never matches and never yields a value to
 * set.
 */
#include "app/signing/index_converter.h"

#include <QMetaType>

namespace vantle::pdfvantle {

std::optional<int> IndexConverter::ParseParameter(const QVariant& parameter) {
    // Checked by type, since toString would also turn a number into text and let it pass.
    if (parameter.typeId() != QMetaType::QString) return std::nullopt;
    bool ok = false;
    // toInt reads C-locale digits with an optional sign; white space around them is trimmed first.
    const int number = parameter.toString().trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return number;
}

bool IndexConverter::Convert(const QVariant& value, const QVariant& parameter) {
    const int type = value.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt &&
        type != QMetaType::ULongLong)
        return false;
    const auto number = ParseParameter(parameter);
    // Compared at 64 bits: a LongLong of 4294967297 does not match "1", as it would once narrowed
    // to int.
    return number && value.toLongLong() == *number;
}

std::optional<int> IndexConverter::ConvertBack(const QVariant& value, const QVariant& parameter) {
    if (value.typeId() != QMetaType::Bool || !value.toBool()) return std::nullopt;
    return ParseParameter(parameter);
}

QVariant IndexConverter::convertBack(const QVariant& value, const QVariant& parameter) const {
    const auto number = ConvertBack(value, parameter);
    return number ? QVariant(*number) : QVariant();
}

}  // namespace vantle::pdfvantle
