// Readers for the members of the small records kept in the state store. A value of the wrong kind throws a
// JsonException naming the member, which fails the whole read (the store then reports no state).
#pragma once

#include <cstdint>

#include "storage/json_options.h"

namespace vantle::state_json {

[[noreturn]] void WrongKind(const char* name);
const Json& RequireObject(const Json& json);
bool ReadBool(const Json& value, const char* name);
double ReadDouble(const Json& value, const char* name);
// A JSON integer within 32 bits; a fraction or an exponent form is not one.
std::int32_t ReadInt32(const Json& value, const char* name);

}  // namespace vantle::state_json
