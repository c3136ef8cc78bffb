/*
 * Checks the kind of a parsed JSON value before converting it, so that a mismatch surfaces as a
 * JsonException naming the member instead of a silent conversion.
 */
#include "storage/state_json.h"

#include <limits>
#include <string>

namespace vantle::state_json {

void WrongKind(const char* name) {
    throw JsonException(std::string("The state member \"") + name + "\" has a value of the wrong kind.");
}

const Json& RequireObject(const Json& json) {
    if (!json.is_object()) throw JsonException("The state is not a JSON object.");
    return json;
}

bool ReadBool(const Json& value, const char* name) {
    if (!value.is_boolean()) WrongKind(name);
    return value.get<bool>();
}

// Integers pass as well, so 5 is read as 5.0.
double ReadDouble(const Json& value, const char* name) {
    if (!value.is_number()) WrongKind(name);
    return value.get<double>();
}

std::int32_t ReadInt32(const Json& value, const char* name) {
    // This test must come first, because is_number_integer is also true for unsigned values. Read
    // as int64, 18446744073709551615 would wrap to -1 and pass the range check below.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) WrongKind(name);
        return static_cast<std::int32_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max())
            WrongKind(name);
        return static_cast<std::int32_t>(number);
    }
    // Reached by non-numbers and by floating-point values, so 1.0 is refused although it is whole.
    WrongKind(name);
}

}  // namespace vantle::state_json
