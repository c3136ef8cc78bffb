/*
 * Rounds numbers and moves records between JSON text and plain values. For reading, ParseRecord
 * turns text into an object and the Read functions then pick members from it by name, so defaults
 * set beforehand survive where a member is missing. For writing, JsonMembers appends to a string
 * its caller owns, with Key placing the commas.
 */
#include "engine/conversion/conversion_support.h"

#include <cmath>
#include <limits>

namespace vantle::pdfengine::conversion {

// Values of 1e16 and above have no decimals left in a double, so scaling them could only lose
// digits. Ties: 0.125 becomes 12.5, then 12, then 0.12, while 0.375 becomes 37.5, then 38, then
// 0.38.
double RoundTwoDecimals(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e16) return value;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return std::nearbyint(value * 100) / 100;
}

// The limits are tested before the cast because converting an out-of-range double to an integer is
// undefined. Infinities end at the limits too; 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundSaturated32(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::int64_t RoundSaturated64(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::nearbyint(value);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (rounded >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    // Strictly less, unlike the upper test: -2^63 is itself a valid result and converts exactly.
    if (rounded < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

namespace {

[[noreturn]] void WrongType(std::string_view name) {
    throw JsonException("The JSON member \"" + std::string(name) + "\" has the wrong type.");
}

}  // namespace

void ReadInt(const Json& object, std::string_view name, std::int32_t& value) {
    const Json* member = FindJsonMember(object, name);
    if (member == nullptr) return;
    if (member->is_number_integer()) {
        // Read as 64 bits first, so that 2147483648 is seen to be too large instead of wrapping to
        // a negative number.
        const auto number = member->get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max())
            WrongType(name);
        value = static_cast<std::int32_t>(number);
        return;
    }
    WrongType(name);
}

void ReadDouble(const Json& object, std::string_view name, double& value) {
    const Json* member = FindJsonMember(object, name);
    if (member == nullptr) return;
    if (!member->is_number()) WrongType(name);
    value = member->get<double>();
}

void ReadBool(const Json& object, std::string_view name, bool& value) {
    const Json* member = FindJsonMember(object, name);
    if (member == nullptr) return;
    if (!member->is_boolean()) WrongType(name);
    value = member->get<bool>();
}

void ReadText(const Json& object, std::string_view name, std::string& value) {
    const Json* member = FindJsonMember(object, name);
    if (member == nullptr) return;
    // Null empties the text, whereas a missing member returned above without touching it.
    if (member->is_null()) {
        value.clear();
        return;
    }
    if (!member->is_string()) WrongType(name);
    value = member->get<std::string>();
}

void ReadInts(const Json& object, std::string_view name, std::vector<std::int32_t>& value) {
    const Json* member = FindJsonMember(object, name);
    if (member == nullptr) return;
    // The old list goes as soon as the member is found, so a later throw leaves the items read so
    // far, not the former content.
    value.clear();
    if (member->is_null()) return;
    if (!member->is_array()) WrongType(name);
    for (const Json& item : *member) {
        if (!item.is_number_integer()) WrongType(name);
        const auto number = item.get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max())
            WrongType(name);
        value.push_back(static_cast<std::int32_t>(number));
    }
}

void ReadTexts(const Json& object, std::string_view name, std::vector<std::string>& value) {
    const Json* member = FindJsonMember(object, name);
    if (member == nullptr) return;
    value.clear();
    if (member->is_null()) return;
    if (!member->is_array()) WrongType(name);
    for (const Json& item : *member) {
        if (item.is_null()) {
            // A null item becomes an empty text instead of being skipped, so the later items keep
            // their positions.
            value.emplace_back();
            continue;
        }
        if (!item.is_string()) WrongType(name);
        value.push_back(item.get<std::string>());
    }
}

bool ParseRecord(std::string_view text, Json& object) {
    // The output is replaced before the checks: after a false result it holds JSON null.
    object = ParseJson(text);
    if (object.is_null()) return false;
    if (!object.is_object()) throw JsonException("The JSON text is not an object.");
    return true;
}

// Call this directly for a nested value, then append exactly one JSON value to the same string.
// The comma is written ahead of each member but the first, so Close has none to remove.
void JsonMembers::Key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    AppendJsonString(out_, name, JsonEscaping::Default);
    out_ += ':';
}

void JsonMembers::Int(std::string_view name, std::int64_t value) {
    Key(name);
    out_ += std::to_string(value);
}

void JsonMembers::Double(std::string_view name, double value) {
    Key(name);
    out_ += FormatJsonNumber(value);
}

void JsonMembers::Bool(std::string_view name, bool value) {
    Key(name);
    out_ += value ? "true" : "false";
}

void JsonMembers::Text(std::string_view name, std::string_view value) {
    Key(name);
    AppendJsonString(out_, value, JsonEscaping::Default);
}

}  // namespace vantle::pdfengine::conversion
